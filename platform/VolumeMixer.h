// The system's speaker volume on ALSA's simple mixer of the "default" device. On a desktop with a
// sound server (PulseAudio, PipeWire) "default" is the server's own mixer, the volume the user
// sees. Every call opens the mixer, finds the element, does its one job and closes it again, so a
// change of the default device is seen at the next call.
#pragma once

#include <cstdint>
#include <optional>

namespace kestrova::platform {

// The playback volume range of the speaker element (ALSA's long values, taken as 64-bit).
struct VolumeRange {
    std::int64_t Min = 0;
    std::int64_t Max = 0;
};

class IVolumeMixer {
public:
    virtual ~IVolumeMixer() = default;
    // The element's playback range; nothing when there is no mixer or no such element.
    [[nodiscard]] virtual std::optional<VolumeRange> Range() = 0;
    // The front-left channel's playback volume.
    [[nodiscard]] virtual std::optional<std::int64_t> Volume() = 0;
    // Sets every channel's playback volume; false when that fails.
    virtual bool SetVolume(std::int64_t value) = 0;
};

// The speaker element of the "default" device: "Master", else "PCM", else "Speaker" (the first
// one that has a playback volume).
class AlsaVolumeMixer final : public IVolumeMixer {
public:
    [[nodiscard]] std::optional<VolumeRange> Range() override;
    [[nodiscard]] std::optional<std::int64_t> Volume() override;
    bool SetVolume(std::int64_t value) override;
};

// The mixer the player uses: the ALSA one unless a test replaced it (null restores it).
IVolumeMixer& volumeMixer();
void setVolumeMixer(IVolumeMixer* mixer);

}  // namespace kestrova::platform
