#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace kestrova::platform {

// A timer with the class library's semantics: it runs while Enabled, Interval > 0 and an
// OnTimer handler is set. Enabling a timer that already runs leaves it running as it was
// (Qt's start() would restart it); a new interval, a new handler or enabling a stopped timer
// starts the count afresh. Enabled is true and Interval 1000 ms when created.
// The handler runs guarded: an exception goes to the standard exception box.
class Timer : public QObject {
public:
    explicit Timer(QObject* owner = nullptr);

    [[nodiscard]] bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    [[nodiscard]] int Interval() const { return interval_; }
    void SetInterval(int milliseconds);
    void SetOnTimer(std::function<void()> handler);

    [[nodiscard]] bool Running() const { return timer_.isActive(); }
    // Milliseconds until the next tick; -1 when not running.
    [[nodiscard]] int RemainingTime() const { return timer_.remainingTime(); }

private:
    void UpdateTimer();
    void Fire();

    QTimer timer_;
    bool enabled_ = true;
    int interval_ = 1000;
    std::function<void()> onTimer_;
};

}  // namespace kestrova::platform
