// Linked into the ThreadSanitizer builds only (tools/tsan.sh). Qt hands a posted event from the
// posting thread to the receiving thread under its own futex-based lock, which the sanitizer
// cannot see, so every field of an event would look raced. This tells the sanitizer about that
// hand-over: a release on the event when it is posted (postEvent is wrapped at link time) and an
// acquire when Qt is about to deliver it (Qt's event-notify callback, called before notify()).
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <sanitizer/tsan_interface.h>

extern "C" {
void __real__ZN16QCoreApplication9postEventEP7QObjectP6QEventi(QObject* receiver, QEvent* event,
                                                                int priority);

void __wrap__ZN16QCoreApplication9postEventEP7QObjectP6QEventi(QObject* receiver, QEvent* event,
                                                                int priority) {
    __tsan_release(event);
    __real__ZN16QCoreApplication9postEventEP7QObjectP6QEventi(receiver, event, priority);
}
}

namespace {

bool acquireEvent(void** data) {
    __tsan_acquire(data[1]);  // { receiver, event, &result }
    return false;             // deliver as usual
}

const bool registered = QInternal::registerCallback(QInternal::EventNotifyCallback, acquireEvent);

}  // namespace
