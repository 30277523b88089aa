#include "platform/DatePicker.h"

#include <QEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>

namespace kestrova::platform {

DatePicker::DatePicker(QWidget* parent) : QDateEdit(parent) {
    setLocale(QLocale::c());
    setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    setCalendarPopup(true);
    lineEdit()->installEventFilter(this);
}

bool DatePicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        !lineEdit()->hasSelectedText()) {
        // The press has put the cursor into a part; the edit knows which one by now.
        setSelectedSection(currentSection());
    }
    return QDateEdit::eventFilter(watched, event);
}

}  // namespace kestrova::platform
