#pragma once

#include <QObject>
#include <QPointer>

#include "platform/WindowMessage.h"
#include "platform/media/FilterGraph.h"

namespace kestrova::media {

// Graph notifications posted as window messages to a receiver (wParam 0, lParam the instance
// parameter), the way the player window drains them. Posting is safe from streaming threads;
// nothing is posted once the receiver is gone.
inline GraphNotifySink PostToWindow(QObject* receiver) {
    return [receiver = QPointer<QObject>(receiver)](unsigned message, std::intptr_t param) {
        if (QObject* target = receiver.data())
            platform::PostMessage(target, message, 0, static_cast<platform::LPARAM>(param));
    };
}

}  // namespace kestrova::media
