#include <gtest/gtest.h>

#include <vector>

#include "MediaFixtures.h"
#include "frame/InstallSettings.h"
#include "recording/Keyframes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr kestrova::recording::Key kKey{0x10, 0x20, 0x30, 0x40};

// Byte j XOR key[(offset + j) mod 4], written out independently of the code under test.
Bytes Scrambled(Bytes plain, std::size_t offset = 0) {
    for (std::size_t j = 0; j < plain.size(); ++j) plain[j] ^= kKey[(offset + j) & 3];
    return plain;
}

TEST(RecordingKey, IsBaseXorMaskOfTheInstallation) {
    kestrova::frame::InstallSettings settings;
    settings.recordingKeyBase = {0xFF, 0x00, 0xAA, 0x12};
    settings.recordingKeyMask = {0x0F, 0x00, 0x55, 0x12};
    kestrova::frame::SetInstallSettings(settings);
    EXPECT_EQ(kestrova::recording::RecordingKey(),
              (kestrova::recording::Key{0xF0, 0x00, 0xFF, 0x00}));
    kestrova::test::InstallTestKey();
    EXPECT_EQ(kestrova::recording::RecordingKey(), kestrova::test::TestKey());
}

TEST(UnscrambleKeyFrame, WholeObjects) {
    const Bytes access{0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00, 0x33};
    struct Case {
        const char* what;
        Bytes in;
        Bytes out;
        bool changed;
    } cases[] = {
        {"plain object stays", access, access, false},
        {"scrambled object is restored", Scrambled(access), access, true},
        {"short object is scrambled", {0x10, 0x20}, {0x00, 0x00}, true},
        {"empty object", {}, {}, true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kestrova::recording::UnscrambleKeyFrame(c.in, kKey), c.changed);
        EXPECT_EQ(c.in, c.out);
    }
}

TEST(KeyFrameWalk, PayloadsOfObjects) {
    const Bytes object{0, 0, 0, 1, 0x65, 1, 2, 3, 4, 5, 6};
    const Bytes scrambled = Scrambled(object);
    // Split 5 + 6: the second payload continues with key byte 5 mod 4 = 1.
    Bytes first(scrambled.begin(), scrambled.begin() + 5);
    Bytes second(scrambled.begin() + 5, scrambled.end());
    kestrova::recording::KeyFrameWalk walk(kKey);
    EXPECT_TRUE(walk.Payload(7, first));
    EXPECT_TRUE(walk.Payload(7, second));
    first.insert(first.end(), second.begin(), second.end());
    EXPECT_EQ(first, object);

    // A plain object is left alone in all its payloads, also under the same number as before.
    Bytes plainHead(object.begin(), object.begin() + 5);
    Bytes plainTail(object.begin() + 5, object.end());
    kestrova::recording::KeyFrameWalk plainWalk(kKey);
    EXPECT_FALSE(plainWalk.Payload(3, plainHead));
    EXPECT_FALSE(plainWalk.Payload(3, plainTail));
    EXPECT_EQ(plainHead, Bytes(object.begin(), object.begin() + 5));

    // A new object number starts a new object: offset 0 and the flag decided afresh.
    Bytes again = Scrambled(object);
    EXPECT_TRUE(plainWalk.Payload(4, again));
    EXPECT_EQ(again, object);
    Bytes plainNext = object;
    EXPECT_FALSE(plainWalk.Payload(5, plainNext));
    EXPECT_EQ(plainNext, object);
}

}  // namespace
