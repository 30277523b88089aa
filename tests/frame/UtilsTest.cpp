/*
 * Checks small conversion and file size helpers against tables of inputs and exact results, with
 * the weight on the edges: unreadable text, ties in rounding, a full day of milliseconds and files
 * beyond 32 bits. The size tests make their files in a temporary folder through a local helper.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/Utils.h"
#include "platform/Exception.h"

namespace {

// Spaces around the number and an exponent are accepted. Text that is only partly a number gives
// zero as a whole, not its leading part: "12,5" is 0, not 12. So do the words for infinity and
// not-a-number, hexadecimal, and 1e400, which is too large for a double.
TEST(StrToFloatSafe, ReadsNumbersAndGivesZeroForEverythingElse) {
    struct Case {
        std::string text;
        double expected;
    };
    const std::vector<Case> cases = {
        {"0", 0.0},       {"", 0.0},    {"12.5", 12.5}, {"-0.35", -0.35},     {" 7 ", 7.0},
        {"1.5e2", 150.0}, {"abc", 0.0}, {"1.2.3", 0.0}, {"12,5", 0.0},        {"1e400", 0.0},
        {"inf", 0.0},     {"nan", 0.0}, {"0x10", 0.0},  {"48.1173", 48.1173},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToFloatSafe(c.text), c.expected);
    }
}

// A tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4, while 2.51 is no tie and gives 3.
// A negative value that rounds to zero has no minus sign, and 1e20 shows that the result may
// exceed a 64-bit integer.
TEST(FloatToRoundStr, RoundsHalvesToEvenAndWritesDigitsOnly) {
    struct Case {
        double value;
        std::string expected;
    };
    // Expected values as Python's round() gives them (halves to even).
    const std::vector<Case> cases = {
        {0.4, "0"},
        {0.5, "0"},
        {1.5, "2"},
        {2.5, "2"},
        {3.5, "4"},
        {4.5, "4"},
        {2.51, "3"},
        {62.7, "63"},
        {100.0, "100"},
        {-1.5, "-2"},
        {-2.5, "-2"},
        {-2.6, "-3"},
        {-0.4, "0"},
        {123456789.5, "123456790"},
        {1e20, "100000000000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(FloatToRoundStr(c.value), c.expected);
    }
}

TEST(MSecToDateTime, FractionOfTheDay) {
    EXPECT_EQ(MSecToDateTime(0), 0.0);
    EXPECT_EQ(MSecToDateTime(3'600'000), 1.0 / 24.0);
    // Values from Python: 45296789 / 86400000 (12:34:56.789) and the day's last millisecond.
    EXPECT_EQ(MSecToDateTime(45'296'789), 0.5242683912037037);
    EXPECT_EQ(MSecToDateTime(86'399'999), 0.999999988425926);
}

// The first value is exactly 24 hours, so the last valid input is 86399999. The third is the
// largest 32-bit number.
TEST(MSecToDateTime, OneDayOrMoreRaisesTheConversionError) {
    for (const std::uint32_t ms : {86'400'000u, 86'400'001u, 4'294'967'295u}) {
        SCOPED_TRACE(ms);
        EXPECT_THROW(MSecToDateTime(ms), kestrova::platform::EConvertError);
    }
}

// Makes a file of the given size without writing its bytes (a sparse file).
bool makeFileOfSize(const QString& path, long long size) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    // Extending the file this way leaves a hole that normally takes no disk space, so the sizes
    // above 2 GiB cost neither time nor room.
    const bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    return ok;
}

// The result is the low 32 bits of the size read as a signed number. 2147483648 is 2^31 and turns
// into the smallest negative value, and 4294967301 is 2^32 + 5 and leaves 5.
TEST(GetFileSizeByPath, SizesAsSigned32BitNumbers) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        QString name;
        long long size;
        std::int32_t expected;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("empty.ASF"), 0, 0},
        {QStringLiteral("mega.ASF"), 1'048'576, 1'048'576},
        {QStringLiteral("記録 ～.ASF"), 3, 3},  // the name never passes through the code page
        {QStringLiteral("two_gib.ASF"), 2'147'483'648LL, -2'147'483'647 - 1},
        {QStringLiteral("four_gib.ASF"), 4'294'967'301LL, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(makeFileOfSize(path, c.size));
        EXPECT_EQ(GetFileSizeByPath(path), c.expected);
    }
}

// Zero is also the size of an empty file, so the result alone does not tell a caller whether the
// file exists.
TEST(GetFileSizeByPath, MissingFileAndFolderGiveZero) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(GetFileSizeByPath(dir.filePath(QStringLiteral("missing.ASF"))), 0);
    EXPECT_EQ(GetFileSizeByPath(QString()), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    EXPECT_EQ(GetFileSizeByPath(dir.filePath(QStringLiteral("folder"))), 0);
}

}  // namespace
