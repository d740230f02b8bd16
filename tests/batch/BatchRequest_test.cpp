/*
 * Checks how BatchRequest turns operation, tender, card and transaction names into numbers, and
 * which values a request holds before anything is set. The lookups share one signature, so a
 * single table drives them all; a second test walks the operation names in order and ties each to
 * its place. The last test reads a request that nothing has touched. No test keeps state for
 * another, so they can run in any order.
 */
#include "velquin/BatchRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velquin {
namespace {

// The lookup column is a plain function pointer, which works because the parsers are static
// members that take a string and return a number. An expected value of -1 means the name was not
// found.
struct LookupCase {
    const char* label;
    int32_t (*lookup)(const std::string&);
    std::string name;
    int32_t expected;
};

TEST(BatchRequestLookups, GivePositionsOfTrimmedExactNames) {
    const std::vector<LookupCase> cases = {
        // Operations count from 1.
        {"first operation", BatchRequest::ParseTransType, "BATCHCLOSE", 1},
        {"SAF upload with blanks", BatchRequest::ParseTransType, "  SAFUPLOAD ", 5},
        {"tab trimmed", BatchRequest::ParseTransType, "\tPURGEBATCH", 4},
        {"last operation", BatchRequest::ParseTransType, "DELETETRANSACTION", 7},
        {"lower case", BatchRequest::ParseTransType, "safupload", -1},
        {"command code is not a name", BatchRequest::ParseTransType, "B00", -1},
        {"empty operation", BatchRequest::ParseTransType, "", -1},
        {"blanks only", BatchRequest::ParseTransType, "   ", -1},
        // Short tender list counts from 0.
        {"ALL", BatchRequest::ParseEDCType, "ALL", 0},
        {"EBT", BatchRequest::ParseEDCType, "EBT", 4},
        {"CASH", BatchRequest::ParseEDCType, "CASH", 7},
        {"payment-only tender", BatchRequest::ParseEDCType, "EBT_FOODSTAMP", -1},
        {"tender in mixed case", BatchRequest::ParseEDCType, "Credit", -1},
        // Card brands count from 1.
        {"VISA", BatchRequest::ParseCardType, "VISA", 1},
        {"AMEX with blanks", BatchRequest::ParseCardType, " AMEX ", 3},
        {"WRIGHTEXPRESS", BatchRequest::ParseCardType, "WRIGHTEXPRESS", 16},
        {"OTHER", BatchRequest::ParseCardType, "OTHER", 17},
        {"card in mixed case", BatchRequest::ParseCardType, "Visa", -1},
        // Transaction types count from 0.
        {"UNKNOWN", BatchRequest::ParsePaymentType, "UNKNOWN", 0},
        {"SALE", BatchRequest::ParsePaymentType, "SALE", 2},
        {"inner blank kept", BatchRequest::ParsePaymentType, "VOID SALE", 15},
        {"inner blank required", BatchRequest::ParsePaymentType, "VOIDSALE", -1},
        {"inner and outer blanks", BatchRequest::ParsePaymentType, " FORCE ADD ", 35},
        {"last type", BatchRequest::ParsePaymentType, "REENTER", 45},
        {"report-only name", BatchRequest::ParsePaymentType, "BATCHCLOSE", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.lookup(c.name), c.expected);
    }
}

// Pins the numbers to list order: SAFUPLOAD sits at index 4, so its number must be 5. A name moved
// or inserted here shifts the ones after it and fails the test.
TEST(BatchRequestLookups, EveryOperationNameRoundTrips) {
    const std::vector<std::string> names = {"BATCHCLOSE",       "FORCEBATCHCLOSE", "BATCHCLEAR",
                                            "PURGEBATCH",       "SAFUPLOAD",       "DELETESAFFILE",
                                            "DELETETRANSACTION"};
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(BatchRequest::ParseTransType(names[i]), static_cast<int32_t>(i) + 1);
    }
}

TEST(BatchRequest, StartsUnset) {
    BatchRequest request;
    // Unset is -1 and not 0, which is a real selection for the tender ALL and the payment type
    // UNKNOWN.
    EXPECT_EQ(request.TransType, -1);
    EXPECT_EQ(request.EDCType, -1);
    EXPECT_EQ(request.PaymentType, -1);
    EXPECT_EQ(request.CardType, -1);
    EXPECT_EQ(request.Timestamp, "");
    EXPECT_EQ(request.SAFIndicator, "");
    EXPECT_EQ(request.ExtData, "");
    // These four can tell a missing value from an empty one, whereas the texts above start out
    // empty.
    EXPECT_FALSE(request.RecordNum.has_value());
    EXPECT_FALSE(request.RefNum.has_value());
    EXPECT_FALSE(request.AuthCode.has_value());
    EXPECT_FALSE(request.ECRRefNum.has_value());
}

}  // namespace
}  // namespace velquin
