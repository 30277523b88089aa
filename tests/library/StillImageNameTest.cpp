/*
 * Checks that a still's file name is the date's digits without the century, an underscore, the
 * recording's base name and .jpg, in whichever case the old extension is written; a literal %1 in
 * the base name comes through untouched.
 */
#include "catalogue/StillImageName.h"

#include <gtest/gtest.h>

#include <QString>
#include <vector>

namespace {

TEST(StillImageName, StillImageFileNames) {
    struct Case {
        QString date, path, name;
    };
    const std::vector<Case> cases = {
        {"2023/01/02 03:04:05", "/media/card/DATA/20230102_SAVE.asf",
         "230102030405_20230102_SAVE.jpg"},
        {"1999/12/31 23:59:58", "/card/DATA/sub/a.ASF", "991231235958_a.jpg"},
        {QString::fromUtf8("2024/06/07 08:09:10"), QString::fromUtf8("/c/DATA/録画%1.asf"),
         QString::fromUtf8("240607080910_録画%1.jpg")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kestrova::catalogue::StillImageFileName(c.date, c.path), c.name)
            << c.path.toStdString();
    }
}

}  // namespace
