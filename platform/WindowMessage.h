#pragma once

#include <QEvent>
#include <QObject>
#include <atomic>
#include <cstdint>
#include <memory>

namespace kestrova::platform {

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

namespace detail {
struct SendState;
}

class SendCancellation;
LRESULT SendMessage(QObject* receiver, unsigned message, WPARAM wParam, LPARAM lParam,
                    const SendCancellation* cancellation);

// Ends the waits of senders that use it (a shutdown that would otherwise wait for a thread
// blocked in a send). Once cancelled, sends with it return at once.
class SendCancellation {
public:
    void Cancel();
    [[nodiscard]] bool Cancelled() const;

private:
    std::atomic<bool> cancelled_{false};
    friend LRESULT SendMessage(QObject*, unsigned, WPARAM, LPARAM, const SendCancellation*);
};

// Delivers the message and returns the receiver's result. From the receiver's own thread it is
// handled at once; from another thread the sender waits until the receiver's thread has handled
// it, until the receiver is destroyed, or until the cancellation is cancelled (then 0, and a
// message still queued is dropped). Data that lParam points to must outlive a cancelled send.
LRESULT SendMessage(QObject* receiver, unsigned message, WPARAM wParam = 0, LPARAM lParam = 0,
                    const SendCancellation* cancellation = nullptr);

// A window message as one Qt event type: message number, wParam, lParam and a result the
// receiver may set. Receivers override event() and look for WindowMessage::Type().
class WindowMessage final : public QEvent {
public:
    static QEvent::Type Type();

    WindowMessage(unsigned message, WPARAM wParam, LPARAM lParam);
    ~WindowMessage() override;
    WindowMessage(const WindowMessage&) = delete;
    WindowMessage& operator=(const WindowMessage&) = delete;

    const unsigned Msg;
    const WPARAM WParam;
    const LPARAM LParam;
    LRESULT Result = 0;

    // For the application object: a sent message whose sender stopped waiting is not handled.
    // True when the handler may run (and marks the message as being handled).
    bool BeginHandling();

private:
    friend LRESULT SendMessage(QObject*, unsigned, WPARAM, LPARAM, const SendCancellation*);
    std::shared_ptr<detail::SendState> sendState_;
};

// Queues the message for the receiver's thread; messages to one receiver keep their order.
void PostMessage(QObject* receiver, unsigned message, WPARAM wParam = 0, LPARAM lParam = 0);

}  // namespace kestrova::platform
