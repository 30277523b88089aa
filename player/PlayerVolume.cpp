// The player's volume: the knob's steps on the system's speaker volume.
#include <exception>

#include "frame/Mylog.h"
#include "platform/VolumeMixer.h"
#include "player/PlayerCommon.h"
#include "player/VideoView.h"
#include "player/VolumeSteps.h"

using namespace kestrova::player;
namespace platform = kestrova::platform;

// SetVolume and IGetMasterVolume call this first each time, so a step is converted with the bounds
// the mixer reports at that moment.
bool TPlayControl::InitMasterVolumeControl() {
    try {
        if (!DriveReady()) return false;
        const std::optional<platform::VolumeRange> range = platform::volumeMixer().Range();
        // Without a range the former bounds stay as they were.
        if (!range) return false;
        VolumeMin = range->Min;
        VolumeMax = range->Max;
        return true;
    } catch (const std::exception& e) {
        LogErrorLine("TPlayControl::InitMasterVolumeControl ERROR:" + what(e));
        return false;
    }
}

// Clamps the knob's step, converts it to the mixer's scale and sets it. With the drive gone it
// changes nothing and still returns true.
bool TPlayControl::SetVolume(std::int32_t volume) {
    try {
        if (!DriveReady()) return true;
        const std::int32_t step = ClampVolumeStep(volume);
        if (!InitMasterVolumeControl()) return false;
        const std::int64_t value = MixerValueOfStep({VolumeMin, VolumeMax}, step);
        if (!platform::volumeMixer().SetVolume(value)) return false;
        // Stored only after the mixer took the value, so GetVolume never falls back to a step that
        // was refused.
        VolumeCache = step;
        return true;
    } catch (const std::exception& e) {
        LogErrorLine("TPlayControl::SetVolume ERROR:" + what(e));
        return false;
    }
}

// The argument is written only on success; after false it still holds what the caller put there.
bool TPlayControl::IGetMasterVolume(std::int32_t& volume) {
    try {
        if (!DriveReady()) return false;
        if (!InitMasterVolumeControl()) return false;
        const std::optional<std::int64_t> value = platform::volumeMixer().Volume();
        if (!value) return false;
        // Equal bounds have no steps: a failed read, so the last known step stays.
        const std::optional<std::int32_t> step = StepOfMixerValue({VolumeMin, VolumeMax}, *value);
        if (!step) return false;
        volume = *step;
        return true;
    } catch (const std::exception& e) {
        LogErrorLine("TPlayControl::IGetMasterVolume ERROR:" + what(e));
        return false;
    }
}

// Returns the step read from the mixer, or the last known step if the read fails. With the drive
// gone or after an exception it returns 0.
std::int32_t TPlayControl::GetVolume() {
    try {
        if (!DriveReady()) return 0;
        std::int32_t volume = 0;
        if (IGetMasterVolume(volume)) {
            VolumeCache = volume;
            return volume;
        }
        return VolumeCache;
    } catch (const std::exception& e) {
        LogErrorLine("TPlayControl::GetVolume ERROR:" + what(e));
        return 0;
    }
}
