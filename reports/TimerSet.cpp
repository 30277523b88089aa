/*
 * Shows the four event thresholds in a small dialog, checks what the user typed and writes them
 * all back together. Each showing runs from showEvent into FormShow, which fills the rows from
 * ReadEventThresholds; a change of a tick runs through toggled into the row's handler, which puts
 * in a start text and turns the edit on or off. BtnOkClick checks the ticked rows from top to
 * bottom, stops at the first bad one and otherwise hands the values to saveThresholds. A threshold
 * of 0 means that the check is off, both when loading and when saving. Since the tick handlers
 * overwrite the edits, a loaded text has to be set after its tick.
 */
#include "reports/TimerSet.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <charconv>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/EventThresholds.h"
#include "frame/AppGlobals.h"
#include "frame/Dlg.h"
#include "frame/Guarded.h"
#include "platform/AtomicFile.h"
#include "platform/Codepage.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/NumberText.h"
#include "reports/FormFont.h"

TTimeSet* TimeSet = nullptr;

namespace kestrova::reports {
namespace {

// Display only: BtnOkClick skips unticked rows, so this text is not parsed while its row is off.
const QString offText = QStringLiteral("-");
// Has to pass checkGText as it stands, because a user may tick a row and press OK at once.
const QString defaultGText = QStringLiteral("0.45");

// Compares with ASCII digits directly; std::isdigit would be undefined for the negative char
// values that bytes of multi-byte text can have.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// What the OK button makes of one ticked row.
struct RowCheck {
    // Starts as NotANumber, so each early return in the checks below reports a format error
    // without setting it.
    enum Outcome { Accepted, NotANumber, OutOfRange } outcome = NotANumber;
    double value = 0;
};

// A G threshold: digits with at most one "." and at most two digits after it, from 0.1 to 1.0.
RowCheck checkGText(std::string_view text) {
    RowCheck result;
    if (text.empty()) return result;
    const std::size_t dot = text.find('.');
    if (dot != std::string_view::npos) {
        // A second point, as in "1..5", is a format error.
        if (text.find('.', dot + 1) != std::string_view::npos) return result;
        // Counts the characters after the point: "0.45" gives 4 - 1 - 1 = 2 and passes, "0.455"
        // gives 3 and is refused. "1." gives 0 and passes this test.
        if (text.size() - dot - 1 > 2) return result;
    }
    // Refuses signs, exponents and blanks before the conversion sees them.
    if (!std::all_of(text.begin(), text.end(), [](char c) { return isDigit(c) || c == '.'; })) {
        return result;
    }
    // "." alone has the shape but holds no digit: not a number either.
    const std::optional<double> value = platform::textToFloat(text);
    if (!value) return result;
    result.value = *value;
    // The lower bound lies a little under 0.1 so that rounding in the conversion cannot refuse
    // "0.1". It lets nothing else in: with two decimals the next lower value is 0.09, which is out
    // of range.
    result.outcome = (*value > 1.0 || *value < 0.099) ? RowCheck::OutOfRange : RowCheck::Accepted;
    return result;
}

// The speed limit: a whole number of km/h from 10 to 120.
RowCheck checkSpeedText(std::string_view text) {
    RowCheck result;
    // An empty text needs its own test, since all_of is true for an empty range.
    if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit)) return result;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // From here the text is known to be digits, so a failed conversion can only mean a number too
    // large for long long; that counts as out of range, not as a format error.
    result.outcome = RowCheck::OutOfRange;
    if (error != std::errc() || end != text.data() + text.size()) return result;
    result.value = static_cast<double>(value);
    // Both ends are included. As 0 is refused, a ticked row cannot be saved as a value that would
    // load as switched off.
    if (value >= 10 && value <= 120) result.outcome = RowCheck::Accepted;
    return result;
}

