/*
 * Checks the text functions beneath the INI files, working on strings alone without touching the
 * disk. lookup finds a section and a value as offsets, and rewrite produces the updated text.
 * decodeLineEnds and encodeLineEnds convert between the disk and memory forms, while firstLine and
 * leadingInt cut and convert single values. The last test combines lookup and rewrite on damaged
 * input.
 */
#include "config/IniText.h"

#include <climits>
#include <string>

#include <gtest/gtest.h>

namespace velquin::ini {
namespace {

// Offsets count bytes from 0 and -1 means there is none. In "[S]\nA=1\n", sec_s is 1, the first
// character of the name; sec_e is 4, after the header and the blanks behind it, where a new key
// would go; value_s is 6 and value_e is 7, one past the value's last byte.
struct LookupCase {
    const char* label;
    std::string text;
    const char* section;
    const char* key;
    bool found;
    int64_t sec_s, sec_e, value_s, value_e;
};

// When the key is missing, the section offsets still matter because they tell where to insert it.
// With two sections of the same name they describe the last one, so the second "[S]" of the
// duplicate case gives 9 and 12.
TEST(IniTextLookup, ReportsSectionAndValueOffsets) {
    const LookupCase cases[] = {
        {"value found", "[S]\nA=1\n", "S", "A", true, 1, 4, 6, 7},
        {"value at text end", "[S]\nA=12", "S", "A", true, 1, 4, 6, 8},
        {"insertion point after blank lines", "[S]\n\n  \nX=1\n", "S", "A", false, 1, 8, -1, -1},
        {"last duplicate section remembered", "[S]\nX=1\n[S]\nY=2\n", "S", "A", false, 9, 12, -1,
         -1},
        {"no section", "[T]\nA=1\n", "S", "A", false, -1, -1, -1, -1},
        {"empty text", "", "S", "A", false, -1, -1, -1, -1},
        {"header alone", "[S]", "S", "A", false, 1, 3, -1, -1},
        {"malformed header", "[S\nA=1\n", "S", "A", false, -1, -1, -1, -1},
        {"lone [ at text end", "[", "S", "A", false, -1, -1, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Lookup at = lookup(c.text, c.section, c.key);
        EXPECT_EQ(at.found, c.found);
        EXPECT_EQ(at.sec_s, c.sec_s);
        EXPECT_EQ(at.sec_e, c.sec_e);
        EXPECT_EQ(at.value_s, c.value_s);
        EXPECT_EQ(at.value_e, c.value_e);
    }
}

// Decoding drops a CR only directly before an LF, and encoding puts one before every LF. A file
// with bare LF line ends is therefore changed by a round trip, while a lone CR survives it:
// "a\r\r\nb" becomes "a\r\nb" in memory and then "a\r\r\nb" again.
TEST(IniTextLineEnds, DecodeAndEncodeLikeTextModeFiles) {
    struct Case {
        const char* label;
        std::string disk, memory, rewritten;
    } cases[] = {
        {"CR LF", "a\r\nb\r\n", "a\nb\n", "a\r\nb\r\n"},
        {"LF", "a\nb\n", "a\nb\n", "a\r\nb\r\n"},
        {"lone CR", "a\rb\r", "a\rb\r", "a\rb\r"},
        {"CR CR LF", "a\r\r\nb", "a\r\nb", "a\r\r\nb"},
        {"LF CR", "a\n\rb", "a\n\rb", "a\r\n\rb"},
        {"trailing CR", "a\r", "a\r", "a\r"},
        {"empty", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(decodeLineEnds(c.disk), c.memory);
        EXPECT_EQ(encodeLineEnds(decodeLineEnds(c.disk)), c.rewritten);
    }
}

TEST(IniTextFirstLine, CutsAtLineEndOrNul) {
    // The case with a NUL gives its length explicitly, since a string built from the bare literal
    // would already end at "a".
    struct Case {
        std::string in, out;
    } cases[] = {
        {"abc", "abc"}, {"ab\ncd", "ab"}, {"ab\rcd", "ab"},
        {"\nab", ""},   {"ab\r\n", "ab"}, {std::string("a\0b", 3), "a"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(firstLine(c.in), c.out);
    }
}

TEST(IniTextLeadingInt, ConvertsLeadingDigitsAndClamps) {
    // Leading white space is skipped, then one optional sign must be followed directly by digits,
    // so "- 3" gives 0. Digits are decimal only: "0x10" stops at the x. The 38-digit cases would
    // overflow 64 bits too, so clamping cannot rely on a wider integer.
    struct Case {
        std::string in;
        int32_t out;
    } cases[] = {
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"   42", 42},
        {"\t\v\f 9", 9},
        {"-7", -7},
        {"+5", 5},
        {"- 3", 0},
        {"+", 0},
        {"0x10", 0},
        {"007", 7},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"99999999999999999999999999999999999999", INT32_MAX},
        {"-99999999999999999999999999999999999999", INT32_MIN},
        {"12 34", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.in + "\"");
        EXPECT_EQ(leadingInt(c.in), c.out);
    }
}

// Arbitrary bytes must neither crash nor read outside the text: every prefix of a text
// full of brackets, line ends and NULs is searched and rewritten.
TEST(IniTextRobustness, EveryPrefixOfHostileTextIsSafe) {
    using namespace std::string_literals;
    // The s suffix keeps the NUL inside the text and everything after it. The key A occurs
    // nowhere, so lookup must fail for every prefix.
    const std::string hostile = "[S]\r[\n[S\0]=\r\n;=\n[S]\n  =x\r[S]\xff%s%n\r\r\n[S"s;
    // Runs from the empty text to the full one, so the text also ends in the middle of headers and
    // line ends.
    for (size_t n = 0; n <= hostile.size(); ++n) {
        SCOPED_TRACE(n);
        const std::string text = hostile.substr(0, n);
        const Lookup at = lookup(text, "S", "A");
        EXPECT_FALSE(at.found);
        const std::string out = rewrite(text, "S", "A", "1");
        const Lookup again = lookup(out, "S", "A");
        // Must stop the test on failure: without a value the offsets are -1, and substr would
        // throw on them below.
        ASSERT_TRUE(again.found);
        EXPECT_EQ(out.substr(again.value_s, again.value_e - again.value_s), "1");
    }
}

}  // namespace
}  // namespace velquin::ini
