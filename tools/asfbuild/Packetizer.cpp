/*
 * Packs a list of media objects into packets of exactly kPacketSize bytes, splitting large objects
 * and letting small ones share a packet. The write loop alternates two steps: fillPacket chooses
 * the fragments that fit, and emit writes their heads, data and padding. An index and a byte
 * offset carry the position in the object list from one packet to the next. Both steps take their
 * sizes from headSize and payloadHeadSize, so a change to a written field must be matched there.
 */
#include "tools/asfbuild/Packetizer.h"

#include <algorithm>
#include <stdexcept>

#include "tools/asfbuild/ByteWriter.h"

namespace kestrova::asfbuild {

namespace {

constexpr std::size_t kMaxPayloadsPerPacket = 63;  // six bits of the payload flags
constexpr std::uint8_t kErrorCorrectionFlags = 0x82;
constexpr std::uint8_t kOneByteStreamNumber = 0x40;

void checkType(std::uint8_t type, const char* name) {
    if (type > 3) throw std::invalid_argument(std::string(name) + " length type above 3");
}

}  // namespace

// Types above 3 are refused here because emit shifts them into two-bit fields, where a larger
// value would spill into its neighbour.
Packetizer::Packetizer(const PacketLayout& layout) : layout_(layout) {
    checkType(layout.packetLengthType, "packet");
    checkType(layout.sequenceType, "sequence");
    checkType(layout.paddingLengthType, "padding");
    checkType(layout.replicatedLengthType, "replicated data");
    checkType(layout.offsetType, "offset");
    checkType(layout.objectNumberType, "object number");
    checkType(layout.payloadLengthType, "payload");
    if (layout.packetLengthType == 1)
        throw std::invalid_argument("packet length type 1 cannot hold 3200");
    if (layout.multiplePayloads && layout.payloadLengthType == 0)
        throw std::invalid_argument("multiple payloads need a payload length field");
}

// The 5 covers three error correction bytes and two flag bytes, the 6 a four-byte send time and a
// two-byte duration. The default layout gives 5 + 2 + 0 + 2 + 6 + 1 = 16.
std::size_t Packetizer::headSize() const {
    return 5 + fieldWidth(layout_.packetLengthType) + fieldWidth(layout_.sequenceType) +
           fieldWidth(layout_.paddingLengthType) + 6 + (layout_.multiplePayloads ? 1 : 0);
}

std::uint32_t Packetizer::replicatedLength(const MediaObject& object) const {
    return layout_.replicatedLengthType == 0 ? 0 : object.replicatedLength;
}

// With the default layout and 8 replicated bytes this is 1 + 1 + 4 + 1 + 8 + 2 = 17, so a packet
// with a single payload carries up to 3200 - 16 - 17 = 3167 data bytes.
std::size_t Packetizer::payloadHeadSize(const MediaObject& object) const {
    return 1 + fieldWidth(layout_.objectNumberType) + fieldWidth(layout_.offsetType) +
           fieldWidth(layout_.replicatedLengthType) + replicatedLength(object) +
           (layout_.multiplePayloads ? fieldWidth(layout_.payloadLengthType) : 0);
}

// Advances index and offset past what it places. The fragments point into objects, which must stay
// unchanged until emit has run.
std::vector<Packetizer::Fragment> Packetizer::fillPacket(const std::vector<MediaObject>& objects,
                                                         std::size_t& index,
                                                         std::uint32_t& offset) const {
    std::vector<Fragment> fragments;
    std::size_t space = kPacketSize - headSize();
    const std::size_t maxPayloads = layout_.multiplePayloads ? kMaxPayloadsPerPacket : 1;
    while (index < objects.size() && fragments.size() < maxPayloads) {
        const MediaObject& object = objects[index];
        const std::size_t head = payloadHeadSize(object);
        const std::size_t rest = object.data.size() - offset;
        // A non-empty object needs room for its head and one byte, so a fragment of it always
        // makes progress. An empty object needs the head alone and yields one payload of length 0.
        if (space < head + (rest > 0 ? 1 : 0)) break;
        std::size_t length = std::min(space - head, rest);
        if (object.maxFragment > 0) length = std::min(length, object.maxFragment);
        // Without multiple payloads no length is written, so only this case is bound by the field.
        // With type 1, an object of 1000 bytes becomes 255 + 255 + 255 + 235, which may all share
        // one packet.
        if (layout_.multiplePayloads)
            length = std::min<std::size_t>(length, fieldMax(layout_.payloadLengthType));
        fragments.push_back({&object, offset, static_cast<std::uint32_t>(length)});
        space -= head + length;
        offset += static_cast<std::uint32_t>(length);
        // The next object starts at offset 0, in this same packet if space and the payload count
        // allow.
        if (offset == object.data.size()) {
            ++index;
            offset = 0;
        }
    }
    // Returning nothing would leave index and offset as they were, and the loop in write would
    // never end.
    if (fragments.empty()) throw std::invalid_argument("a payload head does not fit a packet");
    return fragments;
}

void Packetizer::emit(const std::vector<Fragment>& fragments, std::uint32_t sequence,
                      std::vector<std::uint8_t>& out, PacketInfo& info) const {
    const std::size_t start = out.size();
    ByteWriter w(out);
    std::size_t used = headSize();
    for (const Fragment& f : fragments) used += payloadHeadSize(*f.object) + f.length;
    // fillPacket never exceeds the packet, so this subtraction cannot wrap.
    const std::uint32_t padding = static_cast<std::uint32_t>(kPacketSize - used);
    const auto declaredPadding = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(padding, fieldMax(layout_.paddingLengthType)));

