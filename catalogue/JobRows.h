#pragma once

#include <QString>
#include <string>

namespace kestrova::catalogue {

// One row of the recording list as a job sees it, looked up afresh at every step of the job.
struct JobRow {
    int fileId = -1;
    QString dateText;   // "YYYY/MM/DD hh:mm:ss"
    QString eventText;  // empty: no event kind
    bool checked = false;
    std::string nativePath;  // the recording, in the file system's bytes
};

// The rows a job walks: their number now, and row i (false when the row names no recording).
class IJobRows {
public:
    virtual ~IJobRows() = default;
    [[nodiscard]] virtual int JobRowCount() const = 0;
    virtual bool JobRowAt(int row, JobRow& out) const = 0;
};

// Which rows a job takes: the checked ones, or those with an event text.
enum class RowSelection { Checked, Events };
[[nodiscard]] bool Selected(const JobRow& row, RowSelection selection);
[[nodiscard]] int CountSelected(const IJobRows& rows, RowSelection selection);

// The eight digits YYYYMMDD of a date text's first ten characters "YYYY/MM/DD"; empty when they
// are not digits.
std::string DayDigits(const QString& dateText);

// The numbered message n through the message dialog; 2 while it does not exist.
int ShowJobMessage(int number);

}  // namespace kestrova::catalogue
