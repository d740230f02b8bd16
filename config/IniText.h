#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The settings-file format on a byte buffer, without any file access: the lookup of
// (section, key), the rewrite that sets one key, and the line-end translation between
// the bytes on disk and the text the lookup works on. Every function is pure and
// bounds-safe on arbitrary bytes, so a fuzz target can drive it directly.
//
// Format note (reader and writer share it):
//  - A section header is a line whose first byte is "["; its name runs to the "]" on the
//    same line, unchanged and case-sensitive. A "[" line without "]" is malformed: it
//    names no section but still ends the body of the section before it.
//  - After the "]" all blanks and line ends are skipped; that position is the section's
//    insertion point and the start of its body. The body runs to the next line that
//    begins with "[" or to the end of the text.
//  - In a body, a line not beginning with ";" whose first "=" is not its first byte is
//    an entry: key before that "=", value after it up to the line end, neither trimmed.
//  - Line ends are CR or LF. Text before the first header belongs to no section.
namespace velquin::ini {

// The whole file is held in one buffer of this size, NUL included, so a settings file
// holds at most MAX_TEXT bytes.
inline constexpr size_t BUFFER_SIZE = 16384;
inline constexpr size_t MAX_TEXT = BUFFER_SIZE - 1;

// The character tests of the engine.
constexpr bool newline(char c) {
    return c == '\r' || c == '\n';
}
constexpr bool end_of_string(char c) {
    return c == '\0';
}
constexpr bool left_barce(char c) {
    return c == '[';
}
constexpr bool right_brace(char c) {
    return c == ']';
}
// The C locale's white space: what is skipped after a section header's "]".
constexpr bool white_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Result of a lookup; offsets into the searched text, -1 when not found.
struct Lookup {
    int64_t sec_s = -1;    // first byte of the (last) matching section's name
    int64_t sec_e = -1;    // that section's insertion point
    int64_t key_s = -1;    // first byte of the found key
    int64_t key_e = -1;    // last byte of the found key
    int64_t value_s = -1;  // first byte of the found value
    int64_t value_e = -1;  // the line end (or text end) after the value
    bool found = false;
};

// Finds (section, key): sections of that name in text order, entries in body order,
// the first exact key match wins. Without a match, sec_s/sec_e describe the last
// section of that name (the one a new key goes to).
Lookup lookup(std::string_view text, std::string_view section, std::string_view key);

// The text after setting key=value in section (text, section, key and value in the
// engine's in-memory form, LF as line end): the value replaced in place when the key
// exists, a new entry at the top of the last matching section otherwise, or a new
// section appended when none matches.
std::string rewrite(std::string_view text, std::string_view section, std::string_view key,
                    std::string_view value);

// Bytes on disk -> in-memory text: each CR LF pair becomes LF; a lone CR or LF stays.
std::string decodeLineEnds(std::string_view bytes);
// In-memory text -> bytes on disk: each LF becomes CR LF; a lone CR stays.
std::string encodeLineEnds(std::string_view text);

// A key, value or section name as the writer stores it: up to its first NUL, CR or LF,
// so a handed-in line end can never start a further entry.
std::string_view firstLine(std::string_view s);

// Leading-digit conversion: leading white space skipped, an optional sign, then decimal
// digits up to the first other byte; no digits give 0; out-of-range values clamp to
// INT32_MIN / INT32_MAX.
int32_t leadingInt(std::string_view s);

}  // namespace velquin::ini
