// JSON string escaping and the one-line form of the readable summary.
#include <gtest/gtest.h>

#include <string>

#include "core/Json.h"

namespace velquin {
namespace {

// The input is a std::string, not a C string, so that a row can contain a zero byte.
struct Case {
    const char* label;
    std::string input;
    std::string expected;
};

TEST(CliJsonString, EscapesWhatJsonRequiresAndKeepsValidUtf8) {
    const Case table[] = {
        {"empty", "", R"("")"},
        {"plain", "000000", R"("000000")"},
        {"quote and backslash", R"(a"b\c)", R"("a\"b\\c")"},
        {"short escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {"other controls as \\u", std::string("\x01\x1f", 2) + std::string(1, '\0'),
         R"("\u0001\u001f\u0000")"},
        {"DEL is allowed as is", "\x7f", "\"\x7f\""},
        {"XML fragment", R"(<Account a="1">4111</Account>)",
         R"("<Account a=\"1\">4111</Account>")"},
        {"two-byte UTF-8", "Caf\xc3\xa9", "\"Caf\xc3\xa9\""},
        {"three-byte UTF-8", "\xe2\x82\xac", "\"\xe2\x82\xac\""},
        {"four-byte UTF-8", "\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
        {"lone Latin-1 byte", "Caf\xe9", R"("Caf\ufffd")"},
        {"cut sequence at the end", "ab\xe2\x82", R"("ab\ufffd\ufffd")"},
        {"overlong slash", "\xc0\xaf", R"("\ufffd\ufffd")"},
        {"surrogate", "\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
        {"continuation byte alone", "\x80x", R"("\ufffdx")"},
    };
    for (const Case& row : table) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(jsonString(row.input), row.expected);
    }
}

// Doubling the backslash keeps two inputs apart: a real line feed becomes \n, while a typed
// backslash and n become \\n. Unlike jsonString, this form escapes DEL and adds no surrounding
// quotes.
TEST(CliOneLine, KeepsEveryValueOnItsLine) {
    // The field separator input is split into two literals because "\x1cb" would be read as one
    // longer hex escape.
    const Case table[] = {
        {"plain", "APPROVED", "APPROVED"},
        {"line ends", "a\r\nb", R"(a\r\nb)"},
        {"tab", "a\tb", R"(a\tb)"},
        {"backslash doubled so escapes stay readable", R"(a\nb)", R"(a\\nb)"},
        {"field separator",
         "a\x1c"
         "b",
         R"(a\x1cb)"},
        {"escape character", "\x1b[2J", R"(\x1b[2J)"},
        {"DEL", "\x7f", R"(\x7f)"},
        {"UTF-8 unchanged", "Caf\xc3\xa9", "Caf\xc3\xa9"},
    };
    for (const Case& row : table) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(oneLine(row.input), row.expected);
    }
}

}  // namespace
}  // namespace velquin
