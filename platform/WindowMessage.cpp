#include "platform/WindowMessage.h"

#include <QCoreApplication>
#include <QThread>
#include <condition_variable>
#include <mutex>

namespace kestrova::platform {
namespace detail {

struct SendState {
    bool handling = false;   // the receiver's handler has started
    bool done = false;       // the event is gone: handled, or dropped with its receiver
    bool abandoned = false;  // the sender stopped waiting before the handler started
    LRESULT result = 0;
};

}  // namespace detail

namespace {

// One lock and condition for all sends: sends are rare (one per telemetry load), and a
// cancellation has to wake waiters of any receiver.
std::mutex sendMutex;
std::condition_variable sendChanged;

}  // namespace

QEvent::Type WindowMessage::Type() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

WindowMessage::WindowMessage(unsigned message, WPARAM wParam, LPARAM lParam)
    : QEvent(Type()), Msg(message), WParam(wParam), LParam(lParam) {}

WindowMessage::~WindowMessage() {
    if (!sendState_) return;
    {
        const std::lock_guard lock(sendMutex);
        sendState_->result = Result;
        sendState_->done = true;
    }
    sendChanged.notify_all();
}

bool WindowMessage::BeginHandling() {
    if (!sendState_) return true;
    const std::lock_guard lock(sendMutex);
    if (sendState_->abandoned) return false;
    sendState_->handling = true;
    return true;
}

void SendCancellation::Cancel() {
    {
        const std::lock_guard lock(sendMutex);
        cancelled_ = true;
    }
    sendChanged.notify_all();
}

bool SendCancellation::Cancelled() const { return cancelled_; }

void PostMessage(QObject* receiver, unsigned message, WPARAM wParam, LPARAM lParam) {
    if (receiver == nullptr) return;
    QCoreApplication::postEvent(receiver, new WindowMessage(message, wParam, lParam));
}

LRESULT SendMessage(QObject* receiver, unsigned message, WPARAM wParam, LPARAM lParam,
                    const SendCancellation* cancellation) {
    if (receiver == nullptr) return 0;
    if (receiver->thread() == QThread::currentThread()) {
        WindowMessage direct(message, wParam, lParam);
        QCoreApplication::sendEvent(receiver, &direct);
        return direct.Result;
    }
    if (cancellation != nullptr && cancellation->cancelled_) return 0;

    auto state = std::make_shared<detail::SendState>();
    auto event = std::make_unique<WindowMessage>(message, wParam, lParam);
    event->sendState_ = state;
    QCoreApplication::postEvent(receiver, event.release());

    std::unique_lock lock(sendMutex);
    sendChanged.wait(
        lock, [&] { return state->done || (cancellation != nullptr && cancellation->cancelled_); });
    if (state->done) return state->result;
    state->abandoned = true;
    return 0;
}

}  // namespace kestrova::platform
