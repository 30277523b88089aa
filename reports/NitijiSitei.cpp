#include "reports/NitijiSitei.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/RecordingRows.h"
#include "frame/AppGlobals.h"
#include "frame/LongJob.h"
#include "frame/Mylog.h"
#include "platform/CivilTime.h"
#include "platform/Codepage.h"
#include "platform/DatePicker.h"
#include "platform/MessageBox.h"
#include "platform/NumberText.h"
#include "reports/FormFont.h"
#include "reports/Tyouhyou.h"

TNitijiSiteiDlg* NitijiSiteiDlg = nullptr;

namespace kestrova::reports {
namespace {

const QString notSpecified = QStringLiteral("指定しない");
const QString startAfterEnd = QStringLiteral("開始日付は終了日付より前の日付で指定してください。");

// The date at the given time of day.
platform::CivilDateTime dateAt(const QDate& date, int hour, int minute = 0, int second = 0) {
    return {date.year(), date.month(), date.day(), hour, minute, second, 0};
}

// "YYYY/MM/DD HH:00:00", in the form of the recordings' date texts, which the period is compared
// with.
QString periodKey(const QDate& date, int hour) {
    return platform::formatDateTimeText(dateAt(date, hour));
}

// Sets a widget's cursor back on every way out of a scope.
class WaitCursor {
public:
    explicit WaitCursor(QWidget* widget) : widget_(widget) { widget_->setCursor(Qt::WaitCursor); }
    ~WaitCursor() { widget_->unsetCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    QWidget* widget_;
};

}  // namespace
}  // namespace kestrova::reports

// The form's own helpers.
using kestrova::reports::dateAt;
using kestrova::reports::notSpecified;
using kestrova::reports::periodKey;
using kestrova::reports::startAfterEnd;
using kestrova::reports::WaitCursor;

TNitijiSiteiDlg::TNitijiSiteiDlg(QWidget* owner) : QDialog(owner) {
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("日時指定"));
    setFixedSize(360, 163);
    const QFont font = kestrova::reports::gothicFont(16);

    const auto label = [this, &font](const QString& text, int left, int top, int width) {
        auto* made = new QLabel(text, this);
        made->setTextFormat(Qt::PlainText);
        made->setFont(font);
        made->setGeometry(left, top, width, 22);
        return made;
    };
    const auto picker = [this](int left, int top) {
        auto* made = new kestrova::platform::DatePicker(this);
        made->setDateRange(QDate(2001, 1, 1), QDate(2037, 12, 31));
        made->setGeometry(left, top, 112, 24);
        return made;
    };
    const auto hours = [this](int left, int top) {
        auto* made = new QComboBox(this);
        made->addItem(notSpecified);
        for (int hour = 0; hour < 24; ++hour) {
            made->addItem(QString::fromStdString(kestrova::platform::intToText(hour)) +
                          QStringLiteral("時"));
        }
        made->setGeometry(left, top, 96, 24);
        return made;
    };

    RadioButton1 = new QRadioButton(QStringLiteral("記録ファイル指定"), this);
    RadioButton1->setFont(font);
    RadioButton1->setGeometry(8, 6, 200, 22);
    RadioButton1->setChecked(true);
    Label2 = label(QStringLiteral("開始"), 20, 34, 36);
    Label3 = label(QStringLiteral("日付"), 56, 34, 36);
    DateTimePicker1 = picker(94, 33);
    Label7 = label(QStringLiteral("時刻"), 212, 34, 36);
    ComboBox1 = hours(252, 33);
    Label4 = label(QStringLiteral("終了"), 20, 64, 36);
    Label5 = label(QStringLiteral("日付"), 56, 64, 36);
    DateTimePicker3 = picker(94, 63);
    Label6 = label(QStringLiteral("時刻"), 212, 64, 36);
    ComboBox2 = hours(252, 63);
    RadioButton2 = new QRadioButton(QStringLiteral("帳票ファイル読込み"), this);
    RadioButton2->setFont(font);
    RadioButton2->setGeometry(8, 96, 220, 22);
    Button1 = new QPushButton(QStringLiteral("ＯＫ"), this);
    Button1->setGeometry(176, 128, 80, 27);
    Button1->setAutoDefault(false);
    Button2 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button2->setGeometry(264, 128, 88, 27);
    Button2->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });

    ChooseReportFile = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("*.dat"));
    };

    // The report dialog of start-up.
    MakeCurrentReport();
}

TNitijiSiteiDlg::~TNitijiSiteiDlg() = default;

void TNitijiSiteiDlg::MakeCurrentReport() {
    std::unique_ptr<TTyouhyouDlg> previous = std::move(report_);
    report_ = std::make_unique<TTyouhyouDlg>(nullptr);
    TyouhyouDlg = report_.get();
    // The report's own changes of the main window's report icon go out as the period dialog's.
    connect(report_.get(), &TTyouhyouDlg::reportIconEnabledChanged, this,
            &TNitijiSiteiDlg::reportIconEnabledChanged);
    if (previous) {
        // Released once control is back in the event loop: it may still be on the call stack.
        previous->hide();
        // release() has to give up ownership: if previous still held the dialog, leaving this
        // scope would delete it at once.
        previous.release()->deleteLater();
    }
}

