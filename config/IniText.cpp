#include "config/IniText.h"

#include <limits>

namespace velquin::ini {

namespace {

bool sameBytes(std::string_view text, size_t begin, size_t end, std::string_view wanted) {
    return end - begin == wanted.size() && text.compare(begin, wanted.size(), wanted) == 0;
}

// Offset of the line end (or text end) at or after i.
size_t lineEnd(std::string_view text, size_t i) {
    while (i < text.size() && !newline(text[i])) ++i;
    return i;
}

// Scans one section body starting at the insertion point i for key. Stops at the next
// line beginning with "[" (returned, so the caller goes on from there) or at a match.
size_t scanBody(std::string_view text, size_t i, std::string_view key, Lookup& result) {
    const size_t n = text.size();
    while (i < n && !(newline(text[i - 1]) && left_barce(text[i]))) {
        const size_t start = i;
        const size_t end = lineEnd(text, i);
        if (text[start] != ';') {
            const size_t eqInLine = text.substr(start, end - start).find('=');
            const size_t eq = start + eqInLine;
            if (eqInLine != std::string_view::npos && eqInLine > 0 &&
                sameBytes(text, start, eq, key)) {
                result.key_s = static_cast<int64_t>(start);
                result.key_e = static_cast<int64_t>(eq) - 1;
                result.value_s = static_cast<int64_t>(eq) + 1;
                result.value_e = static_cast<int64_t>(end);
                result.found = true;
                return end;
            }
        }
        i = end < n ? end + 1 : end;
    }
    return i;
}

}  // namespace

Lookup lookup(std::string_view text, std::string_view section, std::string_view key) {
    Lookup result;
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        if (!((i == 0 || newline(text[i - 1])) && left_barce(text[i]))) {
            ++i;
            continue;
        }
        const size_t nameStart = i + 1;
        size_t close = nameStart;
        while (close < n && !right_brace(text[close]) && !newline(text[close])) ++close;
        // A header without "]" on its line is malformed: no section, scan on.
        if (close >= n || !right_brace(text[close])) {
            i = close;
            continue;
        }
        i = close + 1;
        if (!sameBytes(text, nameStart, close, section)) continue;
        while (i < n && white_space(text[i])) ++i;
        result.sec_s = static_cast<int64_t>(nameStart);
        result.sec_e = static_cast<int64_t>(i);
        i = scanBody(text, i, key, result);
        if (result.found) return result;
    }
    return result;
}

std::string rewrite(std::string_view text, std::string_view section, std::string_view key,
                    std::string_view value) {
    const Lookup at = lookup(text, section, key);
    std::string out;
    out.reserve(text.size() + section.size() + key.size() + value.size() + 8);
    if (at.found) {
        out.append(text.substr(0, static_cast<size_t>(at.value_s)));
        out.append(value);
        out.append(text.substr(static_cast<size_t>(at.value_e)));
    } else if (at.sec_s < 0) {
        out.append(text);
        if (!text.empty()) out.push_back('\n');
        out.append("[").append(section).append("]\n");
        out.append(key).append("=").append(value).append("\n");
    } else {
        // At the insertion point, which lies behind the blanks after the header, the first
        // entry's indentation included: the new entry takes over that indentation (the
        // reader skips it) and the old first entry moves to the start of the next line.
        const auto pos = static_cast<size_t>(at.sec_e);
        out.append(text.substr(0, pos));
        out.append(key).append("=").append(value).append("\n");
        out.append(text.substr(pos));
    }
    return out;
}

std::string decodeLineEnds(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        out.push_back(bytes[i]);
    }
    return out;
}

std::string encodeLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 2);
    for (char c : text) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

std::string_view firstLine(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && !newline(s[i]) && !end_of_string(s[i])) ++i;
    return s.substr(0, i);
}

int32_t leadingInt(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && white_space(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // Accumulate as a negative magnitude so INT32_MIN is reachable without overflow.
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
    int64_t acc = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        acc = acc * 10 - (s[i] - '0');
        if (acc < kMin) acc = kMin - 1;  // saturated; stays below range
    }
    if (negative)
        return acc < kMin ? std::numeric_limits<int32_t>::min() : static_cast<int32_t>(acc);
    if (-acc > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(-acc);
}

}  // namespace velquin::ini
