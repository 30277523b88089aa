#include "recording/Keyframes.h"

#include <algorithm>
#include <cstring>

#include "frame/InstallSettings.h"

namespace kestrova::recording {

Key RecordingKey() {
    const kestrova::frame::InstallSettings& settings = kestrova::frame::GetInstallSettings();
    Key key{};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(settings.recordingKeyBase[i] ^
                                           settings.recordingKeyMask[i % key.size()]);
    return key;
}

bool StartsPlain(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kStartCode.size() &&
           std::equal(kStartCode.begin(), kStartCode.end(), bytes.begin());
}

bool StartsPlainAsFarAsItGoes(std::span<const std::uint8_t> bytes) {
    // Empty data compares zero bytes and therefore agrees.
    const std::size_t count = std::min(bytes.size(), kStartCode.size());
    return std::equal(kStartCode.begin(), kStartCode.begin() + count, bytes.begin());
}

void XorWithKey(std::span<std::uint8_t> bytes, const Key& key, std::uint64_t objectOffset) {
    // Eight bytes at a time with the key turned to the object offset's phase: the same as
    // byte j ^= key[(objectOffset + j) mod 4] for every j.
    std::array<std::uint8_t, 8> pattern{};
    // With an object offset of 6 the pattern begins at key[2]. Eight is a multiple of the key
    // length, so the same word fits every later chunk.
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = key[(objectOffset + i) % key.size()];
    std::uint64_t word = 0;
    std::memcpy(&word, pattern.data(), sizeof word);
    std::size_t j = 0;
    for (; j + sizeof word <= bytes.size(); j += sizeof word) {
        std::uint64_t chunk = 0;
        std::memcpy(&chunk, bytes.data() + j, sizeof chunk);
        chunk ^= word;
        std::memcpy(bytes.data() + j, &chunk, sizeof chunk);
    }
    for (; j < bytes.size(); ++j) bytes[j] ^= key[(objectOffset + j) % key.size()];
}

bool UnscrambleKeyFrame(std::span<std::uint8_t> object, const Key& key) {
    if (StartsPlain(object)) return false;
    XorWithKey(object, key);
    return true;
}

bool KeyFrameWalk::Payload(std::uint32_t objectNumber, std::span<std::uint8_t> data) {
    if (!haveObject_ || objectNumber != objectNumber_) {
        scrambled_ = false;
        objectOffset_ = 0;
    }
    // Decided only while no byte of the object has been seen: an empty first payload leaves the
    // decision to the next one, and later payloads keep it whatever they begin with.
    if (objectOffset_ == 0 && !StartsPlainAsFarAsItGoes(data)) scrambled_ = true;
    const bool changed = scrambled_;
    if (changed) XorWithKey(data, key_, objectOffset_);
    objectOffset_ += data.size();
    objectNumber_ = objectNumber;
    haveObject_ = true;
    return changed;
}

}  // namespace kestrova::recording
