// The period dialog: its checks, the inclusion of recordings at the period's boundaries, the
// report-file choice, and a new report dialog for every OK press.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QWidget>
#include <string>
#include <vector>

#include "ReportsFixture.h"
#include "catalogue/RecordingRows.h"
#include "frame/ProgBar.h"
#include "reports/NitijiSitei.h"
#include "reports/ReportBuild.h"
#include "reports/Tyouhyou.h"

namespace {

using reports_test::Environment;
using reports_test::QuietProgress;
using Civil = kestrova::platform::CivilDateTime;

// The list's records as the list form gives them: sorted by date text, then path.
class FakeRows final : public RecordingRows {
public:
    // A file id is the index into this vector, so two dates give ids 0 and 1. RecordDateText reads
    // with at(), which throws on an id outside the range instead of reading past the end.
    explicit FakeRows(std::vector<QString> dates) : dates_(std::move(dates)) {}
    int RecordCount() const override { return static_cast<int>(dates_.size()); }
    QString RecordDateText(int fileId) const override { return dates_.at(fileId); }
    QString RecordFullPath(int fileId) const override {
        return QStringLiteral("/card/DATA/rec") + QString::number(fileId) + QStringLiteral(".asf");
    }
    // Bytes of a name that no text gives back.
    std::string RecordNativePath(int fileId) const override {
        // Byte 0xFF never occurs in UTF-8, so this name cannot be rebuilt from RecordFullPath. Id
        // 4 gives rec4.asf as text but rec, 0xFF, 4.asf here, and a dialog that filled
        // nativeFileList by encoding the text path would fail the comparison in
        // ChecksAndBoundaries.
        return "/card/DATA/rec\xff" + std::to_string(fileId) + ".asf";
    }

private:
    std::vector<QString> dates_;
};

// Rows sit on 00:00, 13:00 and 16:00 and one second away from them, so a boundary counted on the
// wrong side changes the list of ids. The expected ids below are positions in this vector, so a
// row inserted in the middle shifts them.
const std::vector<QString> dayRows = {
    QStringLiteral("2012/06/28 23:59:59"),  // 0
    QStringLiteral("2012/06/29 00:00:00"),  // 1
    QStringLiteral("2012/06/29 00:00:01"),  // 2
    QStringLiteral("2012/06/29 12:59:59"),  // 3
    QStringLiteral("2012/06/29 13:00:00"),  // 4
    QStringLiteral("2012/06/29 13:00:01"),  // 5
    QStringLiteral("2012/06/29 16:00:00"),  // 6
    QStringLiteral("2012/06/29 16:00:01"),  // 7
    QStringLiteral("2012/06/29 23:59:59"),  // 8
    QStringLiteral("2012/06/30 00:00:00"),  // 9
    QStringLiteral("2012/06/30 00:00:01"),  // 10
};

const QString startAfterEnd = QStringLiteral("開始日付は終了日付より前の日付で指定してください。");
const QString noData = QStringLiteral("指定範囲に運転データが見つかりません。");

// The indices are combo box positions: 14 is 13時 and 17 is 16時. In a case with a warning, taken
// and the two times stay empty and are not compared.
struct PeriodCase {
    const char* name;
    QDate start;
    int startIndex;  // 0 "指定しない", k hour k - 1
    QDate end;
    int endIndex;
    QString warning;         // empty: a report follows
    std::vector<int> taken;  // file ids in the report
    Civil startDateTime;
    Civil endDateTime;
};

TEST(PeriodDialog, ChecksAndBoundaries) {
    const QDate day(2012, 6, 29);
    // With hours chosen the end is exclusive: index 14 to 17 means 13:00:00 up to but not
    // including 16:00:00, so ids 4 and 5 are taken and id 6, at 16:00:00 exactly, is not. Without
    // hours the end is 23:59:59 and that second still belongs to the period, so id 8 is taken. An
    // hour must be given at both ends or at neither.
    const PeriodCase cases[] = {
        {"13 to 16: from the start hour, before the end hour",
         day,
         14,
         day,
         17,
         {},
         {4, 5},
         Civil{2012, 6, 29, 13, 0, 0},
         Civil{2012, 6, 29, 16, 0, 0}},
        {"whole day: 00:00:00 up to 23:59:59, not the next day's 00:00:00",
         day,
         0,
         day,
         0,
         {},
         {1, 2, 3, 4, 5, 6, 7, 8},
         Civil{2012, 6, 29, 0, 0, 0},
         Civil{2012, 6, 29, 23, 59, 59}},
        {"two whole days",
         day.addDays(-1),
         0,
         day,
         0,
         {},
         {0, 1, 2, 3, 4, 5, 6, 7, 8},
         Civil{2012, 6, 28, 0, 0, 0},
         Civil{2012, 6, 29, 23, 59, 59}},
        {"0 to 0 of the next day",
         day,
         1,
         day.addDays(1),
         1,
         {},
         {1, 2, 3, 4, 5, 6, 7, 8},
         Civil{2012, 6, 29, 0, 0, 0},
         Civil{2012, 6, 30, 0, 0, 0}},
        {"23 to 23 of the next day",
         day,
         24,
         day.addDays(1),
         24,
         {},
         {8, 9, 10},
         Civil{2012, 6, 29, 23, 0, 0},
         Civil{2012, 6, 30, 23, 0, 0}},
        {"equal hours pass the checks but hold nothing", day, 16, day, 16, noData, {}, {}, {}},
        {"end hour before start hour", day, 17, day, 14, startAfterEnd, {}, {}, {}},
        {"start date after end date", day.addDays(1), 0, day, 0, startAfterEnd, {}, {}, {}},
        {"start date after end date wins over the hours",
         day.addDays(1),
         0,
         day,
         5,
         startAfterEnd,
         {},
         {},
         {}},
        {"hour only at the end",
         day,
         0,
         day,
         14,
         QStringLiteral("終了時刻に「指定しない」を選択してください。"),
         {},
         {},
         {}},
        {"hour only at the start",
         day,
         14,
         day,
         0,
         QStringLiteral("終了時刻に「時間（0時～23時）」を選択してください。"),
         {},
         {},
         {}},
        {"a day without recordings", day.addDays(5), 0, day.addDays(5), 0, noData, {}, {}, {}},
    };
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(c.name);
        Environment env;
        const QuietProgress progress;
        const FakeRows rows(dayRows);
        TNitijiSiteiDlg dialog;
        // The dialog gets a plain pointer, so rows is declared before dialog and is destroyed
        // after it.
        dialog.SetRecordingRows(&rows);
        dialog.show();
        // The fields are set after show(), because showing the dialog puts the dates back to today
        // and the start hour back to index 0. Values set earlier would be lost.
        dialog.DateTimePicker1->setDate(c.start);
        dialog.ComboBox1->setCurrentIndex(c.startIndex);
        dialog.DateTimePicker3->setDate(c.end);
        dialog.ComboBox2->setCurrentIndex(c.endIndex);
        dialog.Button1->click();

        ASSERT_NE(TyouhyouDlg, nullptr);
        if (!c.warning.isEmpty()) {
            ASSERT_EQ(env.boxes.size(), 1U);
            EXPECT_EQ(env.boxes[0].caption, QStringLiteral("Warning"));
            EXPECT_EQ(env.boxes[0].text, c.warning);
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_FALSE(TyouhyouDlg->isVisible());
            // The user's choices stay as they were.
            EXPECT_EQ(dialog.DateTimePicker1->date(), c.start);
            EXPECT_EQ(dialog.ComboBox2->currentIndex(), c.endIndex);
            continue;
        }
        EXPECT_TRUE(env.boxes.empty());
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(TyouhyouDlg->isVisible());
        EXPECT_EQ(TyouhyouDlg->mode, TTyouhyouDlg::ModeBuild);
        EXPECT_EQ(TyouhyouDlg->startDateTime, c.startDateTime);
        EXPECT_EQ(TyouhyouDlg->endDateTime, c.endDateTime);
        QStringList paths;
        QStringList dates;
        std::vector<std::string> nativePaths;
        // The three lists run in parallel: entry i of each belongs to the same recording. For the
        // 13 to 16 case they hold two entries, ids 4 and 5 in that order.
        for (const int id : c.taken) {
            paths.append(rows.RecordFullPath(id));
            dates.append(rows.RecordDateText(id));
            nativePaths.push_back(rows.RecordNativePath(id));
        }
        EXPECT_EQ(TyouhyouDlg->fileList, paths);
        EXPECT_EQ(TyouhyouDlg->fileTimeList, dates);
        EXPECT_EQ(TyouhyouDlg->nativeFileList, nativePaths);
        EXPECT_TRUE(dialog.fileList.isEmpty());  // handed over
        EXPECT_TRUE(dialog.nativeFileList.empty());
        TyouhyouDlg->hide();
    }
}

