/*
 * Splits comma text into fields in a single pass over the bytes. split() restarts the count and
 * takes a slot from next() for each field, so strings of earlier texts stay allocated for reuse,
 * and count_ alone tells which are current.
 */
#include "platform/CommaText.h"

namespace kestrova::platform {

namespace {

bool isBlank(unsigned char c) {
    return c >= 1 && c <= 32;
}

// at() returns a reference, so its empty result must outlive the call.
const std::string emptyField;

} // namespace

std::string& CommaFields::next() {
    if (count_ == storage_.size()) {
        storage_.emplace_back();
    }
    // The reference holds only until the next call, which may grow storage_ and move the strings.
    std::string& field = storage_[count_++];
    field.clear();
    return field;
}

const std::string& CommaFields::at(std::size_t i) const {
    return i < count_ ? storage_[i] : emptyField;
}

std::vector<std::string> CommaFields::toVector() const {
    return {storage_.begin(), storage_.begin() + static_cast<std::ptrdiff_t>(count_)};
}

void CommaFields::split(std::string_view text) {
    count_ = 0;
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) {
        text = text.substr(0, nul);
    }
    const std::size_t n = text.size();
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t p = 0;
    while (p < n && isBlank(at(p))) {
        ++p;
    }
    while (p < n) {
        std::string& field = next();
        if (text[p] == '"') {
            ++p;
            while (p < n) {
                if (text[p] == '"') {
                    if (p + 1 < n && text[p + 1] == '"') {
                        field.push_back('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                field.push_back(text[p++]);
            }
        } else {
            const std::size_t start = p;
            while (p < n && at(p) > 32 && text[p] != ',') {
                ++p;
            }
            field.assign(text.substr(start, p - start));
        }
        // A comma is optional after a field: a "b""c", gives a, then b"c, then an empty field for
        // the comma at the end.
        while (p < n && isBlank(at(p))) {
            ++p;
        }
        if (p < n && text[p] == ',') {
            if (p + 1 == n) {
                next();
            }
            do {
                ++p;
            } while (p < n && isBlank(at(p)));
        }
    }
}

} // namespace kestrova::platform
