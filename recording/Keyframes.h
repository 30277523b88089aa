#pragma once

#include <array>
#include <cstdint>
#include <span>

// The recorder scrambles the key-frame media objects of the video stream (stream 1): byte j of
// such an object is XORed with key byte j mod 4. An object whose first payload starts with
// 00 00 00 01 is plain. The same rule both unscrambles whole access units in the player's video
// decoder and restores key frames payload by payload in the unscrambled copy of a recording.
namespace kestrova::recording {

using Key = std::array<std::uint8_t, 4>;

// The start code with which every plain key frame begins.
inline constexpr std::array<std::uint8_t, 4> kStartCode{0x00, 0x00, 0x00, 0x01};

// The recording key of the installation: the stored base bytes XOR the stored mask bytes
// (GetInstallSettings()). Never log it.
Key RecordingKey();

// True when the bytes begin with the start code (fewer than four bytes never do).
bool StartsPlain(std::span<const std::uint8_t> bytes);

// True when the bytes agree with the start code as far as they go: a first payload shorter than
// the start code is compared by the bytes it has.
bool StartsPlainAsFarAsItGoes(std::span<const std::uint8_t> bytes);

// XORs bytes in place, byte j with key[(objectOffset + j) mod 4].
void XorWithKey(std::span<std::uint8_t> bytes, const Key& key, std::uint64_t objectOffset = 0);

// A whole key-frame object (one access unit): unscrambles it in place unless it starts plain.
// True when it was XORed.
bool UnscrambleKeyFrame(std::span<std::uint8_t> object, const Key& key);

// The walk over the payloads of stream-1 key-frame objects in file order, for payload-wise
// copies: a payload continues its object while the media object number stays the same, and the
// key runs on across payloads by the bytes of the object seen so far.
class KeyFrameWalk {
public:
    explicit KeyFrameWalk(const Key& key) : key_(key) {}

    // Handles one stream-1 key-frame payload; true when its bytes were XORed.
    bool Payload(std::uint32_t objectNumber, std::span<std::uint8_t> data);

private:
    Key key_;
    bool haveObject_ = false;  // no previous object number yet: it matches none
    std::uint32_t objectNumber_ = 0;
    std::uint64_t objectOffset_ = 0;
    bool scrambled_ = false;
};

}  // namespace kestrova::recording
