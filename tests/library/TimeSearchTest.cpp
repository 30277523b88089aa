/*
 * Tests the search for a recording by date and time at two levels. The lower tests run the text
 * parsing, the row choice and the spinner arithmetic on plain strings, and the row choice is also
 * compared with a Python script's answer. The dialog tests write five small recordings to a
 * temporary directory, load them into a real list control and press the dialog's buttons. What the
 * list asks for in return arrives through two signals, which the fixture collects in vectors; a
 * test that picks a starting row and checks the opened files empties that vector in between.
 */
#include "catalogue/TimeSearch.h"

#include "Fixtures.h"
#include "JobFixtures.h"
#include "frame/AppGlobals.h"
#include "frame/LongJob.h"
#include "library/FileSearch.h"
#include "library/ListView.h"
#include "platform/CivilTime.h"
#include "platform/Exception.h"
#include "tests/support/FrameGuiApp.h"
#include "tests/support/ImageTools.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace kestrova::catalogue {

namespace {

using kestrova::platform::CivilDateTime;

// The row the independent reference chooses.
int PythonNearestRow(const QString& day, const QString& hour, const QString& minute,
                     const std::vector<QString>& rows) {
    // The source directory macro has to be a string literal, since it is joined to the path by
    // literal concatenation. The rows follow the three target texts in list order, so the number
    // the script prints is an index into rows, or -1 when there are none.
    QStringList arguments = {KESTROVA_SOURCE_DIR "/tests/library/nearest_row.py", day, hour,
                             minute};
    for (const QString& row : rows) arguments << row;
    return QString::fromLatin1(kestrova::tests::RunTool("python3", arguments)).trimmed().toInt();
}

// The gaps of one and two minutes put 10:02 exactly halfway between rows 1 and 2, which the tie
// case needs.
const std::vector<QString> ThreeRows = {"2023/05/01 10:00:00", "2023/05/01 10:01:00",
                                        "2023/05/01 10:03:00"};

TEST(TimeSearchRows, NearestRowAsTheReferenceChoosesIt) {
    struct Case {
        const char* what;
        std::vector<QString> rows;
        QString day, hour, minute;
        int expected;
    };
    // Distance decides unless midnight is asked for: from 10:04, the row at 10:00 is 4 minutes
    // away and 10:10 is 6, so the earlier one wins. Midnight takes the day's first row strictly
    // later than 00:00:00, so of rows at 00:00:00 and 00:01:00 the second is chosen. If the day
    // has no such row, distance decides again: 23:59 the evening before is 1 minute away, 06:00 on
    // the following day 30 hours. A skipped row without a date still counts in the index.
    const std::vector<Case> cases = {
        {"equal distances go to the later row", ThreeRows, "2023/05/01", "10", "02", 2},
        {"a row at the target itself", ThreeRows, "2023/05/01", "10", "01", 1},
        {"later than every row", ThreeRows, "2023/05/01", "11", "00", 2},
        {"earlier than every row", ThreeRows, "2023/05/01", "09", "00", 0},
        {"a day after every row", ThreeRows, "2023/05/02", "00", "00", 2},
        {"nearer the earlier row",
         {"2023/05/01 10:00:00", "2023/05/01 10:10:00"},
         "2023/05/01",
         "10",
         "04",
         0},
        {"midnight takes the day's first recording",
         {"2023/04/30 23:59:00", "2023/05/01 06:12:00", "2023/05/01 06:13:00"},
         "2023/05/01",
         "",
         "",
         1},
        {"midnight written as 00",
         {"2023/04/30 23:59:00", "2023/05/01 06:12:00"},
         "2023/05/01",
         "00",
         "00",
         1},
        {"a typed 0 is no midnight: the nearer row",
         {"2023/04/30 23:59:00", "2023/05/01 06:12:00", "2023/05/01 06:13:00"},
         "2023/05/01",
         "0",
         "0",
         0},
        {"a typed 0 beside 00 is no midnight either",
         {"2023/04/30 23:59:00", "2023/05/01 06:12:00"},
         "2023/05/01",
         "00",
         "0",
         0},
        {"midnight with a row exactly at 00:00:00",
         {"2023/04/30 23:00:00", "2023/05/01 00:00:00", "2023/05/01 00:01:00"},
         "2023/05/01",
         "00",
         "00",
         2},
        {"midnight with the next recording on a later day: the nearer one",
         {"2023/04/30 23:59:00", "2023/05/02 06:00:00"},
         "2023/05/01",
         "00",
         "00",
         0},
        {"a row without a date is skipped",
         {"0000/00/00 00:00:00", "2023/05/01 10:00:00", "2023/05/01 10:10:00"},
         "2023/05/01",
         "10",
         "04",
         1},
        {"a row without a date before a later first row",
         {"0000/00/00 00:00:00", "2023/05/01 10:00:00"},
         "2023/05/01",
         "09",
         "00",
         1},
        {"rows across a month end",
         {"2023/01/31 23:58:00", "2023/02/01 00:03:00"},
         "2023/02/01",
         "00",
         "01",
         1},
        {"one row", {"2023/05/01 10:00:00"}, "2024/01/01", "12", "00", 0},
        {"no rows", {}, "2023/05/01", "10", "00", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The parser and the script both get the raw texts, because the difference between 0 and
        // 00 is lost once they are numbers.
        const timesearch::Target target = timesearch::ParseTarget(c.day, c.hour, c.minute);
        const int python = PythonNearestRow(c.day, c.hour, c.minute, c.rows);
        // The script is held against the hand-written row first and the C++ result against the
        // script second, so a failure shows which of the two departs.
        EXPECT_EQ(python, c.expected) << "the reference disagrees with the case";
        EXPECT_EQ(timesearch::NearestRow(c.rows, target), python);
    }
}

TEST(TimeSearchTarget, NaiveCivilTimeAndImpossibleTimes) {
    // Clocks in much of Europe skip 2:30 on this date, so a conversion through local time could
    // move it. The one-digit hour is accepted as it stands.
    const timesearch::Target t = timesearch::ParseTarget("2023/03/26", "2", "30");
    // A daylight-saving change elsewhere changes nothing: the time is taken as written.
    EXPECT_EQ(t.time, (CivilDateTime{2023, 3, 26, 2, 30, 0, 0}));
    EXPECT_FALSE(t.midnight);
    // The midnight flag depends on the text, not on the value. Empty and 00 both count, also when
    // mixed; a single 0 in either field clears the flag although the time is still zero.
    EXPECT_TRUE(timesearch::ParseTarget("2023/03/26", "", "").midnight);
    EXPECT_TRUE(timesearch::ParseTarget("2023/03/26", "00", "").midnight);
    EXPECT_FALSE(timesearch::ParseTarget("2023/03/26", "0", "00").midnight);
    EXPECT_FALSE(timesearch::ParseTarget("2023/03/26", "00", "0").midnight);
    // 24:00 is refused rather than read as the next day's midnight.
    for (const auto& [hour, minute] :
         std::vector<std::pair<QString, QString>>{{"24", "00"}, {"23", "60"}, {"99", "99"}}) {
        EXPECT_THROW(timesearch::ParseTarget("2023/05/01", hour, minute),
                     kestrova::platform::EConvertError)
            << hour.toStdString() << ":" << minute.toStdString();
    }
    // The day is checked against its month, so February 30 does not roll over into March.
    EXPECT_THROW(timesearch::ParseTarget("2023/02/30", "10", "00"),
                 kestrova::platform::EConvertError);
    // The loop above already demands the throw for 24:00; this block looks at the wording only.
    // The message quotes the assembled text, including the seconds, which are not among the
    // inputs.
    try {
        timesearch::ParseTarget("2023/05/01", "24", "00");
    } catch (const kestrova::platform::EConvertError& e) {
        EXPECT_STREQ(e.what(), "'2023/05/01 24:00:00' is not a valid date and time");
    }
}

TEST(TimeSearchSteps, UpAndDownWrap) {
    struct Case {
        QString text;
        bool up;
        int top;
        QString expected;
    };
    // An empty field counts as 0, so a step up gives 01 and a step down wraps to the top. Results
    // have two digits: 7 goes up to 08. A value beyond the top wraps as well: 99 with a top of 23
    // steps up to 00.
    const std::vector<Case> cases = {
        {"23", true, 23, "00"},  {"22", true, 23, "23"}, {"00", false, 23, "23"},
        {"00", false, 59, "59"}, {"59", true, 59, "00"}, {"", true, 59, "01"},
        {"", false, 23, "23"},   {"7", true, 23, "08"},  {"10", false, 59, "09"},
        {"99", true, 23, "00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(timesearch::StepText(c.text, c.up, c.top), c.expected)
            << c.text.toStdString() << (c.up ? " up" : " down");
    }
}

// ---------------------------------------------------------------------------------------------
// The dialog over a real list of recordings.

constexpr std::uint64_t Minute100ns = 600000000ULL;

// Converts milliseconds to units of 100 ns: one minute is 60000 ms, and times 10000 that is
// 600000000, the same as Minute100ns, so the two can be added.
std::uint64_t FileTimeOf(const CivilDateTime& time) {
    return static_cast<std::uint64_t>(kestrova::platform::civilToMs(time)) * 10000ULL;
}

class SearchDialogTest : public ::testing::Test {
protected:
    // A failed ASSERT ends SetUp and GoogleTest then skips the test body, so the tests can rely on
    // the five rows being there.
    void SetUp() override {
        kestrova::tests::guiApp();
        ASSERT_TRUE(card_.isValid());
        data_ = card_.path() + "/DATA";
        ASSERT_TRUE(QDir().mkpath(data_));
        // Five recordings of 2023/05/01: 10:00, 10:01, 10:03, 10:30 and 11:00.
        const int minutes[] = {0, 1, 3, 30, 60};
        for (int i = 0; i < 5; ++i) {
            // The constant's type makes this a 64-bit product: 60 minutes are 36000000000 units,
            // more than 32 bits hold. The times rise with i, so the names r0 to r4 sort in time
            // order too.
            const std::uint64_t creation =
                FileTimeOf({2023, 5, 1, 10, 0, 0, 0}) + minutes[i] * Minute100ns;
            ASSERT_TRUE(libtest::writeBytes(data_ + QString::asprintf("/r%d.asf", i),
                                            libtest::recording({{20, 0, 0}}, creation).bytes));
        }
        list_ = std::make_unique<TListControl>();
        list_->TimerInit->SetEnabled(false);
        list_->resize(300, 400);
        // These connections have no receiver object and therefore last until the list itself is
        // destroyed.
        QObject::connect(list_.get(), &TListControl::playFileRequested,
                         [this](const QString& path) { opened.push_back(path); });
        QObject::connect(list_.get(), &TListControl::videoRepaintPosted,
                         [this](std::uintptr_t wParam) { repaints.push_back(wParam); });
        list_->ListRefresh(data_);
        ASSERT_EQ(list_->Model->RowCount(), 5);
        // Loading the list may already have reported an opening or a repaint; from here on the
        // tests count only what follows.
        opened.clear();
        repaints.clear();
    }

    QString pathOf(int row) const { return list_->Model->FullPath(row); }

    libtest::ScriptedMessages messages;
    libtest::RecordedBoxes boxes;
    // The tests never pass this object to the list, yet ImageFindClick fills and shows it.
    TFormSearch dialog;
    std::vector<QString> opened;
    std::vector<std::uintptr_t> repaints;
    QTemporaryDir card_;
    QString data_;
    // Declared last and so destroyed first: a signal sent while the list goes down still finds the
    // vectors its lambdas write to.
    std::unique_ptr<TListControl> list_;
};

TEST_F(SearchDialogTest, NoSelectedRowGivesMessage17AndNoDialog) {
    list_->ListView1->selectionModel()->clear();
    list_->ImageFindClick();
    EXPECT_EQ(messages.shown, std::vector<int>{17});
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(SearchDialogTest, OpeningPresetsTheCurrentRecording) {
    list_->SelectRow(2);
    ASSERT_EQ(list_->currentRow, 2);
    // A leftover hour, which opening the dialog must overwrite with that of row 2, recorded at
    // 10:03.
    dialog.EditHour->setText("05");
    list_->ImageFindClick();
    EXPECT_TRUE(messages.shown.empty());
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.DateTimePicker1->text(), "2023/05/01");
    EXPECT_EQ(dialog.EditHour->text(), "10");
    EXPECT_EQ(dialog.EditTime->text(), "03");
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("検索"));
    EXPECT_EQ(dialog.size(), QSize(389, 228));
}

TEST_F(SearchDialogTest, SearchSelectsOpensAndScrollsToTheNearestRow) {
    struct Case {
        const char* what;
        QString hour, minute;
        int expected;
    };
    const std::vector<Case> cases = {
        {"between 10:03 and 10:30, nearer 10:30", "10", "20", 3},
        {"tie between 10:01 and 10:03", "10", "02", 2},
        {"after every row", "23", "59", 4},
        {"midnight", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Row 1 is the answer to none of the cases, so the search has to change the row and open a
        // file. The vectors are emptied after this call because selecting a row can report an
        // opening of its own.
        list_->SelectRow(1);
        opened.clear();
        repaints.clear();
        list_->ImageFindClick();
        dialog.EditHour->setText(c.hour);
        dialog.EditTime->setText(c.minute);
        dialog.ButtonSearch->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(list_->SelectedRow(), c.expected);
        EXPECT_EQ(list_->currentRow, c.expected);
        ASSERT_EQ(opened.size(), 1U);
        EXPECT_EQ(opened[0], pathOf(c.expected));
        // The vector was emptied before the dialog opened, so a single entry shows that opening
        // posts no repaint and the search posts one.
        EXPECT_EQ(repaints, std::vector<std::uintptr_t>{1});
    }
}

TEST_F(SearchDialogTest, SearchOfTheCurrentRowDoesNotOpenItAgain) {
    list_->SelectRow(3);
    opened.clear();
    list_->ImageFindClick();
    // The untouched fields still hold row 3's own 10:30, so the search lands on the row that is
    // already current. The repaint is posted even though no file is opened.
    dialog.ButtonSearch->click();
    EXPECT_EQ(list_->SelectedRow(), 3);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(repaints, std::vector<std::uintptr_t>{1});
}

TEST_F(SearchDialogTest, ImpossibleHourShowsTheErrorBoxAndSelectsNothing) {
    list_->SelectRow(1);
    opened.clear();
    list_->ImageFindClick();
    dialog.EditHour->setText("24");
    dialog.ButtonSearch->click();
    ASSERT_EQ(boxes.boxes.size(), 1U);
    // The minute 01 in the message is the preset from row 1, recorded at 10:01; only the hour was
    // overwritten.
    EXPECT_TRUE(boxes.boxes[0].contains("'2023/05/01 24:01:00' is not a valid date and time"))
        << boxes.boxes[0].toStdString();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(list_->SelectedRow(), 1);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(repaints.empty());
}

TEST_F(SearchDialogTest, SearchWaitsWhileAJobChangesTheRows) {
    list_->SelectRow(0);
    opened.clear();
    list_->ImageFindClick();
    // The minute keeps row 0's preset 00, so the target is 11:00, which is row 4.
    dialog.EditHour->setText("11");
    {
        // The job lasts as long as this object. The first click is dropped while it lives; the
        // closing brace ends it, and the same click then succeeds with the fields unchanged.
        const kestrova::frame::LongJob job;
        dialog.ButtonSearch->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(list_->SelectedRow(), 0);
    }
    dialog.ButtonSearch->click();
    EXPECT_EQ(list_->SelectedRow(), 4);
    EXPECT_EQ(opened.size(), 1U);
}

TEST_F(SearchDialogTest, CancelHidesAndRepaints) {
    // No row is selected by hand here: loading the list leaves one selected, otherwise this call
    // would end in message 17.
    list_->ImageFindClick();
    ASSERT_TRUE(dialog.isVisible());
    dialog.ButtonCancel->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(repaints, std::vector<std::uintptr_t>{1});
    EXPECT_TRUE(opened.empty());
}

TEST_F(SearchDialogTest, SpinnersStepTheFieldsByClicks) {
    list_->ImageFindClick();
    // Sending the event directly means it has been handled when press returns, so it can live on
    // the stack. Three pixels from the top or the bottom edge lies well inside the half that is
    // meant.
    const auto press = [](kestrova::library::SpinButtons& spinner, bool upper) {
        const QPointF at(spinner.width() / 2.0, upper ? 3.0 : spinner.height() - 3.0);
        QMouseEvent event(QEvent::MouseButtonPress, at, spinner.mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&spinner, &event);
    };
    dialog.EditHour->setText("23");
    press(*dialog.ScrollBarHour, true);
    EXPECT_EQ(dialog.EditHour->text(), "00");
    EXPECT_EQ(dialog.lastScrollCode, 0);
    dialog.EditTime->setText("00");
    press(*dialog.ScrollBarMinute, false);
    EXPECT_EQ(dialog.EditTime->text(), "59");
    EXPECT_EQ(dialog.lastScrollCode, 1);
    dialog.EditTime->setText("");
    press(*dialog.ScrollBarMinute, true);
    EXPECT_EQ(dialog.EditTime->text(), "01");
    // The fields take two digits and nothing else.
    dialog.EditHour->clear();
    // The characters arrive one by one as key text: the letter is refused, 1 and 2 fill the field,
    // and 3 finds no room.
    for (const QChar c : QStringLiteral("1a23")) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(dialog.EditHour, &key);
    }
    EXPECT_EQ(dialog.EditHour->text(), "12");
}

}  // namespace

}  // namespace kestrova::catalogue
