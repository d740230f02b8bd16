/*
 * Checks how the split fields of a report reply turn into a ReportResponse. The command number
 * picks a layout, which says what property a field or group part fills; codes become names, and
 * details without a property of their own become XML elements in ExtData. The fixture's unpack
 * drops the previous response and runs a fresh unpacker, and check compares named properties of
 * the result. A reply with too many fields or a bad card code gives -1, while a bad transaction
 * type just leaves its property empty. Log records are read back through unpackErrors.
 */
#include "report/unpackReport.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "report/ReportReply.h"
#include "support/TempDir.h"

namespace velquin {
namespace {

using test::group;
using test::kUS;
using test::property;
using test::reply;
using test::unpackErrors;

struct Expect {
    std::string property;
    // A property that was never set differs from an empty one: an expected empty text does not
    // match an unset property.
    std::optional<std::string> value;
};

struct Case {
    const char* label;
    std::vector<std::string> items;
    std::vector<Expect> expected;
    // Passed on as the last argument of unpack; -1 is also what EDCType holds in a request where
    // no tender was chosen.
    int32_t requestEDC = -1;
};

class UnpackReport : public test::InTempDir {
  protected:
    std::unique_ptr<ReportResponse> response;
    int32_t unpack(const std::vector<std::string>& items, int32_t requestEDC = -1) {
        // Clears the result of an earlier call, so a response found afterwards was made by this
        // one, and null means that none was handed out.
        response.reset();
        return unpackReport().unpack(test::commandNumber(items), items, response, requestEDC);
    }
    // Compares just the listed properties. A failing ASSERT ends only this helper, so a caller
    // that loops over cases still goes on with the next one.
    void check(const Case& c) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(unpack(c.items, c.requestEDC), 0);
        ASSERT_NE(response, nullptr);
        for (const Expect& e : c.expected) {
            SCOPED_TRACE(e.property);
            EXPECT_EQ(property(*response, e.property), e.value);
        }
    }
};

// A local detail reply with every group filled; each part names itself.
std::vector<std::string> detailReply(const std::string& traceTimestamp = "20240102030405",
                                     const std::string& hostBatch = "B7") {
    // reply puts four items in front of the fields, so 13 fields make 17 items. The record count
    // is item 4, the tender item 7, the account group item 11 and the check group item 15. Tests
    // that swap a part rely on these indexes; a field added or moved here shifts them.
    return reply(
        "R03",
        {
            "12",                                                               // number of records
            "5",                                                                // record number
            group({"HR", "MSG", "AUTH1", "HC", "TRACE9", hostBatch}),           // host
            "01",                                                               // tender code
            "01",                                                               // transaction type
            "99",                                                               // original type
            group({"1000", "DUE", "TIP", "CB", "FEE", "TAX", "REM", "EXTRA"}),  // amount
            group({"4111", "EM", "1226", "EBT", "VN", "NEWACC", "02", "NAME", "CVR", "CVVM", "CP"}),
            group({"REF1", "ECR1", traceTimestamp}),                    // trace
            group({"CLERK", "SHIFT"}),                                  // cashier
            group({"PO", "CUST", "TE", "TEID", "MTID", "ZIP2", "PD"}),  // commercial
            group({"CST", "ROUT", "CHKACC", "CN", "CT", "IDT", "IDV", "BIRTH", "PHONE", "ZIP"}),
            group({"TABLE=4", "TOKEN=tok=en"}),  // additional
        });
}

TEST_F(UnpackReport, LocalDetailFillsEveryGroup) {
    auto items = detailReply();
    ASSERT_EQ(items.size(), 17u);  // the most a reply may have
    // The codes come back as names: tender 01 as CREDIT, type 01 as SALE, type 99 as REVERSAL,
    // card 02 as MASTERCARD. Account 4111 has four characters, so CHKACC from the check group is
    // not used. ExtData is compared as one string, so the order of the elements, which draws on
    // several groups in turn, and their spelling, CashBackAmout included, both count. TOKEN=tok=en
    // is cut at the first equals sign. Properties that belong to other reports are empty, not
    // unset.
    check({"R03 full",
           items,
           {{"ResultCode", "000000"},
            {"ResultTxt", "OK"},
            {"TotalRecord", "12"},
            {"RecordNumber", "5"},
            {"EDCType", "CREDIT"},
            {"PaymentType", "SALE"},
            {"OrigPaymentType", "REVERSAL"},
            {"HostResponse", "HR"},
            {"Message", "MSG"},
            {"AuthCode", "AUTH1"},
            {"HostCode", "HC"},
            {"HostTraceNum", "TRACE9"},
            {"BatchNum", "B7"},
            {"ApprovedAmount", "1000"},
            {"RemainingBalance", "REM"},
            {"ExtraBalance", "EXTRA"},
            {"BogusAccountNum", "4111"},
            {"CardType", "MASTERCARD"},
            {"CvResponse", "CVR"},
            {"RefNum", "REF1"},
            {"ECRRefNum", "ECR1"},
            {"Timestamp", "20240102030405"},
            {"ClerkID", "CLERK"},
            {"ShiftID", "SHIFT"},
            {"ReportType", ""},
            {"CreditCount", ""},
            {"VisaCount", ""},
            {"TransTotal", ""},
            {"ExtData",
             "<PLEntryMode>EM</PLEntryMode><PLNameOnCard>NAME</PLNameOnCard>"
             "<PLCardPresent>CP</PLCardPresent><PLZip>ZIP</PLZip><PLPONumber>PO</PLPONumber>"
             "<PLCustCode>CUST</PLCustCode><AmountDue>DUE</AmountDue><TipAmount>TIP</TipAmount>"
             "<CashBackAmout>CB</CashBackAmout><MerchantFee>FEE</MerchantFee>"
             "<TaxAmount>TAX</TaxAmount><ExpDate>1226</ExpDate><EBTType>EBT</EBTType>"
             "<VoucherNum>VN</VoucherNum><NewAccountNo>NEWACC</NewAccountNo>"
             "<CVVMessage>CVVM</CVVMessage><CheckSaleType>CST</CheckSaleType>"
             "<CheckRoutingNum>ROUT</CheckRoutingNum><CheckNum>CN</CheckNum>"
             "<CheckType>CT</CheckType><CheckIDType>IDT</CheckIDType>"
             "<CheckIDValue>IDV</CheckIDValue><Birth>BIRTH</Birth><PhoneNum>PHONE</PhoneNum>"
             "<TaxExempt>TE</TaxExempt><TaxExemptID>TEID</TaxExemptID>"
             "<MerchantTaxID>MTID</MerchantTaxID><DestinationZipCode>ZIP2</DestinationZipCode>"
             "<ProductDescription>PD</ProductDescription>"
             "<TableNum>4</TableNum><Token>tok=en</Token>"}}});
}

TEST_F(UnpackReport, SecondSourcesOfAccountTimestampAndBatch) {
    auto shortAccount = detailReply();
    shortAccount[11] = group({"411", "", "", "", "", "", ""});  // account shorter than 4
    auto bothShort = shortAccount;
    // The check group's account, CHK, has three characters as well, so it is no better source and
    // the first account, 411, is kept.
    bothShort[15] = group({"", "", "CHK"});
    auto noTraceTime = detailReply("");
    auto noHostBatch = detailReply("", "");

    // The source depends on the report: R03 and R05 take batch and time stamp from the host and
    // trace groups, R09 from its third and fourth fields. R05 begins with the host group and has
    // no record count, hence the empty TotalRecord. A blank source leaves the property empty.
    const std::vector<Case> cases = {
        {"short account: the check group's account",
         shortAccount,
         {{"BogusAccountNum", "CHKACC"}, {"CardType", ""}}},
        {"both short: the account stays", bothShort, {{"BogusAccountNum", "411"}}},
        {"R03 time stamp from the trace group", detailReply(), {{"Timestamp", "20240102030405"}}},
        {"R03 without trace time stamp", noTraceTime, {{"Timestamp", ""}}},
        {"R03 batch from the host group", detailReply(), {{"BatchNum", "B7"}}},
        {"R03 without host batch", noHostBatch, {{"BatchNum", ""}}},
        {"R05 batch and trace from the groups",
         reply("R05", {group({"HR", "M", "A", "H", "T", "B5"}), "02", "03", group({"250"}),
                       group({"5454", "", "", "", "", "", "99"}), group({"REF", "ECR", "TS5"})}),
         {{"BatchNum", "B5"},
          {"Timestamp", "TS5"},
          {"EDCType", "DEBIT"},
          {"PaymentType", "AUTH"},
          {"OrigPaymentType", ""},
          {"ApprovedAmount", "250"},
          {"CardType", "OTHER"},
          {"TotalRecord", ""}}},
        {"R09 time stamp and batch from their own fields",
         reply("R09", {"", "", "20240301", "B9"}),
         {{"Timestamp", "20240301"}, {"BatchNum", "B9"}, {"ExtData", ""}}},
    };
    for (const Case& c : cases) check(c);
}

TEST_F(UnpackReport, CodeConversions) {
    // Starts from a full reply each time and replaces the three code fields, so the cases do not
    // affect one another.
    auto detail = [](const std::string& tender, const std::string& type, const std::string& orig) {
        auto items = detailReply();
        items[7] = tender;
        items[8] = type;
        items[9] = orig;
        return items;
    };
    // Transaction types are read as numbers: " 1 " is SALE, +2 is RETURN and -0 is UNKNOWN.
    // Tenders are compared as text, so " 01" with its blank matches nothing. Numbers without a
    // type, 38 and 45, and empty codes give empty names.
    const std::vector<Case> cases = {
        {"ALL and UNKNOWN",
         detail("00", "00", "37"),
         {{"EDCType", "ALL"}, {"PaymentType", "UNKNOWN"}, {"OrigPaymentType", "REENTER"}}},
        {"CHECK, VOID",
         detail("07", "16", "+2"),
         {{"EDCType", "CHECK"}, {"PaymentType", "VOID"}, {"OrigPaymentType", "RETURN"}}},
        {"blanks and sign around numbers",
         detail("06", " 1 ", "-0"),
         {{"EDCType", "CASH"}, {"PaymentType", "SALE"}, {"OrigPaymentType", "UNKNOWN"}}},
        {"tender codes compare exactly",
         detail(" 01", "38", "45"),
         {{"EDCType", ""}, {"PaymentType", ""}, {"OrigPaymentType", ""}}},
        {"empty codes stay empty",
         detail("", "", ""),
         {{"EDCType", ""}, {"PaymentType", ""}, {"OrigPaymentType", ""}}},
    };
    for (const Case& c : cases) check(c);
    // Empty codes and numbers outside the table are not format errors: the log, which covers the
    // whole loop above, has no record of them.
    EXPECT_TRUE(unpackErrors("paymenttypezor2drovo").empty());
}

TEST_F(UnpackReport, TransactionTypeThatIsNoNumberIsEmptyAndLogged) {
    auto items = detailReply();
    // X is no number at all, unlike 38, which is merely outside the table: the name is empty in
    // both cases, but here a record is written. The original type in the next field is still
    // converted, so the error stays with its own field.
    items[8] = "X";
    ASSERT_EQ(unpack(items), 0);
    EXPECT_EQ(response->PaymentType, "");
    EXPECT_EQ(response->OrigPaymentType, "REVERSAL");
    auto records = unpackErrors("paymenttypezor2drovo");
    // Stops here if nothing was logged, as records[0] would then not exist.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].starts_with("unpack report,format error ")) << records[0];
}

TEST_F(UnpackReport, CardCodes) {
    struct CardCase {
        std::string code;
        std::optional<std::string> name;  // none: the unpack fails
        std::vector<std::string> records;
    };
    // 01 and 16 are the ends of the brand list and 99 is OTHER; an empty code gives an empty name.
    // 17, 0 and -1 are numbers outside the table and leave one record. V1, and 99999999999, which
    // is too large for int32_t, cannot be converted and leave two: first the exception, then the
    // format error.
    const std::vector<CardCase> cases = {
        {"01", "VISA", {}},
        {"16", "WRIGHTEXPRESS", {}},
        {" 7 ", "JCB", {}},
        {"99", "OTHER", {}},
        {"", "", {}},
        {"17", std::nullopt, {"unpack report format error"}},
        {"0", std::nullopt, {"unpack report format error"}},
        {"-1", std::nullopt, {"unpack report format error"}},
        {"V1", std::nullopt, {"unpackReport exception occur ", "unpack report format error"}},
        {"99999999999",
         std::nullopt,
         {"unpackReport exception occur ", "unpack report format error"}},
    };
    for (const CardCase& c : cases) {
        SCOPED_TRACE("card code '" + c.code + "'");
        // Each code needs a fresh log, because the number of records is compared code by code.
        std::filesystem::remove(test::todaysLogFile());
        auto items = detailReply();
        items[11] = group({"4111", "", "", "", "", "", c.code});
        int32_t result = unpack(items);
        auto records = unpackErrors();
        ASSERT_EQ(records.size(), c.records.size());
        // Only the beginning is compared, so a record may go on with details, such as the text of
        // an exception, that this test does not fix.
        for (size_t i = 0; i < records.size(); ++i)
            EXPECT_TRUE(records[i].starts_with(c.records[i])) << records[i];
        // A bad card code fails the whole reply, unlike a bad transaction type, and no partly
        // filled response may be handed out.
        if (!c.name) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(response, nullptr);
            continue;
        }
        ASSERT_EQ(result, 0);
        EXPECT_EQ(response->CardType, c.name);
    }
}

