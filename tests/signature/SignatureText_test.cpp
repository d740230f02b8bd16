/*
 * Pins down how signature text turns into points, bounds, problem messages and a picture format.
 * forEachElement cuts the text into elements ended by '^', parseElement reads one element as a
 * point, a pen-up marker or a bad element, and measure reports range, counts and problems for a
 * whole text. describe takes an element together with its parse result, so the reason in its
 * message is the one parseElement gave. Table rows share no state and run under SCOPED_TRACE, so a
 * failure names its row and the later rows still run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "signature/SignaturePicture.h"

namespace velquin::sigpic {
namespace {

using Kind = Element::Kind;

// `text` is a C string and ends at its first NUL, so an element with a NUL inside cannot be a row
// here and has a test of its own.
struct ElementCase {
    const char* text;
    Kind kind;
    int32_t x;  // checked for points only
    int32_t y;  // checked when hasY
    bool hasY;
    std::string problem;  // for Bad elements
};

// The cut is at the first comma: "1,2,3" leaves "2,3" as Y and fails there, while a cut at the
// last comma would read Y as 3 and blame X. White space is accepted around a number but not inside
// it, as "1 2,3" shows.
TEST(SignatureElement, ParsesPointsMarkersAndRefusesTheRest) {
    const std::vector<ElementCase> cases = {
        {"10,10", Kind::Point, 10, 10, true, ""},
        {"0,0", Kind::Point, 0, 0, true, ""},
        {" -5 , +7 ", Kind::Point, -5, 7, true, ""},
        {"\r\n12,\t3\n", Kind::Point, 12, 3, true, ""},
        {"007,08", Kind::Point, 7, 8, true, ""},
        {"-2147483648,2147483647", Kind::Point, INT32_MIN, INT32_MAX, true, ""},
        {"3,65534", Kind::Point, 3, 65534, true, ""},
        // Pen-up markers: Y alone decides, X is never read.
        {"0,65535", Kind::PenUp, 0, 65535, true, ""},
        {"x,65535", Kind::PenUp, 0, 65535, true, ""},
        {",+65535 ", Kind::PenUp, 0, 65535, true, ""},
        // Y is parsed first; a bad X keeps the Y that was read.
        {"x5,7", Kind::Bad, 0, 7, true, "X is not a number"},
        {",7", Kind::Bad, 0, 7, true, "X is not a number"},
        {"2147483648,1", Kind::Bad, 0, 1, true, "X is out of range"},
        {"-99999999999999999999,1", Kind::Bad, 0, 1, true, "X is out of range"},
        {"1 2,3", Kind::Bad, 0, 3, true, "X is not a number"},
        {"0x10,1", Kind::Bad, 0, 1, true, "X is not a number"},
        {"+,1", Kind::Bad, 0, 1, true, "X is not a number"},
        {"--1,1", Kind::Bad, 0, 1, true, "X is not a number"},
        {"\xD9\xA3,1", Kind::Bad, 0, 1, true, "X is not a number"},  // Arabic-Indic three
        {"5,", Kind::Bad, 0, 0, false, "Y is not a number"},
        {"1,2,3", Kind::Bad, 0, 0, false, "Y is not a number"},
        {"1,-2147483649", Kind::Bad, 0, 0, false, "Y is out of range"},
        {"1,1.5", Kind::Bad, 0, 0, false, "Y is not a number"},
        {"5", Kind::Bad, 0, 0, false, "no ',' between X and Y"},
        {"", Kind::Bad, 0, 0, false, "no ',' between X and Y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("element \"") + c.text + "\"");
        const Element e = parseElement(c.text);
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.hasY, c.hasY);
        // Without hasY no Y was read, so the value left in `y` is not part of the contract and is
        // not compared.
        if (c.hasY) {
            EXPECT_EQ(e.y, c.y);
        }
        if (c.kind == Kind::Point) {
            EXPECT_EQ(e.x, c.x);
        }
        // Points and markers carry "" in the table, so this also demands that a good element
        // reports no problem.
        EXPECT_EQ(e.problem, c.problem);
    }
}

TEST(SignatureElement, EmbeddedNulIsNoDigit) {
    // The explicit length 4 keeps the bytes after the NUL in the view. The literal is split
    // because "\02" would be read as one octal escape. Skipping the NUL like white space would
    // wrongly give the point 1,2.
    const Element e =
        parseElement(std::string_view("1,\0"
                                      "2",
                                      4));
    EXPECT_EQ(e.kind, Kind::Bad);
    EXPECT_EQ(std::string(e.problem), "Y is not a number");
}

struct SplitCase {
    const char* label;
    std::string text;
    std::vector<std::string> used;
};

// In "1,1^2,2^3,3" the carets end two elements, and "3,3" is dropped because none follows it. A
// caret with nothing before it still ends an element, so "^^" gives two empty ones.
TEST(SignatureElements, OnlyTextEndedByCaretIsUsed) {
    const std::vector<SplitCase> cases = {
        {"empty text", "", {}},
        {"no caret at all", "10,10", {}},
        {"one element", "10,10^", {"10,10"}},
        {"tail after the last caret ignored", "1,1^2,2^3,3", {"1,1", "2,2"}},
        {"empty elements kept", "^^", {"", ""}},
        {"byte order mark skipped",
         "\xEF\xBB\xBF"
         "1,2^",
         {"1,2"}},
        {"mark only at the start",
         "1,2^\xEF\xBB\xBF"
         "3,4^",
         {"1,2",
          "\xEF\xBB\xBF"
          "3,4"}},
        {"line ends stay in the element", "1,1^\r\n2,2^", {"1,1", "\r\n2,2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> seen;
        const size_t n = forEachElement(c.text, [&](size_t index, std::string_view part) {
            // Must run before the push: the number of parts already seen is the index expected
            // now, which proves counting from 0 without gaps.
            EXPECT_EQ(index, seen.size());
            seen.emplace_back(part);
        });
        EXPECT_EQ(n, c.used.size());
        EXPECT_EQ(seen, c.used);
    }
}

// `elements` counts markers and bad elements as well as points; `problems` is the number of calls
// to the callback.
struct BoundsCase {
    const char* label;
    std::string text;
    size_t elements;
    bool penUp;
    int64_t minX, maxX, minY, maxY;
    size_t problems;
};

// In "x5,7^1,1^" the unreadable X adds nothing to the X range, which stays 1 to 1, but its Y of 7
// still raises maxY. With "x,40^" alone the Y range runs from 0 to 40, not from 40 to 40.
TEST(SignatureBounds, FirstPassCollectsTheRangeOfPoints) {
    const std::vector<BoundsCase> cases = {
        {"two points and a marker", "10,10^12,10^0,65535^", 3, true, 10, 12, 10, 10, 0},
        {"markers excluded from the range", "5,5^900,65535^", 2, true, 5, 5, 5, 5, 0},
        {"negative values", "-5,-5^3,4^", 2, false, -5, 3, -5, 4, 0},
        {"bad X keeps its Y", "x5,7^1,1^", 2, false, 1, 1, 1, 7, 1},
        {"markers only: (0, 0)", "0,65535^0,65535^", 2, true, 0, 0, 0, 0, 0},
        {"garbage only: (0, 0)", "abc^^", 2, false, 0, 0, 0, 0, 2},
        {"bad X only: its Y and 0", "x,40^", 1, false, 0, 0, 0, 40, 1},
        {"int32 extremes", "-2147483648,-2147483648^2147483647,2147483647^", 2, false, INT32_MIN,
         INT32_MAX, INT32_MIN, INT32_MAX, 0},
        {"no element", "1,1", 0, false, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        size_t problems = 0;
        const Bounds b = measure(c.text, [&](const std::string&) { ++problems; });
        EXPECT_EQ(b.elements, c.elements);
        EXPECT_EQ(b.penUp, c.penUp);
        EXPECT_EQ(b.minX, c.minX);
        EXPECT_EQ(b.maxX, c.maxX);
        EXPECT_EQ(b.minY, c.minY);
        EXPECT_EQ(b.maxY, c.maxY);
        EXPECT_EQ(problems, c.problems);
    }
}

TEST(SignatureBounds, PictureSidesDoNotOverflowAtTheInt32Extremes) {
    // The X span is 2147483647 + 2147483648 = 4294967295, and the side is 21 more than the span,
    // which gives 4294967296 + 20. A 32-bit subtraction would overflow. The Y span is 0, so the
    // height is just the 21.
    const Bounds b = measure("-2147483648,0^2147483647,0^", [](const std::string&) {});
    EXPECT_EQ(b.width(), int64_t{4294967296} + 20);
    EXPECT_EQ(b.height(), 21);
}

struct DescribeCase {
    const char* label;
    std::string text;
    std::string expected;
};

TEST(SignatureProblems, RecordNamesTheElementAndTheReason) {
    // Forty digits and a comma make 41 bytes, one more than is shown whole, so the comma is
    // replaced by the dots.
    const std::string long40(40, '7');
    const std::vector<DescribeCase> cases = {
        {"bad X", "x5,7", "bad sig element \"x5,7\": X is not a number"},
        {"empty element", "", "bad sig element \"\": no ',' between X and Y"},
        {"40 bytes shown whole", std::string(38, 'a') + ",1",
         "bad sig element \"" + std::string(38, 'a') + ",1\": X is not a number"},
        {"41 bytes cut to 40", long40 + ",",
         "bad sig element \"" + long40 + "...\": Y is not a number"},
        {"long element shortened", std::string(100, '9') + ",1",
         "bad sig element \"" + std::string(40, '9') + "...\": X is out of range"},
        // "é" is two bytes; a cut at 40 would split it, so 39 bytes are shown.
        {"never splits a character", std::string(39, 'a') + "\xC3\xA9" + ",1",
         "bad sig element \"" + std::string(39, 'a') + "...\": X is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The whole text is parsed and only the quotation is shortened, so the reason may concern
        // bytes that the message no longer shows.
        EXPECT_EQ(describe(c.text, parseElement(c.text)), c.expected);
    }
}

struct FormatCase {
    std::string type;
    std::optional<Format> expected;
};

// An empty type means BMP. Names match over their full length, so "jpeg" is refused although "jpg"
// is known, and "png" with a trailing NUL is four bytes and matches nothing.
TEST(SignatureFormat, TypeIsLowerCasedButNotTrimmed) {
    const std::vector<FormatCase> cases = {
        {"", Format::BMP},      {"bmp", Format::BMP},
        {"BMP", Format::BMP},   {"ico", Format::ICO},
        {"IcO", Format::ICO},   {"jpg", Format::JPEG},
        {"JPG", Format::JPEG},  {"png", Format::PNG},
        {"PNG", Format::PNG},   {"pNg", Format::PNG},
        {"jpeg", std::nullopt}, {"gif", std::nullopt},
        {" png", std::nullopt}, {"png ", std::nullopt},
        {".png", std::nullopt}, {std::string("png\0", 4), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type \"" + c.type + "\"");
        EXPECT_EQ(formatOf(c.type), c.expected);
    }
}

}  // namespace
}  // namespace velquin::sigpic
