// The player's volume: the knob's steps on the system's speaker volume.

#include "frame/Guarded.h"
#include "platform/VolumeMixer.h"
#include "player/VideoView.h"
#include "player/VolumeSteps.h"

using namespace kestrova::player;
using kestrova::frame::GuardedOr;

// Reads the mixer's range anew for each volume call, so a changed device is noticed. On failure
// the old bounds stay. The volume itself is not touched.
bool TPlayControl::InitMasterVolumeControl() {
    return GuardedOr("TPlayControl::InitMasterVolumeControl", false, [&]() -> bool {
        if (!DriveReady()) return false;
        const std::optional<kestrova::platform::VolumeRange> range =
            kestrova::platform::volumeMixer().Range();
        if (!range) return false;
        VolumeMin = range->Min;
        VolumeMax = range->Max;
        return true;
    });
}

bool TPlayControl::SetVolume(std::int32_t volume) {
    return GuardedOr("TPlayControl::SetVolume", false, [&]() -> bool {
        // Without the drive the call reports success but changes neither the mixer nor
        // VolumeCache.
        if (!DriveReady()) return true;
        const std::int32_t step = ClampVolumeStep(volume);
        if (!InitMasterVolumeControl()) return false;
        // The step is clamped before it is converted, so that the value is worked out from a valid
        // step and the fresh bounds.
        const std::int64_t value = MixerValueOfStep({VolumeMin, VolumeMax}, step);
        if (!kestrova::platform::volumeMixer().SetVolume(value)) return false;
        // Stored only after the mixer took the value, so the cache never holds a step that was
        // refused here.
        VolumeCache = step;
        return true;
    });
}

// Writes volume only as its last step: on false the caller's variable is unchanged.
bool TPlayControl::IGetMasterVolume(std::int32_t& volume) {
    return GuardedOr("TPlayControl::IGetMasterVolume", false, [&]() -> bool {
        if (!DriveReady()) return false;
        if (!InitMasterVolumeControl()) return false;
        const std::optional<std::int64_t> value = kestrova::platform::volumeMixer().Volume();
        if (!value) return false;
        // Equal bounds have no steps: a failed read, so the last known step stays.
        const std::optional<std::int32_t> step = StepOfMixerValue({VolumeMin, VolumeMax}, *value);
        if (!step) return false;
        volume = *step;
        return true;
    });
}

// Reads the system's volume as a step and remembers it, so a change made outside the player is
// picked up.
std::int32_t TPlayControl::GetVolume() {
    return GuardedOr("TPlayControl::GetVolume", 0, [&]() -> std::int32_t {
        if (!DriveReady()) return 0;
        std::int32_t volume = 0;
        if (IGetMasterVolume(volume)) {
            VolumeCache = volume;
            return volume;
        }
        // A failed read gives the last step that was set or read, which keeps the knob in place
        // instead of dropping it to 0.
        return VolumeCache;
    });
}
