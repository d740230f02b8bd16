/*
 * Exercises packBatch::pack, which turns a BatchRequest into one framed message and appends it to
 * the caller's list. The table test strips the framing and compares the body for each operation;
 * another compares a whole frame byte for byte, check byte included. Refused requests must leave
 * the list alone, and their reason is read back from the day's log in the test's own directory.
 * The last test packs different requests at the same time to show that no call disturbs another.
 */
#include "batch/packBatch.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/common.h"
#include "support/Frames.h"
#include "support/TempDir.h"

// Rows name only the request fields they set (designated initializers); the others keep
// their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace velquin {
namespace {

using namespace std::string_literals;

using test::bodyOf;
using test::fields;
using test::FS;
using test::US;

// Every test runs in its own working directory: the packer's records (and those of the
// ExtData reader) go to the log file there.
class PackBatch : public test::InTempDir {};

// The designated initializers used for the request must follow the declaration order of
// BatchRequest; a row that sets its fields in another order doesn't compile.
struct BodyCase {
    const char* label;
    BatchRequest request;
    std::string body;  // wire bytes between STX and ETX
};

// TransType picks the command, numbered in steps of two from B00: 3 gives (3 - 1) * 2, so B04, and
// 7 gives B12. Packing returns 0 even with a selector outside its table or a fragment that can't
// be read; the field concerned is then empty but keeps its place.
TEST_F(PackBatch, BuildsOneFramePerCommand) {
    const std::string T = "20240305140709";
    // Holds both items that B00 and B12 send on, so the B02 row can show that the same text is
    // ignored there.
    const std::string both = "<MM_ID>12</MM_ID><MM_Name>Shop</MM_Name>";
    // Selectors are positions, not wire codes, and are translated: tender 3 (CHECK) is sent as 07
    // and tender 4 (EBT) as 03. In B12, card 16 stays 16 but 17 (OTHER) becomes 99, and payment
    // type 2 (SALE) becomes 01. Payment type 7 is a position with no code, so its field is empty.
    const std::vector<BodyCase> cases = {
        // Batch close: time stamp and extra items.
        {"B00 with MM_ID and MM_Name",
         {.TransType = 1, .Timestamp = T, .ExtData = both},
         fields({"B00", "1.40", T, "MM_ID=12" + US + "MM_NAME=Shop"})},
        {"B00 empty: two empty fields", {.TransType = 1}, fields({"B00", "1.40", "", ""})},
        {"B00 MM_ID only: no trailing US",
         {.TransType = 1, .ExtData = "<MM_ID>12</MM_ID>"},
         fields({"B00", "1.40", "", "MM_ID=12"})},
        {"B00 MM_Name only",
         {.TransType = 1, .ExtData = "<MM_Name>Shop</MM_Name>"},
         fields({"B00", "1.40", "", "MM_NAME=Shop"})},
        {"B00 empty MM_ID is left out",
         {.TransType = 1, .ExtData = "<MM_ID></MM_ID><MM_Name>Shop</MM_Name>"},
         fields({"B00", "1.40", "", "MM_NAME=Shop"})},
        {"B00 item names are case-sensitive",
         {.TransType = 1, .ExtData = "<MM_NAME>Shop</MM_NAME><mm_id>1</mm_id>"},
         fields({"B00", "1.40", "", ""})},
        {"B00 other items ignored, order of the fragment irrelevant",
         {.TransType = 1, .ExtData = "<MM_Name>Shop</MM_Name><Other>x</Other><MM_ID>7</MM_ID>"},
         fields({"B00", "1.40", "", "MM_ID=7" + US + "MM_NAME=Shop"})},
        {"B00 values go in as read, escapes kept",
         {.TransType = 1, .ExtData = "<MM_Name>A&amp;B</MM_Name>"},
         fields({"B00", "1.40", "", "MM_NAME=A&amp;B"})},
        {"B00 malformed ExtData leaves the field empty",
         {.TransType = 1, .Timestamp = T, .ExtData = "<MM_ID>12"},
         fields({"B00", "1.40", T, ""})},
        // Force close and purge: time stamp only, ExtData not read.
        {"B02 time stamp",
         {.TransType = 2, .Timestamp = T, .ExtData = both},
         fields({"B02", "1.40", T})},
        {"B02 empty time stamp", {.TransType = 2}, fields({"B02", "1.40", ""})},
        {"B06 time stamp", {.TransType = 4, .Timestamp = T}, fields({"B06", "1.40", T})},
        {"B02 text unchanged, non-ASCII as Windows-1252",
         {.TransType = 2, .Timestamp = " a&<b> \u00e9"},
         fields({"B02", "1.40", " a&<b> \xe9"})},
        // Batch clear: tender code.
        {"B04 CHECK is 07", {.TransType = 3, .EDCType = 3}, fields({"B04", "1.40", "07"})},
        {"B04 ALL is 00", {.TransType = 3, .EDCType = 0}, fields({"B04", "1.40", "00"})},
        {"B04 EBT is 03", {.TransType = 3, .EDCType = 4}, fields({"B04", "1.40", "03"})},
        {"B04 CASH is 06", {.TransType = 3, .EDCType = 7}, fields({"B04", "1.40", "06"})},
        {"B04 EDCType 8 is empty", {.TransType = 3, .EDCType = 8}, fields({"B04", "1.40", ""})},
        {"B04 EDCType 9 is empty", {.TransType = 3, .EDCType = 9}, fields({"B04", "1.40", ""})},
        {"B04 EDCType unset is empty", {.TransType = 3}, fields({"B04", "1.40", ""})},
        // SAF upload and SAF file delete: the indicator unchanged.
        {"B08 SAF indicator",
         {.TransType = 5, .Timestamp = T, .SAFIndicator = "1"},
         fields({"B08", "1.40", "1"})},
        {"B10 SAF indicator with blanks",
         {.TransType = 6, .SAFIndicator = " 02 "},
         fields({"B10", "1.40", " 02 "})},
        {"B10 empty SAF indicator", {.TransType = 6}, fields({"B10", "1.40", ""})},
        // Delete one transaction: eight fields.
        {"B12 only RefNum",
         {.TransType = 7, .RefNum = "R42"},
         fields({"B12", "1.40", "", "", "", "", "R42", "", "", ""})},
        {"B12 everything",
         {.TransType = 7,
          .EDCType = 1,
          .PaymentType = 2,
          .CardType = 17,
          .ExtData = both,
          .RecordNum = "3",
          .RefNum = "R42",
          .AuthCode = "A1B2",
          .ECRRefNum = "E9"},
         fields({"B12", "1.40", "01", "01", "99", "3", "R42", "A1B2", "E9",
                 "MM_ID=12" + US + "MM_NAME=Shop"})},
        {"B12 ALL, UNKNOWN, VISA",
         {.TransType = 7, .EDCType = 0, .PaymentType = 0, .CardType = 1},
         fields({"B12", "1.40", "00", "00", "01", "", "", "", "", ""})},
        {"B12 last card before OTHER",
         {.TransType = 7, .PaymentType = 45, .CardType = 16},
         fields({"B12", "1.40", "", "37", "16", "", "", "", "", ""})},
        {"B12 type without a code, card 0",
         {.TransType = 7, .PaymentType = 7, .CardType = 0},
         fields({"B12", "1.40", "", "", "", "", "", "", "", ""})},
        {"B12 selectors past the tables",
         {.TransType = 7, .EDCType = INT32_MAX, .PaymentType = 46, .CardType = 18},
         fields({"B12", "1.40", "", "", "", "", "", "", "", ""})},
        {"B12 lowest selectors",
         {.TransType = 7, .PaymentType = INT32_MIN, .CardType = INT32_MIN},
         fields({"B12", "1.40", "", "", "", "", "", "", "", ""})},
        {"B12 empty texts are empty fields",
         {.TransType = 7, .RecordNum = "", .RefNum = "", .AuthCode = "", .ECRRefNum = "1"},
         fields({"B12", "1.40", "", "", "", "", "", "", "1", ""})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> buf;
        EXPECT_EQ(packBatch::pack(&c.request, buf), 0);
        // Fatal, since buf[0] below would be out of range on an empty list. It also ends the test,
        // so later rows are not tried.
        ASSERT_EQ(buf.size(), 1u);
        EXPECT_EQ(bodyOf(buf[0]), c.body);
    }
}

// The check byte covers everything after STX up to and including ETX. B08 alone gives 0x4A, all
// bytes before ETX give 0x60, and 0x60 ^ 0x03 is 0x63. The expected literal is cut into pieces
// because a hex escape takes in all hex digits that follow it: \x02 directly before B08 would be
// read as one long escape.
TEST_F(PackBatch, FrameBytesAreExact) {
    BatchRequest request{.TransType = 5, .SAFIndicator = "1"};
    std::vector<std::string> buf;
    ASSERT_EQ(packBatch::pack(&request, buf), 0);
    // LRC: 'B' ^ '0' ^ '8' ^ FS ^ '1' ^ '.' ^ '4' ^ '0' ^ FS ^ '1' ^ ETX = 0x63.
    const std::string expected =
        "\x02"
        "B08\x1c"
        "1.40\x1c"
        "1\x03\x63"s;
    ASSERT_EQ(buf.size(), 1u);
    EXPECT_EQ(buf[0], expected);
}

TEST_F(PackBatch, AppendsAfterWhatBufAlreadyHolds) {
    BatchRequest request{.TransType = 2, .Timestamp = "T"};
    std::vector<std::string> buf = {"earlier"};
    ASSERT_EQ(packBatch::pack(&request, buf), 0);
    ASSERT_EQ(buf.size(), 2u);
    EXPECT_EQ(buf[0], "earlier");
    EXPECT_EQ(bodyOf(buf[1]), fields({"B02", "1.40", "T"}));
}

// Records of the packer in today's log of the working directory.
std::vector<std::string> packerErrors() {
    std::vector<std::string> out;
    for (const std::string& line : test::readLines(test::todaysLogFile())) {
        // Both marks must be on the line, because other code writes to the same log and an error
        // of the ExtData reader must not count as one of the packer's.
        if (line.find("ERROR:[packBatch-") != std::string::npos &&
            line.find("Velquin::packBatch::packItems") != std::string::npos)
            out.push_back(line);
    }
    return out;
}

TEST_F(PackBatch, RefusesWithoutAppendingAndWritesOneRecord) {
    struct Case {
        const char* label;
        std::optional<BatchRequest> request;  // none: a null request
        int32_t code;
        std::string record;
    };
    // The codes split bad operations by side: 0 and the negative rows count as not set and give
    // -1002, while 8 and INT32_MAX give -1000. Taking the nearest and the farthest value on each
    // side makes a changed comparison show up.
    const std::vector<Case> cases = {
        {"no request", std::nullopt, -998, "packBatch,request is null"},
        {"TransType unset", BatchRequest{}, -1002, "packBatch,request no set"},
        {"TransType 0", BatchRequest{.TransType = 0}, -1002, "packBatch,request no set"},
        {"lowest TransType", BatchRequest{.TransType = INT32_MIN}, -1002,
         "packBatch,request no set"},
        {"TransType 8", BatchRequest{.TransType = 8}, -1000, " packBatch,trans type error"},
        {"highest TransType", BatchRequest{.TransType = INT32_MAX, .Timestamp = "T"}, -1000,
         " packBatch,trans type error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The size check below expects a single record and would otherwise count those of earlier
        // rows. Removing a file that isn't there is no error, so the first row works too.
        std::filesystem::remove(test::todaysLogFile());
        std::vector<std::string> buf = {"earlier"};
        // The pointer is taken from inside the optional, so an empty one becomes a null request.
        EXPECT_EQ(packBatch::pack(c.request ? &*c.request : nullptr, buf), c.code);
        EXPECT_EQ(buf, std::vector<std::string>{"earlier"});
        auto records = packerErrors();
        ASSERT_EQ(records.size(), 1u);
        // Comparing the end of the line together with its separator pins the whole text, including
        // the blank that starts one of the messages.
        EXPECT_TRUE(records[0].ends_with("} : " + c.record)) << records[0];
    }
}

TEST_F(PackBatch, SuccessWritesNoPackerRecord) {
    BatchRequest request{.TransType = 1, .ExtData = "<MM_ID>1</MM_ID>"};
    std::vector<std::string> buf;
    ASSERT_EQ(packBatch::pack(&request, buf), 0);
    EXPECT_TRUE(packerErrors().empty());
}

// Packing keeps nothing between calls: concurrent packs of different requests each get
// their own frame.
TEST_F(PackBatch, ConcurrentPacksDoNotMix) {
    // The requests differ in operation and content, so their correct frames differ too and a
    // swapped one can't pass for another.
    const std::vector<BatchRequest> requests = {
        {.TransType = 1, .Timestamp = "A", .ExtData = "<MM_ID>1</MM_ID>"},
        {.TransType = 3, .EDCType = 3},
        {.TransType = 6, .SAFIndicator = "9"},
        {.TransType = 7, .CardType = 17, .RefNum = "R"},
    };
    test::expectConcurrentPacksAgree(requests, packBatch::pack);
}

}  // namespace
}  // namespace velquin
