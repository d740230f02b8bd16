/*
 * Converts text to int32_t in two ways: parseInt32 trims blanks first and adds up the digits by
 * hand, while wholeNumber leaves the digits to from_chars and refuses blanks.
 */
#include "core/Parse.h"

#include <charconv>

namespace velquin {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::optional<int32_t> parseInt32(std::string_view s) {
    s = trim(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    int64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Checked after each digit, so value stays far below the int64_t limit however long the
        // text is. 2147483648 itself passes here because -2147483648 is valid; without a minus the
        // check after the loop refuses it.
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<int32_t> wholeNumber(std::string_view text) {
    // from_chars takes "-" but not "+"; one "+" is allowed too, but not "+-".
    const bool plus = !text.empty() && text.front() == '+';
    if (plus) text.remove_prefix(1);
    if (text.empty() || (plus && text.front() == '-')) return std::nullopt;
    int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A parse that stops early, as at the x of 12x, is refused.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace velquin
