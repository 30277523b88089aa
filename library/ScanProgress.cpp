#include "library/ScanProgress.h"

#include "frame/ProgBar.h"

void TProgFormScanProgress::SetProgress(int position, int maximum, int kind) {
    if (ProgForm != nullptr) {
        ProgForm->SetProgress(position, maximum, kind);
    }
}

bool TProgFormScanProgress::StopRequested() const {
    return ProgForm != nullptr && ProgForm->StopRequested;
}

void TProgFormScanProgress::Hide() {
    if (ProgForm != nullptr) {
        ProgForm->hide();
    }
}
