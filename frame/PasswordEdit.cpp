#include "frame/PasswordEdit.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QProxyStyle>
#include <QScreen>

#include "frame/AppGlobals.h"

namespace kestrova::frame {

namespace {

class StarEchoStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return u'*';
        if (hint == SH_LineEdit_PasswordMaskDelay) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

void EchoStars(QLineEdit& edit) {
    auto* style = new StarEchoStyle;
    style->setParent(&edit);
    edit.setStyle(style);
    edit.setEchoMode(QLineEdit::Password);
}

void CentreOverMainWindow(QWidget& form) {
    QRect over;
    if (MainFormWindow != nullptr && MainFormWindow->isVisible()) {
        over = MainFormWindow->frameGeometry();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        over = screen->availableGeometry();
    }
    if (over.isValid())
        form.move(over.left() + (over.width() - form.width()) / 2,
                  over.top() + (over.height() - form.height()) / 2);
}

}  // namespace kestrova::frame
