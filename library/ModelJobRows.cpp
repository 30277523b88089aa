/*
 * Builds a job row in two steps: the model gives the file id, and the file list gives the record
 * behind it.
 */
#include "library/ModelJobRows.h"

#include "catalogue/FileList.h"
#include "library/ListView.h"

namespace kestrova::library {

int ModelJobRows::JobRowCount() const { return model_.RowCount(); }

bool ModelJobRows::JobRowAt(int row, catalogue::JobRow& out) const {
    const int id = model_.FileId(row);
    // A row out of range arrives here as id -1; on false, out stays untouched.
    if (id < 0 || id >= list_.Count()) return false;
    const TFindData* record = list_.Get(id);
    if (record == nullptr || record->Deleted) return false;
    out.fileId = id;
    out.dateText = record->DateText;
    out.eventText = record->EventText;
    out.checked = model_.Checked(row);
    out.nativePath = record->NativePath;
    return true;
}

}  // namespace kestrova::library
