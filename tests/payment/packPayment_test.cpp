/*
 * Packs PaymentRequest values into wire frames and compares the bytes with expected ones. Most
 * tests are tables of rows handed to expectBodies, where ext builds the ExtData input and body the
 * expected text between STX and ETX. The others look at what surrounds a body: the frame bytes and
 * check value, what happens to the output list, the return code and log record of a refusal, and
 * calls from several threads. Tests that count records in a loop delete the day's log before each
 * row, because it accumulates.
 */
#include "payment/packPayment.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/PackSupport.h"
#include "core/common.h"
#include "payment/PaymentGroups.h"
#include "support/Frames.h"
#include "support/TempDir.h"

// Rows name only the request fields they set (designated initializers); the others keep
// their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace velquin {
namespace {

using namespace std::string_literals;
using test::bodyOf;
using test::items;
using test::joined;

// Two levels of separators: FS stands between the fields of a body, US between the items inside
// one field.
const std::string FS(1, common::FS);
const std::string US(1, common::US);

// A body: command, version, transaction code, then the command's fields, all joined by FS.
std::string body(const std::string& command, const std::string& transCode,
                 const std::vector<std::string>& fields) {
    // Empty fields keep their FS, even at the end: body("T10", "01", {"100", "", "", ""}) ends in
    // 100 and three FS. Only US is trimmed from the end of a group.
    std::vector<std::string> all = {command, "1.40", transCode};
    all.insert(all.end(), fields.begin(), fields.end());
    return joined(all, FS);
}

// An ExtData fragment of the given elements, in this order.
std::string ext(const std::vector<std::pair<std::string, std::string>>& elements) {
    std::string out;
    // Values go in without escaping, so a row can pass references, raw markup or nested elements
    // to the reader on purpose.
    for (const auto& [name, value] : elements) out += "<" + name + ">" + value + "</" + name + ">";
    return out;
}

// Error records in today's log of the working directory from the given source and function.
std::vector<std::string> errorRecords(const std::string& source, const std::string& function) {
    // Returns whole lines, not just the texts, so callers compare the end of a line. Both the
    // source and the function must match, since one source can log from several functions.
    std::vector<std::string> out;
    for (const std::string& line : test::readLines(test::todaysLogFile())) {
        if (line.find("ERROR:[" + source + "-") != std::string::npos &&
            line.find(function) != std::string::npos)
            out.push_back(line);
    }
    return out;
}

// The function name is matched as it is written in the log, with a capital V, unlike the namespace
// in the code.
std::vector<std::string> packerErrors() {
    return errorRecords("packPayment", "Velquin::packPayment::packItems");
}

// Counts what the ExtData reader logs, apart from the packer's own records, so a test can tell a
// refused request from unreadable ExtData.
std::vector<std::string> extReaderErrors() {
    return errorRecords("common", "Velquin::common::readFromExt");
}

// Every test runs in its own working directory: the packer's records (and those of the
// ExtData reader) go to the log file there.
class PackPayment : public test::InTempDir {};

struct BodyCase {
    const char* label;
    PaymentRequest request;
    std::string body;  // wire bytes between STX and ETX
};

// Runs each row with a new output list. A failing ASSERT leaves only this helper: the remaining
// rows are skipped, but the calling test carries on.
void expectBodies(const std::vector<BodyCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> buf;
        EXPECT_EQ(packPayment::pack(&c.request, buf), 0);
        // Must stop here when the list is empty, as the next line reads its first entry.
        ASSERT_EQ(buf.size(), 1u);
        EXPECT_EQ(bodyOf(buf[0]), c.body);
    }
}

