#pragma once

#include "catalogue/JobRows.h"

class TFileList;

namespace kestrova::library {

class RecordingModel;

// The list form's rows over its model and file list.
class ModelJobRows final : public catalogue::IJobRows {
public:
    ModelJobRows(const RecordingModel& model, const TFileList& list) : model_(model), list_(list) {}
    [[nodiscard]] int JobRowCount() const override;
    bool JobRowAt(int row, catalogue::JobRow& out) const override;

private:
    const RecordingModel& model_;
    const TFileList& list_;
};

}  // namespace kestrova::library
