// The dialogs' date picker as a user meets it with mouse and keys: a click on a part of the date
// picks that part, and digits typed then replace it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include "platform/DatePicker.h"
#include "tests/support/TestApplication.h"

namespace {

using kestrova::platform::DatePicker;

// A left click at the place of the character at index, as the window system delivers it.
void clickAtCharacter(QLineEdit& edit, int index) {
    edit.setCursorPosition(index);
    const QPointF at =
        edit.inputMethodQuery(Qt::ImCursorRectangle).toRectF().center() + QPointF(2, 0);
    edit.setCursorPosition(0);
    const QPointF global = edit.mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&edit, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&edit, &release);
}

void typeText(QWidget& target, const QString& text) {
    for (const QChar c : text) {
        const int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : c.unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&target, &release);
    }
}

TEST(DatePicker, AClickedPartIsReplacedByWhatIsTyped) {
    kestrova::testing::testApplication();
    struct Case {
        int character;  // index into "2027/01/01"
        const char* typed;
        QDate expected;
    };
    const Case cases[] = {
        {1, "2023", QDate(2023, 1, 1)}, {3, "2019", QDate(2019, 1, 1)},
        {5, "05", QDate(2027, 5, 1)},   {6, "12", QDate(2027, 12, 1)},
        {8, "17", QDate(2027, 1, 17)},  {9, "31", QDate(2027, 1, 31)},
        {1, "1999", QDate(2027, 1, 1)},  // before the earliest date: refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        DatePicker picker(nullptr);
        picker.setDateRange(QDate(2001, 1, 1), QDate(2037, 12, 31));
        picker.resize(112, 24);
        picker.show();
        picker.setDate(QDate(2027, 1, 1));
        ASSERT_EQ(picker.text(), QStringLiteral("2027/01/01"));
        QLineEdit& edit = *picker.findChild<QLineEdit*>();
        clickAtCharacter(edit, c.character);
        typeText(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(picker.date(), c.expected) << picker.text().toStdString();
    }
}

TEST(DatePicker, ShowsTheFixedFormWithACalendarWhateverTheLocale) {
    kestrova::testing::testApplication();
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    DatePicker picker(nullptr);
    QLocale::setDefault(saved);
    EXPECT_TRUE(picker.calendarPopup());
    picker.setDate(QDate(2012, 6, 29));
    EXPECT_EQ(picker.text(), QStringLiteral("2012/06/29"));
}

}  // namespace