TEST_F(UnpackReport, HostReportLines) {
    // The second field is cut at each US. The count in the first field does not limit this: the
    // second case says 9 and has three lines, the outer two empty because the text starts and ends
    // with a US. With no field at all there is no Line element, not even an empty one.
    const std::vector<Case> cases = {
        {"two lines",
         reply("R07", {"2", "A" + kUS + "B", "DAILY", "20240101"}),
         {{"ExtData", "<Line>A</Line><Line>B</Line>"},
          {"ReportType", "DAILY"},
          {"Timestamp", "20240101"}}},
        {"empty lines kept, text escaped",
         reply("R07", {"9", kUS + "a<b>&c" + kUS, "", ""}),
         {{"ExtData", "<Line /><Line>a&lt;b&gt;&amp;c</Line><Line />"}, {"ReportType", ""}}},
        {"no lines field", reply("R07", {}), {{"ExtData", ""}, {"Timestamp", ""}}},
        {"non-ASCII kept",
         reply("R07", {"1", "Caf\u00e9"}),
         {{"ExtData", "<Line>Caf\u00e9</Line>"}}},
    };
    for (const Case& c : cases) check(c);
}

TEST_F(UnpackReport, HistoryTotalsPerTenderAsSent) {
    // The position in the list decides the tender: credit, debit, EBT, gift, loyalty, cash, check.
    // So 7 and -70, last in their lists, belong to the check properties. Values are copied as
    // text, which keeps the sign.
    check({"R09 counts and amounts",
           reply("R09", {"1=2=3=4=5=6=7", "10=20=30=40=50=60=-70", "TS", "B"}),
           {{"CreditCount", "1"},
            {"DebitCount", "2"},
            {"EBTCount", "3"},
            {"GiftCount", "4"},
            {"LoyaltyCount", "5"},
            {"CashCount", "6"},
            {"CHECKCount", "7"},
            {"CreditAmount", "10"},
            {"DebitAmount", "20"},
            {"EBTAmount", "30"},
            {"GiftAmount", "40"},
            {"LoyaltyAmount", "50"},
            {"CashAmount", "60"},
            {"CHECKAmount", "-70"},
            {"TransTotal", ""},
            {"ExtData", ""}}});
    // Missing entries leave their properties empty, and x and y pass although they are no numbers.
    check({"R09 short lists",
           reply("R09", {"1", "x=y"}),
           {{"CreditCount", "1"},
            {"DebitCount", ""},
            {"CreditAmount", "x"},
            {"DebitAmount", "y"},
            {"EBTAmount", ""}}});
}

