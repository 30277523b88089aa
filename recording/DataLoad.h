#pragma once

#include "platform/WindowMessage.h"
#include "recording/GpsInfo.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// The telemetry loader: a worker thread that fills a player's TAsfFileInfo in the background and
// answers the requesting window with a sent window message.
//
// Protocol (all requests from the GUI thread):
//  - TDataLoad::NotifyLoadGInfo(holder, window) accepts a request only while the loader is idle;
//    it posts WM_GINFO_LOAD (wParam = the window) to the loader thread.
//  - The loader empties the holder (Loaded false, GpsIndex 0, both lists empty), reads the
//    recording named by the holder's FileName (opened by NativeFileName's bytes when that is
//    given) with a new TGetGPSFromASF and sends to the window
//    (platform::SendMessage: the loader waits until the GUI thread has handled it)
//      WM_GINFO_LOAD_END   wParam 0,                 Loaded true, or
//      WM_GINFO_LOAD_ERROR wParam the reader's code, Loaded false.
//    For both, lParam points to a GInfoLoadAnswer, valid while the handler runs.
//  - After the answer was handled (also after an exception, which sends no answer) the loader is
//    idle again and posts WM_GINFO_LOAD_IDLE to the window: the moment to ask again, e.g. when
//    the answer was for another file than the one now open.
//  - Busy: from the acceptance of a request until the loader is idle again. While busy the holder
//    belongs to the loader thread (the answer handler may read it); requests are refused and
//    change nothing.
//  - The window must live on the GUI thread. If it is destroyed during a load, the loader no
//    longer touches it: a send in progress is cancelled and no answer or idle message follows.
//  - Destroying TDataLoad during a load: the running load finishes, its answer is cancelled
//    (never handled), and the destructor returns without handling any event.

inline constexpr unsigned WM_GINFO_LOAD = 0x8007;
inline constexpr unsigned WM_GINFO_LOAD_ERROR = 0x8008;
inline constexpr unsigned WM_GINFO_LOAD_END = 0x8009;
// Posted (not sent) to the answer window once the loader is idle after an accepted load.
inline constexpr unsigned WM_GINFO_LOAD_IDLE = 0x8010;

// What lParam of WM_GINFO_LOAD_END and WM_GINFO_LOAD_ERROR points to.
struct GInfoLoadAnswer {
    QString FileName;                // the holder's FileName when the load began
    TAsfFileInfo* Target = nullptr;  // the holder that was filled
    int Code = 0;                    // the reader's result (0 for success)
};

// Reads one recording's telemetry into the holder; returns the reader's code. The loader uses a
// new TGetGPSFromASF for every load; tests may put another reader in its place.
using GInfoReader = std::function<int(const QString& path, TAsfFileInfo& info)>;

// The worker thread with its own message queue.
class TGInfoLoadThread {
public:
    // Ends the message loop.
    static constexpr unsigned WM_QUIT = 0x0012;

    // Starts the thread at once; returns when its queue takes messages.
    explicit TGInfoLoadThread(GInfoReader reader = {});
    // Ends the loop if that has not been done (Terminate, WM_QUIT, WaitFor).
    ~TGInfoLoadThread();
    TGInfoLoadThread(const TGInfoLoadThread&) = delete;
    TGInfoLoadThread& operator=(const TGInfoLoadThread&) = delete;

    // Queues a message for the loop; false once the loop has ended (the message is dropped).
    bool PostThreadMessage(unsigned message, kestrova::platform::WPARAM wParam,
                           kestrova::platform::LPARAM lParam);
    // Sets the terminate flag and cancels a send in progress (its answer is never handled).
    void Terminate();
    [[nodiscard]] bool Terminated() const { return terminated_.load(); }
    // Waits for the thread to end. Never from the loader thread itself.
    void WaitFor();

    // The window that answers of the accepted request go to (null: none). GUI thread, while
    // idle, when a request is accepted.
    void SetAnswerWindow(QObject* window);
    // Forgets the window: a send to it in progress returns, and the loader neither sends nor
    // posts to it any more. Returns once the loader no longer touches it. GUI thread, e.g. when
    // the window is being destroyed.
    void ForgetWindow(const QObject* window);

    // The window to answer: non-null while busy (acceptance until idle again).
    std::atomic<QObject*> NotifyWnd{nullptr};
    // The holder the accepted request fills; written by the requester while idle only.
    TAsfFileInfo* LoadTarget = nullptr;

private:
    struct Message {
        unsigned message;
        kestrova::platform::WPARAM wParam;
        kestrova::platform::LPARAM lParam;
    };

    void Execute();
    void OnGInfoLoad(const Message& message);
    // Sends (or, with post, posts) to the current answer window unless it was forgotten.
    void answer(unsigned message, kestrova::platform::WPARAM wParam,
                kestrova::platform::LPARAM lParam, bool post);

    GInfoReader reader_;
    std::atomic<bool> terminated_{false};

    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::deque<Message> queue_;
    bool started_ = false;
    bool loopEnded_ = false;

    // The answer window of the current load, its cancellation, and the window the loader is
    // sending or posting to at the moment (touching_; windowDone_ when that ends).
    std::mutex windowMutex_;
    std::condition_variable windowDone_;
    QObject* answerWindow_ = nullptr;
    std::shared_ptr<kestrova::platform::SendCancellation> cancellation_;
    const QObject* touching_ = nullptr;
    bool terminating_ = false;

    GInfoLoadAnswer answer_;  // lParam of the last answer; outlives a cancelled send
    std::thread thread_;      // last: starts after every other member exists
};

// Owned by the player; created and destroyed on the GUI thread.
class TDataLoad {
public:
    explicit TDataLoad(GInfoReader reader = {});
    // Ends the thread (terminate flag, WM_QUIT, wait). A load in progress finishes; its answer is
    // not delivered. Never hangs, and handles no event while waiting.
    ~TDataLoad();
    TDataLoad(const TDataLoad&) = delete;
    TDataLoad& operator=(const TDataLoad&) = delete;

    // Asks for the telemetry of info.FileName, answered to window. False (and nothing changes)
    // while busy or when the request cannot be posted.
    bool NotifyLoadGInfo(TAsfFileInfo& info, QObject* window);
    // True from an accepted request until the loader is idle again.
    [[nodiscard]] bool Busy() const;

private:
    void watch(QObject* window);

    std::unique_ptr<TAsfFileInfoList> FileInfoList;
    std::unique_ptr<TGInfoLoadThread> LoadThread;
    // Lives on the GUI thread; carries the connection to the answer window's destroyed().
    std::unique_ptr<QObject> watcher_;
    QObject* watched_ = nullptr;
    QMetaObject::Connection watchConnection_;
};
