#include "platform/CommaText.h"

namespace kestrova::platform {

namespace {

bool isBlank(unsigned char c) {
    return c >= 1 && c <= 32;
}

} // namespace

void splitCommaText(std::string_view text, std::vector<std::string>& fields) {
    fields.clear();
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
        std::string field;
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
        fields.push_back(std::move(field));
        while (p < n && isBlank(at(p))) {
            ++p;
        }
        if (p < n && text[p] == ',') {
            if (p + 1 == n) {
                fields.emplace_back();
            }
            do {
                ++p;
            } while (p < n && isBlank(at(p)));
        }
    }
}

} // namespace kestrova::platform
