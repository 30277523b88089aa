#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::platform {

// The fields of a text split by the class library's comma-text rule: the text ends at its first
// NUL; blanks and control characters (codes 1 to 32) before and after a field are skipped; a
// field that begins with '"' runs to its closing quote ("" inside stands for one quote); any
// other field runs up to the next ',' or control/blank character; empty fields between commas
// remain, and a comma at the very end adds one last empty field.
// Works on CP932 bytes directly: no trail byte of CP932 is a comma, quote, blank or control.
// One object can split many texts; it keeps its storage between them.
class CommaFields {
public:
    void split(std::string_view text);
    [[nodiscard]] std::size_t size() const { return count_; }
    [[nodiscard]] const std::string& operator[](std::size_t i) const { return storage_[i]; }
    // The field, or an empty text when there are not so many fields.
    [[nodiscard]] const std::string& at(std::size_t i) const;
    [[nodiscard]] std::vector<std::string> toVector() const;

private:
    std::string& next();

    std::vector<std::string> storage_;
    std::size_t count_ = 0;
};

} // namespace kestrova::platform
