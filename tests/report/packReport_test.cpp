/*
 * Checks how a ReportRequest becomes one framed message, which requests are refused and what lands
 * in the log. TransType picks the command code and the set of fields. The packer then appends the
 * frame to the caller's buffer and returns 0, or it returns a negative code, leaves the buffer as
 * it was and logs one record. Expected bodies are put together by fields and compared with what
 * bodyOf takes out of the frame; the log is read back through packerErrors.
 */
#include "report/packReport.h"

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

// Error records of the packer in today's log of the working directory, as their messages.
std::vector<std::string> packerErrors() {
    std::vector<std::string> out;
    for (const std::string& line : test::readLines(test::todaysLogFile())) {
        // Both marks have to be on the line, so records that lack either one do not disturb the
        // comparisons.
        if (line.find("ERROR:[packReport-") == std::string::npos ||
            line.find("Velquin::packReport::packItems") == std::string::npos)
            continue;
        size_t at = line.find("} : ");
        // The separator is four characters long, so the message starts at at + 4. A line without
        // it is kept whole, which makes a comparison fail visibly and does not lose the record.
        out.push_back(at == std::string::npos ? line : line.substr(at + 4));
    }
    return out;
}

class PackReport : public test::InTempDir {};

struct BodyCase {
    const char* label;
    ReportRequest request;
    std::string body;  // wire bytes between STX and ETX
};