// The tender selects the command and how many fields follow: nine for credit, four for cash, five
// for check and six for debit, EBT, gift and loyalty. The two-digit code is looked up, not
// computed from TransType: 2 gives 01, 14 gives 10 and 45 gives 37, while 28 under loyalty shares
// 01 with a sale.
TEST_F(PackPayment, LaysOutEachCommandsFields) {
    // The voucher flag shows up as item 3 of the account group. The three items before it are
    // empty, so the field is three US and a V.
    const std::string voucher = ext({{"EBTFoodStampVoucher", "T"}});
    expectBodies({
        {"credit sale, amount only: eight empty fields follow",
         {.TenderType = 1, .TransType = 2, .Amount = "100"},
         body("T00", "01", {"100", "", "", "", "", "", "", "", ""})},
        {"cash sale: amount, trace, cashier, additional",
         {.TenderType = 8, .TransType = 2, .Amount = "100"},
         body("T10", "01", {"100", "", "", ""})},
        {"debit return",
         {.TenderType = 2, .TransType = 3, .Amount = "5"},
         body("T02", "02", {"5", "", "", "", "", ""})},
        {"gift reload",
         {.TenderType = 6, .TransType = 14},
         body("T06", "10", {"", "", "", "", "", ""})},
        {"loyalty redeem",
         {.TenderType = 7, .TransType = 28},
         body("T08", "01", {"", "", "", "", "", ""})},
        {"check sale: amount, check, trace, cashier, additional",
         {.TenderType = 3, .TransType = 2, .Amount = "100"},
         body("T12", "01", {"100", "", "", "", ""})},
        {"EBT food stamp voucher: three US then V",
         {.TenderType = 4, .TransType = 2, .ExtData = voucher},
         body("T04", "01", {"", US + US + US + "V", "", "", "", ""})},
        {"EBT cash benefit",
         {.TenderType = 5, .TransType = 2},
         body("T04", "01", {"", items({"", "", "", "C"}), "", "", "", ""})},
        {"EBT with EBTType",
         {.TenderType = 9, .TransType = 2, .ExtData = ext({{"EBTType", "F"}})},
         body("T04", "01", {"", items({"", "", "", "F"}), "", "", "", ""})},
        {"transaction type UNKNOWN has code 00",
         {.TenderType = 1, .TransType = 0},
         body("T00", "00", {"", "", "", "", "", "", "", "", ""})},
        {"last transaction type",
         {.TenderType = 2, .TransType = 45},
         body("T02", "37", {"", "", "", "", "", ""})},
    });
}

