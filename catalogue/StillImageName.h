#pragma once

#include <QString>

namespace kestrova::catalogue {

// The still-image file name of a recording: the two-digit year, month, day, hour, minute and
// second of its date text ("YYYY/MM/DD hh:mm:ss"), "_", its file name without the last four
// characters, ".jpg". 2023/01/02 03:04:05 and .../20230102_SAVE.asf give
// 230102030405_20230102_SAVE.jpg.
[[nodiscard]] QString StillImageFileName(const QString& dateText, const QString& fullPath);

}  // namespace kestrova::catalogue
