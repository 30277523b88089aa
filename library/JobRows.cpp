/*
 * Gives copy and conversion jobs their view of the recording list, translating model rows to
 * records by file id and skipping rows without a usable record.
 */
#include "library/JobRows.h"

#include "frame/Dlg.h"
#include "library/FileList.h"
#include "library/ListView.h"

bool Selected(const JobRow& row, RowSelection selection) {
    return selection == RowSelection::Checked ? row.checked : !row.eventText.isEmpty();
}

// Rows that JobRowAt refuses are not counted, so deleted recordings do not raise the total.
int CountSelected(const IJobRows& rows, RowSelection selection) {
    int count = 0;
    JobRow row;
    for (int i = 0; i < rows.JobRowCount(); ++i) {
        if (rows.JobRowAt(i, row) && Selected(row, selection)) ++count;
    }
    return count;
}

int ModelJobRows::JobRowCount() const { return model_.RowCount(); }

// On false, out keeps its old contents, so callers must test the result before reading it.
bool ModelJobRows::JobRowAt(int row, JobRow& out) const {
    const int id = model_.FileId(row);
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

// "2024/03/05 10:20:30" gives "20240305". The separators at positions 4 and 7 are skipped
// unchecked.
std::string DayDigits(const QString& dateText) {
    if (dateText.size() < 10) return {};
    const QString digits = dateText.mid(0, 4) + dateText.mid(5, 2) + dateText.mid(8, 2);
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9') return {};
    }
    return digits.toStdString();
}

int ShowJobMessage(int number) { return SDDlg != nullptr ? SDDlg->ShowMsg(number) : 2; }
