#pragma once

#include <string>
#include <string_view>

namespace velquin::text {

// Text inside the library is UTF-8. These convert at the boundaries to bytes.
// Malformed UTF-8 sequences count as one unrepresentable character each.

// UTF-8 -> Windows-1252 ("ANSI") bytes; characters it cannot represent become "?".
std::string toAnsi(std::string_view utf8);
// Windows-1252 bytes -> UTF-8 (the five unassigned bytes map to U+FFFD).
std::string fromAnsi(std::string_view ansi);
// ISO-8859-1 bytes (each byte one character) -> UTF-8.
std::string fromLatin1(std::string_view bytes);
// UTF-8 -> ISO-8859-1 bytes; characters above U+00FF become "?".
std::string toLatin1(std::string_view utf8);

}  // namespace velquin::text
