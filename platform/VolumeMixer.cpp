/*
 * Reads and sets the speaker volume through short-lived ALSA sessions. Each operation builds a
 * session, asks it for the element and gives up if there is none; the session's end closes the
 * mixer. Nothing is kept between calls except the error handler and an optional replacement mixer.
 */
#include "platform/VolumeMixer.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <memory>

namespace kestrova::platform {

namespace {

// ALSA writes its own complaints to stderr (no card, no such device); a missing mixer is an
// ordinary answer here, so they are dropped.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

struct MixerCloser {
    void operator()(snd_mixer_t* mixer) const { snd_mixer_close(mixer); }
};
using MixerPtr = std::unique_ptr<snd_mixer_t, MixerCloser>;

// One session on the "default" device's simple mixer, with the speaker element found.
class Session {
public:
    // Leaves the element null when a step fails, which is how callers learn that there is no
    // mixer.
    Session() {
        // A function-local static runs its initializer once, so the process-wide handler is set by
        // the first session and before its first mixer call.
        static const bool quiet = [] {
            snd_lib_error_set_handler(quietAlsa);
            return true;
        }();
        (void)quiet;
        snd_mixer_t* raw = nullptr;
        if (snd_mixer_open(&raw, 0) < 0 || raw == nullptr) return;
        // Ownership is taken before the next steps, so a return on failure still closes the mixer.
        mixer_.reset(raw);
        if (snd_mixer_attach(raw, "default") < 0 ||
            snd_mixer_selem_register(raw, nullptr, nullptr) < 0 || snd_mixer_load(raw) < 0)
            return;
        for (const char* name : {"Master", "PCM", "Speaker"}) {
            snd_mixer_selem_id_t* id = nullptr;
            snd_mixer_selem_id_alloca(&id);
            snd_mixer_selem_id_set_index(id, 0);
            snd_mixer_selem_id_set_name(id, name);
            snd_mixer_elem_t* found = snd_mixer_find_selem(raw, id);
            // An element without a playback volume is passed over, so a "Master" that is just a
            // switch leaves the choice to "PCM".
            if (found != nullptr && snd_mixer_selem_has_playback_volume(found) != 0) {
                element_ = found;
                return;
            }
        }
    }
    [[nodiscard]] snd_mixer_elem_t* Element() const { return element_; }

private:
    MixerPtr mixer_;
    // Belongs to the mixer and is valid just as long as the session lives.
    snd_mixer_elem_t* element_ = nullptr;
};

// Returns a reference to the pointer, so one function serves to read and to set it; null means the
// ALSA mixer.
IVolumeMixer*& replacedMixer() {
    static IVolumeMixer* mixer = nullptr;
    return mixer;
}

}  // namespace

std::optional<VolumeRange> AlsaVolumeMixer::Range() {
    const Session session;
    if (session.Element() == nullptr) return std::nullopt;
    long min = 0;
    long max = 0;
    // The range is the device's own raw scale, so a value for SetVolume has to be scaled to it by
    // the caller.
    if (snd_mixer_selem_get_playback_volume_range(session.Element(), &min, &max) < 0)
        return std::nullopt;
    return VolumeRange{min, max};
}

std::optional<std::int64_t> AlsaVolumeMixer::Volume() {
    const Session session;
    if (session.Element() == nullptr) return std::nullopt;
    long value = 0;
    if (snd_mixer_selem_get_playback_volume(session.Element(), SND_MIXER_SCHN_FRONT_LEFT, &value) <
        0)
        return std::nullopt;
    return value;
}

bool AlsaVolumeMixer::SetVolume(std::int64_t value) {
    const Session session;
    if (session.Element() == nullptr) return false;
    return snd_mixer_selem_set_playback_volume_all(session.Element(), static_cast<long>(value)) >=
           0;
}

IVolumeMixer& volumeMixer() {
    static AlsaVolumeMixer alsa;
    return replacedMixer() != nullptr ? *replacedMixer() : alsa;
}

void setVolumeMixer(IVolumeMixer* mixer) { replacedMixer() = mixer; }

}  // namespace kestrova::platform