TEST(PeriodDialog, ShowStartsFromTodayWithoutHours) {
    Environment env;
    TNitijiSiteiDlg dialog;
    QWidget icon;
    // A bare widget plays the report icon: its enabled state is the last value the signal carried.
    // A new widget is enabled, so the disabled state after show() proves that the signal came with
    // false.
    QObject::connect(&dialog, &TNitijiSiteiDlg::reportIconEnabledChanged, &icon,
                     &QWidget::setEnabled);
    // Values other than the defaults are set before show(), so the checks below prove that showing
    // resets them.
    dialog.RadioButton2->setChecked(true);
    dialog.ComboBox1->setCurrentIndex(5);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("日時指定"));
    EXPECT_EQ(dialog.DateTimePicker1->date(), QDate::currentDate());
    EXPECT_EQ(dialog.DateTimePicker3->date(), QDate::currentDate());
    EXPECT_EQ(dialog.ComboBox1->currentIndex(), 0);
    EXPECT_EQ(dialog.ComboBox1->itemText(0), QStringLiteral("指定しない"));
    EXPECT_EQ(dialog.ComboBox1->itemText(1), QStringLiteral("0時"));
    EXPECT_EQ(dialog.ComboBox2->itemText(24), QStringLiteral("23時"));
    EXPECT_EQ(dialog.ComboBox2->count(), 25);
    EXPECT_TRUE(dialog.RadioButton1->isChecked());
    EXPECT_FALSE(icon.isEnabled());
    dialog.Button2->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(icon.isEnabled());

    // Dates outside 2001-01-01 .. 2037-12-31 cannot be picked.
    dialog.DateTimePicker1->setDate(QDate(2000, 12, 31));
    EXPECT_EQ(dialog.DateTimePicker1->date(), QDate(2001, 1, 1));
    dialog.DateTimePicker3->setDate(QDate(2038, 1, 1));
    EXPECT_EQ(dialog.DateTimePicker3->date(), QDate(2037, 12, 31));
}

