#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "log/Log.h"

namespace velquin {
namespace {

TEST(LogElementAt, PiecesAndTheLastPieceRule) {
    struct Row {
        std::string_view msg;
        std::string_view tag;
        int32_t index;
        int32_t emptyValue;
        std::string_view expected;
    };
    const Row rows[] = {
        {"a|b|c", "|", 0, 0, "a"},
        {"a|b|c", "|", 1, 0, "b"},
        {"a|b|c", "|", 2, 0, ""},  // the last piece counts only with emptyValue 1
        {"a|b|c", "|", 2, 1, "c"},
        {"a|b|c", "|", 3, 1, ""},  // no such piece
        {"a|b|c", "|", -1, 1, ""},
        {"a|b|c", "|", 2, 2, ""},  // only 1 makes the last piece count
        {"a||", "|", 1, 0, ""},    // an empty piece followed by the tag
        {"a||", "|", 2, 1, ""},    // the empty last piece
        {"", "|", 0, 1, ""},
        {"", "|", 0, 0, ""},
        {"abc", "|", 0, 0, ""},  // one piece, and it is the last
        {"abc", "|", 0, 1, "abc"},
        {"[02]0[1c]A31[1c]1.40", "[1c]", 1, 0, "A31"},
        {"[02]0[1c]A31[1c]1.40", "[1c]", 2, 1, "1.40"},
        {"x[1c", "[1c]", 0, 1, "x[1c"},  // a partial tag is no tag
        {"abc", "", 0, 1, "abc"},        // an empty tag never splits
        {"abc", "", 1, 1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << "msg '" << row.msg << "' tag '" << row.tag << "' index " << row.index
                     << " emptyValue " << row.emptyValue);
        EXPECT_EQ(Log::elementAt(row.msg, row.tag, row.index, row.emptyValue), row.expected);
    }
}

TEST(LogBracketText, PrintableBytesStayOthersBecomeHex) {
    using namespace std::string_view_literals;
    struct Row {
        std::string_view bytes;
        std::string_view expected;
    };
    const Row rows[] = {
        {"\x02T00\x1c"
         "1.40"sv,
         "[02]T00[1c]1.40"},
        {"\x7f"sv, "\x7f"},  // DEL is written as itself
        {" ~"sv, " ~"},
        {"\x1f"sv, "[1f]"},
        {"\x03\x06\x15\x04"sv, "[03][06][15][04]"},
        {"\xe9"sv, "[e9]"},
        {"\x80\xff"sv, "[80][ff]"},
        {"a\0b"sv, "a[00]b"},
        {""sv, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("expected '" + std::string(row.expected) + "'");
        EXPECT_EQ(Log::bracketText(row.bytes), row.expected);
    }
}

TEST(LogEscapeControls, ControlCharactersBecomeHexSoARecordStaysOneLine) {
    using namespace std::string_view_literals;
    struct Row {
        std::string_view text;
        std::string_view expected;
    };
    const Row rows[] = {
        {"a\r\nb"sv, "a[0d][0a]b"},
        {"tab\there"sv, "tab[09]here"},
        {"\x7f"sv, "\x7f"},  // DEL is printable in a record, as in a logged frame
        {"a\0b"sv, "a[00]b"},
        {"caf\xc3\xa9"sv, "caf\xc3\xa9"},  // UTF-8 stays as it is
        {"[02]T00[1c]"sv, "[02]T00[1c]"},  // already bracketed frames are untouched
        {""sv, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("expected '" + std::string(row.expected) + "'");
        EXPECT_EQ(Log::escapeControls(row.text), row.expected);
    }
}

// Both are scanned eight bytes at a time: every byte value at every place of a text longer
// than a few words is written as the byte-by-byte rule says.
TEST(LogBracketText, EveryByteAtEveryPlaceOfALongText) {
    auto hex = [](unsigned char b) {
        static const char* const digits = "0123456789abcdef";
        return std::string{'[', digits[b >> 4], digits[b & 15], ']'};
    };
    for (int value = 0; value < 256; ++value) {
        const auto b = static_cast<unsigned char>(value);
        for (size_t at = 0; at < 24; ++at) {
            std::string text(24, 'x');
            text[at] = static_cast<char>(b);
            const std::string x = std::string(at, 'x'), rest = std::string(23 - at, 'x');
            const bool printable = b >= 0x20 && b <= 0x7F;
            ASSERT_EQ(Log::bracketText(text), x + (printable ? text.substr(at, 1) : hex(b)) + rest)
                << "byte " << value << " at " << at;
            ASSERT_EQ(Log::escapeControls(text),
                      x + (b < 0x20 ? hex(b) : text.substr(at, 1)) + rest)
                << "byte " << value << " at " << at;
        }
    }
}

}  // namespace
}  // namespace velquin
