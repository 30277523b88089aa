/*
 * Maps the caller's icon to its Qt counterpart and shows a message box with a single button,
 * holding the caller in a nested event loop until the user closes it.
 */
#include "platform/WidgetMessageBox.h"

#include <QMessageBox>
#include <QPushButton>

namespace kestrova::platform {

void WidgetMessageBoxPresenter::show(const QString& caption, const QString& text, BoxIcon icon) {
    QMessageBox::Icon qtIcon = QMessageBox::Information;
    switch (icon) {
        case BoxIcon::Error:
            qtIcon = QMessageBox::Critical;
            break;
        case BoxIcon::Warning:
            qtIcon = QMessageBox::Warning;
            break;
        case BoxIcon::Information:
            qtIcon = QMessageBox::Information;
            break;
        case BoxIcon::Question:
            qtIcon = QMessageBox::Question;
            break;
    }
    QMessageBox box(qtIcon, caption, text, QMessageBox::NoButton);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    // Escape and closing the window count as OK too, the only button there is.
    box.setEscapeButton(ok);
    box.exec();
}

}  // namespace kestrova::platform
