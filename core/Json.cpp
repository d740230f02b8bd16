/*
 * Makes arbitrary bytes fit on one line, either as a quoted JSON string or as plain text with
 * backslash escapes. The JSON form checks the text as UTF-8 and replaces what is invalid; the
 * plain form copies bytes from 0x80 up unchanged.
 */
#include "core/Json.h"

#include <cstdint>
#include <cstdio>

namespace velquin {

namespace {

// Length of the valid UTF-8 sequence starting at text[i], or 0 when it is not one
// (overlong forms, surrogates and code points above U+10FFFF are invalid too).
size_t utf8Length(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    uint32_t min = 0;
    uint32_t cp = 0;
    if (lead < 0x80) return 1;
    // C0 and C1 could only start overlong forms, and leads above F4 only code points beyond
    // U+10FFFF, so neither is accepted as a lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, min = 0x80, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, min = 0x800, cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, min = 0x10000, cp = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // The bit pattern alone is not enough: E0 80 80 decodes to 0, below the 0x800 minimum for
    // three bytes.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

std::string hexEscape(const char* format, unsigned value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

}  // namespace

std::string jsonString(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += hexEscape("\\u%04x", c);
                } else if (size_t length = utf8Length(text, i); length == 0) {
                    // Only one byte is skipped per replacement, so a valid character right after a
                    // bad byte survives. A text ending in the cut-off sequence E2 82 gets two
                    // replacements.
                    out += "\\ufffd";
                } else {
                    out.append(text.substr(i, length));
                    i += length;
                    // The whole sequence has been copied, so the single-byte step below must be
                    // skipped.
                    continue;
                }
        }
        ++i;
    }
    out += '"';
    return out;
}

std::string oneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F) {
            out += hexEscape("\\x%02x", c);
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace velquin