TEST_F(PackReport, BuildsOneFramePerReport) {
    // Given to R00 and R04 as well, where no trace of it may show up in the body. In R02 it turns
    // into MM_ID=12, a US and MM_NAME=Shop.
    const std::string both = "<MM_ID>12</MM_ID><MM_Name>Shop</MM_Name>";
    // Selectors are positions, while the body carries codes. In "R02 everything" EDCType 1 gives
    // 01, PaymentType 4 gives 16 and CardType 2 gives 02, in the order tender, transaction type,
    // card. CHECK at position 3 goes out as 07 and OTHER at 17 as 99. A position outside the
    // table, or a type without a code, yields an empty field and no error. Empty fields keep their
    // separators, so the later fields hold their places.
    const std::vector<BodyCase> cases = {
        // Local totals: tender code and card code.
        {"R00 ALL without card", {.TransType = 1, .EDCType = 0}, fields({"R00", "1.40", "00", ""})},
        {"R00 CHECK, OTHER",
         {.TransType = 1, .EDCType = 3, .CardType = 17},
         fields({"R00", "1.40", "07", "99"})},
        {"R00 CASH, VISA",
         {.TransType = 1, .EDCType = 7, .CardType = 1},
         fields({"R00", "1.40", "06", "01"})},
        {"R00 EBT, WRIGHTEXPRESS",
         {.TransType = 1, .EDCType = 4, .CardType = 16},
         fields({"R00", "1.40", "03", "16"})},
        {"R00 selectors unset", {.TransType = 1}, fields({"R00", "1.40", "", ""})},
        {"R00 selectors past the tables",
         {.TransType = 1, .EDCType = 8, .CardType = 18},
         fields({"R00", "1.40", "", ""})},
        {"R00 lowest selectors",
         {.TransType = 1, .EDCType = INT32_MIN, .CardType = INT32_MIN},
         fields({"R00", "1.40", "", ""})},
        {"R00 ignores the texts",
         {.TransType = 1, .EDCType = 1, .RecordNum = "5", .SAFIndicator = "1", .ExtData = both},
         fields({"R00", "1.40", "01", ""})},
        // Local detail: eight fields.
        {"R02 SALE and record 5",
         {.TransType = 2, .PaymentType = 2, .RecordNum = "5"},
         fields({"R02", "1.40", "", "01", "", "5", "", "", "", ""})},
        {"R02 everything",
         {.TransType = 2,
          .EDCType = 1,
          .CardType = 2,
          .PaymentType = 4,
          .RecordNum = "3",
          .RefNum = "R42",
          .AuthCode = "A1B2",
          .ECRRefNum = "E9",
          .ExtData = both},
         fields({"R02", "1.40", "01", "16", "02", "3", "R42", "A1B2", "E9",
                 "MM_ID=12" + US + "MM_NAME=Shop"})},
        {"R02 type without a code",
         {.TransType = 2, .PaymentType = 7},
         fields({"R02", "1.40", "", "", "", "", "", "", "", ""})},
        {"R02 UNKNOWN is 00",
         {.TransType = 2, .PaymentType = 0},
         fields({"R02", "1.40", "", "00", "", "", "", "", "", ""})},
        {"R02 type past the table",
         {.TransType = 2, .PaymentType = 46},
         fields({"R02", "1.40", "", "", "", "", "", "", "", ""})},
        {"R02 MM_ID only: no trailing US",
         {.TransType = 2, .ExtData = "<MM_ID>12</MM_ID>"},
         fields({"R02", "1.40", "", "", "", "", "", "", "", "MM_ID=12"})},
        {"R02 MM_Name only",
         {.TransType = 2, .ExtData = "<MM_Name>Shop</MM_Name>"},
         fields({"R02", "1.40", "", "", "", "", "", "", "", "MM_NAME=Shop"})},
        {"R02 empty MM_ID left out",
         {.TransType = 2, .ExtData = "<MM_ID></MM_ID><MM_Name>Shop</MM_Name>"},
         fields({"R02", "1.40", "", "", "", "", "", "", "", "MM_NAME=Shop"})},
        {"R02 item names are case-sensitive",
         {.TransType = 2, .ExtData = "<MM_NAME>Shop</MM_NAME><mm_id>1</mm_id>"},
         fields({"R02", "1.40", "", "", "", "", "", "", "", ""})},
        {"R02 escapes kept as written",
         {.TransType = 2, .ExtData = "<MM_Name>A&amp;B</MM_Name>"},
         fields({"R02", "1.40", "", "", "", "", "", "", "", "MM_NAME=A&amp;B"})},
        {"R02 malformed ExtData leaves the field empty",
         {.TransType = 2, .RefNum = "R", .ExtData = "<MM_ID>12"},
         fields({"R02", "1.40", "", "", "", "", "R", "", "", ""})},
        {"R02 texts unchanged, non-ASCII as Windows-1252",
         {.TransType = 2, .RefNum = " a&<b> \u00e9"},
         fields({"R02", "1.40", "", "", "", "", " a&<b> \xe9", "", "", ""})},
        // Failed, host and history reports: the version only.
        {"R04", {.TransType = 3, .EDCType = 1, .ExtData = both}, fields({"R04", "1.40"})},
        {"R06", {.TransType = 4, .RecordNum = "1"}, fields({"R06", "1.40"})},
        {"R08", {.TransType = 5, .CardType = 1}, fields({"R08", "1.40"})},
        // SAF summary: the indicator unchanged.
        {"R10 indicator 1", {.TransType = 6, .SAFIndicator = "1"}, fields({"R10", "1.40", "1"})},
        {"R10 indicator with blanks",
         {.TransType = 6, .SAFIndicator = " 02 "},
         fields({"R10", "1.40", " 02 "})},
        {"R10 empty indicator: body ends with FS", {.TransType = 6}, fields({"R10", "1.40", ""})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> buf;
        EXPECT_EQ(packReport::pack(&c.request, buf), 0);
        // Stops before buf[0] is read if no frame was added, and also rejects a report split over
        // several frames.
        ASSERT_EQ(buf.size(), 1u);
        EXPECT_EQ(bodyOf(buf[0]), c.body);
    }
}

TEST_F(PackReport, FrameBytesAreExact) {
    ReportRequest request{.TransType = 4};
    std::vector<std::string> buf;
    ASSERT_EQ(packReport::pack(&request, buf), 0);
    // LRC: 'R' ^ '0' ^ '6' ^ FS ^ '1' ^ '.' ^ '4' ^ '0' ^ ETX = 0x50.
    ASSERT_EQ(buf.size(), 1u);
    // The literal is split after \x1c because a hex escape takes in all hex digits that follow:
    // joined, the 1 of 1.40 would become part of it. Unlike the comparisons through bodyOf, this
    // one covers STX, ETX and the LRC too.
    EXPECT_EQ(buf[0],
              "\x02R06\x1c"
              "1.40\x03\x50"s);
}

TEST_F(PackReport, AppendsAfterWhatBufAlreadyHolds) {
    ReportRequest request{.TransType = 6, .SAFIndicator = "1"};
    // Starting with a filled buffer shows that pack neither clears nor overwrites it; the new
    // frame goes to the end.
    std::vector<std::string> buf = {"earlier"};
    ASSERT_EQ(packReport::pack(&request, buf), 0);
    ASSERT_EQ(buf.size(), 2u);
    EXPECT_EQ(buf[0], "earlier");
    EXPECT_EQ(bodyOf(buf[1]), fields({"R10", "1.40", "1"}));
}

TEST_F(PackReport, RefusesWithoutAppendingAndWritesOneRecord) {
    struct Case {
        const char* label;
        std::optional<ReportRequest> request;  // none: a null request
        int32_t code;
        std::string record;
    };
    // Zero and below count as not set (-1002); above 6, the last report, the type is wrong
    // (-1000). The lowest and highest int32_t show that both ranges reach to their ends.
    const std::vector<Case> cases = {
        {"no request", std::nullopt, -998, "packReport,request is null"},
        {"TransType unset", ReportRequest{}, -1002, "packReport,request no set"},
        {"TransType 0", ReportRequest{.TransType = 0}, -1002, "packReport,request no set"},
        {"lowest TransType", ReportRequest{.TransType = INT32_MIN}, -1002,
         "packReport,request no set"},
        {"TransType 7", ReportRequest{.TransType = 7, .EDCType = 0}, -1000,
         "packReport,trans type error"},
        {"highest TransType", ReportRequest{.TransType = INT32_MAX}, -1000,
         "packReport,trans type error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The log outlives a single pack call, so without this the next case would also see the
        // records of the earlier ones. Removing a file that does not exist does no harm.
        std::filesystem::remove(test::todaysLogFile());
        std::vector<std::string> buf = {"earlier"};
        // An absent request becomes a null pointer; a present one is passed by address, without a
        // copy.
        EXPECT_EQ(packReport::pack(c.request ? &*c.request : nullptr, buf), c.code);
        EXPECT_EQ(buf, std::vector<std::string>{"earlier"});
        EXPECT_EQ(packerErrors(), std::vector<std::string>{c.record});
    }
}

TEST_F(PackReport, SuccessWritesNoPackerRecord) {
    // ExtData is filled in so that reading its elements is part of the successful run.
    ReportRequest request{.TransType = 2, .ExtData = "<MM_ID>1</MM_ID>"};
    std::vector<std::string> buf;
    ASSERT_EQ(packReport::pack(&request, buf), 0);
    EXPECT_TRUE(packerErrors().empty());
}

// Packing keeps nothing between calls: concurrent packs of different requests each get
// their own frame.
TEST_F(PackReport, ConcurrentPacksDoNotMix) {
    // The requests differ in report type and in the fields they fill, so that a mix of two of them
    // would show in the frame.
    const std::vector<ReportRequest> requests = {
        {.TransType = 1, .EDCType = 1, .CardType = 1},
        {.TransType = 2, .PaymentType = 2, .RefNum = "R", .ExtData = "<MM_ID>1</MM_ID>"},
        {.TransType = 4},
        {.TransType = 6, .SAFIndicator = "9"},
    };
    test::expectConcurrentPacksAgree(requests, packReport::pack);
}

}  // namespace
}  // namespace velquin