// In these groups an item is known by its position alone, so an empty one in the middle must keep
// its US. The amounts show it: Amount is item 0 and TaxAmt item 4, so 100 and 8 are joined by four
// US, and the unused fuel amount after them leaves nothing.
TEST_F(PackPayment, BuildsThePositionalGroups) {
    // Account data for every item of the group except the EBT letter, which stays empty for a
    // credit card. Force is listed among the others with the value T and goes out as 1.
    const std::string card = ext({{"Account", "4111111111111111"},
                                  {"ExpDate", "1225"},
                                  {"CVV", "123"},
                                  {"VoucherNum", "V7"},
                                  {"Force", "T"},
                                  {"FirstName", "Ann"},
                                  {"LastName", "Lee"},
                                  {"CountryCode", "US"},
                                  {"StateCode", "CA"},
                                  {"CityName", "Fresno"},
                                  {"EmailAddress", "a@b.c"}});
    // Leaves the last two fields, additional group and echo, empty, so the rows below name only
    // the seven positional groups.
    auto credit = [](const std::string& amount, const std::string& account,
                     const std::string& trace, const std::string& avs, const std::string& cashier,
                     const std::string& commercial, const std::string& moto) {
        return body("T00", "01", {amount, account, trace, avs, cashier, commercial, moto, "", ""});
    };
    // Twenty-one items numbered 0 to 20. Because the last one is filled, nothing is trimmed and
    // the expected text holds all 20 US.
    std::vector<std::string> commercial(21);
    commercial[0] = "P";
    commercial[2] = "1";   // TaxExempt
    commercial[20] = "Z";  // AlternateTaxID
    // Designated initializers have to follow the order in which the members are declared, which is
    // not the order on the wire: CashBackAmt stands before TipAmt in a row but goes out after it.
    // The values 1 to 6 give the wire position. Force counts only as an exact capital T; t and 1
    // leave the item empty.
    expectBodies({
        {"every amount, in group order",
         {.TenderType = 1,
          .TransType = 2,
          .Amount = "1",
          .CashBackAmt = "3",
          .TipAmt = "2",
          .TaxAmt = "5",
          .SurchargeAmt = "4",
          .FuelAmt = "6"},
         credit(items({"1", "2", "3", "4", "5", "6"}), "", "", "", "", "", "")},
        {"empty items in the middle keep their US, none trails",
         {.TenderType = 1, .TransType = 2, .Amount = "100", .TaxAmt = "8"},
         credit("100" + US + US + US + US + "8", "", "", "", "", "", "")},
        {"full account group of a credit card",
         {.TenderType = 1, .TransType = 2, .ExtData = card},
         credit("",
                items({"4111111111111111", "1225", "123", "", "V7", "1", "Ann", "Lee", "US", "CA",
                       "Fresno", "a@b.c"}),
                "", "", "", "", "")},
        {"Force T alone",
         {.TenderType = 1, .TransType = 2, .ExtData = ext({{"Force", "T"}})},
         credit("", items({"", "", "", "", "", "1"}), "", "", "", "", "")},
        {"Force t is not set",
         {.TenderType = 1, .TransType = 2, .ExtData = ext({{"Force", "t"}})},
         credit("", "", "", "", "", "", "")},
        {"Force 1 is not set",
         {.TenderType = 1, .TransType = 2, .ExtData = ext({{"Force", "1"}})},
         credit("", "", "", "", "", "", "")},
        {"no EBT letter for a credit card",
         {.TenderType = 1,
          .TransType = 2,
          .ExtData = ext({{"EBTType", "F"}, {"EBTFoodStampVoucher", "T"}})},
         credit("", "", "", "", "", "", "")},
        {"trace group from properties and ExtData",
         {.TenderType = 1,
          .TransType = 2,
          .OrigRefNum = "O",
          .InvNum = "I",
          .ECRRefNum = "E",
          .AuthCode = "A",
          .ExtData = ext({{"OrigECRRefNum", "OE"}, {"TimeStamp", "TS"}}),
          .ECRTransID = "X"},
         credit("", "", items({"E", "I", "A", "O", "TS", "X", "OE"}), "", "", "", "")},
        {"OrigECRRefNum property is not sent",
         {.TenderType = 1, .TransType = 2, .OrigECRRefNum = "X"},
         credit("", "", "", "", "", "", "")},
        {"AVS group",
         {.TenderType = 1, .TransType = 2, .Zip = "Z", .Street = "S", .Street2 = "S2"},
         credit("", "", "", items({"Z", "S", "S2"}), "", "", "")},
        {"AVS street only",
         {.TenderType = 1, .TransType = 2, .Street = "S"},
         credit("", "", "", US + "S", "", "", "")},
        {"cashier group",
         {.TenderType = 1, .TransType = 2, .ClerkID = "C", .ExtData = ext({{"ShiftID", "3"}})},
         credit("", "", "", "", items({"C", "3"}), "", "")},
        {"shift without clerk",
         {.TenderType = 1, .TransType = 2, .ExtData = ext({{"ShiftID", "3"}})},
         credit("", "", "", "", US + "3", "", "")},
        {"commercial group, first and last items",
         {.TenderType = 1,
          .TransType = 2,
          .PONum = "P",
          .ExtData = ext({{"AlternateTaxID", "Z"}, {"TaxExempt", "1"}})},
         credit("", "", "", "", "", items(commercial), "")},
        {"commercial items come from ExtData, not the properties",
         {.TenderType = 1,
          .TransType = 2,
          .ExtData = ext({{"MerchantTaxID", "M2"}}),
          .MerchantTaxID = "M1",
          .DestinationZipCode = "D",
          .ProductDescription = "PD"},
         credit("", "", "", "", "", items({"", "", "", "", "M2"}), "")},
        {"MOTO group",
         {.TenderType = 1,
          .TransType = 2,
          .ExtData = ext({{"CurrentInstallment", "6"},
                          {"Installments", "5"},
                          {"MOTOECommerceOrderNum", "4"},
                          {"ECommerceSecureType", "3"},
                          {"MOTOECommerceTransType", "2"},
                          {"MOTOECommerceMode", "1"}})},
         credit("", "", "", "", "", "", items({"1", "2", "3", "4", "5", "6"}))},
        {"MOTO last item only",
         {.TenderType = 1, .TransType = 2, .ExtData = ext({{"CurrentInstallment", "6"}})},
         credit("", "", "", "", "", "", items({"", "", "", "", "", "6"}))},
    });
}

