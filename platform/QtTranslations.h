#pragma once

class QCoreApplication;

namespace kestrova::platform {

// Loads Qt's own Japanese texts (file, folder, print and message dialogs, context menus of the
// edits) from the translations Qt is installed with and installs them with the application,
// which owns them. The program speaks Japanese whatever the desktop's language. Call once at
// start; returns false (and changes nothing) when the translations are not installed.
bool InstallQtTranslations(QCoreApplication& application);

}  // namespace kestrova::platform
