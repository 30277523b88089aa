#pragma once

#include <QString>
#include <functional>

namespace kestrova::app {

// Joins the forms that start-up creates one by one: docks the player into the main window's
// video panel and the list into its list panel, and connects the hooks between the main window,
// the player, the list, the graph view (which docks itself) and the period dialog. Every form may
// be missing (null); what needs it is then left unconnected. Called once, after the last of them is
// created.
void WireForms();

// The still-image save dialog: title and proposed file name in, the chosen path out (empty:
// cancelled). Empty function: the system's file dialog. Tests replace it.
using StillImageFileChooser = std::function<QString(const QString& title, const QString& name)>;
void SetStillImageFileChooser(StillImageFileChooser chooser);

}  // namespace kestrova::app
