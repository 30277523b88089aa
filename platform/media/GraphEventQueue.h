#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "platform/media/MediaTypes.h"

namespace kestrova::media {

// Receives graph notifications: called from any thread with the message number and the
// instance parameter given to SetNotifyWindow. It must only post (never call into the graph).
using GraphNotifySink = std::function<void(unsigned message, std::intptr_t param)>;

// The events a graph's bus reports (end of stream, a streaming error), queued for GetEvent, with
// the notification of whoever asked for one. Each event belongs to the generation of the source
// it came from; one of a source since replaced is dropped. Safe from any thread.
class GraphEventQueue {
public:
    [[nodiscard]] std::uint64_t Generation() const { return generation_.load(); }
    // Another source: what its predecessor reported, and still reports, is stale.
    void NextGeneration() { ++generation_; }

    void Push(long code, std::intptr_t param1, std::uint64_t generation);
    void Clear();
    // An empty sink stops the notifications.
    void SetNotify(GraphNotifySink sink, unsigned message, std::intptr_t param);
    // The next event; E_ABORT when none arrived within the time-out (negative: none).
    HRESULT Take(long* code, std::intptr_t* param1, std::intptr_t* param2, long timeoutMs);

    void SetLastError(std::string text);
    [[nodiscard]] std::string LastError() const;

private:
    struct Event {
        long code;
        std::intptr_t param1;
        std::uint64_t generation;
    };

    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Event> events_;
    GraphNotifySink notifySink_;
    unsigned notifyMessage_ = 0;
    std::intptr_t notifyParam_ = 0;
    std::atomic<std::uint64_t> generation_{0};
    std::string lastError_;
};

}  // namespace kestrova::media
