// The ALSA mixer adapter against a real sound server (a private PulseAudio with a null sink),
// read back with the server's own tool, pactl.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include "platform/VolumeMixer.h"

#include "tests/support/SoundServer.h"

namespace kestrova::test {
namespace {

TEST(VolumeMixerTest, TheDefaultDevicesMasterFollowsTheSoundServerBothWays) {
    const SoundServer server;
    if (!server.Running()) GTEST_SKIP() << "no PulseAudio sound server could be started";
    platform::AlsaVolumeMixer mixer;
    const std::optional<platform::VolumeRange> range = mixer.Range();
    ASSERT_TRUE(range.has_value());
    // PulseAudio's own volume scale: 0 silence, 65536 (PA_VOLUME_NORM) full.
    EXPECT_EQ(range->Min, 0);
    EXPECT_EQ(range->Max, 65536);
    for (const long value : {32768L, 0L, 65536L, 2185L}) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(mixer.SetVolume(value));
        EXPECT_EQ(SoundServer::SinkVolume(), value);
    }
    for (const long value : {19661L, 65536L, 1L}) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(SoundServer::SetSinkVolume(value));
        EXPECT_EQ(mixer.Volume(), std::optional<std::int64_t>(value));
    }
}

TEST(VolumeMixerTest, WithoutAMixerEveryCallFails) {
    // No server behind "default": no card, and the pulse plugin finds nothing to talk to.
    setenv("PULSE_SERVER", "unix:/nonexistent/kestrova/native", 1);
    char pattern[] = "/tmp/kestrova-nosound.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string conf = std::string(pattern) + "/asound.conf";
    {
        std::ofstream file(conf);
        file << "pcm.!default { type pulse }\nctl.!default { type pulse }\n";
    }
    setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + conf).c_str(), 1);
    platform::AlsaVolumeMixer mixer;
    EXPECT_FALSE(mixer.Range().has_value());
    EXPECT_FALSE(mixer.Volume().has_value());
    EXPECT_FALSE(mixer.SetVolume(100));
    std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace kestrova::test
