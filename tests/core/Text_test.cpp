/*
 * Checks the conversions between UTF-8 and two single-byte encodings, ANSI and Latin-1. They
 * differ only in bytes 0x80 to 0x9F: the euro sign is 0x80 in ANSI but has no Latin-1 byte.
 * Encoding can lose characters, which become "?", while decoding accepts every byte, so only the
 * path from bytes to UTF-8 and back is lossless.
 */
#include "core/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velquin::text {
namespace {

using namespace std::string_literals;

struct EncodeCase {
    const char* label;
    std::string utf8;
    std::string ansi;    // toAnsi
    std::string latin1;  // toLatin1
};

TEST(Text, EncodesUtf8AsAnsiAndLatin1) {
    // Malformed UTF-8 gives one "?" for each piece that cannot go on, not for each sequence.
    // "\xe2\x82" is the proper start of a three-byte character and gives one, but after "\xe0" the
    // byte "\x80" is not allowed, so "\xe0\x80\x80" gives three. Rows with a NUL need the s
    // suffix, or the text would end there.
    const std::vector<EncodeCase> cases = {
        {"empty", "", "", ""},
        {"ASCII", "T00 1.40", "T00 1.40", "T00 1.40"},
        {"NUL kept", "a\0b"s, "a\0b"s, "a\0b"s},
        {"e acute", "caf\u00e9", "caf\xe9", "caf\xe9"},
        {"y diaeresis, last Latin-1", "\u00ff", "\xff", "\xff"},
        {"no-break space", "\u00a0", "\xa0", "\xa0"},
        {"euro", "\u20ac", "\x80", "?"},
        {"capital Y diaeresis", "\u0178", "\x9f", "?"},
        {"right single quote", "\u2019", "\x92", "?"},
        {"trade mark", "\u2122", "\x99", "?"},
        {"unassigned C1 round-trips", "\u0081\u008d\u008f\u0090\u009d", "\x81\x8d\x8f\x90\x9d",
         "\x81\x8d\x8f\x90\x9d"},
        {"other C1 has no ANSI byte", "\u0080\u009f", "??", "\x80\x9f"},
        {"CJK", "\u4e2d\u6587", "??", "??"},
        {"outside the BMP", "\U0001F600", "?", "?"},
        {"stray continuation", "\x80", "?", "?"},
        {"lone lead at the end", "a\xc3", "a?", "a?"},
        {"lone lead keeps the next char", "\xc3(", "?(", "?("},
        {"truncated three-byte", "\xe2\x82", "?", "?"},
        {"truncated three-byte then char", "\xe2\x82\u00e9", "?\xe9", "?\xe9"},
        {"overlong slash", "\xc0\xaf", "??", "??"},
        {"overlong three-byte", "\xe0\x80\x80", "???", "???"},
        {"surrogate", "\xed\xa0\x80", "???", "???"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", "????", "????"},
        {"invalid byte", "\xff\xfe", "??", "??"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(toAnsi(c.utf8), c.ansi);
        EXPECT_EQ(toLatin1(c.utf8), c.latin1);
    }
}

struct DecodeCase {
    const char* label;
    std::string bytes;
    std::string fromAnsi;    // as UTF-8
    std::string fromLatin1;  // as UTF-8
};

// The five bytes without an ANSI character, such as 0x81, decode to the code point of the same
// number, so no byte is lost.
TEST(Text, DecodesAnsiAndLatin1AsUtf8) {
    const std::vector<DecodeCase> cases = {
        {"empty", "", "", ""},
        {"ASCII and NUL", "A\0z"s, "A\0z"s, "A\0z"s},
        {"E9", "\xe9", "\u00e9", "\u00e9"},
        {"80", "\x80", "\u20ac", "\u0080"},
        {"9F", "\x9f", "\u0178", "\u009f"},
        {"unassigned 81", "\x81", "\u0081", "\u0081"},
        {"unassigned 9D", "\x9d", "\u009d", "\u009d"},
        {"A0", "\xa0", "\u00a0", "\u00a0"},
        {"FF", "\xff", "\u00ff", "\u00ff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(fromAnsi(c.bytes), c.fromAnsi);
        EXPECT_EQ(fromLatin1(c.bytes), c.fromLatin1);
    }
}

TEST(Text, EveryByteRoundTrips) {
    std::string all;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(toAnsi(fromAnsi(all)), all);
    EXPECT_EQ(toLatin1(fromLatin1(all)), all);
}

}  // namespace
}  // namespace velquin::text