// Data for a group that the tender's command does not have is dropped without an error. The same
// input can therefore end up in different places or nowhere.
TEST_F(PackPayment, UsesTheTenderGroupsOnly) {
    // Account and Zip change their place with the tender: for a check they are items 2 and 9 of
    // the check group, not part of an account or AVS group. ExpDate is given here as well and must
    // not appear in the body.
    const std::string checkItems = ext({{"CheckSaleType", "1"},
                                        {"CheckRoutingNum", "021000021"},
                                        {"Account", "987654321"},
                                        {"CheckNum", "1001"},
                                        {"CheckType", "2"},
                                        {"CheckIDType", "3"},
                                        {"CheckIDValue", "D123"},
                                        {"Birth", "19800101"},
                                        {"PhoneNum", "5551234"},
                                        {"ExpDate", "1225"}});
    // Debit sends all three elements, with an empty ExpDate between account and CVV; cash sends
    // none of them.
    const std::string cardAndEcho =
        ext({{"Account", "4111"}, {"CVV", "999"}, {"POSEchoData", "echo"}});
    // The echo is read from ExtData only, and where a command has it, it is the last field. A
    // value in the POSEchoData property of the request changes nothing.
    expectBodies({
        {"check group with the account and Zip; no account group",
         {.TenderType = 3, .TransType = 2, .Amount = "100", .Zip = "12345", .ExtData = checkItems},
         body("T12", "01",
              {"100",
               items({"1", "021000021", "987654321", "1001", "2", "3", "D123", "19800101",
                      "5551234", "12345"}),
               "", "", ""})},
        {"check Zip alone is item 9",
         {.TenderType = 3, .TransType = 2, .Zip = "9"},
         body("T12", "01", {"", items({"", "", "", "", "", "", "", "", "", "9"}), "", "", ""})},
        {"check ignores card items",
         {.TenderType = 3, .TransType = 2, .ExtData = ext({{"CVV", "1"}, {"POSEchoData", "e"}})},
         body("T12", "01", {"", "", "", "", ""})},
        {"debit with account group and echo",
         {.TenderType = 2, .TransType = 2, .ClerkID = "C", .ExtData = cardAndEcho},
         body("T02", "01", {"", items({"4111", "", "999"}), "", "C", "", "echo"})},
        {"credit echo is the last field",
         {.TenderType = 1, .TransType = 2, .ExtData = ext({{"POSEchoData", "echo"}})},
         body("T00", "01", {"", "", "", "", "", "", "", "", "echo"})},
        {"POSEchoData property is not sent",
         {.TenderType = 1, .TransType = 2, .POSEchoData = "p"},
         body("T00", "01", {"", "", "", "", "", "", "", "", ""})},
        {"cash sends no account, AVS, commercial, MOTO or echo",
         {.TenderType = 8,
          .TransType = 2,
          .Amount = "100",
          .Zip = "Z",
          .PONum = "P",
          .ExtData = cardAndEcho + ext({{"MOTOECommerceMode", "1"}})},
         body("T10", "01", {"100", "", "", ""})},
    });
}

// Unlike the positional groups, this one writes KEY=value pairs. An empty item therefore leaves
// out its key and its US: with TableNum empty and GuestNum 2 the field is just GUEST=2.
TEST_F(PackPayment, KeysTheAdditionalGroup) {
    // Only the additional group varies; it is the eighth of credit's nine fields and the last of
    // cash's four.
    auto credit = [](const std::string& additional) {
        return body("T00", "01", {"", "", "", "", "", "", "", additional, ""});
    };
    auto cash = [](const std::string& additional) {
        return body("T10", "01", {"", "", "", additional});
    };
    // A value may hold = itself, as PASSTHRUDATA= a=b shows, so only the first = separates key and
    // value. Blanks around the value belong to it.
    expectBodies({
        {"two items in row order, whatever the fragment's order",
         {.TenderType = 1, .TransType = 2, .ExtData = ext({{"StationNo", "2"}, {"TableNum", "5"}})},
         credit("TABLE=5" + US + "STATIONNO=2")},
        {"an empty item adds nothing",
         {.TenderType = 1, .TransType = 2, .ExtData = ext({{"TableNum", ""}, {"GuestNum", "2"}})},
         credit("GUEST=2")},
        {"USERID from ExtData; the property is not sent",
         {.TenderType = 1, .TransType = 2, .UserID = "prop", .ExtData = ext({{"UserID", "u"}})},
         credit("USERID=u")},
        {"value holding = and blanks goes in unchanged",
         {.TenderType = 8, .TransType = 2, .ExtData = ext({{"PassthruData", " a=b "}})},
         cash("PASSTHRUDATA= a=b ")},
        {"check and cash carry it too",
         {.TenderType = 3, .TransType = 2, .ExtData = ext({{"OrigPAN", "4111"}})},
         body("T12", "01", {"", "", "", "", "ORIGPAN=4111"})},
    });
}

