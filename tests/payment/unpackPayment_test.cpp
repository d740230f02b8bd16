/*
 * Runs payment replies through unpackPayment and compares the return value, the resulting
 * PaymentResponse and the log records with expected ones. reply() builds the field list, the
 * fixture's unpack() derives the command number from its first field and makes the call, and
 * check() walks kPropertyNames to compare property by property. The fixture's response is shared
 * by the rows of a test, so table loops reset it before each call, or put a known object there to
 * see that a failure keeps it. takeRecords() empties the log while reading it, so each later
 * reading sees only newer records.
 */
#include "payment/unpackPayment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ExtFragment.h"
#include "core/common.h"
#include "support/Frames.h"
#include "support/TempDir.h"

namespace velquin {
namespace {

using namespace std::string_literals;
using Text = std::optional<std::string>;
using test::items;

const std::string US(1, common::US);

// A reply: command, version, result code and text, then the reply's own fields from 4 on.
std::vector<std::string> reply(const std::string& command, std::vector<std::string> rest,
                               const std::string& code = "000000",
                               const std::string& text = "APPROVED") {
    // This local vector hides the test::items helper inside the function. The four fixed fields
    // put the first element of rest at index 4, so nine further fields make a reply of 13 and ten
    // make one of 14.
    std::vector<std::string> items = {command, "1.40", code, text};
    items.insert(items.end(), rest.begin(), rest.end());
    return items;
}

// Reads the two characters after the leading letter as decimal digits: "T13" gives 1 * 10 + 3 =
// 13. The letter itself is not looked at, and the text must have at least three characters with
// digits in the last two places.
int32_t numberOf(const std::string& command) {
    return (command[1] - '0') * 10 + (command[2] - '0');
}

// Texts of this unpacker's error records so far; clears the log for the next row.
std::vector<std::string> takeRecords() {
    std::vector<std::string> texts;
    for (const std::string& line : test::readLines(test::todaysLogFile())) {
        // Lines from other sources may stand in the same log, so only those with this unpacker's
        // error tag count towards the result.
        if (line.find("ERROR:[unpackPayment-") == std::string::npos) continue;
        // The separator is four characters long, hence the + 4 to reach the text behind it. A line
        // without it is kept whole instead of being dropped, so it still shows up in the
        // comparison.
        const size_t at = line.find("} : ");
        texts.push_back(at == std::string::npos ? line : line.substr(at + 4));
    }
    // Removing the file is what clears the log; it discards the lines skipped above as well. The
    // texts are copies, so they outlive the file.
    std::filesystem::remove(test::todaysLogFile());
    return texts;
}

using Property = Text PaymentResponse::*;
// Pairs each name with a member pointer so that loops can reach the properties generically. The
// order matters: ItemNamesAndResponseValues takes the index in this table as the item number, so
// an entry put in the middle shifts the expected values of those after it. A property missing here
// is not compared by check().
const std::vector<std::pair<std::string, Property>> kPropertyNames = {
    {"AuthCode", &PaymentResponse::AuthCode},
    {"ApprovedAmount", &PaymentResponse::ApprovedAmount},
    {"AvsResponse", &PaymentResponse::AvsResponse},
    {"BogusAccountNum", &PaymentResponse::BogusAccountNum},
    {"CardType", &PaymentResponse::CardType},
    {"CvResponse", &PaymentResponse::CvResponse},
    {"HostCode", &PaymentResponse::HostCode},
    {"HostResponse", &PaymentResponse::HostResponse},
    {"Message", &PaymentResponse::Message},
    {"RefNum", &PaymentResponse::RefNum},
    {"RawResponse", &PaymentResponse::RawResponse},
    {"RemainingBalance", &PaymentResponse::RemainingBalance},
    {"ExtraBalance", &PaymentResponse::ExtraBalance},
    {"RequestedAmount", &PaymentResponse::RequestedAmount},
    {"ResultCode", &PaymentResponse::ResultCode},
    {"ResultTxt", &PaymentResponse::ResultTxt},
    {"Timestamp", &PaymentResponse::Timestamp},
    {"ExtData", &PaymentResponse::ExtData},
    {"SigFileName", &PaymentResponse::SigFileName},
};

// Items 0 to this one are the first properties, in declaration order.
constexpr size_t kLastPropertyItem = 16;

// One row of the reply table. command selects the layout, fields are appended behind the four
// fixed ones, and the two expectations are handed to check().
struct Case {
    const char* label;
    std::string command;
    std::vector<std::string> fields;                     // from field 4 on
    std::vector<std::pair<std::string, Text>> expected;  // properties not named are ""
    // The exact expected text of ExtData, elements in order and without separators; it is compared
    // as a string, so a changed element order fails the row.
    std::string extData;
};

// Fixture that owns the response under test. GoogleTest builds a new fixture object for each
// TEST_F, so response starts as null there, but rows looped over inside one test share it.
class UnpackPaymentTest : public test::InTempDir {
  protected:
    std::unique_ptr<PaymentResponse> response;

