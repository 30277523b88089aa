#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QObject>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/ProgBar.h"
#include "tests/support/FrameGuiApp.h"

namespace {

// CP932 bytes of "コピー中".
const std::string copyingTitle = "\x83\x52\x83\x73\x81\x5B\x92\x86";
const QString copyingText = QStringLiteral("コピー中");

class ProgBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application object has to exist before the form is constructed, because Qt widgets
        // cannot be created without one.
        kestrova::tests::guiApp();
        box_ = std::make_unique<TProgForm>();
        ProgForm = box_.get();
    }
    // Runs before the fixture's members are destroyed, so the global never points at a deleted
    // box.
    void TearDown() override { ProgForm = nullptr; }

    std::unique_ptr<TProgForm> box_;
};

// Posts a chain of calls to the owner: each one, when run, posts the next and counts itself.
// The calls still pending when the owner goes (at the end of its test) are dropped with it.
class PostChain : public QObject {
public:
    void post(int length) {
        if (length == 0) return;
        // The queued connection defers the call to an event pass even though the caller is on the
        // same thread, so `ran` counts links reached by event processing.
        QMetaObject::invokeMethod(
            this,
            [this, length] {
                ++ran;
                post(length - 1);
            },
            Qt::QueuedConnection);
    }

    int ran = 0;
};

TEST_F(ProgBarTest, IsAHiddenToolWindowPlacedInTheWorkArea) {
    EXPECT_FALSE(box_->isVisible());
    EXPECT_TRUE(box_->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(box_->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(box_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(box_->size(), QSize(545, 86));
    EXPECT_EQ(box_->font().pixelSize(), 12);
    EXPECT_EQ(box_->BtnStop->text(), QStringLiteral("中断"));
    EXPECT_EQ(box_->BtnStop->geometry(), QRect(240, 56, 75, 25));
    EXPECT_EQ(box_->ProgressBar1->geometry(), QRect(8, 30, 529, 20));
    EXPECT_TRUE(box_->Label1->font().bold());
    EXPECT_TRUE(box_->ProgressTitle.empty());

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(box_->pos(), QPoint((area.width() - 545) / 2, (area.height() - 86) / 2));
}

TEST_F(ProgBarTest, PlacementUsesTheWorkAreasExtentWithTruncatingDivision) {
    struct Case {
        QRect area;
        QPoint expected;
    };
    // The area's origin takes no part: the third case gives (1001 - 545) / 2 = 228 and (601 - 86)
    // / 2 = 257, not shifted by 100 and 50. An area smaller than the box gives negative positions,
    // truncated toward zero: -45 / 2 = -22.
    const std::vector<Case> cases = {
        {QRect(0, 0, 1920, 1040), QPoint(687, 477)},
        {QRect(0, 0, 1366, 728), QPoint(410, 321)},
        {QRect(100, 50, 1001, 601), QPoint(228, 257)},
        {QRect(0, 0, 500, 80), QPoint(-22, -3)},
    };
    for (const Case& c : cases) EXPECT_EQ(TProgForm::PlacementFor(c.area), c.expected);
}

TEST_F(ProgBarTest, LabelAndBarFollowEachStep) {
    struct Case {
        int position;
        int maximum;
        int kind;
        QString label;
        int barValue;
    };
    // Kind 1 appends position and maximum, kind 3 the position alone as a count, kind 2 nothing.
    // The label shows the position as passed while the bar is held to its range: 12 of 10 reads
    // [12/10] with the bar at 10, and -2 leaves it at 0.
    const std::vector<Case> cases = {
        {3, 10, 1, copyingText + QStringLiteral("  [3/10]"), 3},
        {25, 40, 3, copyingText + QStringLiteral("　[25件]"), 25},
        {10, 10, 1, copyingText + QStringLiteral("  [10/10]"), 10},
        {0, 5, 1, copyingText + QStringLiteral("  [0/5]"), 0},
        {12, 10, 1, copyingText + QStringLiteral("  [12/10]"), 10},
        {-2, 10, 1, copyingText + QStringLiteral("  [-2/10]"), 0},
        {7, 0, 3, copyingText + QStringLiteral("　[7件]"), 0},
        {1234567, 2000000, 3, copyingText + QStringLiteral("　[1234567件]"), 1234567},
        {4, 9, 2, copyingText, 4},
    };
    // The start comes before the title because it empties the label.
    box_->StartProgress(false);
    box_->SetTitle(copyingTitle);
    EXPECT_EQ(box_->Label1->text(), copyingText);
    // One box serves all the cases in turn, so a counter left over from the step before would show
    // up as a wrong label.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        box_->SetProgress(c.position, c.maximum, c.kind);
        EXPECT_EQ(box_->Label1->text(), c.label);
        EXPECT_EQ(box_->ProgressBar1->value(), c.barValue);
        // Never the busy animation of an empty range.
        EXPECT_LT(box_->ProgressBar1->minimum(), box_->ProgressBar1->maximum());
        if (c.maximum > 0) {
            EXPECT_EQ(box_->ProgressBar1->maximum(), c.maximum);
        }
    }
}

TEST_F(ProgBarTest, StartShowsTheBoxResetAndTheStopButtonAsAsked) {
    box_->StartProgress(false);
    EXPECT_TRUE(box_->isVisible());
    // isHidden() reads the button's own state, whereas isVisible() would also depend on the box
    // being shown.
    EXPECT_TRUE(box_->BtnStop->isHidden());
    EXPECT_FALSE(box_->StopRequested);
    EXPECT_TRUE(box_->Label1->text().isEmpty());
    EXPECT_EQ(box_->ProgressBar1->value(), 0);

    box_->SetTitle(copyingTitle);
    box_->SetProgress(6, 8, 1);
    // Leaves the flag, label and bar all dirty, so the checks after the second start prove a reset
    // and not merely initial values.
    box_->StopRequested = true;
    box_->hide();

    // The next job: shown again, the bar starts at 0, the label is empty until its title.
    box_->StartProgress(true);
    EXPECT_FALSE(box_->BtnStop->isHidden());
    EXPECT_FALSE(box_->StopRequested);
    EXPECT_TRUE(box_->Label1->text().isEmpty());
    EXPECT_EQ(box_->ProgressBar1->value(), 0);
}

TEST_F(ProgBarTest, StepLetsPendingEventsRunOnceAndStopThreeTimes) {
    box_->StartProgress(true);
    PostChain duringStep;
    // Ten links are more than either call should use up: a call that drained the queue would count
    // 10, not 1 or 3.
    duringStep.post(10);
    box_->SetProgress(1, 10, 1);
    EXPECT_EQ(duringStep.ran, 1);

    // A separate chain keeps the count clean, since the links left in the first one go on running
    // during the stop.
    PostChain duringStop;
    duringStop.post(10);
    box_->BtnStopClick();
    EXPECT_TRUE(box_->StopRequested);
    EXPECT_EQ(duringStop.ran, 3);
}

TEST_F(ProgBarTest, StopPressedDuringACopyEndsItAfterTheCurrentStep) {
    // A copy loop as the jobs run it; the click arrives while the third step is under way.
    const int count = 10;
    int steps = 0;
    box_->StartProgress(true);
    box_->SetTitle(copyingTitle);
    for (int step = 1; step <= count; ++step) {
        ++steps;
        if (step == 3) {
            // Queued, so the click waits until SetProgress of the third step processes events;
            // StopRequested is then already set when the loop tests it, and `steps` stays at 3.
            QMetaObject::invokeMethod(
                box_->BtnStop, [this] { box_->BtnStop->click(); }, Qt::QueuedConnection);
        }
        box_->SetProgress(step, count, 1);
        if (box_->StopRequested) {
            box_->hide();
            break;
        }
    }
    EXPECT_EQ(steps, 3);
    EXPECT_FALSE(box_->isVisible());
    // Hiding the box keeps the request, so a job can still read it afterwards; the next
    // StartProgress clears it.
    EXPECT_TRUE(box_->StopRequested);

    box_->StartProgress(false);
    EXPECT_FALSE(box_->StopRequested);
}

// Counts the paints of a widget and keeps the label text each one showed.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* watched, QLabel* label) : label_(label) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) shown.push_back(label_->text());
        return false;
    }
    std::vector<QString> shown;

private:
    QLabel* label_;
};