TEST(PeriodDialog, EveryOkMakesANewReportDialogAndReleasesTheOldOne) {
    Environment env;
    const QuietProgress progress;
    TNitijiSiteiDlg dialog;
    // QPointer turns null when its object is destroyed, so first and second tell whether the
    // replaced dialogs are really gone.
    const QPointer<TTyouhyouDlg> first = TyouhyouDlg;
    ASSERT_FALSE(first.isNull());
    dialog.show();
    dialog.ComboBox1->setCurrentIndex(14);  // fails a check
    dialog.Button1->click();
    const QPointer<TTyouhyouDlg> second = TyouhyouDlg;
    EXPECT_NE(second.data(), first.data());
    // The failed check left the dialog open with an hour at the start only, so this press fails in
    // the same way and still has to make a new report dialog.
    dialog.Button1->click();
    EXPECT_NE(TyouhyouDlg, second.data());
    // The replaced dialogs go through deferred deletion, which needs an event loop. None runs
    // here, so the pending DeferredDelete events are sent by hand before the pointers are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    EXPECT_FALSE(QPointer<TTyouhyouDlg>(TyouhyouDlg).isNull());
}

TEST(PeriodDialog, ReportFileChoice) {
    Environment env;
    const QuietProgress progress;
    QTemporaryDir dir;
    // A whole report file of 17 empty records: it loads without a word.
    const QString existing = reports_test::writeBytes(dir.path(), QStringLiteral("r.dat"),
                                                      std::vector<std::uint8_t>(17 * 4, 0));
    struct {
        QString chosen;
        bool report;
        int boxes;
    } cases[] = {
        {QString(), false, 0},  // cancelled
        {dir.filePath(QStringLiteral("missing.dat")), false, 1},
        {existing, true, 0},
    };
    for (const auto& c : cases) {
        env.boxes.clear();
        TNitijiSiteiDlg dialog;
        // The hook takes the place of the file dialog. An empty string stands for a cancelled
        // choice, which gives no warning and leaves the period dialog open.
        dialog.ChooseReportFile = [&] { return c.chosen; };
        dialog.show();
        // Showing the dialog selects RadioButton1 again, so the report-file choice has to be made
        // after show().
        dialog.RadioButton2->setChecked(true);
        dialog.Button1->click();
        ASSERT_EQ(env.boxes.size(), static_cast<std::size_t>(c.boxes)) << c.chosen.toStdString();
        if (c.boxes == 1) {
            EXPECT_EQ(env.boxes[0].text, QStringLiteral("イベント集計ファイルが見つかりません。"));
        }
        EXPECT_EQ(dialog.isVisible(), !c.report);
        EXPECT_EQ(TyouhyouDlg->isVisible(), c.report);
        EXPECT_EQ(TyouhyouDlg->mode, c.report ? TTyouhyouDlg::ModeLoad : 0);
        EXPECT_EQ(TyouhyouDlg->reportFile, c.report ? existing : QString());
    }
}

