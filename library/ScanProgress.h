#pragma once

#include "catalogue/FileList.h"

namespace kestrova::library {

// The scan's view of the program's progress box, the global ProgForm (nothing happens while it
// does not exist).
class ProgFormScanProgress final : public catalogue::IScanProgress {
public:
    void SetProgress(int position, int maximum, int kind) override;
    [[nodiscard]] bool StopRequested() const override;
    void Hide() override;
};

}  // namespace kestrova::library