void TNitijiSiteiDlg::Warn(const QString& text) {
    // Without a log module the warning goes straight to the message box presenter instead of being
    // lost.
    if (MyLogModule != nullptr) {
        MyLogModule->LogWithBox(kestrova::platform::toAnsi(text), 2);
    } else {
        kestrova::platform::messageBoxPresenter().show(QStringLiteral("Warning"), text,
                                                       kestrova::platform::BoxIcon::Warning);
    }
}

void TNitijiSiteiDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    if (kestrova::frame::MainFormWindow != nullptr) {
        move(kestrova::frame::MainFormWindow->geometry().center() - rect().center());
    }
    FormShow();
}

void TNitijiSiteiDlg::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    FormClose();
}

void TNitijiSiteiDlg::FormShow() {
    // Paired with FormClose, which sends true: the icon stays off while this dialog is open.
    emit reportIconEnabledChanged(false);
    defaultHour = 0;
    const QDate today = QDate::currentDate();
    DateTimePicker1->setDate(today);
    DateTimePicker3->setDate(today);
    ComboBox1->setCurrentIndex(0);
    ComboBox2->setCurrentIndex(0);
    RadioButton1->setChecked(true);
}

void TNitijiSiteiDlg::FormClose() { emit reportIconEnabledChanged(true); }

void TNitijiSiteiDlg::Button2Click() { close(); }

void TNitijiSiteiDlg::Button1Click() {
    // A job in progress (a scan, or a report being built while its progress box lets clicks
    // through) must not lose the report dialog it works in, nor start a second job.
    if (kestrova::frame::LongJobRunning()) return;

    MakeCurrentReport();
    TTyouhyouDlg* const report = report_.get();

    if (RadioButton2->isChecked()) {
        const QString chosen = ChooseReportFile ? ChooseReportFile() : QString();
        if (chosen.isEmpty()) return;
        if (!QFileInfo::exists(chosen)) {
            Warn(QStringLiteral("イベント集計ファイルが見つかりません。"));
            return;
        }
        close();
        report->reportFile = chosen;
        report->mode = TTyouhyouDlg::ModeLoad;
        report->show();
        return;
    }

    QStringList paths;
    QStringList dates;
    std::vector<std::string> nativePaths;
    {
        const WaitCursor wait(Button1);
        const QDate startDate = DateTimePicker1->date();
        const QDate endDate = DateTimePicker3->date();
        const int startIndex = ComboBox1->currentIndex();
        const int endIndex = ComboBox2->currentIndex();
        const bool startHourChosen = startIndex > 0;
        const bool endHourChosen = endIndex > 0;
        const int startHour = startHourChosen ? startIndex - 1 : defaultHour;
        const int endHour = endHourChosen ? endIndex - 1 : defaultHour;

        QString warning;
        if (startDate > endDate) {
            warning = startAfterEnd;
        } else if (!startHourChosen && endHourChosen) {
            warning = QStringLiteral("終了時刻に「指定しない」を選択してください。");
        } else if (startHourChosen && !endHourChosen) {
            warning = QStringLiteral("終了時刻に「時間（0時～23時）」を選択してください。");
        } else if (startDate == endDate && endHour < startHour) {
            warning = startAfterEnd;
        }
        if (!warning.isEmpty()) {
            Warn(warning);
            return;
        }

        report->startDateTime = dateAt(startDate, startHourChosen ? startHour : 0);
        report->endDateTime =
            endHourChosen ? dateAt(endDate, endHour) : dateAt(endDate, 23, 59, 59);
        const QString startKey = periodKey(startDate, startHour);
        // Without an end hour the whole end day is inside: up to the next day's first hour.
        const QString endKey = endHourChosen ? periodKey(endDate, endHour)
                                             : periodKey(endDate.addDays(1), defaultHour);

        // A recording belongs to the period when it starts at the start hour or later and
        // before the end: one that starts exactly at the end hour lies after the period.
        const int count = rows_ != nullptr ? rows_->RecordCount() : 0;
        for (int fileId = 0; fileId < count; ++fileId) {
            const QString date = rows_->RecordDateText(fileId);
            if (QString::compare(date, startKey) >= 0 && QString::compare(date, endKey) < 0) {
                paths.append(rows_->RecordFullPath(fileId));
                dates.append(date);
                nativePaths.push_back(rows_->RecordNativePath(fileId));
            }
        }
    }
    if (paths.isEmpty()) {
        Warn(QStringLiteral("指定範囲に運転データが見つかりません。"));
        return;
    }
    fileList = paths;
    fileTimeList = dates;
    nativeFileList = std::move(nativePaths);
    close();
    report->mode = TTyouhyouDlg::ModeBuild;
    report->fileList = std::exchange(fileList, {});
    report->fileTimeList = std::exchange(fileTimeList, {});
    report->nativeFileList = std::exchange(nativeFileList, {});
    report->show();
}
