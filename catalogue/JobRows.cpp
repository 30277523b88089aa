#include "catalogue/JobRows.h"

#include "frame/Dlg.h"

namespace kestrova::catalogue {

bool Selected(const JobRow& row, RowSelection selection) {
    return selection == RowSelection::Checked ? row.checked : !row.eventText.isEmpty();
}

int CountSelected(const IJobRows& rows, RowSelection selection) {
    int count = 0;
    JobRow row;
    for (int i = 0; i < rows.JobRowCount(); ++i) {
        if (rows.JobRowAt(i, row) && Selected(row, selection)) ++count;
    }
    return count;
}

std::string DayDigits(const QString& dateText) {
    if (dateText.size() < 10) return {};
    const QString digits = dateText.mid(0, 4) + dateText.mid(5, 2) + dateText.mid(8, 2);
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9') return {};
    }
    return digits.toStdString();
}

int ShowJobMessage(int number) { return SDDlg != nullptr ? SDDlg->ShowMsg(number) : 2; }

}  // namespace kestrova::catalogue
