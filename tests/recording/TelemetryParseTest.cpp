/*
 * Checks two text steps of telemetry reading: splitting a line at its commas, and turning a line
 * into a record. Each parser test hands text to ParseToGpsInfo through the parse helper and looks
 * at what was appended to the two lists of a TAsfFileInfo: $GPRMC sentences fill the GPS list, $GX
 * lines the G sensor list. The returned bool and the list counts are checked separately, because a
 * line can be accepted without adding a record. The last test compares a file of receiver
 * sentences with the output of a Python script.
 */
#include "LogCapture.h"
#include "platform/CommaText.h"
#include "recording/Getgpsfromasf.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The length goes along explicitly, so a NUL inside the text reaches the parser as part of the
// buffer instead of cutting the text here.
bool parse(TGetGPSFromASF& reader, TAsfFileInfo& info, const std::string& text,
           std::uint32_t time = 0) {
    return reader.ParseToGpsInfo(reinterpret_cast<const std::uint8_t*>(text.data()),
                                 static_cast<std::int32_t>(text.size()), info, time);
}

struct CommaCase {
    std::string_view text;
    std::vector<std::string> fields;
};

TEST(CommaText, SplitsByTheClassLibraryRule) {
    const CommaCase cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a,,c", {"a", "", "c"}},
        {"a,b,", {"a", "b", ""}},
        {",a", {"", "a"}},
        {"  a , b\r\n", {"a", "b"}},
        {"a b,c", {"a", "b", "c"}},
        {"\"x,y\",z", {"x,y", "z"}},
        {"\"say \"\"hi\"\"\",z", {"say \"hi\"", "z"}},
        {"\"open", {"open"}},
        {"", {}},
        {"\r\n", {}},
        {std::string_view("a,b\0,c", 6), {"a", "b"}},
    };
    // One splitter for all cases: what a longer text left behind must not show in a shorter one.
    kestrova::platform::CommaFields fields;
    for (const auto& c : cases) {
        fields.split(c.text);
        // Comparing the whole vector also checks the number of fields: an empty text or a bare
        // line end gives no field at all, while a comma at the end still opens a last, empty one.
        EXPECT_EQ(fields.toVector(), c.fields) << "text: " << c.text;
    }
    // The NUL ends the text even inside a longer buffer.
    fields.split(std::string_view("a,b\0,c", 6));
    EXPECT_EQ(fields.toVector(), (std::vector<std::string>{"a", "b"}));
    // Index 2 lies past the last field. Reading it gives an empty string, not an error and not a
    // field left from an earlier split.
    EXPECT_EQ(fields.at(2), "");
    // CP932 text: trail bytes are never separators.
    fields.split("\x83\x5C,\x95\x5C");
    // A CP932 trail byte can be 0x5C, the ASCII backslash, but never 0x2C, the comma, so a split
    // byte by byte cannot break a character in two.
    EXPECT_EQ(fields.toVector(), (std::vector<std::string>{"\x83\x5C", "\x95\x5C"}));
}

TEST(TelemetryParse, GprmcSentence) {
    TGetGPSFromASF reader;
    TAsfFileInfo info;
    EXPECT_TRUE(parse(reader, info,
                      "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n",
                      4200));
    ASSERT_EQ(info.GpsInfoList->Count(), 1);
    const TGpsInfo& gps = *info.GpsInfoList->Get(0);
    EXPECT_EQ(gps.Time, 4200U);
    // The sentence packs degrees and minutes together: 4807.038 is 48 degrees and 7.038 minutes,
    // and 48 + 7.038 / 60 = 48.1173. The longitude 01131.000 likewise gives 11 + 31 / 60. Both are
    // kept as text, so the number of digits is part of the check.
    EXPECT_EQ(gps.Latitude, "48.1173");
    EXPECT_EQ(gps.Longitude, "11.5166666666667");
    EXPECT_EQ(gps.Speed, "41.4848");  // 22.4 kn x 1.852
    EXPECT_EQ(gps.Direction, 84.4F);

    // South and west turn the sign negative. The second call also shows that records are appended
    // to the same info, and that the fields after the date may be missing.
    EXPECT_TRUE(parse(reader, info, "$GPRMC,123519,A,4807.038,S,01131.000,W,022.4,084.4,230394"));
    ASSERT_EQ(info.GpsInfoList->Count(), 2);
    EXPECT_EQ(info.GpsInfoList->Get(1)->Latitude, "-48.1173");
    EXPECT_EQ(info.GpsInfoList->Get(1)->Longitude, "-11.5166666666667");
}

// The result and the number of records are separate columns because they differ: a sentence of
// another type gives true with no record, and so does $gprmc in lower case. Speed is text, where
// "0" becomes an empty string but "0.0" becomes "0".
struct SentenceCase {
    const char* text;
    bool result;
    int gps;  // records added
    const char* speed;
    float direction;
};