// Writes the four thresholds into the settings file as one replacement: the keys are applied to
// a private copy of the file, which then replaces the file in one atomic step. Any failure leaves
// the file as it was. Throws platform::Exception with the reason.
void saveThresholds(const QString& path, double kasoku, double brake, double handle,
                    std::int32_t speed) {
    std::string bytes;
    // A missing settings file is no error: the copy is then not made and the keys are written to a
    // path that has no file yet.
    const bool exists = QFileInfo::exists(path);
    if (exists && !platform::readWholeFile(path, bytes)) {
        throw platform::Exception("cannot read " + platform::toAnsi(path));
    }
    // The folder and the copy in it are removed when this object goes out of scope, on a throw as
    // well as on a normal return.
    const QTemporaryDir work;
    if (!work.isValid()) throw platform::Exception("cannot make a working folder");
    const QString copy = work.filePath(QStringLiteral("view"));
    // The copy starts with the whole file, so settings other than the four keys are carried over.
    if (exists && !platform::writeFileAtomic(copy, bytes)) {
        throw platform::Exception("cannot copy " + platform::toAnsi(path));
    }
    platform::IniFile settings(copy);
    // The chain stops at the first write that fails; the half-changed copy is then dropped and the
    // real file is not touched.
    const bool written = settings.writeFloat(kestrova::catalogue::EventSettingsSection,
                                             kestrova::catalogue::KeyKasoku, kasoku) &&
                         settings.writeFloat(kestrova::catalogue::EventSettingsSection,
                                             kestrova::catalogue::KeyBreak, brake) &&
                         settings.writeFloat(kestrova::catalogue::EventSettingsSection,
                                             kestrova::catalogue::KeyHandle, handle) &&
                         settings.writeInteger(kestrova::catalogue::EventSettingsSection,
                                               kestrova::catalogue::KeySpeedBeyond, speed);
    // Reuses bytes for the edited copy. It is read while settings still exists, so each write must
    // have reached the disk by the time it returns.
    if (!written || !platform::readWholeFile(copy, bytes)) {
        throw platform::Exception("cannot prepare the new settings of " + platform::toAnsi(path));
    }
    // The one step that changes the real file; everything that can fail earlier has been done by
    // now.
    if (!platform::writeFileAtomic(path, bytes)) {
        throw platform::Exception("cannot write " + platform::toAnsi(path));
    }
}

// Sets a G row to match its tick. The edit is enabled before it gets the focus, because a disabled
// widget cannot take it, and its text is selected so that typing replaces the default.
void tickGRow(QCheckBox* box, QLineEdit* edit) {
    if (box->isChecked()) {
        edit->setEnabled(true);
        edit->setText(defaultGText);
        edit->setFocus();
        edit->selectAll();
    } else {
        edit->setText(offText);
        edit->setEnabled(false);
    }
}

}  // namespace
}  // namespace kestrova::reports

// The form's own helpers.
using kestrova::reports::checkGText;
using kestrova::reports::checkSpeedText;
using kestrova::reports::defaultGText;
using kestrova::reports::offText;
using kestrova::reports::RowCheck;
using kestrova::reports::saveThresholds;
using kestrova::reports::tickGRow;

