/*
 * Loads a recording's telemetry on one worker thread and reports to a window on the requester's
 * thread. A request claims the idle loader through NotifyWnd, stores the target and the answer
 * window, and only then queues the message that wakes the worker. The worker fills the target,
 * sends the answer and finally posts the idle message, giving the claim back just before that
 * post. queueMutex_ guards the queue and the loop flags, windowMutex_ the answer window and its
 * cancellation; neither is held while a message goes to the window.
 */
#include "recording/DataLoad.h"

#include "frame/Mylog.h"
#include "recording/Getgpsfromasf.h"

#include <exception>
#include <stdexcept>
#include <string>

using kestrova::platform::LPARAM;
using kestrova::platform::SendCancellation;
using kestrova::platform::WPARAM;

namespace {

void logLoadError(const std::string& message) {
    kestrova::frame::LogErrorLine("TGInfoLoadThread::OnGInfoLoad ERROR:" + message);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TGInfoLoadThread

TGInfoLoadThread::TGInfoLoadThread(GInfoReader reader)
    : reader_(std::move(reader)), thread_([this] { Execute(); }) {
    std::unique_lock lock(queueMutex_);
    queueChanged_.wait(lock, [this] { return started_; });
}

TGInfoLoadThread::~TGInfoLoadThread() {
    Terminate();
    // The terminate flag alone does not wake a loop that waits on an empty queue; the queued
    // message does.
    PostThreadMessage(WM_QUIT, 0, 0);
    WaitFor();
}

bool TGInfoLoadThread::PostThreadMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
    {
        const std::lock_guard lock(queueMutex_);
        // After the loop has ended nothing would take the message, so the caller learns of it and
        // can undo its claim.
        if (loopEnded_) return false;
        queue_.push_back(Message{message, wParam, lParam});
    }
    queueChanged_.notify_all();
    return true;
}

void TGInfoLoadThread::Terminate() {
    terminated_ = true;
    std::shared_ptr<SendCancellation> cancellation;
    {
        const std::lock_guard lock(windowMutex_);
        // Set under windowMutex_, so a SetAnswerWindow that comes later sees it and starts with an
        // already cancelled token.
        terminating_ = true;
        cancellation = cancellation_;
    }
    if (cancellation) cancellation->Cancel();
}

void TGInfoLoadThread::WaitFor() {
    // A second call finds the thread no longer joinable and does nothing, so the destructor may
    // follow an explicit WaitFor.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void TGInfoLoadThread::SetAnswerWindow(QObject* window) {
    const std::lock_guard lock(windowMutex_);
    answerWindow_ = window;
    // Each request gets a token of its own; a cancelled earlier load cannot cancel this one.
    cancellation_ = std::make_shared<SendCancellation>();
    if (terminating_) cancellation_->Cancel();
}

void TGInfoLoadThread::ForgetWindow(const QObject* window) {
    if (window == nullptr) return;
    std::unique_lock lock(windowMutex_);
    std::shared_ptr<SendCancellation> cancellation;
    if (answerWindow_ == window) {
        answerWindow_ = nullptr;
        cancellation = cancellation_;
    }
    if (cancellation) {
        lock.unlock();
        cancellation->Cancel();  // a send to the window returns (its message is never handled)
        lock.lock();
    }
    // The idle post clears answerWindow_ before it uses the window, so this wait is needed even
    // when nothing was cancelled above.
    windowDone_.wait(lock, [&] { return touching_ != window; });
}

void TGInfoLoadThread::answer(unsigned message, WPARAM wParam, LPARAM lParam, bool post) {
    std::unique_lock lock(windowMutex_);
    QObject* const window = answerWindow_;
    const auto cancellation = cancellation_;
    if (post) {
        // The last word of a load: the window is forgotten before the loader turns idle.
        answerWindow_ = nullptr;
        cancellation_.reset();
    }
    if (window == nullptr || cancellation == nullptr || cancellation->Cancelled()) {
        if (post) NotifyWnd = nullptr;
        return;
    }
    // Marked before the lock is released; otherwise ForgetWindow could return while the loader
    // still holds the bare pointer.
    touching_ = window;
    lock.unlock();
    if (post) {
        // Cleared before the post, so a handler of the idle message can make its next request at
        // once without being refused as busy.
        NotifyWnd = nullptr;
        kestrova::platform::PostMessage(window, message, wParam, lParam);
    } else {
        kestrova::platform::SendMessage(window, message, wParam, lParam, cancellation.get());
    }
    lock.lock();
    touching_ = nullptr;
    lock.unlock();
    windowDone_.notify_all();
}

void TGInfoLoadThread::Execute() {
    {
        const std::lock_guard lock(queueMutex_);
        started_ = true;
    }
    queueChanged_.notify_all();

    // The flag is tested between messages only, so a load that has begun runs to its end.
    while (!Terminated()) {
        Message message{};
        {
            std::unique_lock lock(queueMutex_);
            queueChanged_.wait(lock, [this] { return !queue_.empty(); });
            message = queue_.front();
            queue_.pop_front();
        }
        if (message.message == WM_QUIT) break;
        if (message.message == WM_GINFO_LOAD) OnGInfoLoad(message);
    }

    // Closing and emptying the queue under one lock leaves no gap in which a message could be
    // accepted and then never taken.
    const std::lock_guard lock(queueMutex_);
    loopEnded_ = true;
    queue_.clear();
}

void TGInfoLoadThread::OnGInfoLoad(const Message& message) {
    NotifyWnd = reinterpret_cast<QObject*>(message.wParam);
    // A request with a null window ends here: the holder stays untouched and no idle message is
    // posted.
    if (NotifyWnd.load() == nullptr) {
        logLoadError("No m_hWnd");
        return;
    }
    TAsfFileInfo* const target = LoadTarget;
    try {
        std::unique_ptr<TGetGPSFromASF> reader;
        if (!reader_) reader = std::make_unique<TGetGPSFromASF>();
        if (target == nullptr || !target->GpsInfoList || !target->GSensorInfoList) {
            throw std::invalid_argument("No load target");
        }
        target->Loaded = false;
        target->GpsIndex = 0;
        target->MediaStartMs = 0;
        target->GpsInfoList->ClearItems();
        target->GSensorInfoList->ClearItems();

        const QString fileName = target->FileName;
        // By the name's own bytes when the requester knows them.
        const std::string nativeName = target->NativeFileName;
        const int code =
            reader ? reader->GetGpsInfo(fileName, *target, nativeName) : reader_(fileName, *target);
        answer_ = GInfoLoadAnswer{fileName, target, code};
        reader.reset();
        // On an error the records read so far stay in the lists; only Loaded tells the handler
        // that they are incomplete.
        if (code != TGetGPSFromASF::Ok) {
            answer(WM_GINFO_LOAD_ERROR, static_cast<WPARAM>(code),
                   reinterpret_cast<LPARAM>(&answer_), false);
        } else {
            target->Loaded = true;
            answer(WM_GINFO_LOAD_END, 0, reinterpret_cast<LPARAM>(&answer_), false);
        }
    } catch (const std::exception& e) {
        if (target != nullptr) target->Loaded = false;
        logLoadError(e.what());
    } catch (...) {
        if (target != nullptr) target->Loaded = false;
        logLoadError("Unknown exception");
    }
    // Reached after success, error code and caught exception alike, since this call is what ends
    // the busy state.
    answer(WM_GINFO_LOAD_IDLE, 0, 0, true);
}

// ---------------------------------------------------------------------------------------------
// TDataLoad

TDataLoad::TDataLoad(GInfoReader reader)
    : FileInfoList(std::make_unique<TAsfFileInfoList>()),
      LoadThread(std::make_unique<TGInfoLoadThread>(std::move(reader))),
      watcher_(std::make_unique<QObject>()) {}

TDataLoad::~TDataLoad() {
    // The answer of a load in progress is cancelled, so the wait needs no event handling and no
    // answer reaches a window that is going away with its owner.
    LoadThread->Terminate();
    LoadThread->PostThreadMessage(TGInfoLoadThread::WM_QUIT, 0, 0);
    LoadThread->WaitFor();
    // The connected lambda holds this object and the bare thread pointer, so it is cut off before
    // either goes away.
    QObject::disconnect(watchConnection_);
    watcher_.reset();
    FileInfoList.reset();
    LoadThread.reset();
}

bool TDataLoad::Busy() const { return LoadThread->NotifyWnd.load() != nullptr; }

void TDataLoad::watch(QObject* window) {
    if (window == watched_) return;
    QObject::disconnect(watchConnection_);
    watched_ = window;
    if (window == nullptr) return;
    TGInfoLoadThread* const thread = LoadThread.get();
    // The direct connection runs inside the window's own destruction, which therefore waits until
    // the loader has let go of it.
    watchConnection_ = QObject::connect(
        window, &QObject::destroyed, watcher_.get(),
        [this, thread](QObject* gone) {
            thread->ForgetWindow(gone);
            // Without this a new window at the same address would pass for the watched one and get
            // no connection.
            if (watched_ == gone) watched_ = nullptr;
        },
        Qt::DirectConnection);
}

bool TDataLoad::NotifyLoadGInfo(TAsfFileInfo& info, QObject* window) {
    bool marked = false;
    try {
        if (window != nullptr) {
            QObject* idle = nullptr;
            // Test and claim are one atomic step; a loader that is not idle keeps its current
            // window.
            if (!LoadThread->NotifyWnd.compare_exchange_strong(idle, window)) return false;
            marked = true;
        } else if (Busy()) {
            return false;
        }
        watch(window);
        // Target and window are stored before the post, because the worker may read them as soon
        // as the message is queued.
        LoadThread->LoadTarget = &info;
        LoadThread->SetAnswerWindow(window);
        if (!LoadThread->PostThreadMessage(WM_GINFO_LOAD, reinterpret_cast<WPARAM>(window), 0)) {
            LoadThread->SetAnswerWindow(nullptr);
            if (marked) LoadThread->NotifyWnd = nullptr;
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        kestrova::frame::LogErrorLine(std::string("TDataLoad::NotifyLoadGInfo ERROR:") + e.what());
        // Gives the claim back; otherwise the loader would count as busy with no load under way.
        if (marked) LoadThread->NotifyWnd = nullptr;
        return false;
    }
}
