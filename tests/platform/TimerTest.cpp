/*
 * Checks when the timer runs, when its count starts over and where an exception from its handler
 * ends up. The shared test application has to exist first, because ticks arrive only while events
 * are processed. Tests that need ticks therefore wait in processEventsUntil, while the count test
 * sleeps and reads RemainingTime without handling a tick.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/Timer.h"
#include "tests/support/TestApplication.h"

namespace kestrova::platform {

namespace {

using kestrova::testing::processEventsUntil;
using kestrova::testing::RecordingPresenter;
using kestrova::testing::testApplication;

TEST(Timer, TicksWhileEnabledWithIntervalAndHandler) {
    testApplication();
    struct Case {
        bool enabled;
        int interval;
        bool handler;
        bool runs;
    };
    // The first case meets the three conditions; each other case drops exactly one of them, and
    // that is enough to keep the timer still.
    for (const Case& c : {Case{true, 100, true, true}, Case{false, 100, true, false},
                          Case{true, 0, true, false}, Case{true, 100, false, false}}) {
        platform::Timer timer;
        timer.SetEnabled(c.enabled);
        timer.SetInterval(c.interval);
        if (c.handler) timer.SetOnTimer([] {});
        EXPECT_EQ(timer.Running(), c.runs) << c.enabled << " " << c.interval << " " << c.handler;
    }

    platform::Timer timer;
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1000);
    int ticks = 0;
    timer.SetInterval(5);
    timer.SetOnTimer([&] {
        // The handler stops its own timer during the tick, so the count stays at 3.
        if (++ticks == 3) timer.SetEnabled(false);
    });
    ASSERT_TRUE(processEventsUntil([&] { return ticks == 3; }));
    EXPECT_FALSE(timer.Running());
}

TEST(Timer, EnablingARunningTimerKeepsItsCountButANewIntervalRestartsIt) {
    testApplication();
    platform::Timer timer;
    timer.SetInterval(60000);
    timer.SetOnTimer([] {});
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const int before = timer.RemainingTime();
    // Makes sure the count has really moved, or the next comparison would prove nothing. The sleep
    // is 30 ms and 20 are asked for, which leaves room for coarse timing.
    ASSERT_LT(before, 60000 - 20);

    timer.SetEnabled(true);
    timer.SetInterval(60000);
    // A restart would put the remaining time back near 60000, above the value read before.
    EXPECT_LE(timer.RemainingTime(), before);  // still the first count

    timer.SetInterval(120000);
    EXPECT_GT(timer.RemainingTime(), 60000);  // counts the new interval from now

    timer.SetInterval(60000);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const int running = timer.RemainingTime();
    timer.SetEnabled(false);
    timer.SetEnabled(true);
    EXPECT_GT(timer.RemainingTime(), running);  // a stopped timer starts afresh
}

TEST(Timer, ExceptionInTheHandlerGoesToTheExceptionBox) {
    platform::Application& application = testApplication();
    application.SetTitle(QStringLiteral("Kestrova  Z1UZ01"));
    RecordingPresenter presenter;
    platform::Timer timer;
    timer.SetInterval(1);
    timer.SetOnTimer([&] {
        // Stopped before the throw, or the 1 ms timer could tick again and bring further boxes.
        timer.SetEnabled(false);
        throw std::runtime_error("tick failed");
    });
    ASSERT_TRUE(processEventsUntil([&] { return !presenter.boxes.empty(); }));
    EXPECT_EQ(presenter.boxes[0].caption, QStringLiteral("Kestrova  Z1UZ01"));
    // The box adds a full stop to the exception's text.
    EXPECT_EQ(presenter.boxes[0].text, QStringLiteral("tick failed."));
    EXPECT_EQ(presenter.boxes[0].icon, platform::BoxIcon::Error);
}

}  // namespace

}  // namespace kestrova::platform