TEST_F(UnpackReport, SafSummaryPerCardBrand) {
    // Counts and amounts arrive as two lists, while ExtData pairs them brand by brand: 1, 100, 2,
    // 200. Brands past the end of the lists are empty and add no Line.
    check({"R11 two brands",
           reply("R11", {"1=2", "100=200"}),
           {{"VisaCount", "1"},
            {"VisaAmount", "100"},
            {"MasterCardCount", "2"},
            {"MasterCardAmount", "200"},
            {"AMEXCount", ""},
            {"WrightExpressAmount", ""},
            {"ExtData", "<Line>1</Line><Line>100</Line><Line>2</Line><Line>200</Line>"}}});
    std::string counts, amounts;
    // Brand i gets count i and amount 100 times i, so a value shows its position: 7 belongs to
    // enRoute, 13 and 1300 to Fuelman. The equals sign goes before each entry but the first.
    for (int i = 1; i <= 16; ++i) {
        counts += (i > 1 ? "=" : "") + std::to_string(i);
        amounts += (i > 1 ? "=" : "") + std::to_string(i * 100);
    }
    check({"R11 every brand",
           reply("R11", {counts, amounts}),
           {{"enRouteCount", "7"},
            {"ExtendedAmount", "800"},
            {"FuelmanCount", "13"},
            {"FuelmanAmount", "1300"},
            {"WrightExpressCount", "16"},
            {"WrightExpressAmount", "1600"}}});
}

