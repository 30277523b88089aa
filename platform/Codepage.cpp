/*
 * Converts text between Qt's UTF-16 strings and CP932 bytes. Both directions return early for pure
 * ASCII and otherwise run iconv in a loop over a small stack buffer, collecting output and
 * stepping over characters it rejects. The descriptors are thread-local and stay open between
 * calls, so each conversion resets its descriptor before use. If iconv cannot supply a converter,
 * ASCII is kept and the rest is replaced.
 */
#include "platform/Codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace kestrova::platform {
namespace {

// One iconv descriptor per thread and direction: iconv_t keeps conversion state, so a handle
// must never be used by two threads at once. The wrapper closes it when the thread ends.
class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (valid()) iconv_close(cd_);
    }
    // A copy would close the same descriptor a second time.
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    // iconv_open reports failure as (iconv_t)-1, not as a null pointer.
    [[nodiscard]] bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    [[nodiscard]] iconv_t get() const { return cd_; }
    // Null buffers return the descriptor to its initial state, so nothing left from an earlier
    // text or a rejected character affects what follows.
    void reset() const { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t cd_;
};

const IconvHandle& toCp932Handle() {
    thread_local const IconvHandle handle("CP932", "UTF-16LE");
    return handle;
}

const IconvHandle& fromCp932Handle() {
    thread_local const IconvHandle handle("UTF-16LE", "CP932");
    return handle;
}

bool isAscii(std::string_view bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::string toAnsi(const QString& text) {
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    const auto count = static_cast<std::size_t>(text.size());

    // ASCII has the same codes in both encodings, so such text needs no converter. An empty text
    // also returns here.
    bool ascii = true;
    for (std::size_t i = 0; i < count && ascii; ++i) ascii = units[i] < 0x80;
    if (ascii) {
        std::string out(count, '\0');
        for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<char>(units[i]);
        return out;
    }

    // iconv reads UTF-16LE bytes; build them explicitly so the host byte order does not matter.
    std::string input;
    input.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        input.push_back(static_cast<char>(units[i] & 0xFF));
        input.push_back(static_cast<char>(units[i] >> 8));
    }

    const IconvHandle& handle = toCp932Handle();
    std::string out;
    if (!handle.valid()) {
        // No converter available: keep ASCII, everything else is unrepresentable.
        for (std::size_t i = 0; i < count; ++i) {
            // Stepping onto the low surrogate makes the pair yield one '?', as in the iconv loop
            // below.
            if (isHighSurrogate(units[i]) && i + 1 < count && isLowSurrogate(units[i + 1])) ++i;
            out.push_back(units[i] < 0x80 ? static_cast<char>(units[i]) : '?');
        }
        return out;
    }
    handle.reset();

    // CP932 uses at most two bytes per character, so this is enough for the whole result.
    out.reserve(count * 2);
    char* in = input.data();
    std::size_t inLeft = input.size();
    char buffer[512];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(handle.get(), &in, &inLeft, &outPtr, &outLeft);
        // Saved at once, because the append below may allocate and change errno.
        const int err = errno;
        // Appended before the result is checked: iconv may have converted part of the input before
        // it stopped, and in and inLeft have already moved past that part.
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (rc != static_cast<std::size_t>(-1)) break;
        // The buffer was full, which is no fault of the input. 300 two-byte characters need two
        // rounds: 256 fill the 512 bytes, then 44 follow.
        if (err == E2BIG) continue;
        // Unrepresentable or malformed character: one '?' per character (a surrogate pair is
        // one character), then go on after it.
        out.push_back('?');
        std::size_t skip = 2;
        // A pair needs four bytes. For "A😀B" the loop stops after 'A' with six bytes left, skips
        // four and ends with "A?B"; a lone surrogate skips only two.
        if (inLeft >= 4) {
            const auto first = static_cast<char16_t>(static_cast<unsigned char>(in[0]) |
                                                     (static_cast<unsigned char>(in[1]) << 8));
            const auto second = static_cast<char16_t>(static_cast<unsigned char>(in[2]) |
                                                      (static_cast<unsigned char>(in[3]) << 8));
            if (isHighSurrogate(first) && isLowSurrogate(second)) skip = 4;
        }
        if (skip > inLeft) skip = inLeft;
        in += skip;
        inLeft -= skip;
        handle.reset();
    }
    return out;
}

QString fromAnsi(std::string_view bytes) {
    if (isAscii(bytes))
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));

    const IconvHandle& handle = fromCp932Handle();
    QString out;
    if (!handle.valid()) {
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            // Without a converter lead and trail bytes cannot be paired, so each byte from 0x80 up
            // gets its own U+FFFD.
            out.append(b < 0x80 ? QChar(b) : QChar(0xFFFD));
        }
        return out;
    }
    handle.reset();

    // A private copy, since iconv takes a pointer to non-const input.
    std::string input(bytes);
    char* in = input.data();
    std::size_t inLeft = input.size();
    std::u16string result;
    result.reserve(bytes.size());
    char buffer[1024];
    auto appendUtf16 = [&result](const char* data, std::size_t size) {
        for (std::size_t i = 0; i + 1 < size; i += 2) {
            result.push_back(static_cast<char16_t>(static_cast<unsigned char>(data[i]) |
                                                   (static_cast<unsigned char>(data[i + 1]) << 8)));
        }
    };
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(handle.get(), &in, &inLeft, &outPtr, &outLeft);
        const int err = errno;
        appendUtf16(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (rc != static_cast<std::size_t>(-1)) break;
        if (err == E2BIG) continue;
        // Invalid byte (EILSEQ) or a lead byte cut off at the end (EINVAL): one replacement
        // character, then resynchronise on the next byte.
        result.push_back(u'\uFFFD');
        // Only one byte is skipped, so a good byte after a bad lead byte survives: 0x81 0x20
        // becomes U+FFFD and a space.
        ++in;
        --inLeft;
        handle.reset();
    }
    return QString::fromUtf16(result.data(), static_cast<qsizetype>(result.size()));
}

}  // namespace kestrova::platform
