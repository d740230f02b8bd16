/*
 * Checks how the fields of a batch reply, already split into strings, end up in a BatchResponse.
 * Small helpers put the leading items in front of the fields under test and work out the command
 * number, which is handed to the unpacker apart from the items. The tests then read the filled
 * properties, the ExtData text built from the reply, and the return code and log line for a reply
 * with too many fields.
 */
#include "batch/unpackBatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace velquin {
namespace {

using test::InTempDir;
using test::readLines;
using test::todaysLogFile;

const std::string US = "\x1f";

// The four leading items come first, so rest[0] becomes items[4] and a test lists just what
// follows the result text.
std::vector<std::string> reply(std::vector<std::string> rest, std::string command = "B01",
                               std::string code = "000000") {
    std::vector<std::string> items = {command, "1.40", code, "OK"};
    items.insert(items.end(), rest.begin(), rest.end());
    return items;
}

// Reads the two digits after the letter: B13 gives 1 * 10 + 3 = 13. The command must have at least
// three characters with digits in those two places, as nothing is checked here.
int32_t number(const std::vector<std::string>& items) {
    return (items[0][1] - '0') * 10 + (items[0][2] - '0');
}

class UnpackBatchTest : public InTempDir {
  protected:
    std::unique_ptr<BatchResponse> response;
    int32_t unpack(const std::vector<std::string>& items) {
        return unpackBatch().unpack(number(items), items, response);
    }
};

// The first field is a group split on US, and the next two are lists split on =. A list may be
// shorter than its set of properties: 1500=250 fills the credit and debit amounts, and the EBT and
// CHECK amounts come out as empty strings. In the last field the three failure figures go to their
// own properties, MM_NAME turns into the element MM_Name, and the entry without = is dropped.
TEST_F(UnpackBatchTest, BatchCloseFillsHostTotalsAndIdentity) {
    auto items = reply({"OK" + US + "APPROVED" + US + "123456" + US + "HC" + US + "77" + US + "12",
                        "3=1=0=0=0=0=0", "1500=250", "20261222101010", "TID9", "MID8",
                        "MM_NAME=Shop & Co" + US + "FAILEDCOUNT=2" + US + "FAILEDTRANSNO=17" + US +
                            "SAFFAILEDCOUNT=4" + US + "ZONE=north" + US + "noequals"});
    ASSERT_EQ(unpack(items), 0);
    const BatchResponse& r = *response;
    EXPECT_EQ(r.ResultCode, "000000");
    EXPECT_EQ(r.ResultTxt, "OK");
    EXPECT_EQ(r.HostResponse, "OK");
    EXPECT_EQ(r.Message, "APPROVED");
    EXPECT_EQ(r.AuthCode, "123456");
    EXPECT_EQ(r.HostCode, "HC");
    EXPECT_EQ(r.HostTraceNum, "77");
    EXPECT_EQ(r.BatchNum, "12");
    EXPECT_EQ(r.CreditCount, "3");
    EXPECT_EQ(r.DebitCount, "1");
    EXPECT_EQ(r.CHECKCount, "0");
    EXPECT_EQ(r.CreditAmount, "1500");
    EXPECT_EQ(r.DebitAmount, "250");
    EXPECT_EQ(r.EBTAmount, "");
    EXPECT_EQ(r.CHECKAmount, "");
    EXPECT_EQ(r.Timestamp, "20261222101010");
    EXPECT_EQ(r.TID, "TID9");
    EXPECT_EQ(r.MID, "MID8");
    EXPECT_EQ(r.BatchFailedCount, "2");
    EXPECT_EQ(r.BatchFailedRefNum, "17");
    EXPECT_EQ(r.SAFFailedCount, "4");
    EXPECT_EQ(r.ExtData, "<MM_Name>Shop &amp; Co</MM_Name><ZONE>north</ZONE>");
    EXPECT_EQ(r.VisaAmount, "");  // no reply carries the card-brand totals
    EXPECT_EQ(r.ExtendedCount, "");
}

TEST_F(UnpackBatchTest, EmptyHostGroupLeavesEveryHostPropertyEmpty) {
    ASSERT_EQ(unpack(reply({"", "", ""})), 0);
    for (const auto* p : {&response->HostResponse, &response->Message, &response->AuthCode,
                          &response->HostCode, &response->HostTraceNum, &response->BatchNum}) {
        EXPECT_EQ(*p, "");
    }
    EXPECT_EQ(response->BatchFailedCount, std::nullopt);  // only extra items set these
}

// An empty line between two separators is kept as an empty element, so the number and order of the
// lines survive.
TEST_F(UnpackBatchTest, ForceCloseLinesGoToExtData) {
    auto items = reply({"OK", "2", "first line" + US + US + "third <3>", "TS", "T", "M"}, "B03");
    ASSERT_EQ(unpack(items), 0);
    EXPECT_EQ(response->ExtData, "<Line>first line</Line><Line /><Line>third &lt;3&gt;</Line>");
    EXPECT_EQ(response->Timestamp, "TS");
}

TEST_F(UnpackBatchTest, SafUploadFigures) {
    auto items = reply({"10", "5000", "TS", "8", "4000", "2", "1000"}, "B09");
    ASSERT_EQ(unpack(items), 0);
    EXPECT_EQ(response->SAFTotalCount, "10");
    EXPECT_EQ(response->SAFTotalAmount, "5000");
    EXPECT_EQ(response->SAFUploadedCount, "8");
    EXPECT_EQ(response->SAFUploadedAmount, "4000");
    EXPECT_EQ(response->SAFFailedCount, "2");
    EXPECT_EQ(response->SAFFailedTotal, "1000");
    EXPECT_EQ(response->ExtData, "");
}

// The return value tells whether the reply could be unpacked, not how the request fared: a result
// code other than 000000 still gives 0.
TEST_F(UnpackBatchTest, DeleteTransactionCarriesOnlyTheResult) {
    ASSERT_EQ(unpack(reply({}, "B13", "100023")), 0);
    EXPECT_EQ(response->ResultCode, "100023");
    EXPECT_EQ(response->CreditCount, "");
    EXPECT_EQ(response->SAFDeletedCount, "");
    EXPECT_EQ(response->ExtData, "");
}

TEST_F(UnpackBatchTest, FieldCountLimit) {
    std::vector<std::string> twelve = reply({"", "", "", "", "", "", "", ""});
    ASSERT_EQ(twelve.size(), 12u);
    EXPECT_EQ(unpack(twelve), 0);

    twelve.push_back("");
    EXPECT_EQ(unpack(twelve), -1);
    ASSERT_NE(response, nullptr);
    // The same pointer still held the response of the accepted reply before this call, so a result
    // code without a value shows that nothing of it is carried over.
    EXPECT_EQ(response->ResultCode, std::nullopt);
    auto lines = readLines(todaysLogFile());
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("unpackBatch response error, fields len > 10"), std::string::npos);
}

// Extra item keys come from the terminal: they must not break or inject into ExtData.
TEST_F(UnpackBatchTest, ExtraItemKeysThatAreNoXmlNamesAreLeftOut) {
    auto items =
        reply({"A><script>=1" + US + "=empty" + US + "two words=2" + US + "ok=<b>"}, "B05");
    ASSERT_EQ(unpack(items), 0);
    EXPECT_EQ(response->ExtData, "<ok>&lt;b&gt;</ok>");
}

TEST_F(UnpackBatchTest, UnknownCommandNumbersFillNothing) {
    for (int32_t command : {0, 2, 14, -1, 99}) {
        SCOPED_TRACE(command);
        auto items = reply({"OK"});
        // Calls the unpacker directly, since the helper would derive 1 from the item B01. The
        // number passed in decides what is filled, not the item text. The result code is then an
        // empty string, unlike in the refused reply above, where it has no value.
        ASSERT_EQ(unpackBatch().unpack(command, items, response), 0);
        EXPECT_EQ(response->ResultCode, "");
        EXPECT_EQ(response->ExtData, "");
    }
}

}  // namespace
}  // namespace velquin