TEST_F(UnpackReport, AdditionalItemsBecomeNamedElements) {
    // Known keys turn into fixed element names; a key without one, such as ZONE, becomes the
    // element name itself. EMPTY= gives an empty element, noequals gives none, and EQ=a=b is cut
    // at the first equals sign, so its value is a=b. The ampersand in a value is escaped.
    auto items = reply(
        "R01",
        {"01", "",
         group({"TABLE=1", "GUEST=2", "TICKET=3", "DISAMT=4", "CHGAMT=5", "SIGNSTATUS=6", "FPS=7",
                "FPSSIGN=8", "FPSRECEIPT=9", "REPORTSTATUS=10", "TOKEN=11", "MM_NAME=Shop & Co",
                "HOSTECHODATA=12", "ZONE=north", "EMPTY=", "noequals", "EQ=a=b"})});
    check({"every key",
           items,
           {{"ExtData",
             "<TableNum>1</TableNum><GuestNum>2</GuestNum><TicketNum>3</TicketNum>"
             "<DisamtNum>4</DisamtNum><ChgamtNum>5</ChgamtNum><SignStatusNum>6</SignStatusNum>"
             "<FPSOffline>7</FPSOffline><FPSSignStatusNum>8</FPSSignStatusNum>"
             "<FPSReceiptModeNum>9</FPSReceiptModeNum><ReportStatusNum>10</ReportStatusNum>"
             "<Token>11</Token><MM_Name>Shop &amp; Co</MM_Name>"
             "<HostEchoData>12</HostEchoData><ZONE>north</ZONE><EMPTY /><EQ>a=b</EQ>"},
            {"TransTotal", ""}}});
}

