#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velquin {

// Blanks as an ordinary integer parser skips them: space, tab, CR, LF, VT, FF.
bool isBlank(char c);
std::string_view trim(std::string_view s);

// A whole text as a signed decimal int32: blanks before and after and one leading sign
// allowed, nothing else. No value for anything else, overflow included.
std::optional<int32_t> parseInt32(std::string_view s);

// A whole text as a decimal int32 without blanks: one leading "+" or "-" allowed. What a
// number property set by name takes.
std::optional<int32_t> wholeNumber(std::string_view text);

}  // namespace velquin
