/*
 * Hands events from the threads that push them to whoever calls Take, with one mutex guarding the
 * queue, the notification settings and the last error text. Push stores the generation its caller
 * passes, and staleness is judged only in Take, so a change of generation needs no sweep of the
 * queue.
 */
#include "platform/media/GraphEventQueue.h"

#include <chrono>
#include <utility>

namespace kestrova::media {

void GraphEventQueue::Push(long code, std::intptr_t param1, std::uint64_t generation) {
    const std::lock_guard lock(mutex_);
    events_.push_back({code, param1, generation});
    arrived_.notify_all();
    // Runs with the mutex held, so a sink that called back into this queue would deadlock.
    if (notifySink_) notifySink_(notifyMessage_, notifyParam_);
}

void GraphEventQueue::Clear() {
    const std::lock_guard lock(mutex_);
    events_.clear();
}

void GraphEventQueue::SetNotify(GraphNotifySink sink, unsigned message, std::intptr_t param) {
    const std::lock_guard lock(mutex_);
    notifySink_ = std::move(sink);
    notifyMessage_ = message;
    notifyParam_ = param;
    // One notification stands for everything already queued, so a single Take per notification
    // could leave events behind.
    if (notifySink_ && !events_.empty()) notifySink_(notifyMessage_, notifyParam_);
}

HRESULT GraphEventQueue::Take(long* code, std::intptr_t* param1, std::intptr_t* param2,
                              long timeoutMs) {
    if (code == nullptr || param1 == nullptr || param2 == nullptr) return E_POINTER;
    std::unique_lock lock(mutex_);
    // Also checked on wake-up: with generation 3 current, a lone event of generation 2 is popped
    // and the wait goes on.
    const auto current = [&] {
        // An end of stream of a source that has since been replaced is dropped.
        while (!events_.empty() && events_.front().generation != generation_.load())
            events_.pop_front();
        return !events_.empty();
    };
    if (timeoutMs < 0)
        arrived_.wait(lock, current);
    else if (!arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), current))
        return E_ABORT;
    const Event event = events_.front();
    events_.pop_front();
    *code = event.code;
    *param1 = event.param1;
    *param2 = 0;
    return S_OK;
}

void GraphEventQueue::SetLastError(std::string text) {
    const std::lock_guard lock(mutex_);
    lastError_ = std::move(text);
}

std::string GraphEventQueue::LastError() const {
    const std::lock_guard lock(mutex_);
    return lastError_;
}

}  // namespace kestrova::media
