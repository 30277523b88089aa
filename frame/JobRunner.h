#pragma once

#include "frame/LongJob.h"

#include <QEventLoop>
#include <QMetaObject>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace kestrova::frame {

// What a long job needs of the progress box. The program's is the global ProgForm; tests put in
// their own (setJobProgress) that presses stop after a number of steps.
class IJobProgress {
public:
    virtual ~IJobProgress() = default;
    // Shows the box (with or without its stop button, stop flag cleared) and sets its title
    // (8-bit text).
    virtual void Start(bool stopButton, const std::string& title) = 0;
    // position of maximum, kind as TProgForm::SetProgress; lets pending messages run once.
    virtual void Progress(int position, int maximum, int kind) = 0;
    [[nodiscard]] virtual bool StopRequested() const = 0;
    virtual void Hide() = 0;
};

// The progress box in use: the test's, else the one over ProgForm (which does nothing while the
// form does not exist).
IJobProgress& jobProgress();
void setJobProgress(IJobProgress* progress);

// One long job under the progress box: holds the long-job guard for its whole life (so every
// entry point that changes the list or starts a job does nothing meanwhile), starts the box, and
// hides it at the end however the job ends.
class JobRunner {
public:
    JobRunner(const std::string& title, bool stopButton = true);
    ~JobRunner();
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    // One step of the job: the progress (kind 1: position of maximum), pending messages run
    // twice; true when the stop button was pressed or the program is quitting (the job then
    // ends).
    [[nodiscard]] bool Step(int position, int maximum, int kind = 1);
    [[nodiscard]] bool StopRequested() const;
    // Hides the box now (before a message box of the job's end).
    void Hide();

    // Runs one long step on a worker thread while this thread waits in a local event loop, so
    // the picture repaints and the stop button answers meanwhile. The step must touch nothing
    // of the GUI; an exception it throws is thrown here again. When the loop ends before the step
    // (the program quits, which ends every loop and lets none start), the step is still waited
    // for, and from then on the job counts as stopped.
    template <typename Result>
    Result RunOffThread(const std::function<Result()>& work);

private:
    const LongJob guard_;
    IJobProgress& progress_;
    bool shown_ = true;
    bool quitting_ = false;
};

template <typename Result>
Result JobRunner::RunOffThread(const std::function<Result()>& work) {
    QEventLoop loop;
    std::optional<Result> result;
    std::exception_ptr error;
    bool ended = false;
    std::thread worker([&] {
        try {
            result.emplace(work());
        } catch (...) {
            error = std::current_exception();
        }
        // Queued: the loop ends once it runs, also when the work ended before it started.
        QMetaObject::invokeMethod(
            &loop,
            [&loop, &ended] {
                ended = true;
                loop.quit();
            },
            Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    if (!ended) quitting_ = true;
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}

}  // namespace kestrova::frame
