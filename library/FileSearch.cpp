/*
 * Finds the recording nearest a date and time the user enters. A spinner signal stores its
 * direction in lastScrollCode, and the matching Change method then steps the text field from it,
 * so the two calls must stay in that order. A search builds a target from the picker and both
 * fields, compares it with the date text of every row in searchList, hides the dialog and selects
 * the row found. The dialog is hidden rather than destroyed, so its fields keep their contents
 * until Preset or the user changes them.
 */
#include "library/FileSearch.h"

#include "catalogue/TimeSearch.h"
#include "frame/AppGlobals.h"
#include "frame/Guarded.h"
#include "frame/LongJob.h"
#include "library/ListView.h"
#include "platform/Application.h"
#include "platform/CivilTime.h"
#include "platform/DatePicker.h"
#include "platform/Exception.h"
#include "platform/Fonts.h"

#include <QDateEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyleOption>
#include <QTableView>
#include <QWheelEvent>
#include <exception>
#include <optional>
#include <vector>

TFormSearch* FormSearch = nullptr;

namespace {

// The limits handed to StepText for the two fields. They bound the spinner steps only; typing is
// held to two digits, not to these values.
constexpr int HourTop = 23;
constexpr int MinuteTop = 59;

// No layout manages the dialog, so the label must be sized to its text here. The parent owns it.
QLabel* makeLabel(const QString& text, QWidget* parent, int left, int top) {
    auto* const label = new QLabel(text, parent);
    label->move(left, top);
    label->adjustSize();
    return label;
}

// The field takes zero to two digits, so "", "7", "07" and even "99" can be typed. Whether the
// time exists is left to ParseTarget when the search runs.
QLineEdit* makeTwoDigitEdit(QWidget* parent, int left, int top) {
    auto* const edit = new QLineEdit(parent);
    edit->setGeometry(left, top, 42, 24);
    edit->setMaxLength(2);
    // The edit is the validator's parent, because setValidator does not take ownership; the
    // validator goes when the edit does.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), edit));
    return edit;
}

// The date picker's date as "yyyy/MM/dd", in ASCII digits whatever the locale.
QString PickerDateText(const QDateEdit& picker) {
    const QDate date = picker.date();
    // Zero padding keeps the text at fixed positions: 5 March 2024 gives "2024/03/05".
    return QString::asprintf("%04d/%02d/%02d", date.year(), date.month(), date.day());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SpinButtons

namespace kestrova::library {

SpinButtons::SpinButtons(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

void SpinButtons::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The lower half takes the odd pixel: a height of 25 splits into 12 and 13, so no line is left
    // unpainted.
    const int half = height() / 2;
    const QRect halves[] = {QRect(0, 0, width(), half), QRect(0, half, width(), height() - half)};
    for (int i = 0; i < 2; ++i) {
        QStyleOptionButton button;
        button.initFrom(this);
        // Must follow initFrom, which sets the rectangle to that of the whole widget.
        button.rect = halves[i];
        button.state |= QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &painter, this);
        QStyleOption arrow;
        arrow.initFrom(this);
        // The inset keeps the arrow inside the bevel: a half of 17 by 12 leaves 11 by 8 for the
        // arrow.
        arrow.rect = halves[i].adjusted(3, 2, -3, -2);
        style()->drawPrimitive(i == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown,
                               &arrow, &painter, this);
    }
}

void SpinButtons::mousePressEvent(QMouseEvent* event) {
    // Other buttons go to the base class, which ignores the press so that the parent can have it.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The position is fractional, hence the division by 2.0. At a height of 24, a press at 11.5
    // steps up and one at 12.0 steps down.
    emit scrolled(event->position().y() < height() / 2.0 ? CodeUp : CodeDown);
}

void SpinButtons::wheelEvent(QWheelEvent* event) {
    // One wheel event is one step whatever its size: 120 and 240 both step up once. A purely
    // horizontal turn has a y of zero and steps nothing.
    const int delta = event->angleDelta().y();
    if (delta != 0) emit scrolled(delta > 0 ? CodeUp : CodeDown);
    // Accepted even without a step, so the turn does not travel on to the parent widget.
    event->accept();
}

}  // namespace kestrova::library

// ---------------------------------------------------------------------------------------------
// TFormSearch

TFormSearch::TFormSearch(QWidget* owner)
    : QWidget(owner,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    try {
        setObjectName(QStringLiteral("FormSearch"));
        setWindowTitle(QStringLiteral("検索"));
        setFont(kestrova::platform::FormFont(kestrova::platform::GothicFace, 16));
        setFixedSize(DesignClientWidth, DesignClientHeight);

        LabelHeader = makeLabel(QStringLiteral("ファイルの日時を入力"), this, 48, 24);
        LabelDate = makeLabel(QStringLiteral("日付"), this, 88, 61);
        DateTimePicker1 = new kestrova::platform::DatePicker(this);
        DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
        DateTimePicker1->setGeometry(152, 61, 152, 24);

        LabelTime = makeLabel(QStringLiteral("時刻"), this, 88, 107);
        EditHour = makeTwoDigitEdit(this, 152, 104);
        EditHour->setObjectName(QStringLiteral("EditHour"));
        ScrollBarHour = new kestrova::library::SpinButtons(this);
        ScrollBarHour->setGeometry(192, 105, 17, 24);
        LabelHH = makeLabel(QStringLiteral("時"), this, 219, 107);
        EditTime = makeTwoDigitEdit(this, 245, 104);
        EditTime->setObjectName(QStringLiteral("EditTime"));
        ScrollBarMinute = new kestrova::library::SpinButtons(this);
        ScrollBarMinute->setGeometry(287, 105, 17, 24);
        LabelMM = makeLabel(QStringLiteral("分"), this, 311, 107);
        // makeLabel sized the label for the form's font, so after this change of font it has to be
        // sized again.
        LabelMM->setFont(kestrova::platform::FormFont(kestrova::platform::MinchoFace, 16));
        LabelMM->adjustSize();

        ButtonSearch = new QPushButton(QStringLiteral("検索"), this);
        ButtonSearch->setObjectName(QStringLiteral("ButtonSearch"));
        ButtonSearch->setGeometry(67, 168, 106, 33);
        ButtonCancel = new QPushButton(QStringLiteral("キャンセル"), this);
        ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
        ButtonCancel->setGeometry(214, 168, 113, 33);

        // The Scroll call records the direction that the Change call reads. Swapped, each step
        // would follow the direction of the step before it.
        connect(ScrollBarHour, &kestrova::library::SpinButtons::scrolled, this,
                [this](std::uint8_t code) {
                    ScrollBarHourScroll(code);
                    ScrollBarHourChange();
                });
        connect(ScrollBarMinute, &kestrova::library::SpinButtons::scrolled, this,
                [this](std::uint8_t code) {
                    ScrollBarMinuteScroll(code);
                    ScrollBarMinuteChange();
                });
        connect(ButtonSearch, &QPushButton::clicked, this, [this] { ButtonSearchClick(); });
        connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
        FormSearch = this;
    } catch (const std::exception& e) {
        kestrova::frame::LogMethodError("TFormSearch::TFormSearch", e);
    }
}

TFormSearch::~TFormSearch() = default;

// The three fields are filled independently. A text that does not parse leaves the picker alone,
// but the hour and minute are still overwritten.
void TFormSearch::Preset(const QString& dateText) {
    // A recording too short for its header has no date: the picker keeps the one it shows.
    if (const std::optional<kestrova::platform::CivilDateTime> time =
            kestrova::platform::parseDateTime(dateText)) {
        DateTimePicker1->setDate(QDate(time->year, time->month, time->day));
    }
    // "2024/05/17 08:42:10" gives "08" from index 11 and "42" from index 14. Past the end of a
    // short text mid returns an empty string, which clears the field; a search then reads it as
    // "00".
    EditHour->setText(dateText.mid(11, 2));
    EditTime->setText(dateText.mid(14, 2));
}

// Centres on the first window available: the application's main form, else MainFormWindow. If that
// one is missing or not visible, the primary screen's available area is used instead.
void TFormSearch::ShowOverMainForm() {
    QRect over;
    const kestrova::platform::Application* const application =
        kestrova::platform::Application::instance();
    QWidget* const mainForm = application != nullptr && application->MainForm() != nullptr
                                  ? application->MainForm()
                                  : kestrova::frame::MainFormWindow;
    if (mainForm != nullptr && mainForm->isVisible()) {
        over = mainForm->frameGeometry();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        over = screen->availableGeometry();
    }
    // A default QRect is invalid, so with neither a visible form nor a screen the dialog stays
    // where it was.
    if (over.isValid()) {
        // For a form at left 100 and 1389 wide, the 389 wide dialog goes to 100 + 1000 / 2 = 600.
        // A form narrower than the dialog gives a negative offset, which still centres it.
        move(over.left() + (over.width() - width()) / 2,
             over.top() + (over.height() - height()) / 2);
    }
    setVisible(true);
    raise();
    activateWindow();
}

// Both spinners share this one field, which is enough because each step uses it up at once in the
// Change call that follows.
void TFormSearch::ScrollBarHourScroll(std::uint8_t code) { lastScrollCode = code; }
void TFormSearch::ScrollBarMinuteScroll(std::uint8_t code) { lastScrollCode = code; }

// Relies on ScrollBarHourScroll having just stored the code; any code other than CodeUp counts as
// down.
void TFormSearch::ScrollBarHourChange() {
    kestrova::frame::Guarded("TFormSearch::ScrollBarHourChange", [this] {
        EditHour->setText(kestrova::catalogue::timesearch::StepText(
            EditHour->text(), lastScrollCode == kestrova::library::SpinButtons::CodeUp, HourTop));
    });
}

void TFormSearch::ScrollBarMinuteChange() {
    kestrova::frame::Guarded("TFormSearch::ScrollBarMinuteChange", [this] {
        EditTime->setText(kestrova::catalogue::timesearch::StepText(
            EditTime->text(), lastScrollCode == kestrova::library::SpinButtons::CodeUp, MinuteTop));
    });
}

// Everything that can reject the input comes before hide(), so a bad time leaves the dialog open
// with its fields intact.
void TFormSearch::ButtonSearchClick() {
    try {
        // A scan or deletion changes the rows meanwhile: the search waits for its end.
        if (kestrova::frame::LongJobRunning()) return;
        // The zeros are written into the fields, not just assumed, so the user sees what was
        // searched for: both left blank means 00:00 of the chosen day.
        if (EditHour->text().isEmpty()) EditHour->setText(QStringLiteral("00"));
        if (EditTime->text().isEmpty()) EditTime->setText(QStringLiteral("00"));
        // A date-time that does not exist shows the standard exception box; the dialog stays.
        const kestrova::catalogue::timesearch::Target target =
            kestrova::catalogue::timesearch::ParseTarget(PickerDateText(*DateTimePicker1),
                                                         EditHour->text(), EditTime->text());

        // The QPointer turns null if the list has been destroyed. The dialog then still hides, but
        // nothing is selected.
        TListControl* const list = searchList.data();
        std::vector<QString> dates;
        if (list != nullptr) {
            // One entry is stored per row, in row order, so an index into this vector is also a
            // row number and NearestRow's result can be used directly.
            dates.reserve(static_cast<std::size_t>(list->Model->RowCount()));
            for (int i = 0; i < list->Model->RowCount(); ++i) {
                dates.push_back(list->Model->DateText(i));
            }
        }
        const int row = kestrova::catalogue::timesearch::NearestRow(dates, target);
        hide();
        if (list == nullptr) return;
        // A negative result means no row was found: the selection stays as it is, while the
        // repaint and the return of focus below still happen.
        if (row >= 0) {
            // The selection handler opens the row unless it is the current one already.
            list->SelectRow(row);
            list->ListView1SelectItem(row, true);
            list->ListView1->scrollTo(list->Model->index(row, 0));
        }
        list->PostVideoRepaint();
        // Hiding the dialog takes away the active window, so the list's window is activated and
        // the table focused for the keyboard to work there at once.
        list->window()->activateWindow();
        list->ListView1->setFocus();
    } catch (const kestrova::platform::EConvertError&) {
        kestrova::platform::HandleCurrentException();
    } catch (const std::exception& e) {
        kestrova::frame::LogMethodError("TFormSearch::ButtonSearchClick", e);
    } catch (...) {
        kestrova::frame::LogMethodError("TFormSearch::ButtonSearchClick");
    }
}

// The entered values are not undone: they are still there if the dialog is shown again without a
// Preset.
void TFormSearch::ButtonCancelClick() {
    kestrova::frame::Guarded("TFormSearch::ButtonCancelClick", [this] {
        hide();
        if (searchList != nullptr) searchList->PostVideoRepaint();
    });
}
