#include "frame/JobRunner.h"

#include <QCoreApplication>

#include "frame/ProgBar.h"

namespace kestrova::frame {

namespace {

class ProgFormJobProgress final : public IJobProgress {
public:
    void Start(bool stopButton, const std::string& title) override {
        if (ProgForm == nullptr) return;
        ProgForm->StartProgress(stopButton);
        ProgForm->SetTitle(title);
    }
    void Progress(int position, int maximum, int kind) override {
        if (ProgForm != nullptr) ProgForm->SetProgress(position, maximum, kind);
    }
    [[nodiscard]] bool StopRequested() const override {
        return ProgForm != nullptr && ProgForm->StopRequested;
    }
    void Hide() override {
        if (ProgForm != nullptr) ProgForm->hide();
    }
};

IJobProgress* testProgress = nullptr;

}  // namespace

// The choice is made on each call, but a JobRunner keeps the reference it got when built, so that
// object must outlive the runner.
IJobProgress& jobProgress() {
    static ProgFormJobProgress progForm;
    return testProgress != nullptr ? *testProgress : progForm;
}

void setJobProgress(IJobProgress* progress) { testProgress = progress; }

JobRunner::JobRunner(const std::string& title, bool stopButton) : progress_(jobProgress()) {
    progress_.Start(stopButton, title);
}

JobRunner::~JobRunner() { Hide(); }

bool JobRunner::Step(int position, int maximum, int kind) {
    progress_.Progress(position, maximum, kind);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return StopRequested();
}

bool JobRunner::StopRequested() const { return quitting_ || progress_.StopRequested(); }

void JobRunner::Hide() {
    // Hides once only: after an explicit Hide, the destructor leaves the box alone.
    if (!shown_) return;
    shown_ = false;
    progress_.Hide();
}

}  // namespace kestrova::frame