// Fixes the complete order and spelling of the keys. The wire key cannot be derived from the
// element name: TableNum becomes TABLE and SignatureCapture becomes SIGN, though many others are
// just the name in capitals.
TEST_F(PackPayment, AdditionalGroupFollowsAllRowsInOrder) {
    // The order of these rows is the expected order on the wire, so a new key has to be inserted
    // at its place in the group.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"TableNum", "TABLE="},
        {"GuestNum", "GUEST="},
        {"SignatureCapture", "SIGN="},
        {"TicketNum", "TICKET="},
        {"HRefNum", "HREF="},
        {"TipRequest", "TIPREQ="},
        {"SignUploadFlag", "SIGNUPLOAD="},
        {"ReportStatus", "REPORTSTATUS="},
        {"Token", "TOKEN="},
        {"TokenRequest", "TOKENREQUEST="},
        {"CardType", "CARDTYPE="},
        {"CardTypeBitmap", "CARDTYPEBITMAP="},
        {"PassthruData", "PASSTHRUDATA="},
        {"Odometer", "ODOMETER="},
        {"VehicleNo", "VEHICLENO="},
        {"JobNo", "JOBNO="},
        {"DriverID", "DRIVERID="},
        {"EmployeeNo", "EMPLOYEENO="},
        {"LicenseNo", "LICENSENO="},
        {"JobID", "JOBID="},
        {"DepartmentNo", "DEPARTMENTNO="},
        {"CustomerData", "CUSTOMERDATA="},
        {"UserID", "USERID="},
        {"VehicleID", "VEHICLEID="},
        {"ReturnReason", "RETURNREASON="},
        {"OrigTransDate", "ORIGTRANSDATE="},
        {"OrigPAN", "ORIGPAN="},
        {"OrigExpiryDate", "ORIGEXPIRYDATE="},
        {"GatewayID", "GATEWAYID="},
        {"OrigTransTime", "ORIGTRANSTIME="},
        {"DisProgPrompts", "DISPROGPROMPTS="},
        {"EntryModeBitmap", "ENTRYMODEBITMAP="},
        {"GetSign", "GETSIGN="},
        {"ReceiptPrint", "RECEIPTPRINT="},
        {"CPMode", "CPMODE="},
        {"DebitNetwork", "DEBITNETWORK="},
        {"MM_ID", "MM_ID="},
        {"MM_Name", "MM_NAME="},
        {"FleetPromptCode", "FLEETPROMPTCODE="},
        {"Force_CC", "FORCE_CC="},
        {"OrigSettlementDate", "ORIGSETTLEMENTDATE="},
        {"OrigTransType", "ORIGTRANSTYPE="},
        {"StationNo", "STATIONNO="},
    };
    // Guards the table itself: a row lost in an edit would otherwise shrink input and expectation
    // alike and go unnoticed.
    ASSERT_EQ(rows.size(), 43u);
    // The fragment lists the items backwards; the group must not.
    std::vector<std::pair<std::string, std::string>> elements;
    std::vector<std::string> expected;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Inserting at the front reverses the fragment. Each value carries its row number, from v0
        // for TABLE to v42 for STATIONNO, so two swapped items cannot look alike.
        elements.insert(elements.begin(), {rows[i].first, "v" + std::to_string(i)});
        expected.push_back(rows[i].second + "v" + std::to_string(i));
    }
    // A debit sale with nothing else set, so the group has to appear as the fifth of six fields
    // and the others stay empty.
    PaymentRequest request{.TenderType = 2, .TransType = 2, .ExtData = ext(elements)};
    std::vector<std::string> buf;
    ASSERT_EQ(packPayment::pack(&request, buf), 0);
    ASSERT_EQ(buf.size(), 1u);
    EXPECT_EQ(bodyOf(buf[0]), body("T02", "01", {"", "", "", "", items(expected), ""}));
}

// Properties and ExtData items take different routes. A property keeps its markup characters, so
// a&<b> goes out as it is. An ExtData item keeps &amp; and has a raw > written as &gt;, while
// numeric references, &apos; and &quot; are resolved. Text outside ASCII leaves as one
// Windows-1252 byte per character.
TEST_F(PackPayment, PassesTextsThroughUnchanged) {
    auto credit = [](const std::string& amount, const std::string& account,
                     const std::string& cashier) {
        return body("T00", "01", {amount, account, "", "", cashier, "", "", "", ""});
    };
    // In the row with references, &#233; gives the byte E9 and &#65; the letter A. The expected
    // literal is split between them because A is a hex digit and would be taken into the escape.
    // In the last row Account is never closed, which makes the whole fragment unreadable: Force is
    // lost as well, though it is complete.
    expectBodies({
        {"blanks and markup characters kept",
         {.TenderType = 1, .TransType = 2, .Amount = " 1.00 ", .ClerkID = "a&<b>"},
         credit(" 1.00 ", "", "a&<b>")},
        {"non-ASCII text as Windows-1252 bytes",
         {.TenderType = 1, .TransType = 2, .ClerkID = "Jos\u00e9 \u20ac"},
         credit("", "", "Jos\xe9 \x80")},
        {"ExtData escapes stay escaped",
         {.TenderType = 1, .TransType = 2, .ExtData = ext({{"Account", "a&amp;b"}})},
         credit("", "a&amp;b", "")},
        {"ExtData references go out as their characters, a raw > escaped",
         {.TenderType = 1,
          .TransType = 2,
          .ExtData = ext({{"Account", "&#233;&#65;&apos;&quot;a>b"}})},
         credit("",
                "\xe9"
                "A'\"a&gt;b",
                "")},
        {"ExtData names are case-sensitive",
         {.TenderType = 1,
          .TransType = 2,
          .ExtData = ext({{"account", "1"}, {"FORCE", "T"}, {"shiftid", "2"}})},
         credit("", "", "")},
        {"nested elements are not items",
         {.TenderType = 1, .TransType = 2, .ExtData = ext({{"X", "<Account>1</Account>"}})},
         credit("", "", "")},
        {"US at the end of a group is removed, however many",
         {.TenderType = 1,
          .TransType = 2,
          .Amount = "100",
          .ClerkID = "C" + US + US,
          .FuelAmt = US},
         credit("100", "", "C")},
        {"US inside a value stays",
         {.TenderType = 1, .TransType = 2, .Amount = "1" + US + "2"},
         credit("1" + US + "2", "", "")},
        {"malformed ExtData: its items are empty, the properties stay",
         {.TenderType = 1,
          .TransType = 2,
          .Amount = "100",
          .ClerkID = "C",
          .ExtData = "<Account>4111<Force>T</Force>"},
         credit("100", "", "C")},
    });
}