TTimeSet::TTimeSet(QWidget* owner) : QDialog(owner) {
    kestrova::frame::Guarded("TTimeSet::TTimeSet", [this] {
        setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                       Qt::WindowTitleHint);
        setFixedSize(399, 248);
        setFont(kestrova::reports::gothicFont(16));
        setWindowTitle(QStringLiteral("ビューア設定"));

        Label1 = new QLabel(QStringLiteral("イベント判定設定"), this);
        Label1->setFont(kestrova::reports::gothicFont(21));
        Label1->setGeometry(16, 12, 300, 26);

        // The control parameters are references to the member pointers, so one call creates a row
        // and fills in its four members.
        const auto makeRow = [this](const QString& caption, int top, QCheckBox*& box,
                                    QLabel*& valueLabel, QLineEdit*& edit, QLabel*& unitLabel,
                                    const QString& unit) {
            box = new QCheckBox(caption, this);
            box->setGeometry(24, top, 160, 24);
            valueLabel = new QLabel(QStringLiteral("判定値"), this);
            valueLabel->setGeometry(192, top + 2, 56, 20);
            edit = new QLineEdit(this);
            // Four characters hold the longest G text, such as "0.45" or "1.00", and the three
            // digits of a speed.
            edit->setMaxLength(4);
            edit->setGeometry(252, top, 60, 24);
            unitLabel = new QLabel(unit, this);
            unitLabel->setGeometry(320, top + 2, 48, 20);
        };
        makeRow(QStringLiteral("急加速判定"), 52, ChkBoxKasoku, Label2, TxtKasoku, Label6,
                QStringLiteral("G"));
        makeRow(QStringLiteral("急ブレーキ判定"), 90, ChkBoxBreak, Label3, TxtBreak, Label7,
                QStringLiteral("G"));
        makeRow(QStringLiteral("急ハンドル判定"), 128, ChkBoxHandle, Label4, TxtHandle, Label8,
                QStringLiteral("G"));
        makeRow(QStringLiteral("速度超過判定"), 166, ChkBoxSpeedBeyond, Label5, TxtSpeedBeyond,
                Label9, QStringLiteral("km/h"));
        // Limits typing to digits; the "-" set by the code is not held back by it. The edit is the
        // validator's parent and deletes it.
        TxtSpeedBeyond->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]*")), TxtSpeedBeyond));

        BtnOk = new QPushButton(QStringLiteral("OK"), this);
        BtnOk->setGeometry(196, 208, 84, 28);
        // Push buttons in a QDialog are auto-default otherwise, and Enter in an edit would press
        // one of them.
        BtnOk->setAutoDefault(false);
        BtnCancle = new QPushButton(QStringLiteral("キャンセル"), this);
        BtnCancle->setGeometry(292, 208, 96, 28);
        BtnCancle->setAutoDefault(false);

        // toggled follows every change of state, by the user or by the code, like the original
        // check boxes' click event.
        connect(ChkBoxKasoku, &QCheckBox::toggled, this, [this] { ChkBoxKasokuClick(); });
        connect(ChkBoxBreak, &QCheckBox::toggled, this, [this] { ChkBoxBreakClick(); });
        connect(ChkBoxHandle, &QCheckBox::toggled, this, [this] { ChkBoxHandleClick(); });
        connect(ChkBoxSpeedBeyond, &QCheckBox::toggled, this, [this] { ChkBoxSpeedBeyondClick(); });
        connect(BtnOk, &QPushButton::clicked, this, [this] { BtnOkClick(); });
        connect(BtnCancle, &QPushButton::clicked, this, [this] { BtnCancleClick(); });

        // Every row starts unticked with its edit off.
        for (QLineEdit* edit : {TxtKasoku, TxtBreak, TxtHandle, TxtSpeedBeyond}) {
            // A new check box is already unticked and sends no toggled for it, so the handlers do
            // not do this.
            edit->setText(offText);
            edit->setEnabled(false);
        }
    });
}

TTimeSet::~TTimeSet() = default;

void TTimeSet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;  // restored by the window system: keep what is typed
    if (kestrova::frame::MainFormWindow != nullptr) {
        // Puts the two centres together: rect() is 399 by 248 with its centre at (199, 123), so a
        // main window centred at (800, 500) places the dialog's corner at (601, 377).
        move(kestrova::frame::MainFormWindow->geometry().center() - rect().center());
    }
    FormShow();
}

void TTimeSet::closeEvent(QCloseEvent* event) {
    // Closing only hides the dialog for its next use.
    QDialog::closeEvent(event);
}

// Also runs when FormShow changes the tick, which then replaces the default text with the loaded
// value.
void TTimeSet::ChkBoxKasokuClick() {
    kestrova::frame::Guarded("TTimeSet ChkBoxKasokuClick",
                             [this] { tickGRow(ChkBoxKasoku, TxtKasoku); });
}

void TTimeSet::ChkBoxBreakClick() {
    kestrova::frame::Guarded("TTimeSet ChkBoxBreakClick",
                             [this] { tickGRow(ChkBoxBreak, TxtBreak); });
}

void TTimeSet::ChkBoxHandleClick() {
    kestrova::frame::Guarded("TTimeSet ChkBoxHandleClick",
                             [this] { tickGRow(ChkBoxHandle, TxtHandle); });
}

void TTimeSet::ChkBoxSpeedBeyondClick() {
    kestrova::frame::Guarded("TTimeSet ChkBoxSpeedBeyondClick", [this] {
        if (ChkBoxSpeedBeyond->isChecked()) {
            TxtSpeedBeyond->setEnabled(true);
            // Speed has no default: the edit starts empty, and pressing OK on it as it is gives
            // the format message.
            TxtSpeedBeyond->setText(QString());
            TxtSpeedBeyond->setFocus();
        } else {
            TxtSpeedBeyond->setText(offText);
            TxtSpeedBeyond->setEnabled(false);
        }
    });
}

