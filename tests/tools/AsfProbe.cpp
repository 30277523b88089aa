/*
 * Reads ASF data packets of 3200 bytes back into plain structs and rebuilds each stream's media
 * objects from them. decodeFile finds the first packet and steps through the file, decodePacket
 * reads the fields strictly in order through a Cursor, and joinObjects then merges the payloads in
 * file order. Since each field's place depends on the widths of those before it, even unused
 * fields must be read.
 */
#include "AsfProbe.h"

#include <stdexcept>

namespace kestrova::test {

namespace {

constexpr std::size_t kPacket = 3200;

class Cursor {
public:
    Cursor(const std::vector<std::uint8_t>& file, std::size_t start) : file_(file), start_(start) {}
    std::uint32_t take(int lengthType) {
        // Maps a two-bit length type to a width in bytes. Type 0 means the field is absent, so
        // take returns 0 and consumes nothing; type 3 means four bytes.
        static constexpr int widths[4] = {0, 1, 2, 4};
        return takeBytes(widths[lengthType & 3]);
    }
    std::uint32_t takeBytes(int n) {
        need(static_cast<std::size_t>(n));
        const auto v = static_cast<std::uint32_t>(le(file_, start_ + pos_, n));
        pos_ += static_cast<std::size_t>(n);
        return v;
    }
    std::vector<std::uint8_t> block(std::size_t n) {
        need(n);
        std::vector<std::uint8_t> out(file_.begin() + static_cast<long>(start_ + pos_),
                                      file_.begin() + static_cast<long>(start_ + pos_ + n));
        pos_ += n;
        return out;
    }
    std::size_t pos() const { return pos_; }

private:
    void need(std::size_t n) const {
        // Runs before pos_ moves. A field may end exactly at byte 3200, but not beyond it or
        // beyond the file.
        if (pos_ + n > kPacket || start_ + pos_ + n > file_.size())
            throw std::runtime_error("field past packet");
    }
    // Held by reference, so the file bytes must outlive the cursor.
    const std::vector<std::uint8_t>& file_;
    std::size_t start_;
    std::size_t pos_ = 0;
};

}  // namespace

std::uint64_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    // Starts at the highest byte so that the first one ends up least significant: bytes 34 12
    // (hex) give 0x1234. Reading past the end throws std::out_of_range from at().
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b.at(at + static_cast<std::size_t>(i));
    return v;
}

ProbePacket decodePacket(const std::vector<std::uint8_t>& file, std::size_t offset) {
    Cursor c(file, offset);
    ProbePacket p;
    p.byte0 = static_cast<std::uint8_t>(c.takeBytes(1));
    p.byte1 = static_cast<std::uint8_t>(c.takeBytes(1));
    c.takeBytes(1);
    const std::uint32_t flags = c.takeBytes(1);
    const std::uint32_t props = c.takeBytes(1);
    // Example: flags 0x09 give multiple = true, sequenceType 0, paddingType 1 and packetLengthType
    // 0.
    p.multiple = flags & 1;
    p.sequenceType = (flags >> 1) & 3;
    p.paddingType = (flags >> 3) & 3;
    p.packetLengthType = (flags >> 5) & 3;
    p.replicatedType = props & 3;
    p.offsetType = (props >> 2) & 3;
    p.objectNumberType = (props >> 4) & 3;
    // The payload loop reads the stream number as a single byte, so another width would shift each
    // later field.
    if (((props >> 6) & 3) != 1) throw std::runtime_error("stream number is not one byte");
    p.packetLength = c.take(p.packetLengthType);
    c.take(p.sequenceType);
    p.declaredPadding = c.take(p.paddingType);
    p.sendTime = c.takeBytes(4);
    c.takeBytes(2);
    int count = 1;
    if (p.multiple) {
        const std::uint32_t payloadFlags = c.takeBytes(1);
        // The low six bits hold the count, the top two the length type: 0x82 means two payloads
        // with two-byte lengths.
        count = static_cast<int>(payloadFlags & 0x3F);
        p.payloadLengthType = static_cast<int>(payloadFlags >> 6);
    }
    for (int i = 0; i < count; ++i) {
        ProbePayload pl;
        const std::uint32_t number = c.takeBytes(1);
        pl.stream = static_cast<int>(number & 0x7F);
        pl.key = number & 0x80;
        pl.objectNumber = c.take(p.objectNumberType);
        pl.offset = c.take(p.offsetType);
        pl.replicated = c.block(c.take(p.replicatedType));
        std::size_t length = 0;
        if (p.multiple) {
            length = c.take(p.payloadLengthType);
        } else {
            // Checked first because the unsigned subtraction below would wrap. At position 20 with
            // 180 bytes of padding, the payload gets 3000 bytes.
            if (c.pos() + p.declaredPadding > kPacket)
                throw std::runtime_error("padding past packet");
            length = kPacket - c.pos() - p.declaredPadding;
        }
        pl.data = c.block(length);
        p.payloads.push_back(std::move(pl));
    }
    p.payloadEnd = c.pos();
    return p;
}

ProbeFile decodeFile(const std::vector<std::uint8_t>& file) {
    ProbeFile f;
    f.dataOffset = le(file, 16, 4);
    f.declaredPackets = le(file, f.dataOffset + 40, 8);
    // Goes by the bytes present, not by declaredPackets, so the two can be compared. A partial
    // packet at the end is left out.
    for (std::size_t at = f.dataOffset + 50; at + kPacket <= file.size(); at += kPacket)
        f.packets.push_back(decodePacket(file, at));
    return f;
}

std::map<int, std::vector<ProbeObject>> joinObjects(const ProbeFile& file) {
    std::map<int, std::vector<ProbeObject>> streams;
    std::map<int, std::uint32_t> lastNumber;
    for (const ProbePacket& packet : file.packets) {
        for (const ProbePayload& pl : packet.payloads) {
            std::vector<ProbeObject>& objects = streams[pl.stream];
            // A stream's first payload opens an object whatever its number or offset, which keeps
            // objects.back() below valid.
            const bool fresh = objects.empty() || (packet.objectNumberType != 0
                                                       ? pl.objectNumber != lastNumber[pl.stream]
                                                       : pl.offset == 0);
            lastNumber[pl.stream] = pl.objectNumber;
            if (fresh) {
                ProbeObject o;
                o.key = pl.key;
                if (pl.replicated.size() >= 8) {
                    o.declaredSize = static_cast<std::uint32_t>(le(pl.replicated, 0, 4));
                    o.ptsMs = static_cast<std::uint32_t>(le(pl.replicated, 4, 4));
                }
                objects.push_back(std::move(o));
            }
            ProbeObject& o = objects.back();
            o.data.insert(o.data.end(), pl.data.begin(), pl.data.end());
        }
    }
    for (auto& [stream, objects] : streams) {
        for (ProbeObject& o : objects) {
            // Cut only after all fragments are joined: 120 bytes with a declared size of 100
            // become 100. Objects shorter than declared stay short.
            if (o.declaredSize > 0 && o.data.size() > o.declaredSize) o.data.resize(o.declaredSize);
        }
    }
    return streams;
}

}  // namespace kestrova::test
