/*
 * Exercises the wire format in memory, without a connection: building and checking frames, cutting
 * a byte stream into pieces, parsing endpoint texts, composing default replies and masking card
 * data. In a message, 0x1c parts the fields and 0x1f parts the units inside a field. The framing
 * test spells its expected bytes out as literals, while later tests build their input with
 * frame(), so a break in framing shows up in them as well. Table-driven tests name the failing row
 * through SCOPED_TRACE.
 */
#include "sim/Protocol.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sim/CardMask.h"
#include "sim/DefaultResponder.h"
#include "sim/Endpoint.h"
#include "sim/FrameAssembler.h"
#include "sim/Request.h"
#include "support/TempDir.h"

namespace velquin::sim {
namespace {

using namespace std::string_literals;

class SimProtocol : public test::InTempDir {};

// The LRC covers the body and the closing 0x03 but not the opening 0x02. For the body "A" it is
// 0x41 ^ 0x03 = 0x42; for an empty body it is 0x03 alone, so that frame ends in two equal bytes.
TEST_F(SimProtocol, FramesCarryTheXorOfEverythingAfterStx) {
    struct Row {
        const char* label;
        std::string body;
        std::string wire;
    };
    // The literals are broken after an escape on purpose: a hex escape takes every hex digit that
    // follows, so 0x1c written directly before "1.40" would swallow the 1.
    const Row rows[] = {
        {"empty body", "", "\x02\x03\x03"s},
        {"cancel frame",
         "A14\x1c"s
         "1.40",
         "\x02\x41\x31\x34\x1c\x31\x2e\x34\x30\x03\x40"s},
        {"one letter", "A",
         "\x02"
         "A\x03\x42"s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(frame(row.body), row.wire);
        EXPECT_TRUE(lrcMatches(row.wire));
        EXPECT_FALSE(lrcMatches(withWrongLrc(row.wire)));
        EXPECT_EQ(frameBody(row.wire), row.body);
    }
    EXPECT_TRUE(
        isCancelFrame(frame("A14\x1c"s
                            "1.40")));
    // "A140" starts with the cancel command's three characters, so a mere prefix comparison would
    // wrongly accept it.
    EXPECT_FALSE(
        isCancelFrame(frame("A140\x1c"s
                            "1.40")));
}

TEST_F(SimProtocol, ReplyFramesPutFlagAndFsBeforeTheBody) {
    // The empty last field still gets its separator, which is why the body ends in 0x1c; dropping
    // it would change the number of fields a reader counts.
    std::string body = replyBody("T01", "000000", "OK", {"a", ""});
    EXPECT_EQ(body,
              "T01\x1c"
              "1.40\x1c"
              "000000\x1cOK\x1c"
              "a\x1c"s);
    EXPECT_EQ(replyFrame(body, '1'), frame("1\x1c"s + body));
    EXPECT_EQ(statusBody("3"),
              "A35\x1c"
              "1.40\x1c"
              "000000\x1cOK\x1c"
              "3"s);
}

TEST_F(SimProtocol, RaisedCommandAddsOneToTheNumber) {
    struct Row {
        const char* command;
        std::optional<std::string> reply;
    };
    // A command is one letter and exactly two digits. B09 must carry into B10, and R99 has no
    // reply because 100 would need a third digit.
    const Row rows[] = {{"T00", "T01"},        {"A30", "A31"},        {"B09", "B10"},
                        {"R98", "R99"},        {"R99", std::nullopt}, {"T0", std::nullopt},
                        {"TX1", std::nullopt}, {"100", std::nullopt}, {"T001", std::nullopt}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        EXPECT_EQ(raisedCommand(row.command), row.reply);
    }
}

TEST_F(SimProtocol, BracketNotationShowsControlBytesInHex) {
    // 0xff is negative where char is signed, so this catches a sign-extended value printed with
    // more than two hex digits.
    EXPECT_EQ(bracketed("\x02T00\x1c"
                        "1.40\x03\xff"s),
              "[02]T00[1c]1.40[03][ff]");
    EXPECT_EQ(bracketed(""), "");
}

TEST_F(SimProtocol, AssemblerCutsFramesAndLooseBytesAcrossChunks) {
    using Kind = Piece::Kind;
    struct Row {
        const char* label;
        // Bounds the whole frame, from STX to LRC: 02 61 62 03 60 just fits 5. One letter more
        // makes 6, so the four bytes before 0x03 come out as Oversize, and 0x03 and 0x60 follow as
        // loose bytes.
        std::size_t max;
        std::vector<std::string> chunks;
        std::vector<Piece> pieces;
        std::string partial;
    };
    const std::string f = frame(
        "T00\x1c"
        "1.40"s);
    // Exactly one byte after 0x03 belongs to the frame, whatever its value. In 02 01 03 02 the LRC
    // is 0x01 ^ 0x03 = 0x02 and must not open a new frame. Cutting does not verify the LRC: 0x61 ^
    // 0x62 ^ 0x03 is 0, yet the five-byte frame ending in 0x60 still comes out as Frame.
    const Row rows[] = {
        {"ack then frame in one chunk",
         kMaxFrameBytes,
         {"\x06"s + f},
         {{Kind::Byte, "\x06"}, {Kind::Frame, f}},
         ""},
        {"frame byte by byte",
         kMaxFrameBytes,
         [&] {
             // One chunk per byte puts 0x03 and the LRC in separate feed calls, so the assembler
             // has to remember between calls that one byte is still due.
             std::vector<std::string> bytes;
             for (char c : f) bytes.emplace_back(1, c);
             return bytes;
         }(),
         {{Kind::Frame, f}},
         ""},
        {"LRC equal to STX ends the frame",
         kMaxFrameBytes,
         {"\x02\x01\x03\x02\x06"s},
         {{Kind::Frame, "\x02\x01\x03\x02"s}, {Kind::Byte, "\x06"}},
         ""},
        {"unfinished frame stays partial",
         kMaxFrameBytes,
         {"x\x02"
          "abc"s},
         {{Kind::Byte, "x"}},
         "\x02"
         "abc"s},
        {"frame of exactly the bound",
         5,
         {"\x02"
          "ab\x03\x60"s},
         {{Kind::Frame,
           "\x02"
           "ab\x03\x60"s}},
         ""},
        {"frame over the bound",
         5,
         {"\x02"
          "abc\x03\x60"s},
         {{Kind::Oversize,
           "\x02"
           "abc"s},
          {Kind::Byte, "\x03"},
          {Kind::Byte, "\x60"}},
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        FrameAssembler assembler(row.max);
        std::vector<Piece> pieces;
        for (const std::string& chunk : row.chunks) assembler.feed(chunk, pieces);
        // Must stop the test on a mismatch, because the loop below indexes both vectors with the
        // same i.
        ASSERT_EQ(pieces.size(), row.pieces.size());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(pieces[i].kind, row.pieces[i].kind);
            EXPECT_EQ(bracketed(pieces[i].bytes), bracketed(row.pieces[i].bytes));
        }
        EXPECT_EQ(assembler.takePartial(), row.partial);
    }
}

TEST_F(SimProtocol, EndpointTextsParse) {
    struct Row {
        const char* text;
        std::optional<std::string> endpoint;
    };
    const Row rows[] = {{"127.0.0.1:10009", "127.0.0.1:10009"},
                        {"localhost:0", "localhost:0"},
                        {":4000", "127.0.0.1:4000"},
                        {"65535", "127.0.0.1:65535"},
                        {"127.0.0.1:65536", std::nullopt},
                        {"127.0.0.1:", std::nullopt},
                        {"127.0.0.1:1x", std::nullopt},
                        {"127.0.0.1:-1", std::nullopt}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        auto parsed = parseEndpoint(row.text);
        // Guards the dereference of row.endpoint below: past this line both optionals are set or
        // both are empty.
        ASSERT_EQ(parsed.has_value(), row.endpoint.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->text(), *row.endpoint);
        }
    }
}

TEST_F(SimProtocol, DefaultRepliesFollowTheFamilyLayout) {
    const std::string host =
        "000000\x1f"
        "APPROVED\x1f"
        "123456\x1fV54321\x1f"
        "000001\x1f"
        "1"s;
    const std::string account =
        "1111\x1f"
        "0\x1f"
        "1230\x1f\x1f\x1f\x1f"
        "01"s;
    const std::string trace =
        "1\x1f\x1f"
        "20250101120000"s;
    struct Row {
        const char* label;
        std::string body;
        std::vector<std::string> fields;  // after the result text
        std::string reply;
    };
    // The reply echoes the transaction type and only the first unit of the amount group, so "100"
    // and "0" give "100". Without them, as in the cash row, they default to "01" and "0". Empty
    // strings are real fields that fix the layout's length, while the A and B commands get none
    // after the result text.
    const Row rows[] = {
        {"credit sale",
         "T00\x1c"
         "1.40\x1c"
         "01\x1c"
         "100\x1f"
         "0"s,
         {host, "01", "100", account, trace, "", "", "", ""},
         "T01"},
        {"debit return",
         "T02\x1c"
         "1.40\x1c"
         "02\x1c"
         "250"s,
         {host, "02", "250", account, trace, ""},
         "T03"},
        {"cash without amount",
         "T10\x1c"
         "1.40"s,
         {host, "01", "0", trace, ""},
         "T11"},
        {"check",
         "T12\x1c"
         "1.40\x1c"
         "01\x1c"
         "5"s,
         {host, "01", "5", "", trace, ""},
         "T13"},
        {"management",
         "A00\x1c"
         "1.40"s,
         {},
         "A01"},
        {"batch",
         "B00\x1c"
         "1.40\x1c"
         "x"s,
         {},
         "B01"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Request request = makeRequest(frame(row.body), 0, 0);
        EXPECT_TRUE(request.lrcOk);
        EXPECT_EQ(bracketed(defaultReplyBody(request)),
                  bracketed(replyBody(row.reply, "000000", "OK", row.fields)));
    }
}

TEST_F(SimProtocol, CardDataIsMaskedForPrinting) {
    struct Row {
        const char* label;
        std::string body;
        std::string masked;
    };
    // Account numbers keep their last four digits and their length: 16 digits become 12 stars and
    // "1111", 9 become 5 stars and "6789". The two units after a credit account are starred
    // completely. The same digits in an A00 message stay, since masking depends on the command and
    // not on what looks like a card number.
    const Row rows[] = {
        {"credit account group",
         "T00\x1c"
         "1.40\x1c"
         "01\x1c"
         "100\x1c"
         "4111111111111111\x1f"
         "1230\x1f"
         "999\x1fx"s,
         "T00\x1c"
         "1.40\x1c"
         "01\x1c"
         "100\x1c************1111\x1f****\x1f***\x1fx"s},
        {"check account",
         "T12\x1c"
         "1.40\x1c"
         "01\x1c"
         "5\x1c"
         "a\x1f"
         "b\x1f"
         "123456789"s,
         "T12\x1c"
         "1.40\x1c"
         "01\x1c"
         "5\x1c"
         "a\x1f"
         "b\x1f*****6789"s},
        {"original card",
         "T00\x1c"
         "1.40\x1c\x1c\x1c\x1c\x1c\x1c\x1c\x1cORIGPAN=5454545454545454\x1fORIGEXPIRYDATE=1229"s,
         "T00\x1c"
         "1.40\x1c\x1c\x1c\x1c\x1c\x1c\x1c\x1cORIGPAN=************5454\x1fORIGEXPIRYDATE=****"s},
        {"management untouched",
         "A00\x1c"
         "1.40\x1c"
         "x\x1c"
         "y\x1c"
         "4111111111111111"s,
         "A00\x1c"
         "1.40\x1c"
         "x\x1c"
         "y\x1c"
         "4111111111111111"s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        std::string wire = frame(row.body);
        std::string shown = maskCardData(wire);
        // The LRC still belongs to the unmasked body, so the body is compared on its own and the
        // last byte separately below.
        EXPECT_EQ(bracketed(frameBody(shown)), bracketed(row.masked));
        EXPECT_EQ(shown.back(), wire.back());  // the LRC is shown as received
    }
    // A lone control byte is not a frame and has to come back unchanged.
    EXPECT_EQ(maskCardData("\x06"), "\x06");
}

}  // namespace
}  // namespace velquin::sim
