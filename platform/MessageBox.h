#pragma once

#include <QString>

namespace kestrova::platform {

enum class BoxIcon { Error, Warning, Information, Question };

// Every plain message box of the program goes through one presenter, so tests can replace it
// and never block on a box.
class IMessageBoxPresenter {
public:
    virtual ~IMessageBoxPresenter() = default;
    virtual void show(const QString& caption, const QString& text, BoxIcon icon) = 0;
};

// The presenter in use. Until the application installs its widget presenter, boxes go to stderr.
IMessageBoxPresenter& messageBoxPresenter();
// Installs a presenter (not owned); nullptr returns to the default.
void setMessageBoxPresenter(IMessageBoxPresenter* presenter);

} // namespace kestrova::platform