TEST(TelemetryParse, SentenceTable) {
    const SentenceCase cases[] = {
        {"$GPRMC,1,V,4807.038,N,01131.000,E,022.4,084.4,230394", false, 0, "", 0},
        {"$GPRMC,1,A,4807.038,N", false, 0, "", 0},
        {"$GPRMC,1,A,4807.038,N,01131.000,E,0,0,230394", true, 1, "", 0},
        {"$GPRMC,1,A,4807.038,N,01131.000,E,0.0,0.0,230394", true, 1, "0", 0},
        {"$GPRMC,1,A,4807.038,N,01131.000,E,,,230394", true, 1, "", 0},
        // Cut after the longitude's hemisphere: speed and course cannot be read.
        {"$GPRMC,1,A,4807.038,N,01131.000,E", false, 0, "", 0},
        {"$GPRMC,1,V,4807.038,N,01131.000", false, 0, "", 0},
        {"$gprmc,1,A,4807.038,N,01131.000,E,1,1,1", true, 0, "", 0},
        {"$GPGGA,1,2,3,4,5,6", true, 0, "", 0},
        {"$KESTROVA,a,b,c,d,e", true, 0, "", 0},
        {"x,y", false, 0, "", 0},
    };
    for (const auto& c : cases) {
        TGetGPSFromASF reader;
        TAsfFileInfo info;
        EXPECT_EQ(parse(reader, info, c.text), c.result) << c.text;
        ASSERT_EQ(info.GpsInfoList->Count(), c.gps) << c.text;
        EXPECT_EQ(info.GSensorInfoList->Count(), 0) << c.text;
        // Speed and direction are looked up just where a record is expected; the other rows have
        // no element 0 to read.
        if (c.gps == 1) {
            EXPECT_EQ(info.GpsInfoList->Get(0)->Speed, c.speed) << c.text;
            EXPECT_EQ(info.GpsInfoList->Get(0)->Direction, c.direction) << c.text;
        }
    }
}

TEST(TelemetryParse, GSensorLine) {
    TGetGPSFromASF reader;
    TAsfFileInfo info;
    EXPECT_TRUE(parse(reader, info, "$GX,1F,$GY,FF,$GZ,180\r\n", 777));
    ASSERT_EQ(info.GSensorInfoList->Count(), 1);
    const TGSensorInfo& g = *info.GSensorInfoList->Get(0);
    EXPECT_EQ(g.Time, 777U);
    // 0x1F = 31, 0xFF = -1 and 0x180 (low byte 0x80) = -128 counts of 0.063 G.
    EXPECT_EQ(g.GX, static_cast<float>(1.953));
    EXPECT_EQ(g.GY, static_cast<float>(-0.063));
    EXPECT_EQ(g.GZ, static_cast<float>(-8.064));
    // Empty labels are accepted, since the values are taken by position: fields 1, 3 and 5 counted
    // from 0.
    EXPECT_TRUE(parse(reader, info, "$GX,00,,7f,,81,"));
    ASSERT_EQ(info.GSensorInfoList->Count(), 2);
    EXPECT_EQ(info.GSensorInfoList->Get(1)->GY, static_cast<float>(127 * 0.063));
    EXPECT_EQ(info.GSensorInfoList->Get(1)->GZ, static_cast<float>(-127 * 0.063));
}

// G lines near the recorder's own shape: each gives the values its comma-text fields give
// (counts of 0.063 G from the low byte of each hexadecimal field, worked out by hand).
TEST(TelemetryParse, GSensorLinesOfEveryShape) {
    const struct {
        std::string_view text;
        int x, y, z;
    } cases[] = {
        {"$GX,01,$GY,02,$GZ,03\r\n", 1, 2, 3},
        {"$GX,01,$GY,02,$GZ,03", 1, 2, 3},
        {"$GX,7f,$GY,80,$GZ,fE", 127, -128, -2},
        {"$GX,0,$GY,FFFFFF01,$GZ,1", 0, 1, 1},
        {"$GX,000000001,$GY,02,$GZ,03", 1, 2, 3},  // nine digits, a small value
        {" \t$GX,01,$GY,02,$GZ,03", 1, 2, 3},      // blanks before the first field
        {"$GX,01,$GY,02,$GZ,03 x", 1, 2, 3},       // a seventh field after a blank
        {"$GX,01,$GY,02,$GZ,03,", 1, 2, 3},        // a seventh, empty field
        {"$GX , 01 ,$GY,02,$GZ,03", 1, 2, 3},      // blanks around the fields
        {"$GX,01,$GZ,02,$GY,03", 1, 2, 3},         // the labels are not looked at
        {std::string_view("$GX,01,$GY,02,$GZ,03\r\n\0zz", 25), 1, 2, 3},
    };
    for (const auto& c : cases) {
        TGetGPSFromASF reader;
        TAsfFileInfo info;
        // The copy into a string keeps the full 25 bytes of the last case, with the NUL and the
        // two letters behind it.
        EXPECT_TRUE(parse(reader, info, std::string(c.text), 5)) << c.text;
        ASSERT_EQ(info.GSensorInfoList->Count(), 1) << c.text;
        const TGSensorInfo& g = *info.GSensorInfoList->Get(0);
        EXPECT_EQ(g.Time, 5U);
        // The product is formed in double and then narrowed to float. The comparison is exact, so
        // a product formed in float could differ in its last bit.
        EXPECT_EQ(g.GX, static_cast<float>(c.x * 0.063)) << c.text;
        EXPECT_EQ(g.GY, static_cast<float>(c.y * 0.063)) << c.text;
        EXPECT_EQ(g.GZ, static_cast<float>(c.z * 0.063)) << c.text;
    }
}