// Anything after the last US protects it, even a single blank. A trailing FS is not touched.
TEST(PaymentGroups, RemoveUnuseUSStripsOnlyTrailingUS) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {US, ""},
        {US + US + US, ""},
        {"a" + US + US + US, "a"},
        {"a" + US + "b", "a" + US + "b"},
        {US + "a", US + "a"},
        {"a" + US + " ", "a" + US + " "},
        {"a" + FS, "a" + FS},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // Rows are traced by number because the separators are control characters that do not show
        // in a message.
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(removeUnuseUS(cases[i].first), cases[i].second);
    }
}

// Calls the function for the letter directly, so a wrong choice is not hidden in a whole body.
// Tender 4 gives V with the voucher flag and F without it, tender 5 gives C in either case, and
// tender 9 takes EBTType first, then the voucher, then nothing. Credit and debit have no letter.
TEST_F(PackPayment, EbtLetterByTender) {
    struct Case {
        const char* label;
        int32_t tender;
        std::string ext;
        std::string letter;
    };
    const std::string voucher = ext({{"EBTFoodStampVoucher", "T"}});
    const std::vector<Case> cases = {
        {"food stamp voucher", 4, voucher, "V"},
        {"food stamp", 4, "", "F"},
        {"food stamp voucher flag is exactly T", 4, ext({{"EBTFoodStampVoucher", "t"}}), "F"},
        {"food stamp ignores EBTType", 4, ext({{"EBTType", "X"}}), "F"},
        {"cash benefit", 5, "", "C"},
        {"cash benefit ignores the voucher", 5, voucher, "C"},
        {"EBT type given", 9, ext({{"EBTType", "F"}}), "F"},
        {"EBT type wins over the voucher", 9, ext({{"EBTType", "C"}}) + voucher, "C"},
        {"EBT voucher without a type", 9, voucher, "V"},
        {"EBT without either", 9, "", ""},
        {"credit", 1, voucher + ext({{"EBTType", "F"}}), ""},
        {"debit", 2, voucher, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PaymentRequest request{.TenderType = c.tender, .TransType = 2, .ExtData = c.ext};
        // The letter depends on the tender and on parsed ExtData, so the fragment is read from
        // this request and passed along with it.
        ExtFragment fragment(request.ExtData);
        EXPECT_EQ(paymentgroups::getEBTtype({request, fragment}), c.letter);
    }
}

// Written out as one literal, without the helpers, so that a mistake shared by them cannot hide.
// STX stays outside the check value: including its 0x02 would turn 7D into 7F. The pieces are
// split after \x1c because the digits that follow would otherwise be read as part of the escape.
TEST_F(PackPayment, FrameBytesAreExact) {
    PaymentRequest request{.TenderType = 8, .TransType = 2, .Amount = "100"};
    std::vector<std::string> buf;
    ASSERT_EQ(packPayment::pack(&request, buf), 0);
    // LRC over "T10" FS "1.40" FS "01" FS "100" FS FS FS ETX:
    // 'T'^'1'^'0' = 0x55; ^FS = 0x49; ^"1.40" = 0x52; ^FS = 0x4E; ^"01" = 0x4F; ^FS = 0x53;
    // ^"100" = 0x62; ^FS^FS^FS = 0x7E; ^ETX = 0x7D.
    const std::string expected =
        "\x02"
        "T10\x1c"
        "1.40\x1c"
        "01\x1c"
        "100\x1c\x1c\x1c\x03\x7d"s;
    ASSERT_EQ(buf.size(), 1u);
    EXPECT_EQ(buf[0], expected);
}

// The caller owns the list and may collect several frames in it, so pack must add at the end and
// not clear it.
TEST_F(PackPayment, AppendsAfterWhatBufAlreadyHolds) {
    PaymentRequest request{.TenderType = 8, .TransType = 3};
    std::vector<std::string> buf = {"earlier"};
    ASSERT_EQ(packPayment::pack(&request, buf), 0);
    ASSERT_EQ(buf.size(), 2u);
    EXPECT_EQ(buf[0], "earlier");
    EXPECT_EQ(bodyOf(buf[1]), body("T10", "02", {"", "", "", ""}));
}

// The checks run in a fixed order, and the first that fails decides code and record: null request,
// a type left at -1, then the tender, then the transaction type.
TEST_F(PackPayment, RefusesWithoutAppendingAndWritesOneRecord) {
    struct Case {
        const char* label;
        // An optional lets one table hold both real requests and the row that passes a null
        // pointer.
        std::optional<PaymentRequest> request;  // none: a null request
        int32_t code;
        std::string record;
    };
    const std::string notSet = "packPayment,request no TransType or TenderType";
    const std::string tender = "packPayment,tender type error";
    const std::string trans = "packPayment,trans type error";
    // Malformed ExtData in a refused request must not be read: only the packer's record.
    const std::string bad = "<Account>";
    // Rows with two faults show the order: TransType 7 has no code, yet gives -1002 while the
    // tender is unset and -1001 with tender 0. Valid tenders run from 1 to 9; transaction types
    // run from 0 to 45 but with gaps such as 7 and 29. The extreme integers check that a number is
    // tested against the range before it is used as an index.
    const std::vector<Case> cases = {
        {"no request", std::nullopt, -998, "packPayment,request is null"},
        {"new request", PaymentRequest{}, -1002, notSet},
        {"TransType unset", PaymentRequest{.TenderType = 1}, -1002, notSet},
        {"TenderType unset", PaymentRequest{.TransType = 2, .Amount = "1"}, -1002, notSet},
        {"no tender and a type without code comes first as unset", PaymentRequest{.TransType = 7},
         -1002, notSet},
        {"tender ALL", PaymentRequest{.TenderType = 0, .TransType = 2}, -1001, tender},
        {"tender ALL and a type without code", PaymentRequest{.TenderType = 0, .TransType = 7},
         -1001, tender},
        {"tender past the table", PaymentRequest{.TenderType = 10, .TransType = 2}, -1001, tender},
        {"other negative tender", PaymentRequest{.TenderType = -2, .TransType = 2}, -1001, tender},
        {"lowest tender", PaymentRequest{.TenderType = INT32_MIN, .TransType = 2}, -1001, tender},
        {"highest tender", PaymentRequest{.TenderType = INT32_MAX, .TransType = 2}, -1001, tender},
        {"CAPTURE has no code", PaymentRequest{.TenderType = 1, .TransType = 7, .ExtData = bad},
         -1000, trans},
        {"STATUS_CHECK has no code", PaymentRequest{.TenderType = 8, .TransType = 29}, -1000,
         trans},
        {"type past the table", PaymentRequest{.TenderType = 3, .TransType = 46}, -1000, trans},
        {"other negative type", PaymentRequest{.TenderType = 2, .TransType = -2}, -1000, trans},
        {"lowest type", PaymentRequest{.TenderType = 1, .TransType = INT32_MIN}, -1000, trans},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Without this the count of exactly one record below would include those of earlier rows.
        std::filesystem::remove(test::todaysLogFile());
        // The list starts with an entry, so both an unwanted frame and a cleared list would be
        // noticed.
        std::vector<std::string> buf = {"earlier"};
        // Dereferencing the optional and taking the address gives a plain pointer to its content;
        // an empty optional must not be dereferenced, hence the test.
        EXPECT_EQ(packPayment::pack(c.request ? &*c.request : nullptr, buf), c.code);
        EXPECT_EQ(buf, std::vector<std::string>{"earlier"});
        auto records = packerErrors();
        ASSERT_EQ(records.size(), 1u);
        // Matching from "} : " to the end of the line compares the whole text, not just a part of
        // it.
        EXPECT_TRUE(records[0].ends_with("} : " + c.record)) << records[0];
        EXPECT_TRUE(extReaderErrors().empty());
    }
}

// A malformed ExtData does not fail the pack; each item read from it writes one record of the
// reader. All nine groups are read whatever the tender, the echo field only where it is sent.
TEST_F(PackPayment, MalformedExtDataWritesOneRecordPerItemRead) {
    struct Case {
        const char* label;
        int32_t tender;
        size_t records;
    };
    // Every tender reads 92 items: 43 additional, 20 commercial, 11 account, 9 check, 6 MOTO, 2
    // trace and 1 cashier. Account counts twice, as the account and check groups each read it.
    // Credit, debit and the EBT tenders add 1 for the echo. The EBT letter adds 1 for the voucher
    // flag with tender 4 and 2 with tender 9, which asks for EBTType and then the voucher: 92 + 1
    // + 2 = 95. A new ExtData item changes all these numbers.
    const std::vector<Case> cases = {
        {"credit", 1, 93},           {"debit", 2, 93}, {"check", 3, 92}, {"EBT food stamp", 4, 94},
        {"EBT cash benefit", 5, 93}, {"EBT", 9, 95},   {"cash", 8, 92},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row needs an empty log, since the reader's records are counted exactly.
        std::filesystem::remove(test::todaysLogFile());
        // The inner element is left open when the outer one closes, so no item can be read from
        // the fragment, whatever its name.
        PaymentRequest request{.TenderType = c.tender, .TransType = 2, .ExtData = "<a><b></a>"};
        std::vector<std::string> buf;
        EXPECT_EQ(packPayment::pack(&request, buf), 0);
        EXPECT_EQ(buf.size(), 1u);
        EXPECT_EQ(extReaderErrors().size(), c.records);
        EXPECT_TRUE(packerErrors().empty());
    }
}

// The counterpart to the test above: all the other items are absent from this fragment, and an
// absent element is simply empty, not an error worth a record.
TEST_F(PackPayment, WellFormedPackWritesNoRecord) {
    PaymentRequest request{.TenderType = 1, .TransType = 2, .ExtData = "<TableNum>1</TableNum>"};
    std::vector<std::string> buf;
    ASSERT_EQ(packPayment::pack(&request, buf), 0);
    EXPECT_TRUE(packerErrors().empty());
    EXPECT_TRUE(extReaderErrors().empty());
}

// A request nested far deeper than any real one (a crash once) packs its item whole.
TEST_F(PackPayment, DeeplyNestedExtDataPacks) {
    std::string open, close;
    // At 50,000 levels a reader that calls itself once per level could run out of stack, so the
    // test also guards against a return to that.
    for (int i = 0; i < 50'000; ++i) {
        open += "<a>";
        close += "</a>";
    }
    // All the nested markup is the value of the one item TableNum. It has to come out with every
    // tag in place, not reduced to the 7 inside.
    const std::string nested = open + "7" + close;
    PaymentRequest request{
        .TenderType = 1, .TransType = 2, .ExtData = "<TableNum>" + nested + "</TableNum>"};
    std::vector<std::string> buf;
    ASSERT_EQ(packPayment::pack(&request, buf), 0);
    ASSERT_EQ(buf.size(), 1u);
    // The position does not matter here, only that the full text follows its key without a cut.
    EXPECT_NE(buf[0].find("TABLE=" + nested), std::string::npos);
    EXPECT_TRUE(extReaderErrors().empty());
}

// Packing keeps nothing between calls: concurrent packs of different requests each get
// their own frame.
TEST_F(PackPayment, ConcurrentPacksDoNotMix) {
    // The four requests lead to different commands (T00, T12, T04 and T10) and fill different
    // groups, so a field that slipped from one call into another would change a frame visibly.
    const std::vector<PaymentRequest> requests = {
        {.TenderType = 1, .TransType = 2, .Amount = "1", .ExtData = "<Account>4111</Account>"},
        {.TenderType = 3, .TransType = 3, .Zip = "9", .ExtData = "<CheckNum>7</CheckNum>"},
        {.TenderType = 4,
         .TransType = 2,
         .ExtData = "<EBTFoodStampVoucher>T</EBTFoodStampVoucher>"},
        {.TenderType = 8, .TransType = 1, .ClerkID = "C", .ExtData = "<TableNum>2</TableNum>"},
    };
    // The pack function is handed over as it is used elsewhere, so the helper runs the same code
    // path as the tests above.
    test::expectConcurrentPacksAgree(requests, packPayment::pack);
}

}  // namespace
}  // namespace velquin
