#include "frame/LongJob.h"

#include "frame/ProgBar.h"

namespace kestrova::frame {

namespace {
int jobsRunning = 0;
}  // namespace

LongJob::LongJob() { ++jobsRunning; }
LongJob::~LongJob() { --jobsRunning; }

bool LongJobRunning() { return jobsRunning > 0 || (ProgForm != nullptr && ProgForm->isVisible()); }

}  // namespace kestrova::frame
