#pragma once

#include "platform/MessageBox.h"

namespace kestrova::platform {

// The presenter of the running program: a modal QMessageBox with the caption, the text, an
// "OK" button and the icon. Tests keep a recording presenter instead.
class WidgetMessageBoxPresenter final : public IMessageBoxPresenter {
public:
    void show(const QString& caption, const QString& text, BoxIcon icon) override;
};

}  // namespace kestrova::platform
