/*
 * Passes the scan's calls on to ProgForm, testing the pointer afresh each time; while there is no
 * box, StopRequested answers false.
 */
#include "library/ScanProgress.h"

#include "frame/ProgBar.h"

namespace kestrova::library {

void ProgFormScanProgress::SetProgress(int position, int maximum, int kind) {
    if (ProgForm != nullptr) {
        ProgForm->SetProgress(position, maximum, kind);
    }
}

bool ProgFormScanProgress::StopRequested() const {
    return ProgForm != nullptr && ProgForm->StopRequested;
}

void ProgFormScanProgress::Hide() {
    if (ProgForm != nullptr) {
        ProgForm->hide();
    }
}

}  // namespace kestrova::library