// A scan's steps come faster than the eye needs: every step sets bar and label, the box is
// painted a few times a second, and the last step is painted once the interval is over.
TEST_F(ProgBarTest, ManyStepsArePaintedAFewTimesAndTheLastOneAtTheEnd) {
    box_->StartProgress(true);
    box_->SetTitle(copyingTitle);
    const PaintWatch watch(box_->Panel1, box_->Label1);
    const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    constexpr int steps = 300;
    for (int i = 1; i <= steps; ++i) {
        box_->SetProgress(i, steps, 3);
        EXPECT_EQ(box_->ProgressBar1->value(), i);
        EXPECT_EQ(box_->Label1->text(), copyingText + QStringLiteral("　[%1件]").arg(i));
    }
    const qint64 took = clock.elapsed();
    // A few paints a second: at most one per 200 ms begun (the title's paint began the first).
    constexpr qint64 paintSpacingMs = 200;
    EXPECT_LE(static_cast<qint64>(watch.shown.size()), took / paintSpacingMs + 1);

    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 3 * paintSpacingMs &&
           (watch.shown.empty() || watch.shown.back() != box_->Label1->text())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_FALSE(watch.shown.empty());
    EXPECT_EQ(watch.shown.back(), copyingText + QStringLiteral("　[300件]"));
    box_->hide();
}

}  // namespace