TEST(PeriodDialog, OkDoesNothingWhileAReportIsBeingBuilt) {
    Environment env;
    QuietProgress progress;
    const FakeRows rows(dayRows);
    TNitijiSiteiDlg dialog;
    dialog.SetRecordingRows(&rows);
    dialog.show();
    dialog.DateTimePicker1->setDate(QDate(2012, 6, 29));
    dialog.DateTimePicker3->setDate(QDate(2012, 6, 29));
    QPointer<TTyouhyouDlg> building;
    int steps = 0;
    // The build pumps messages between recordings: a click on OK reaches the period dialog.
    progress.onStep = [&] {
        ++steps;
        building = TyouhyouDlg;
        // This click arrives while the outer click() is still running the build. Replacing the
        // report dialog here would release the one being filled, so OK must leave TyouhyouDlg
        // alone.
        dialog.Button1->click();
        EXPECT_EQ(TyouhyouDlg, building.data());
        return false;
    };
    dialog.Button1->click();
    // The eight are ids 1 to 8 of dayRows. A second build started by a nested click would have
    // added steps of its own.
    EXPECT_EQ(steps, 8);  // every recording of the day was visited
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(building.isNull());
    EXPECT_EQ(TyouhyouDlg, building.data());
    EXPECT_TRUE(env.boxes.empty());

    // Another job under the progress box (a scan of the list) blocks it the same way.
    TProgForm box;
    // The global points at a local object, so it is set back to null before box is destroyed at
    // the end of the test.
    ProgForm = &box;
    box.StartProgress(true);
    dialog.show();
    dialog.Button1->click();
    EXPECT_EQ(TyouhyouDlg, building.data());
    box.hide();
    // With the box hidden, OK works again. The period is today after the show() above, and whether
    // it holds recordings does not matter, since a press makes a new report dialog even when a
    // check fails.
    dialog.Button1->click();
    ProgForm = nullptr;
    EXPECT_NE(TyouhyouDlg, building.data());
}

}  // namespace