void TTimeSet::FormShow() {
    kestrova::frame::Guarded("TTimeSet FormShow", [this] {
        const kestrova::catalogue::EventThresholds thresholds =
            kestrova::catalogue::ReadEventThresholds();
        const auto loadGRow = [](double value, QCheckBox* box, QLineEdit* edit) {
            if (value != 0) {
                // Sends toggled at once if the state changes, and the handler writes the default
                // text; the loaded value must therefore come after it. If the box was ticked
                // already nothing is sent, so the edit is set up here in full.
                box->setChecked(true);
                edit->setEnabled(true);
                edit->setText(QString::fromStdString(kestrova::platform::floatToText(value)));
            } else {
                box->setChecked(false);
                edit->setText(offText);
                edit->setEnabled(false);
            }
        };
        loadGRow(thresholds.Kasoku, ChkBoxKasoku, TxtKasoku);
        loadGRow(thresholds.Break, ChkBoxBreak, TxtBreak);
        loadGRow(thresholds.Handle, ChkBoxHandle, TxtHandle);
        if (thresholds.SpeedBeyond != 0) {
            ChkBoxSpeedBeyond->setChecked(true);
            TxtSpeedBeyond->setEnabled(true);
            TxtSpeedBeyond->setText(
                QString::fromStdString(kestrova::platform::intToText(thresholds.SpeedBeyond)));
        } else {
            ChkBoxSpeedBeyond->setChecked(false);
            TxtSpeedBeyond->setText(offText);
            TxtSpeedBeyond->setEnabled(false);
        }
        // The handlers move the focus to each row they tick; this brings it back to the first row
        // when that one is on.
        if (TxtKasoku->isEnabled()) TxtKasoku->setFocus();
    });
}

void TTimeSet::BtnOkClick() {
    kestrova::frame::Guarded("TTimeSet BtnOkClick", [this] {
        struct Row {
            QCheckBox* box;
            QLineEdit* edit;
            int formatMessage;
            int rangeMessage;
            bool speed;
            // Stays 0 for an unticked row, and that 0 is what switches the check off in the file.
            double value = 0;
        };
        // The order matters twice: it decides which bad row is reported first, and the save below
        // picks the values by index. A braking text of "1..5" gives message 26, one of "1.5" gives
        // 30.
        Row rows[] = {
            {ChkBoxKasoku, TxtKasoku, 25, 29, false},
            {ChkBoxBreak, TxtBreak, 26, 30, false},
            {ChkBoxHandle, TxtHandle, 27, 31, false},
            {ChkBoxSpeedBeyond, TxtSpeedBeyond, 28, 32, true},
        };
        // Nothing is saved until every ticked row has passed.
        for (Row& row : rows) {
            if (!row.box->isChecked()) continue;
            const std::string text = kestrova::platform::toAnsi(row.edit->text());
            const RowCheck check = row.speed ? checkSpeedText(text) : checkGText(text);
            if (check.outcome != RowCheck::Accepted) {
                row.edit->setFocus();
                const int message =
                    check.outcome == RowCheck::NotANumber ? row.formatMessage : row.rangeMessage;
                // Without the message dialog the save is still refused; the focus alone then shows
                // the row.
                if (SDDlg != nullptr) SDDlg->ShowMsg(message);
                return;
            }
            row.value = check.value;
        }
        try {
            // The cast loses nothing, since the speed is 0 or a whole number from 10 to 120.
            saveThresholds(kestrova::catalogue::EventSettingsPath(), rows[0].value, rows[1].value,
                           rows[2].value, static_cast<std::int32_t>(rows[3].value));
        } catch (const std::exception& error) {
            // The file is as it was; say so and keep the dialog open for another try.
            kestrova::frame::LogMethodError("TTimeSet BtnOkClick", error);
            kestrova::platform::messageBoxPresenter().show(
                QStringLiteral("Error"), QStringLiteral("設定ファイルの保存に失敗しました。"),
                kestrova::platform::BoxIcon::Error);
            return;
        }
        // Reached only after a successful save.
        close();
    });
}

void TTimeSet::BtnCancleClick() {
    // Typed values stay in the hidden edits, but the next showing loads over them.
    kestrova::frame::Guarded("TTimeSet BtnCancleClick", [this] { close(); });
}
