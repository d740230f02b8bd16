// The masking of responses for display (velquin/CardMask.h) and its fail-closed rule: card
// numbers no rule names keep their last four digits, the allow-listed fields stay.
#include "core/CardMask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/BatchReplyTables.h"
#include "core/SafeFields.h"
#include "manage/ManageReplyTables.h"
#include "payment/PaymentReplyTables.h"
#include "report/ReportReplyTables.h"
#include "velquin/Properties.h"

namespace velquin {
namespace {

// Exercises display masking from the smallest unit up: plain text first, then tagged text, then
// whole response objects, and last the list of field names exempt from masking. The string
// functions give back the masked text, while maskCardData changes the object passed to it, so the
// response tests fill the fields, call it once and compare afterwards. The sample numbers in the
// response test pass the Luhn check, because one that failed it would stay unmasked in an exempt
// field and in an ordinary one alike and prove nothing. A masked number keeps its length, with
// stars for the digits before the last four.
TEST(CardMask, CardNumbersAreRunsOfThirteenToNineteenDigitsPassingLuhn) {
    // The rows step over both ends of the length range: 12 and 20 digits stay, 13 and 19 are
    // masked. For 4111111111111111 the Luhn sum is 30, a multiple of ten; ending it in 2 makes 31,
    // so that row is unchanged. The 20-digit run is judged whole, not searched for a shorter card
    // number inside it.
    struct Row {
        const char* text;
        const char* masked;
    } rows[] = {
        {"4222222222222", "*********2222"},                // 13 digits
        {"4111111111111111", "************1111"},          // 16
        {"6011000990139424108", "***************4108"},    // 19 (check digit valid)
        {"4111111111111112", "4111111111111112"},          // fails Luhn
        {"411111111111", "411111111111"},                  // 12 digits
        {"41111111111111111111", "41111111111111111111"},  // 20 digits: no card number
        {"card 4111111111111111, ok", "card ************1111, ok"},
        {"4111111111111111=5500000000000004", "************1111=************0004"},
        {"4111 1111 1111 1111", "4111 1111 1111 1111"},  // runs of four
        {"", ""},
    };
    for (const Row& row : rows) EXPECT_EQ(maskCardNumbers(row.text), row.masked) << row.text;
}

// Broken markup must not switch masking off: in the last two rows the numbers are still masked
// although the tags do not pair up or close.
TEST(CardMask, ExtDataTextIsMaskedBesideTheAllowedElements) {
    // In the Group row the second number follows the end of Token, so it belongs to Group again
    // and loses the exemption; a scanner that forgot to return to the outer element would leave it
    // readable.
    struct Row {
        const char* fragment;
        const char* masked;
    } rows[] = {
        {"<Note>4111111111111111</Note><RefNum>4111111111111111</RefNum>",
         "<Note>************1111</Note><RefNum>4111111111111111</RefNum>"},
        // The innermost element decides; an empty element and attributes are markup.
        {"<Group a=\"1\"><Token>4222222222222</Token>4222222222222<Empty /></Group>",
         "<Group a=\"1\"><Token>4222222222222</Token>*********2222<Empty /></Group>"},
        {"<X><HostTraceNum>5500000000000004</HostTraceNum></X>",
         "<X><HostTraceNum>5500000000000004</HostTraceNum></X>"},
        // Text outside any element, a stray end tag and a tag that never ends.
        {"4111111111111111</Y><A>4222222222222", "************1111</Y><A>*********2222"},
        {"<A 4111111111111111", "<A ************1111"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(maskCardNumbersInExtData(row.fragment), row.masked) << row.fragment;
}

TEST(CardMask, ResponsesKeepOnlyTheLastFourOfCardNumbersNoRuleNames) {
    const std::string pan = "4111111111111111", masked = "************1111";
    PaymentResponse payment;
    payment.ResultTxt = "DECLINED " + pan;
    payment.RefNum = pan;
    payment.Timestamp = "5500000000000004";
    // The value 1225 is far too short for a card number, so its stars come from a rule for
    // ORIGEXPIRYDATE and not from the digit check.
    payment.ExtData = "<ORIGPAN>" + pan + "</ORIGPAN><ORIGEXPIRYDATE>1225</ORIGEXPIRYDATE>" +
                      "<HostTraceNum>" + pan + "</HostTraceNum><NOTE>" + pan + "</NOTE>";
    maskCardData(payment);
    EXPECT_EQ(payment.ResultTxt, "DECLINED " + masked);
    EXPECT_EQ(payment.RefNum, pan);
    EXPECT_EQ(payment.Timestamp, "5500000000000004");
    EXPECT_EQ(payment.ExtData, "<ORIGPAN>" + masked +
                                   "</ORIGPAN><ORIGEXPIRYDATE>****</ORIGEXPIRYDATE>"
                                   "<HostTraceNum>" +
                                   pan + "</HostTraceNum><NOTE>" + masked + "</NOTE>");

    ReportResponse report;
    report.ExtData = "<ORIGPAN>" + pan + "</ORIGPAN><ORIGEXPIRYDATE>1225</ORIGEXPIRYDATE>";
    // HostResponse and BatchNum hold the same digits, so only the field name can explain why one
    // is masked and the other is kept.
    report.HostResponse = pan;
    report.BatchNum = pan;
    maskCardData(report);
    EXPECT_EQ(report.ExtData,
              "<ORIGPAN>" + masked + "</ORIGPAN><ORIGEXPIRYDATE>****</ORIGEXPIRYDATE>");
    EXPECT_EQ(report.HostResponse, masked);
    EXPECT_EQ(report.BatchNum, pan);

    ManageResponse manage;
    manage.KSN = pan;
    manage.SN = pan;
    manage.VarValue = pan;
    maskCardData(manage);
    EXPECT_EQ(manage.KSN, pan);
    EXPECT_EQ(manage.SN, pan);
    EXPECT_EQ(manage.VarValue, masked);

    BatchResponse batch;
    batch.Message = pan;
    batch.MID = pan;
    maskCardData(batch);
    EXPECT_EQ(batch.Message, masked);
    EXPECT_EQ(batch.MID, pan);

    ProcessTransResult result;
    result.Msg = "UNPACK ERROR";
    // The number sits at the end of a sentence here, so the words around it must survive the
    // masking.
    result.Detail = "the reply " + pan;
    result.ECRRefNum = pan;
    maskCardData(result);
    EXPECT_EQ(result.Detail, "the reply " + masked);
    EXPECT_EQ(result.ECRRefNum, pan);
}

// The allow-list names fields the reply tables know: nothing on it is a guess.
TEST(CardMask, EveryAllowedNameIsAReplyField) {
    // Collects the names from several tables into one list. Duplicates do no harm, since only
    // membership is tested.
    std::vector<std::string> known;
    for (std::string_view n : paytables::slItemNames) known.emplace_back(n);
    for (std::string_view n : reporttables::slItemNames) known.emplace_back(n);
    for (const auto& p : responseProperties<ManageResponse>()) known.emplace_back(p.name);
    for (const auto& p : responseProperties<BatchResponse>()) known.emplace_back(p.name);
    for (const auto& p : responseProperties<PaymentResponse>()) known.emplace_back(p.name);
    // Renamed keys add the element name, so an exempt name that appears only as an element is
    // found too.
    for (const RenamedKey& k : kCommonRenamedKeys) known.emplace_back(k.element);
    for (const RenamedKey& k : paytables::kRenamedKeys) known.emplace_back(k.element);
    for (std::string_view name : safeFieldNames()) {
        EXPECT_NE(std::find(known.begin(), known.end(), name), known.end()) << name;
        // The lookup has to agree with the list it answers for, or a listed field would still be
        // masked.
        EXPECT_TRUE(isSafeFieldName(name));
    }
    // The lookup is case-sensitive: RefNum is kept in the payment test above, but this spelling is
    // not exempt.
    EXPECT_FALSE(isSafeFieldName("refnum"));
    EXPECT_FALSE(isSafeFieldName("ResultTxt"));
}

}  // namespace
}  // namespace velquin