// Keys come from the terminal: they must neither break nor inject into ExtData.
TEST_F(UnpackReport, AdditionalKeysThatAreNoXmlNamesAreLeftOut) {
    // The first three keys are dropped, one for its angle brackets, one for being empty and one
    // for its blank, with one log record each. xmlns is accepted as an element name. Special
    // characters in a value are no reason to refuse the item: the value of ok is escaped and kept.
    auto items = reply(
        "R01", {"01", "", group({"A><script>=1", "=empty", "two words=2", "xmlns=3", "ok=<b>"})});
    ASSERT_EQ(unpack(items), 0);
    EXPECT_EQ(response->ExtData, "<xmlns>3</xmlns><ok>&lt;b&gt;</ok>");
    EXPECT_EQ(unpackErrors().size(), 3u);
}

TEST_F(UnpackReport, MoreThanSeventeenFieldsFail) {
    auto eighteen = detailReply();
    // An empty field counts too: 17 + 1 = 18 is over the limit.
    eighteen.push_back("");
    // unpack is called directly below, since the fixture's helper would clear the response that
    // has to survive. The raw pointer shows that the object was not replaced, the unset ResultCode
    // that it was not filled.
    response = std::make_unique<ReportResponse>();
    const ReportResponse* before = response.get();
    EXPECT_EQ(unpackReport().unpack(3, eighteen, response, -1), -1);
    EXPECT_EQ(response.get(), before);  // untouched
    EXPECT_EQ(response->ResultCode, std::nullopt);
    EXPECT_EQ(unpackErrors(),
              std::vector<std::string>{"unpackReport response error,fields len > 17"});
}

