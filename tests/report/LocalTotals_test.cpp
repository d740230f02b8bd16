/*
 * Checks how totals inside a report reply become per-tender counts and amounts and the element
 * text in TransTotal. The table-driven fixture tests build an R01 reply from a tender code and a
 * totals string, run unpackReport over it and compare the ReportResponse it fills. Two further
 * tests call the parts directly: getItemValue, which picks one value out of the grouped string,
 * and TenderSums, which adds values up by element name. In the totals, "=" separates values and
 * "&" separates tender groups.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/ReportReply.h"
#include "report/ReportTotals.h"
#include "report/unpackReport.h"
#include "support/Frames.h"
#include "support/TempDir.h"

namespace velquin {
namespace {

using test::reply;
using test::unpackErrors;

// Count and amount pairs in the same order as the credit group below. The counts 2+0+1+1+0+0 give
// 4. The amounts give 1000-200 = 800, because the return subtracts and the 500 of auth is left
// out.
const std::string kCreditTotals = "2=1000=0=0=1=200=1=500=0=0=0=0";
// The values of kCreditTotals written out one element per value, zeros included. The auth amount
// appears here although the sum ignores it.
const std::string kCreditElements =
    "<CreditSaleCount>2</CreditSaleCount><CreditSaleAmount>1000</CreditSaleAmount>"
    "<CreditForcedCount>0</CreditForcedCount><CreditForcedAmount>0</CreditForcedAmount>"
    "<CreditReturnCount>1</CreditReturnCount><CreditReturnAmount>200</CreditReturnAmount>"
    "<CreditAuthCount>1</CreditAuthCount><CreditAuthAmount>500</CreditAuthAmount>"
    "<CreditPostAuthCount>0</CreditPostAuthCount><CreditPostAuthAmount>0</CreditPostAuthAmount>"
    "<CreditVoidCount>0</CreditVoidCount><CreditVoidAmount>0</CreditVoidAmount>";

// One group per tender of a report for all tenders, in the order credit, debit, EBT, gift,
// loyalty, cash, check.
const std::vector<std::string> kGroups = {
    "1=100=2=200=3=300=4=400=5=500=6=600",  // sale, forced, return, auth, post-auth, void
    "1=10=1=4",                             // sale, return
    "1=10=1=3=1=20=1=5",                    // sale, return, withdrawal, void
    // sale, auth, post-auth, activate, issue, reload, return, forced, cash-out, deactivate,
    // adjust
    "1=100=1=1000=1=50=1=7=1=3=1=2=1=1=1=20=1=10=1=5=1=4",
    // redeem, issue, reload, return, forced, activate, deactivate, void
    "1=100=1=10=1=5=1=1=1=20=1=2=1=3=1=4",
    "2=50=1=5=1=7",  // sale, return, void
    "1=30=1=2=1=3",  // sale, adjust, void
};

// Group position tells the tenders apart, so a tender without totals needs an empty group to keep
// the later ones in place.
std::string joinGroups(const std::vector<std::string>& groups) {
    return test::joined(groups, "&");
}

// An empty string and an unset optional compare as different here. A tender the report doesn't
// cover is expected to hold "", not to be unset.
struct TenderTotals {
    std::optional<std::string> count, amount;
};

// One reply with its expected outcome. The entries in tenders follow the order of kTenderProps,
// since the loop pairs them by index.
struct Case {
    const char* label;
    std::string tenderCode;
    std::string totals;
    // The tender the request asked for, used when the reply's code is empty or unknown. In these
    // cases -1 means none, 0 all tenders, 1 credit and 2 debit.
    int32_t requestEDC;
    // credit, debit, EBT, gift, loyalty, cash, check
    std::vector<TenderTotals> tenders;
    std::string transTotalStart;  // what TransTotal starts with ("" = exactly empty)
};

class LocalTotals : public test::InTempDir {
  protected:
    std::unique_ptr<ReportResponse> response;
    // Clears the response first, so a case can't pass on values left by the one before. The tender
    // code and totals follow the four leading items that reply() supplies, and the 1 is the
    // command number of R01.
    int32_t unpack(const std::string& tenderCode, const std::string& totals, int32_t edc) {
        response.reset();
        auto items = reply("R01", {tenderCode, totals});
        return unpackReport().unpack(1, items, response, edc);
    }
};

// Rows must stay in the order of Case::tenders. The check row is spelled CHECK in the property
// names, while its elements begin with Check.
const char* const kTenderProps[7][2] = {
    {"CreditCount", "CreditAmount"}, {"DebitCount", "DebitAmount"},     {"EBTCount", "EBTAmount"},
    {"GiftCount", "GiftAmount"},     {"LoyaltyCount", "LoyaltyAmount"}, {"CashCount", "CashAmount"},
    {"CHECKCount", "CHECKAmount"},
};

// Covers which tender is chosen, how signs apply and what odd values do. For the gift group the
// amounts that add are 100+50+20+10+5+4 = 189, those that subtract are 7+3+2+1 = 13, and the auth
// of 1000 is ignored, which leaves 176.
TEST_F(LocalTotals, SumsPerTender) {
    const TenderTotals none{"", ""};
    // In the overflow case each sum is 2147483647 twice, or 4294967294, so the sums need more than
    // 32 bits. A value that isn't a number adds nothing but still marks its tender as present,
    // which is why "x=y" expects "0" and "0" rather than empty strings.
    const std::vector<Case> cases = {
        {"credit report: returns subtract, auth ignored",
         "01",
         kCreditTotals,
         -1,
         {{"4", "800"}, none, none, none, none, none, none},
         kCreditElements},
        {"request names the tender when the reply does not",
         "",
         kCreditTotals,
         1,
         {{"4", "800"}, none, none, none, none, none, none},
         kCreditElements},
        {"the reply's tender wins over the request's",
         "01",
         kCreditTotals,
         2,
         {{"4", "800"}, none, none, none, none, none, none},
         kCreditElements},
        {"unknown tender code falls back to the request",
         "09",
         "3=300=1=20",
         2,
         {none, {"4", "280"}, none, none, none, none, none},
         "<DebitSaleCount>3</DebitSaleCount><DebitSaleAmount>300</DebitSaleAmount>"},
        {"EBT report",
         "03",
         "1=10=1=3=1=20=1=5",
         -1,
         {none, none, {"4", "32"}, none, none, none, none},
         "<EBTSaleCount>1</EBTSaleCount>"},
        {"gift report: stored-value changes subtract",
         "04",
         kGroups[3],
         -1,
         {none, none, none, {"11", "176"}, none, none, none},
         "<GiftSaleCount>1</GiftSaleCount>"},
        {"loyalty report",
         "05",
         kGroups[4],
         -1,
         {none, none, none, none, {"8", "109"}, none, none},
         "<LoyaltyRedeemCount>1</LoyaltyRedeemCount>"},
        {"cash report",
         "06",
         kGroups[5],
         -1,
         {none, none, none, none, none, {"4", "52"}, none},
         "<CashSaleCount>2</CashSaleCount>"},
        {"check report",
         "07",
         kGroups[6],
         -1,
         {none, none, none, none, none, none, {"3", "35"}},
         "<CheckSaleCount>1</CheckSaleCount>"},
        {"all tenders from their own groups",
         "00",
         joinGroups(kGroups),
         -1,
         {{"21", "1100"},
          {"2", "6"},
          {"4", "32"},
          {"11", "176"},
          {"8", "109"},
          {"4", "52"},
          {"3", "35"}},
         "<CreditSaleCount>1</CreditSaleCount><CreditSaleAmount>100</CreditSaleAmount>"},
        {"all tenders named by the request",
         "",
         joinGroups(kGroups),
         0,
         {{"21", "1100"},
          {"2", "6"},
          {"4", "32"},
          {"11", "176"},
          {"8", "109"},
          {"4", "52"},
          {"3", "35"}},
         "<CreditSaleCount>1</CreditSaleCount>"},
        {"all tenders, missing groups give nothing",
         "00",
         "1=5&&2=7",
         -1,
         {{"1", "5"}, none, {"2", "7"}, none, none, none, none},
         "<CreditSaleCount>1</CreditSaleCount><CreditSaleAmount>5</CreditSaleAmount>"
         "<EBTSaleCount>2</EBTSaleCount><EBTSaleAmount>7</EBTSaleAmount>"},
        // A value that is empty in the field split at "=" across the groups must not hide
        // another tender's total at the same position.
        {"all tenders, an empty credit value hides no debit total",
         "00",
         "1==0&2=40=1=5",
         -1,
         {{"1", "0"}, {"3", "35"}, none, none, none, none, none},
         "<CreditSaleCount>1</CreditSaleCount><CreditForcedCount>0</CreditForcedCount>"
         "<DebitSaleCount>2</DebitSaleCount><DebitSaleAmount>40</DebitSaleAmount>"},
        {"a total that is no number is written but not summed",
         "01",
         "2=abc=1=7",
         -1,
         {{"3", "7"}, none, none, none, none, none, none},
         "<CreditSaleCount>2</CreditSaleCount><CreditSaleAmount>abc</CreditSaleAmount>"},
        {"no number at all: the tender is still present",
         "01",
         "x=y",
         -1,
         {{"0", "0"}, none, none, none, none, none, none},
         "<CreditSaleCount>x</CreditSaleCount><CreditSaleAmount>y</CreditSaleAmount>"},
        {"negative totals and blanks",
         "01",
         " -2 =-100",
         -1,
         {{"-2", "-100"}, none, none, none, none, none, none},
         "<CreditSaleCount> -2 </CreditSaleCount>"},
        {"sums past 32 bits",
         "01",
         "2147483647=2147483647=2147483647=2147483647",
         -1,
         {{"4294967294", "4294967294"}, none, none, none, none, none, none},
         "<CreditSaleCount>2147483647</CreditSaleCount>"},
        {"empty totals with no tender anywhere",
         "",
         "",
         -1,
         {none, none, none, none, none, none, none},
         ""},
        {"empty values are skipped",
         "01",
         "==3",
         -1,
         {{"3", "0"}, none, none, none, none, none, none},
         "<CreditForcedCount>3</CreditForcedCount>"},
        {"a request tender past the list takes nothing",
         "",
         kCreditTotals,
         9,
         {none, none, none, none, none, none, none},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Has to stop the test on failure: unpack() has just cleared the response, and the checks
        // below dereference it.
        ASSERT_EQ(unpack(c.tenderCode, c.totals, c.requestEDC), 0);
        for (size_t t = 0; t < 7; ++t) {
            SCOPED_TRACE(kTenderProps[t][0]);
            EXPECT_EQ(test::property(*response, kTenderProps[t][0]), c.tenders[t].count);
            EXPECT_EQ(test::property(*response, kTenderProps[t][1]), c.tenders[t].amount);
        }
        // Empty text needs its own exact comparison, because starts_with("") would accept
        // anything.
        if (c.transTotalStart.empty()) {
            EXPECT_EQ(response->TransTotal, "");
        } else {
            EXPECT_TRUE(response->TransTotal->starts_with(c.transTotalStart))
                << *response->TransTotal;
        }
    }
}

TEST_F(LocalTotals, CreditReportWritesExactlyItsTwelveElements) {
    // Adds two values beyond the twelve a credit report has. They must reach neither TransTotal
    // nor ExtData.
    ASSERT_EQ(unpack("01", kCreditTotals + "=9=9", -1), 0);
    EXPECT_EQ(response->EDCType, "CREDIT");
    EXPECT_EQ(response->TransTotal, kCreditElements);
    EXPECT_EQ(response->ExtData, "");
}

// Checks the full element text for all seven tenders, where SumsPerTender compares just its
// beginning.
TEST_F(LocalTotals, AllTendersWriteEveryElementInItemOrder) {
    ASSERT_EQ(unpack("00", joinGroups(kGroups), -1), 0);
    const std::string& total = *response->TransTotal;
    size_t elements = 0;
    // Counts closing tags, one per element. Moving on by one after a match keeps find from
    // returning the same tag again.
    for (size_t at = 0; (at = total.find("</", at)) != std::string::npos; ++at) ++elements;
    // The groups hold 6+2+4+11+8+3+3 = 37 count and amount pairs, so 74 elements.
    EXPECT_EQ(elements, 74u);
    EXPECT_NE(total.find("<GiftAuthAmount>1000</GiftAuthAmount>"), std::string::npos);
    // The count and amount elements differ in spelling, and both are matched exactly as the item
    // tables give them.
    EXPECT_NE(total.find("<LoyaltyDectivateCount>1</LoyaltyDectivateCount>"
                         "<LoyaltyDeactivateAmount>3</LoyaltyDeactivateAmount>"),
              std::string::npos);
    EXPECT_TRUE(
        total.ends_with("<CheckVoidCount>1</CheckVoidCount>"
                        "<CheckVoidAmount>3</CheckVoidAmount>"));
}

TEST_F(LocalTotals, TotalsWithoutTenderFail) {
    // Starts with an existing response to show that a failed unpack neither replaces nor releases
    // the caller's object.
    response = std::make_unique<ReportResponse>();
    const ReportResponse* before = response.get();
    auto items = reply("R01", {"", kCreditTotals});
    // Totals without any tender are an error, whereas empty totals without one succeed in
    // SumsPerTender.
    EXPECT_EQ(unpackReport().unpack(1, items, response, -1), -1);
    EXPECT_EQ(response.get(), before);
    EXPECT_EQ(unpackErrors(),
              std::vector<std::string>{"unpack report,report total edc type missing"});
}

// When type equals iEDC the value itself is returned, and when type is another tender the result
// is empty. With type 0 the value is taken from items instead: serial 1 picks the group "3=4=5"
// and iCount 2 its third part, "5". Indexes out of range on either side give an empty string.
TEST(ItemValue, PicksTheRowsTotal) {
    struct Case {
        const char* label;
        int32_t iEDC, type, serial;
        std::string value, items;
        int32_t iCount;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"own tender: the value", 1, 1, 0, "7", "ignored", 3, "7"},
        {"other tender: nothing", 2, 1, 1, "7", "7", 0, ""},
        {"all: part of the group", 2, 0, 1, "x", "1=2&3=4=5", 2, "5"},
        {"all: first group", 1, 0, 0, "x", "1=2&3=4=5", 1, "2"},
        {"all: missing group", 7, 0, 5, "x", "1=2&3=4", 0, ""},
        {"all: missing part", 2, 0, 1, "x", "1=2&3", 1, ""},
        {"all: empty group", 2, 0, 1, "x", "1&&3", 0, ""},
        {"all: negative indexes", 2, 0, -1, "x", "1&2", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(unpackReport::getItemValue(c.iEDC, c.type, c.serial, c.value, c.items, c.iCount),
                  c.expected);
    }
}

// Feeds one named total at a time into the sums to pin the sign rule of each kind. Returns, issues
// and reloads subtract, auth amounts count as zero, and counts add even for auth.
TEST(TenderSumsRules, AmountsByName) {
    struct Case {
        std::string name, total;
        const char* count;
        const char* amount;
        test::ReportText countProp, amountProp;
    };
    using R = ReportResponse;
    // Some names contain others: PostAuth holds Auth and Deactivate holds activate. Those rows
    // expect +5, so matching on the shorter word alone would give a wrong sum.
    const std::vector<Case> cases = {
        {"CreditSaleAmount", "5", "0", "5", &R::CreditCount, &R::CreditAmount},
        {"CreditReturnAmount", "5", "0", "-5", &R::CreditCount, &R::CreditAmount},
        {"CreditAuthAmount", "5", "0", "0", &R::CreditCount, &R::CreditAmount},
        {"CreditPostAuthAmount", "5", "0", "5", &R::CreditCount, &R::CreditAmount},
        {"CreditAuthCount", "5", "5", "0", &R::CreditCount, &R::CreditAmount},
        {"GiftAuthAmount", "5", "0", "0", &R::GiftCount, &R::GiftAmount},
        {"GiftPostAuthAmount", "5", "0", "5", &R::GiftCount, &R::GiftAmount},
        {"GiftReloadAmount", "5", "0", "-5", &R::GiftCount, &R::GiftAmount},
        {"GiftDeactivateAmount", "5", "0", "5", &R::GiftCount, &R::GiftAmount},
        {"GiftCashoutAmount", "5", "0", "5", &R::GiftCount, &R::GiftAmount},
        {"LoyaltyIssueAmount", "5", "0", "-5", &R::LoyaltyCount, &R::LoyaltyAmount},
        {"LoyaltyDectivateCount", "5", "5", "0", &R::LoyaltyCount, &R::LoyaltyAmount},
        {"EBTWithdrawalAmount", "5", "0", "5", &R::EBTCount, &R::EBTAmount},
        {"CashReturnAmount", "5", "0", "-5", &R::CashCount, &R::CashAmount},
        {"CheckAdjustAmount", "5", "0", "5", &R::CHECKCount, &R::CHECKAmount},
        {"DebitSaleAmount", "", "0", "0", &R::DebitCount, &R::DebitAmount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh sums and a fresh response per row, so that each result comes from a single add().
        TenderSums sums;
        sums.add(c.name, c.total);
        ReportResponse r;
        sums.apply(r);
        EXPECT_EQ(r.*c.countProp, c.count);
        EXPECT_EQ(r.*c.amountProp, c.amount);
        // apply() must leave tenders that received nothing unset, so exactly one count property
        // has a value. The last row shows that adding an empty total is enough to make a tender
        // present with zeros.
        int present = 0;
        for (auto p : {&R::CreditCount, &R::DebitCount, &R::EBTCount, &R::GiftCount,
                       &R::LoyaltyCount, &R::CashCount, &R::CHECKCount})
            present += (r.*p).has_value();
        EXPECT_EQ(present, 1);
    }
}

}  // namespace
}  // namespace velquin
