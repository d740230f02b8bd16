#pragma once

#include <string>
#include <string_view>

namespace velquin::text {

// Text inside the library is UTF-8. These convert at the boundaries to bytes.
// Malformed UTF-8 sequences (stray continuation bytes, overlong forms, surrogates, truncated
// sequences) count as one unrepresentable character per maximal ill-formed subsequence.

// UTF-8 -> Windows-1252 ("ANSI") bytes; characters it cannot represent become "?".
// U+0081, U+008D, U+008F, U+0090 and U+009D become the bytes of the same value, so that
// fromAnsi followed by toAnsi gives back every byte string unchanged.
std::string toAnsi(std::string_view utf8);
// Windows-1252 bytes -> UTF-8. The five unassigned bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// become the C1 control characters of the same value, as Windows does, rather than U+FFFD.
std::string fromAnsi(std::string_view ansi);
// Characters of UTF-8 text, counted as the bytes that are not continuation bytes
// (10xxxxxx), so that a stray continuation byte is never counted and a bad lead byte is.
size_t charCount(std::string_view utf8);
// Appends the UTF-8 bytes of code point cp (at most U+10FFFF) to out.
void appendUtf8(std::string& out, char32_t cp);
// ISO-8859-1 bytes (each byte one character) -> UTF-8.
std::string fromLatin1(std::string_view bytes);
// UTF-8 -> ISO-8859-1 bytes; characters above U+00FF become "?".
std::string toLatin1(std::string_view utf8);

}  // namespace velquin::text
