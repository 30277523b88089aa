#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrova::platform {

// Splits a text by the class library's comma-text rule: the text ends at its first NUL; blanks
// and control characters (codes 1 to 32) before and after a field are skipped; a field that
// begins with '"' runs to its closing quote ("" inside stands for one quote); any other field
// runs up to the next ',' or control/blank character; empty fields between commas remain, and a
// comma at the very end adds one last empty field.
// Works on CP932 bytes directly: no trail byte of CP932 is a comma, quote, blank or control.
void splitCommaText(std::string_view text, std::vector<std::string>& fields);

} // namespace kestrova::platform
