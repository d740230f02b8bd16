/*
 * Pins the numbers that ReportRequest's name lookups return and the state of a request that nobody
 * has filled in. One table drives the lookups with names, near misses and blanks, and a second
 * test walks the report name table to show that positions, names and command codes fit together.
 * The tests share no state, so their order is free.
 */
#include "velquin/ReportRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/common.h"

namespace velquin {
namespace {

struct LookupCase {
    const char* label;
    // A plain function pointer lets one table hold the lookups for reports, tenders, cards and
    // transaction types; it also requires them to be callable without a ReportRequest object.
    int32_t (*lookup)(const std::string&);
    std::string name;
    int32_t expected;
};

TEST(ReportRequestLookups, GivePositionsOfTrimmedExactNames) {
    // The bases differ between the lists, and 0 is a hit for ALL and UNKNOWN, so a caller has to
    // test for -1 and not for zero.
    const std::vector<LookupCase> cases = {
        // Reports count from 1.
        {"first report", ReportRequest::ParseTransType, "LOCALTOTALREPORT", 1},
        {"host report", ReportRequest::ParseTransType, "HOSTREPORT", 4},
        {"last report with blanks", ReportRequest::ParseTransType, " SAFSUMMARYREPORT\t", 6},
        {"lower case report", ReportRequest::ParseTransType, "hostreport", -1},
        {"command code is no name", ReportRequest::ParseTransType, "R06", -1},
        {"empty report", ReportRequest::ParseTransType, "", -1},
        {"blanks only", ReportRequest::ParseTransType, "  ", -1},
        // Short tender list counts from 0.
        {"ALL", ReportRequest::ParseEDCType, "ALL", 0},
        {"CHECK", ReportRequest::ParseEDCType, "CHECK", 3},
        {"EBT", ReportRequest::ParseEDCType, "EBT", 4},
        {"CASH", ReportRequest::ParseEDCType, "CASH", 7},
        {"payment-only tender", ReportRequest::ParseEDCType, "EBT_CASHBENEFIT", -1},
        {"lower case tender", ReportRequest::ParseEDCType, "ebt", -1},
        // Card brands count from 1.
        {"VISA", ReportRequest::ParseCardType, "VISA", 1},
        {"WRIGHTEXPRESS", ReportRequest::ParseCardType, "WRIGHTEXPRESS", 16},
        {"OTHER", ReportRequest::ParseCardType, "OTHER", 17},
        {"lower case card", ReportRequest::ParseCardType, "other", -1},
        // Transaction types count from 0.
        {"UNKNOWN", ReportRequest::ParsePaymentType, "UNKNOWN", 0},
        {"VOID", ReportRequest::ParsePaymentType, "VOID", 4},
        {"inner blank kept", ReportRequest::ParsePaymentType, " VOID RETURN ", 16},
        {"last type", ReportRequest::ParsePaymentType, "REENTER", 45},
        {"report name is no type", ReportRequest::ParsePaymentType, "HOSTREPORT", -1},
        {"lower case type", ReportRequest::ParsePaymentType, "void", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.lookup(c.name), c.expected);
    }
}

TEST(ReportRequestLookups, EveryReportNameRoundTrips) {
    for (size_t i = 0; i < common::slReportTrans.size(); ++i) {
        SCOPED_TRACE(common::slReportTrans[i]);
        int32_t type = ReportRequest::ParseTransType(std::string(common::slReportTrans[i]));
        // The table index counts from 0 and the type from 1: index 3 must come back as 4, the
        // number expected for HOSTREPORT above.
        EXPECT_EQ(type, static_cast<int32_t>(i) + 1);
        // The number must also lead to a command code; a name added without one fails here.
        EXPECT_FALSE(common::getReportCommand(type).empty());
    }
}

TEST(ReportRequestDefaults, SelectorsUnsetTextsEmpty) {
    ReportRequest r;
    // -1 cannot collide with a real choice, whereas 0 already means ALL as a tender and UNKNOWN as
    // a transaction type.
    EXPECT_EQ(r.TransType, -1);
    EXPECT_EQ(r.EDCType, -1);
    EXPECT_EQ(r.CardType, -1);
    EXPECT_EQ(r.PaymentType, -1);
    for (const std::string* text :
         {&r.RecordNum, &r.RefNum, &r.AuthCode, &r.ECRRefNum, &r.SAFIndicator, &r.ExtData})
        EXPECT_EQ(*text, "");
}

}  // namespace
}  // namespace velquin