    int32_t unpack(const std::vector<std::string>& items, const std::string& path = "") {
        // The command number is passed separately from the fields, and here both come from
        // items[0], which therefore must exist. A new unpackPayment object is made for each call,
        // so no member state can pass from one row to the next.
        return unpackPayment().unpack(numberOf(items[0]), items, response, 1, path);
    }

    // Every mapped property is "" unless named; RawResponse and SigFileName have no value.
    void check(const Case& c) {
        // A fatal assertion returns only from check(), not from the calling test; its job here is
        // to prevent the dereference below when no response was made.
        ASSERT_NE(response, nullptr);
        for (const auto& [name, property] : kPropertyNames) {
            // The expectation is built in layers: first the default, then the values that reply()
            // puts in by default, then the row's ExtData. The named values come last, so a row can
            // override any of the earlier layers.
            Text want = name == "RawResponse" || name == "SigFileName" ? std::nullopt : Text("");
            if (name == "ResultCode") want = "000000";
            if (name == "ResultTxt") want = "APPROVED";
            if (name == "ExtData") want = c.extData;
            for (const auto& [named, value] : c.expected)
                if (named == name) want = value;
            EXPECT_EQ((*response).*property, want) << name;
        }
    }
};

// For T01 the fields from 4 on are host, a field given as "01" here, amount, account, trace, AVS,
// commercial, MOTO and additional. Other commands drop some: T11 has no account, so its trace is
// field 7, and T13 has the check group there instead. ExtData follows its own fixed order, not
// that of the reply: the last account part, PLCardPresent, comes out ahead of PLEntryMode, the
// second one.
TEST_F(UnpackPaymentTest, ReplyBodiesFillPropertiesAndExtData) {
    // RequestedAmount is no field of the reply but the sum of the first two amount parts: 1000 and
    // 500 give 1500, and " -100 " with "+50" gives -50, while both parts keep their original
    // spelling. If the sum can't be formed it stays "" and the call still succeeds. For a check
    // account, nine characters are enough to fill BogusAccountNum and two are not.
    const std::vector<Case> cases = {
        {"host and amount groups",
         "T01",
         {items({"00", "APPROVED", "A1", "HC", "7", "5"}), "01", items({"1000", "500"})},
         {{"HostResponse", "00"},
          {"Message", "APPROVED"},
          {"AuthCode", "A1"},
          {"HostCode", "HC"},
          {"ApprovedAmount", "1000"},
          {"RequestedAmount", "1500"}},
         "<AmountDue>500</AmountDue><HostTraceNum>7</HostTraceNum><BatchNum>5</BatchNum>"},
        {"every amount part",
         "T01",
         {"", "01", items({"1", "2", "3", "4", "5", "6", "7", "8"})},
         {{"ApprovedAmount", "1"},
          {"RequestedAmount", "3"},
          {"RemainingBalance", "7"},
          {"ExtraBalance", "8"}},
         "<AmountDue>2</AmountDue><TipAmount>3</TipAmount><CashBackAmout>4</CashBackAmout>"
         "<MerchantFee>5</MerchantFee><TaxAmount>6</TaxAmount>"},
        {"amount alone loses its leading zeros in the sum",
         "T01",
         {"", "01", "0100"},
         {{"ApprovedAmount", "0100"}, {"RequestedAmount", "100"}},
         ""},
        {"empty amount group", "T01", {"", "01", ""}, {}, ""},
        {"amount due alone",
         "T01",
         {"", "01", items({"", "250"})},
         {{"RequestedAmount", "250"}},
         "<AmountDue>250</AmountDue>"},
        {"signs and blanks",
         "T01",
         {"", "01", items({" -100 ", "+50"})},
         {{"ApprovedAmount", " -100 "}, {"RequestedAmount", "-50"}},
         "<AmountDue>+50</AmountDue>"},
        {"sum beyond 32 bits is exact",
         "T01",
         {"", "01", items({"2147483647", "1"})},
         {{"ApprovedAmount", "2147483647"}, {"RequestedAmount", "2147483648"}},
         "<AmountDue>1</AmountDue>"},
        {"sum beyond 64 bits is left empty",
         "T01",
         {"", "01", items({"9223372036854775807", "1"})},
         {{"ApprovedAmount", "9223372036854775807"}},
         "<AmountDue>1</AmountDue>"},
        {"amount that is no integer leaves the sum empty",
         "T01",
         {"", "01", items({"12.50", "1"})},
         {{"ApprovedAmount", "12.50"}},
         "<AmountDue>1</AmountDue>"},
        {"every account part",
         "T01",
         {"", "01", "",
          items({"4111", "E", "1225", "F", "V1", "NA", "01", "JOHN", "M", "CVV", "1"})},
         {{"BogusAccountNum", "4111"}, {"CardType", "VISA"}, {"CvResponse", "M"}},
         "<PLCardPresent>1</PLCardPresent><PLEntryMode>E</PLEntryMode>"
         "<PLNameOnCard>JOHN</PLNameOnCard><ExpDate>1225</ExpDate><EBTType>F</EBTType>"
         "<VoucherNum>V1</VoucherNum><NewAccountNo>NA</NewAccountNo><CVVMessage>CVV</CVVMessage>"},
        {"card code 02",
         "T01",
         {"", "01", "", items({"", "", "", "", "", "", "02"})},
         {{"CardType", "MASTERCARD"}},
         ""},
        {"card code 99",
         "T01",
         {"", "01", "", items({"", "", "", "", "", "", "99"})},
         {{"CardType", "OTHER"}},
         ""},
        {"card code 16 with blanks",
         "T01",
         {"", "01", "", items({"", "", "", "", "", "", " 16 "})},
         {{"CardType", "WRIGHTEXPRESS"}},
         ""},
        {"card code +3",
         "T01",
         {"", "01", "", items({"", "", "", "", "", "", "+3"})},
         {{"CardType", "AMEX"}},
         ""},
        {"short account kept without a check group",
         "T01",
         {"", "01", "", "123"},
         {{"BogusAccountNum", "123"}},
         ""},
        {"trace, AVS, commercial and MOTO groups",
         "T01",
         {"", "01", "", "", items({"R1", "ECR9", "20240101120000"}), items({"Y", "MATCH"}),
          items({"PO", "CC", "TE", "TEID", "MTID", "DZ", "PD"}),
          items({"M0", "M1", "M2", "M3", "M4", "M5"})},
         {{"RefNum", "R1"}, {"Timestamp", "20240101120000"}, {"AvsResponse", "Y"}},
         "<PLPONumber>PO</PLPONumber><PLCustCode>CC</PLCustCode><ECRRefNum>ECR9</ECRRefNum>"
         "<AVSMessgae>MATCH</AVSMessgae><TaxExempt>TE</TaxExempt><TaxExemptID>TEID</TaxExemptID>"
         "<MerchantTaxID>MTID</MerchantTaxID><DestinationZipCode>DZ</DestinationZipCode>"
         "<ProductDescription>PD</ProductDescription><MOTOECommerceMode>M0</MOTOECommerceMode>"
         "<MOTOECommerceTransType>M1</MOTOECommerceTransType>"
         "<ECommerceSecureType>M2</ECommerceSecureType>"
         "<MOTOECommerceOrderNum>M3</MOTOECommerceOrderNum><Installments>M4</Installments>"
         "<CurrentInstallment>M5</CurrentInstallment>"},
        {"check reply takes the check account",
         "T13",
         {"", "01", "", items({"S", "R", "123456789", "C1", "CT", "IDT", "IDV", "B", "PH", "ZIP"}),
          "T1", "TABLE=3"},
         {{"BogusAccountNum", "123456789"}, {"RefNum", "T1"}},
         "<PLZip>ZIP</PLZip><CheckSaleType>S</CheckSaleType><CheckRoutingNum>R</CheckRoutingNum>"
         "<CheckNum>C1</CheckNum><CheckType>CT</CheckType><CheckIDType>IDT</CheckIDType>"
         "<CheckIDValue>IDV</CheckIDValue><Birth>B</Birth><PhoneNum>PH</PhoneNum>"
         "<TableNum>3</TableNum>"},
        {"short check account does not replace",
         "T13",
         {"", "01", "", items({"", "", "12"})},
         {},
         ""},
        {"debit reply: account, trace, additional",
         "T03",
         {"OK", "01", "700", items({"5555", "", "", "", "", "", "02"}), "R7", "TOKEN=tk"},
         {{"HostResponse", "OK"},
          {"ApprovedAmount", "700"},
          {"RequestedAmount", "700"},
          {"BogusAccountNum", "5555"},
          {"CardType", "MASTERCARD"},
          {"RefNum", "R7"}},
         "<Token>tk</Token>"},
        {"debit reply: a field after the layout goes nowhere",
         "T03",
         {"OK", "01", "700", items({"5555", "", "", "", "", "", "02"}), "R7", "TOKEN=tk", "extra"},
         {{"HostResponse", "OK"},
          {"ApprovedAmount", "700"},
          {"RequestedAmount", "700"},
          {"BogusAccountNum", "5555"},
          {"CardType", "MASTERCARD"},
          {"RefNum", "R7"}},
         "<Token>tk</Token>"},
        {"gift reply",
         "T07",
         {"", "01", items({"10", "", "", "", "", "", "90"}), "", "G1"},
         {{"ApprovedAmount", "10"},
          {"RequestedAmount", "10"},
          {"RemainingBalance", "90"},
          {"RefNum", "G1"}},
         ""},
        {"cash reply has no account group",
         "T11",
         {"", "01", "20", "C5", "TABLE=1"},
         {{"ApprovedAmount", "20"}, {"RequestedAmount", "20"}, {"RefNum", "C5"}},
         "<TableNum>1</TableNum>"},
        {"13 fields of T01: every field placed",
         "T01",
         {"H", "01", "1", "4000", "R", "Y", "PO", "M0", "TICKET=9"},
         {{"HostResponse", "H"},
          {"ApprovedAmount", "1"},
          {"RequestedAmount", "1"},
          {"BogusAccountNum", "4000"},
          {"RefNum", "R"},
          {"AvsResponse", "Y"}},
         "<PLPONumber>PO</PLPONumber><MOTOECommerceMode>M0</MOTOECommerceMode>"
         "<TicketNum>9</TicketNum>"},
        {"non-ASCII text stays the same characters",
         "T01",
         {items({"00", "Größe ✓"}), "01", "", "", "", "", "", "", "MM_NAME=Café Ü"},
         {{"HostResponse", "00"}, {"Message", "Größe ✓"}},
         "<MM_Name>Café Ü</MM_Name>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Without the reset, a call that set nothing could pass on the values of the previous row.
        response.reset();
        // Being fatal, this ends the whole test at the first row that doesn't return 0, and the
        // later rows are not run; differences found by check() let the loop go on.
        ASSERT_EQ(unpack(reply(c.command, c.fields)), 0);
        check(c);
    }
}

// For these commands the call succeeds but copies nothing from the reply: even ResultCode is ""
// although the reply carries "000000". The two properties without a value are still told apart
// from the empty ones.
TEST_F(UnpackPaymentTest, EvenCommandNumbersFillEmptyProperties) {
    for (const std::string command : {"T00", "T02", "T12"}) {
        SCOPED_TRACE(command);
        response.reset();
        ASSERT_EQ(unpack(reply(command, {"00", "01", "100", "4111", "R", "TABLE=1"})), 0);
        ASSERT_NE(response, nullptr);
        for (size_t i = 0; i < kPropertyNames.size(); ++i) {
            const auto& [name, property] = kPropertyNames[i];
            if (name == "RawResponse" || name == "SigFileName") {
                EXPECT_EQ((*response).*property, std::nullopt) << name;
            } else {
                EXPECT_EQ((*response).*property, "") << name;
            }
        }
    }
    // One reading after the loop covers the three commands together, since nothing clears the log
    // in between.
    EXPECT_TRUE(takeRecords().empty());
}

// The number argument decides, not the command text in the fields: the reply says T01, which would
// fill ResultCode with "000000", yet it stays "". 14 is the first number past T13, the highest
// command used in the reply table.
TEST_F(UnpackPaymentTest, CommandNumbersWithoutARowFillNothing) {
    for (int32_t command : {-1, 14, 99}) {
        SCOPED_TRACE(command);
        response.reset();
        // Calls the unpacker directly because the unpack() helper would take the number from the
        // reply and pass 1 for each round.
        ASSERT_EQ(unpackPayment().unpack(command, reply("T01", {"00"}), response, 1, ""), 0);
        EXPECT_EQ(response->ResultCode, "");
        EXPECT_EQ(response->ExtData, "");
    }
}

// A failed call must return -1, write exactly one record and leave the caller's object alone. The
// response is therefore filled beforehand, and both its address and a marker value are compared,
// which tells a replaced object from a changed one.
TEST_F(UnpackPaymentTest, FailuresLeaveTheResponseUntouched) {
    struct Failure {
        const char* label;
        std::vector<std::string> items;
        std::string record;
    };
    const std::string kTooMany = "unpackPayment payment response error,fields len > 13";
    // Four fixed fields and ten empty ones make 14, one more than the limit; the reply table has
    // the matching row with exactly 13, which succeeds.
    std::vector<Failure> failures = {
        {"14 fields", reply("T01", std::vector<std::string>(10, "")), kTooMany},
    };
    // Card codes that make the whole reply fail, though its other groups are fine. They border on
    // accepted ones: 16 and 99 are valid, 17 and 98 are not, and "+3" is read as a number while
    // "-1" and "1.0" are refused.
    for (const char* code : {"17", "00", "ab", "-1", "1.0", "2147483648", "98"}) {
        failures.push_back({code,
                            reply("T01", {"", "01", "", items({"", "", "", "", "", "", code})}),
                            "Payment unpack error"});
    }
    // Drops records written before the loop; inside it, the check at the end of each row also
    // clears the log for the next.
    takeRecords();
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.label);
        auto previous = std::make_unique<PaymentResponse>();
        previous->ResultCode = "kept";
        const PaymentResponse* before = previous.get();
        response = std::move(previous);
        EXPECT_EQ(unpack(f.items), -1);
        EXPECT_EQ(response.get(), before);
        EXPECT_EQ(response->ResultCode, "kept");
        // Comparing with a one-element vector also fails if a second record is written or none at
        // all.
        EXPECT_EQ(takeRecords(), std::vector<std::string>{f.record});
    }
}

// Unlike a bad card code, a bad amount is no failure: the call returns 0, and the record is the
// only sign besides the empty sum. The two texts tell a part that is no integer from a sum that
// doesn't fit in 64 bits, and both quote the two operands.
TEST_F(UnpackPaymentTest, AmountsThatCannotBeSummedAreRecorded) {
    takeRecords();
    ASSERT_EQ(unpack(reply("T01", {"", "01", items({"12.50", "1"})})), 0);
    EXPECT_EQ(takeRecords(),
              std::vector<std::string>{"unpackPayment,amount is no decimal integer: 12.50 + 1"});
    ASSERT_EQ(unpack(reply("T01", {"", "01", items({"9223372036854775807", "1"})})), 0);
    EXPECT_EQ(takeRecords(), std::vector<std::string>{
                                 "unpackPayment,amount sum out of range: 9223372036854775807 + 1"});
}

struct ExtraCase {
    const char* label;
    // Joined by items() into a single field, so the parts arrive as one group and not as separate
    // reply fields.
    std::vector<std::string> additional;  // parts of the additional group
    std::string extData;
    // Expected error texts in the order they are written; an empty list means that the row must
    // not log anything.
    std::vector<std::string> records;
};

// Ordinary items keep the reply order, while ADDLRSPDATA and then APPPN are put at the end. Those
// two alone produce no ExtData at all, which is why the markup rows also carry an item such as K=1
// or TABLE=1. Their values go in unchanged if well-formed, and otherwise are escaped and recorded.
// Ordinary values are always text, split from the key at the first =, so "K=a=b" gives a=b.
TEST_F(UnpackPaymentTest, AdditionalItems) {
    // The refused key is appended to this text, so for "=v", whose key is empty, the record is the
    // bare prefix. A part without any = is skipped with no record.
    const std::string kBadName = "unpackPayment,extra item name is no XML name: ";
    const std::vector<ExtraCase> cases = {
        {"keys renamed, own keys, a part without =, ADDLRSPDATA last",
         {"TABLE=5", "X1=a", "noequals", "ADDLRSPDATA=x"},
         "<TableNum>5</TableNum><X1>a</X1><ADDLRSPDATA>x</ADDLRSPDATA>",
         {}},
        {"only ADDLRSPDATA gives no ExtData", {"ADDLRSPDATA=x", "APPPN=y"}, "", {}},
        {"empty value in the short form", {"TOKEN="}, "<Token />", {}},
        {"the value may hold =", {"K=a=b"}, "<K>a=b</K>", {}},
        {"escaped text, control characters replaced",
         {"NOTE=<b>&\x01"},
         "<NOTE>&lt;b&gt;&amp;\xEF\xBF\xBD</NOTE>",
         {}},
        {"APPPN after ADDLRSPDATA whatever the reply order; later ones replace",
         {"APPPN=<a>1</a>", "ADDLRSPDATA=old", "GUEST=2", "ADDLRSPDATA=<b />"},
         "<GuestNum>2</GuestNum><ADDLRSPDATA><b /></ADDLRSPDATA><APPPN><a>1</a></APPPN>",
         {}},
        {"empty markup value", {"GUEST=2", "APPPN="}, "<GuestNum>2</GuestNum><APPPN></APPPN>", {}},
        {"markup that closes its element is carried as text",
         {"TABLE=1", "ADDLRSPDATA=</ADDLRSPDATA><Token>fake</Token><ADDLRSPDATA>"},
         "<TableNum>1</TableNum><ADDLRSPDATA>&lt;/ADDLRSPDATA&gt;&lt;Token&gt;fake&lt;/Token&gt;"
         "&lt;ADDLRSPDATA&gt;</ADDLRSPDATA>",
         {"unpackPayment,ADDLRSPDATA is no well-formed XML, carried as text"}},
        {"unbalanced markup is carried as text",
         {"TABLE=1", "APPPN=<a>"},
         "<TableNum>1</TableNum><APPPN>&lt;a&gt;</APPPN>",
         {"unpackPayment,APPPN is no well-formed XML, carried as text"}},
        {"keys that are no element names are left out",
         {"=v", "two words=1", "a<b>=2", "1abc=3", "ok=4", "x/y=5"},
         "<ok>4</ok>",
         {kBadName, kBadName + "two words", kBadName + "a<b>", kBadName + "1abc",
          kBadName + "x/y"}},
        {"non-ASCII key and value", {"Größe=ü"}, "<Größe>ü</Größe>", {}},
        {"names beginning with xml are names",
         {"XMLDATA=1", "xml-x=2"},
         "<XMLDATA>1</XMLDATA><xml-x>2</xml-x>",
         {}},
        {"a bare ampersand is no markup",
         {"K=1", "ADDLRSPDATA=a & b"},
         "<K>1</K><ADDLRSPDATA>a &amp; b</ADDLRSPDATA>",
         {"unpackPayment,ADDLRSPDATA is no well-formed XML, carried as text"}},
        {"an undefined entity is no markup",
         {"K=1", "APPPN=x&foo;y"},
         "<K>1</K><APPPN>x&amp;foo;y</APPPN>",
         {"unpackPayment,APPPN is no well-formed XML, carried as text"}},
        {"a reference to a control character is no markup",
         {"K=1", "APPPN=&#1;"},
         "<K>1</K><APPPN>&amp;#1;</APPPN>",
         {"unpackPayment,APPPN is no well-formed XML, carried as text"}},
        {"an ampersand in an attribute is no markup",
         {"K=1", "APPPN=<a b=\"1&2\"/>"},
         "<K>1</K><APPPN>&lt;a b=\"1&amp;2\"/&gt;</APPPN>",
         {"unpackPayment,APPPN is no well-formed XML, carried as text"}},
        {"well-formed markup with references goes in as it is",
         {"K=1", "APPPN=<a b='&#65;'>&lt;</a>"},
         "<K>1</K><APPPN><a b='&#65;'>&lt;</a></APPPN>",
         {}},
    };
    for (const ExtraCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears the log before the call so that c.records is compared only with what this row
        // wrote.
        takeRecords();
        response.reset();
        // The additional group is the ninth field after the fixed four, the last place in the T01
        // layout; the empty strings in front hold the positions of the groups between.
        ASSERT_EQ(unpack(reply("T01", {"", "01", "", "", "", "", "", "", items(c.additional)})), 0);
        EXPECT_EQ(response->ExtData, c.extData);
        // Checks the rule behind the escaping: whatever the reply contains, the finished ExtData
        // has to remain well-formed.
        EXPECT_TRUE(ExtFragment(response->ExtData).wellFormed());
        EXPECT_EQ(takeRecords(), c.records);
    }
}

// Each pair is sent alone, so ExtData must consist of exactly one element: TABLE=v becomes
// <TableNum>v</TableNum>. The lower-case key passes through as an ordinary name of its own.
TEST_F(UnpackPaymentTest, EveryRenamedKey) {
    const std::vector<std::pair<std::string, std::string>> renamed = {
        {"TABLE", "TableNum"},
        {"GUEST", "GuestNum"},
        {"TICKET", "TicketNum"},
        {"DISAMT", "DisamtNum"},
        {"CHGAMT", "ChgamtNum"},
        {"SIGNSTATUS", "SignStatusNum"},
        {"FPS", "FPSOffline"},
        {"FPSSIGN", "FPSSignStatusNum"},
        {"FPSRECEIPT", "FPSReceiptModeNum"},
        {"REPORTSTATUS", "ReportStatusNum"},
        {"TOKEN", "Token"},
        {"PRINTLINE1", "PrintLine1"},
        {"PRINTLINE2", "PrintLine2"},
        {"PRINTLINE3", "PrintLine3"},
        {"PRINTLINE4", "PrintLine4"},
        {"PRINTLINE5", "PrintLine5"},
        {"MM_NAME", "MM_Name"},
        {"EWICBENEFITEXPD", "eWICBenefitEXPD"},
        {"EWICBALANCE", "eWICBalance"},
        {"EWICDETAIL", "eWICDetail"},
        {"SETTLEMENTDATE", "SettlementDate"},
        {"HOSTECHODATA", "HostEchoData"},
        {"PINSTATUSNUM", "PINStatusNum"},
        {"table", "table"},  // keys are compared exactly
    };
    for (const auto& [key, element] : renamed) {
        SCOPED_TRACE(key);
        response.reset();
        // T03 is shorter than T01: the additional group is already the sixth field after the fixed
        // four, index 9.
        ASSERT_EQ(unpack(reply("T03", {"", "01", "", "", "", key + "=v"})), 0);
        EXPECT_EQ(response->ExtData, "<" + element + ">v</" + element + ">");
    }
}

// Checks the item numbering without a reply. Names exist up to item 60, and the numbers just
// outside, -1 and 61, give "" instead of failing.
TEST_F(UnpackPaymentTest, ItemNamesAndResponseValues) {
    const std::vector<std::pair<int32_t, std::string>> names = {
        {0, "AuthCode"},  {16, "Timestamp"}, {31, "EBTType"}, {44, "AVSMessgae"},
        {57, "BatchNum"}, {60, "TicketNum"}, {61, ""},        {-1, ""},
    };
    for (const auto& [item, name] : names) {
        SCOPED_TRACE(item);
        EXPECT_EQ(unpackPayment::getItemName(item), name);
    }

    PaymentResponse r;
    // Each item writes a value holding its own number, so a value that lands in the wrong property
    // shows where it came from. Items outside 0 to 16 must change no property, which leaves
    // ExtData and SigFileName, at index 17 and 18, without a value.
    for (int32_t item = -1; item <= 60; ++item)
        unpackPayment::setResponseValue(item, "v" + std::to_string(item), r);
    for (size_t i = 0; i < kPropertyNames.size(); ++i) {
        const auto& [name, property] = kPropertyNames[i];
        SCOPED_TRACE(name);
        // Items 0 to 16 are the first 17 properties in declaration order.
        Text want = i <= kLastPropertyItem ? Text("v" + std::to_string(i)) : std::nullopt;
        EXPECT_EQ(r.*property, want);
    }
}

}  // namespace
}  // namespace velquin
