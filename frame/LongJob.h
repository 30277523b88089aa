#pragma once

namespace kestrova::frame {

// Long jobs (scan, copy, deletion, conversion, report build) run on the GUI thread under the
// progress box and let window messages run between their steps, so a click can reach an entry
// point in the middle of one. Each job holds a LongJob for as long as it runs; entry points that
// would change the list or start another job do nothing while LongJobRunning() is true.
class LongJob {
public:
    LongJob();
    ~LongJob();
    LongJob(const LongJob&) = delete;
    LongJob& operator=(const LongJob&) = delete;
};

// True while a LongJob is held or the progress box is showing.
[[nodiscard]] bool LongJobRunning();

}  // namespace kestrova::frame