TEST(TelemetryParse, UnreadableFieldDropsTheSampleAndLogs) {
    const std::string_view bad[] = {
        "$GX,1G,$GY,00,$GZ,00",
        "$GX,,$GY,00,$GZ,00",
        "$GX,00,$GY,00,$GZ,-1",
        "$GX,100000000,$GY,00,$GZ,00",
        // A sentence cut before its longitude's hemisphere, speed or course.
        "$GPRMC,123519,A,4807.038,N,01131.000\r\n",
        "$GPRMC,123519,A,4807.038,N,01131.000,E",
        "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4",
        "$GPRMC,A,A,A,A,A",
        // The text ends at its first NUL.
        std::string_view("$GPRMC,123519,A,4807.038,N,01131.000,E,\0,084.4,230394", 53),
    };
    for (const std::string_view text : bad) {
        // A new capture for each text, so that the error line has to be logged for this text and
        // not for one before it. 100000000 fails because it needs 33 bits, although nine digits
        // with leading zeros are readable.
        const LogCapture log;
        TGetGPSFromASF reader;
        TAsfFileInfo info;
        EXPECT_FALSE(parse(reader, info, std::string(text))) << text;
        EXPECT_EQ(info.GpsInfoList->Count(), 0) << text;
        EXPECT_EQ(info.GSensorInfoList->Count(), 0) << text;
        EXPECT_TRUE(log.contains("[E  R  R  O  R]   TGetGPSFromASF::ParseToGpsInfo ERROR:"))
            << text;
    }
}

// Real receivers' sentences against values computed independently in Python.
TEST(TelemetryParse, RealReceiverSentences) {
    const std::string data = std::string(KESTROVA_SOURCE_DIR) + "/tests/data/nmea/rmc-real.txt";
    const std::string command =
        std::string("python3 '") + KESTROVA_RMC_EXPECTED_SCRIPT + "' '" + data + "'";
    // The script prints one row for each sentence, with its columns separated by '|'. The single
    // quotes keep paths with spaces whole in the shell.
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string expected;
    char chunk[4096];
    for (std::size_t got; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
        expected.append(chunk, got);
    }
    // The pipe has been read to its end by now, so the script cannot block on a full pipe. A
    // nonzero exit status stops the test before partial output is compared.
    ASSERT_EQ(pclose(pipe), 0);

    std::ifstream sentences(data);
    std::istringstream rows(expected);
    std::string sentence;
    std::string row;
    int valid = 0;
    int invalid = 0;
    TGetGPSFromASF reader;
    while (std::getline(sentences, sentence)) {
        ASSERT_TRUE(std::getline(rows, row));
        std::vector<std::string> col;
        std::stringstream split(row);
        for (std::string part; std::getline(split, part, '|');) {
            col.push_back(part);
        }
        // getline yields no part after a final '|', so a row that ends in empty columns comes out
        // short: "x|0||||" gives five parts. Padding to six makes col[1] to col[5] valid to index.
        while (col.size() < 6) {
            col.emplace_back();
        }
        TAsfFileInfo info;
        const bool ok = parse(reader, info, sentence + "\r\n", 1000);
        EXPECT_EQ(ok, col[1] == "1") << sentence;
        if (col[1] != "1") {
            ++invalid;
            EXPECT_EQ(info.GpsInfoList->Count(), 0) << sentence;
            continue;
        }
        ++valid;
        ASSERT_EQ(info.GpsInfoList->Count(), 1) << sentence;
        const TGpsInfo& gps = *info.GpsInfoList->Get(0);
        EXPECT_EQ(gps.Latitude, col[2]) << sentence;
        EXPECT_EQ(gps.Longitude, col[3]) << sentence;
        EXPECT_EQ(gps.Speed, col[4]) << sentence;
        double course = 0;
        std::from_chars(col[5].data(), col[5].data() + col[5].size(), course);
        // Widening the float to double is exact, so the script's column has to hold the float's
        // own value, not the decimal course as the sentence writes it.
        EXPECT_EQ(static_cast<double>(gps.Direction), course) << sentence;
    }
    // The fixed totals catch a data file that is missing or cut short, for which the loop would
    // run too few times or not at all.
    EXPECT_EQ(valid, 813);
    EXPECT_EQ(invalid, 142);
}

}  // namespace
