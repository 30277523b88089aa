/*
 * Repeats a handler through a QTimer: the setters store a changed setting and leave it to one
 * method to decide whether the QTimer runs.
 */
#include "platform/Timer.h"

#include "platform/Application.h"

namespace kestrova::platform {

Timer::Timer(QObject* owner) : QObject(owner) {
    timer_.setSingleShot(false);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { Fire(); });
}

void Timer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    UpdateTimer();
}

void Timer::SetInterval(int milliseconds) {
    if (milliseconds == interval_) return;
    interval_ = milliseconds;
    UpdateTimer();
}

void Timer::SetOnTimer(std::function<void()> handler) {
    onTimer_ = std::move(handler);
    UpdateTimer();
}

void Timer::UpdateTimer() {
    // Stopping first covers a condition that no longer holds, such as an interval of 0; a start
    // then counts a full interval from now.
    timer_.stop();
    if (enabled_ && interval_ > 0 && onTimer_) timer_.start(interval_);
}

void Timer::Fire() {
    try {
        // A copy, so the handler may replace itself.
        const std::function<void()> handler = onTimer_;
        if (handler) handler();
    } catch (...) {
        HandleCurrentException();
    }
}

}  // namespace kestrova::platform