    w.u8(kErrorCorrectionFlags);
    w.u8(0);
    w.u8(0);
    // The default layout gives 1 | 2 << 3 | 2 << 5 = 0x51 here and 1 | 3 << 2 | 1 << 4 | 0x40 =
    // 0x5D in the next byte.
    w.u8(static_cast<std::uint8_t>((layout_.multiplePayloads ? 1 : 0) | layout_.sequenceType << 1 |
                                   layout_.paddingLengthType << 3 | layout_.packetLengthType << 5));
    w.u8(static_cast<std::uint8_t>(layout_.replicatedLengthType | layout_.offsetType << 2 |
                                   layout_.objectNumberType << 4 | kOneByteStreamNumber));
    w.sized(layout_.packetLengthType, kPacketSize);
    w.sized(layout_.sequenceType, sequence);
    w.sized(layout_.paddingLengthType, declaredPadding);
    w.u32(fragments.front().object->ptsMs);  // send time
    w.u16(0);                                // duration
    // The count takes the low six bits and the length type the top two: three payloads with type 2
    // give 0x83.
    if (layout_.multiplePayloads)
        w.u8(static_cast<std::uint8_t>(fragments.size() | layout_.payloadLengthType << 6));

    for (const Fragment& f : fragments) {
        const MediaObject& o = *f.object;
        w.u8(static_cast<std::uint8_t>(o.stream | (o.keyFrame ? 0x80 : 0)));
        w.sized(layout_.objectNumberType, o.number);
        w.sized(layout_.offsetType, f.offset);
        const std::uint32_t r = replicatedLength(o);
        w.sized(layout_.replicatedLengthType, r);
        // Size and time are always built in full, then r bytes are taken: 4 keeps the size alone,
        // 12 adds four zeros. The resize makes sure that r bytes exist to copy.
        std::vector<std::uint8_t> replicated;
        ByteWriter rw(replicated);
        rw.u32(static_cast<std::uint32_t>(o.data.size()));
        rw.u32(o.ptsMs);
        replicated.resize(std::max<std::size_t>(r, replicated.size()), 0);
        w.bytes(replicated.data(), r);
        if (layout_.multiplePayloads) w.sized(layout_.payloadLengthType, f.length);
        w.bytes(o.data.data() + f.offset, f.length);
    }
    w.zeros(padding);
    if (out.size() - start != kPacketSize) throw std::logic_error("packet size mismatch");
    info.offset = start;
    info.padding = padding;
    info.payloads = static_cast<std::uint8_t>(fragments.size());
}

std::vector<PacketInfo> Packetizer::write(const std::vector<MediaObject>& objects,
                                          std::vector<std::uint8_t>& out) const {
    // Checked for the whole list before anything is appended, so this refusal leaves out
    // untouched. A truncated length would disagree with the replicated bytes that follow it.
    for (const MediaObject& o : objects) {
        if (layout_.replicatedLengthType != 0 &&
            o.replicatedLength > fieldMax(layout_.replicatedLengthType))
            throw std::invalid_argument("replicated data length does not fit its field");
    }
    std::vector<PacketInfo> packets;
    std::size_t index = 0;
    std::uint32_t offset = 0;
    while (index < objects.size()) {
        const std::vector<Fragment> fragments = fillPacket(objects, index, offset);
        PacketInfo info;
        // The packet's index serves as its sequence number. PacketInfo offsets are positions in
        // out, so they are file offsets only if out holds the file from its first byte.
        emit(fragments, static_cast<std::uint32_t>(packets.size()), out, info);
        packets.push_back(info);
    }
    return packets;
}

}  // namespace kestrova::asfbuild