TEST_F(UnpackReport, FieldsBeyondTheLayoutAreIgnored) {
    // 11 fields and the 4 items before them make 15, below the limit of 17, so the reply is
    // accepted. The R11 layout ends after the counts and the amounts; the values 3 to 11 must not
    // reach ExtData.
    auto items = reply("R11", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"});
    ASSERT_EQ(items.size(), 15u);
    check({"R11 with extra fields",
           items,
           {{"VisaCount", "1"},
            {"VisaAmount", "2"},
            {"ResultCode", "000000"},
            {"ExtData", "<Line>1</Line><Line>2</Line>"}}});
}

// Request numbers and numbers without a layout place nothing, so every property the
// tables fill is empty and the unpack still succeeds.
TEST_F(UnpackReport, CommandNumbersWithoutReplyLayoutFillNothing) {
    auto items = detailReply();
    // The replies unpacked elsewhere in these tests have odd numbers from 1 to 11. This list takes
    // the numbers between and next to them and some far outside, down to the lowest int32_t.
    for (int32_t command : {0, 2, 4, 6, 8, 10, 12, 13, -1, 99, INT32_MIN}) {
        SCOPED_TRACE(command);
        response.reset();
        // Called directly, because the helper would take the number from the items, an R03 reply
        // here, and ignore command.
        ASSERT_EQ(unpackReport().unpack(command, items, response, 1), 0);
        ASSERT_NE(response, nullptr);
        for (const auto& [name, member] : test::reportProperties()) {
            SCOPED_TRACE(name);
            // The dereference binds tighter than the member access, so this reads
            // (*response).*member, the property that the table entry points to.
            EXPECT_EQ(*response.*member, "");
        }
    }
}

TEST_F(UnpackReport, EveryPropertyHasAValueAfterAnUnpack) {
    // This reply has no fields at all, yet each listed property must hold a text, so callers need
    // not tell unset from empty after a successful unpack.
    ASSERT_EQ(unpack(reply("R01", {})), 0);
    for (const auto& [name, member] : test::reportProperties()) {
        SCOPED_TRACE(name);
        EXPECT_NE(*response.*member, std::nullopt);
    }
    EXPECT_EQ(response->ResultCode, "000000");
    EXPECT_EQ(response->ResultTxt, "OK");
}

}  // namespace
}  // namespace velquin
