// The report dialog's request to build a report, set the way the period dialog hands it over;
// for the report tests and benchmarks alike.
#pragma once

#include <QStringList>
#include <optional>
#include <utility>

#include "platform/CivilTime.h"
#include "reports/Tyouhyou.h"

namespace kestrova::tests {

// Asks the dialog for the report of the period from start to end over the recordings (full
// paths, and their "yyyy/mm/dd hh:mm:ss" date texts in the same order); the caller shows it.
inline void AskForReport(TTyouhyouDlg& report, std::optional<platform::CivilDateTime> start,
                         std::optional<platform::CivilDateTime> end, QStringList paths,
                         QStringList dates) {
    report.startDateTime = start;
    report.endDateTime = end;
    report.fileList = std::move(paths);
    report.fileTimeList = std::move(dates);
    report.mode = TTyouhyouDlg::ModeBuild;
}

}  // namespace kestrova::tests
