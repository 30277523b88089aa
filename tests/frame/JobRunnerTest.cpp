#include "frame/JobRunner.h"

#include "frame/ProgBar.h"
#include "tests/support/FrameGuiApp.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

// The runner over the real progress box: the guard is held and the box shows for the job's
// life; a long step runs off the GUI thread while timers and the stop button still answer.
TEST(JobRunner, LongStepLeavesTheGuiAnswering) {
    kestrova::tests::guiApp();
    TProgForm box;
    ProgForm = &box;
    {
        kestrova::frame::JobRunner job("job");
        EXPECT_TRUE(kestrova::frame::LongJobRunning());
        EXPECT_TRUE(box.isVisible());
        EXPECT_FALSE(job.Step(0, 3));

        std::atomic<bool> release{false};
        bool timerRan = false;
        QTimer::singleShot(20, [&] {
            timerRan = true;
            box.BtnStop->click();  // the stop button during the step
            release = true;
        });
        const int result = job.RunOffThread<int>([&release] {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return 7;
        });
        EXPECT_EQ(result, 7);
        EXPECT_TRUE(timerRan);
        EXPECT_TRUE(job.StopRequested());
        EXPECT_TRUE(job.Step(1, 3));

        EXPECT_THROW(job.RunOffThread<int>([]() -> int { throw std::runtime_error("step"); }),
                     std::runtime_error);
    }
    EXPECT_FALSE(box.isVisible());
    EXPECT_FALSE(kestrova::frame::LongJobRunning());
    ProgForm = nullptr;
}

}  // namespace
