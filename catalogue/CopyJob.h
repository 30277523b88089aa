#pragma once

#include "catalogue/JobRows.h"

#include <QString>
#include <functional>
#include <string>

namespace kestrova::catalogue {

// How a copy of recordings ended.
enum class CopyExit { Done, FolderFailed, CopyFailed, Stopped, Exception };

// Copies the selected rows into one day folder (YYYYMMDD) per recording day below destination,
// under the progress box ("コピー中...." with the copied count of maximum). An existing target
// is replaced only after message 10 was answered with its first button, and only once the new
// copy is complete; one that cannot be replaced shows message 11 and only that row is skipped; a
// target that is the source itself is skipped. Shows the messages of its exit (21 done; 9 then
// 21 folder failed; 9 copy failed; the warning box on an exception) and
// calls repaint where the picture is to be repainted (done, folder failed, stopped).
// lastTarget is the target message 10 names.
CopyExit RunCopyJob(const IJobRows& rows, RowSelection selection, const std::string& destination,
                    int maximum, QString& lastTarget, const std::function<void()>& repaint);

}  // namespace kestrova::catalogue
