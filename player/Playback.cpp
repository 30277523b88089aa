#include "player/Playback.h"

#include "player/VideoView.h"

namespace kestrova::player {

std::int32_t Playback::State() { return PlayState; }

void Playback::SetPlayState(std::int32_t state) {
    if (PlayState == state) return;
    PlayState = state;
    emit stateChanged(state);
}

void Playback::SetRate(float rate) {
    PlayRate = rate;
    emit rateChanged(rate);
}

}  // namespace kestrova::player
