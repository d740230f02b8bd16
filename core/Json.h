#pragma once

#include <string>
#include <string_view>

namespace velquin {

// `text` as a JSON string literal, quotes included. Quote, backslash and control characters
// are escaped; valid UTF-8 passes unchanged, and every byte that is not part of a valid UTF-8
// sequence becomes U+FFFD, so the result is always valid JSON whatever the terminal sent.
std::string jsonString(std::string_view text);

// `text` on one line for the readable summary: CR, LF, tab and backslash as \r, \n, \t, \\,
// other control characters as \xNN. Everything else unchanged.
std::string oneLine(std::string_view text);

}  // namespace velquin
