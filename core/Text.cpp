#include "core/Text.h"

#include <array>
#include <cstdint>

namespace velquin::text {
namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;

// Windows-1252 0x80-0x9F. The unassigned bytes hold the C1 code point of their own value.
constexpr std::array<char32_t, 32> kAnsiHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

bool isContinuation(unsigned char b, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return b >= low && b <= high;
}

// Decodes the character at s[i] and advances i past it. An ill-formed sequence gives
// kInvalid and advances past its maximal ill-formed prefix (at least one byte), so that a
// bad lead byte never swallows the valid character behind it.
char32_t decodeNext(std::string_view s, size_t& i) {
    auto lead = static_cast<unsigned char>(s[i++]);
    if (lead < 0x80) return lead;

    size_t extra = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        cp = lead & 0x07;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return kInvalid;
    }

    for (size_t k = 0; k < extra; ++k) {
        if (i >= s.size()) return kInvalid;
        auto b = static_cast<unsigned char>(s[i]);
        if (k == 0 ? !isContinuation(b, low, high) : !isContinuation(b)) return kInvalid;
        cp = (cp << 6) | (b & 0x3F);
        ++i;
    }
    return cp;
}

// The Windows-1252 byte of a code point, or '?' when it has none.
char ansiByte(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (size_t k = 0; k < kAnsiHigh.size(); ++k) {
        if (kAnsiHigh[k] == cp) return static_cast<char>(0x80 + k);
    }
    return '?';
}

}  // namespace

size_t charCount(std::string_view utf8) {
    size_t n = 0;
    for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
    return n;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string toAnsi(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = decodeNext(utf8, i);
        out += cp == kInvalid ? '?' : ansiByte(cp);
    }
    return out;
}

std::string fromAnsi(std::string_view ansi) {
    std::string out;
    out.reserve(ansi.size());
    for (char c : ansi) {
        auto b = static_cast<unsigned char>(c);
        appendUtf8(out, b >= 0x80 && b < 0xA0 ? kAnsiHigh[b - 0x80] : b);
    }
    return out;
}

std::string fromLatin1(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // ASCII runs go over as they are, in one append each.
    size_t i = 0;
    while (i < bytes.size()) {
        size_t ascii = i;
        while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
        out.append(bytes.data() + i, ascii - i);
        if (ascii == bytes.size()) break;
        appendUtf8(out, static_cast<unsigned char>(bytes[ascii]));
        i = ascii + 1;
    }
    return out;
}

std::string toLatin1(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = decodeNext(utf8, i);
        out += cp <= 0xFF ? static_cast<char>(cp) : '?';
    }
    return out;
}

}  // namespace velquin::text
