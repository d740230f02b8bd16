/*
 * Checks how PaymentRequest turns tender and transaction names into numbers, and what a new
 * request and a new response hold before anything is set. The lookups are tested twice over:
 * literal rows pin the numbers themselves, and a walk over the tables in common checks that each
 * position and its name agree. Both are needed, because a reordered table would still pass the
 * walk. The state tests go through lists of pointers to members, so a failure names the field it
 * concerns.
 */
#include "velquin/PaymentRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/common.h"
#include "velquin/PaymentResponse.h"

namespace velquin {
namespace {

// One call of either lookup. The label identifies the row in a failure message, where a blank or
// empty name would tell nothing.
struct LookupCase {
    const char* label;
    // An ordinary function pointer, which fits both lookups only as long as they are static and
    // share this signature.
    int32_t (*lookup)(const std::string&);
    std::string name;
    int32_t expected;
};

// Blanks and tabs are cut at both ends only, then the comparison is exact and case-sensitive: "
// SALE " becomes "SALE" and gives 2, while the doubled blank inside "FORCE  ISSUE" stays and gives
// -1. A prefix, a wire code or a name from the other table gives -1 too.
TEST(PaymentRequestLookups, GivePositionsOfTrimmedExactNames) {
    const std::vector<LookupCase> cases = {
        // Tenders count from 0.
        {"ALL", PaymentRequest::ParseTenderType, "ALL", 0},
        {"CREDIT with blanks around", PaymentRequest::ParseTenderType, " CREDIT ", 1},
        {"tab trimmed", PaymentRequest::ParseTenderType, "\tDEBIT", 2},
        {"lower case", PaymentRequest::ParseTenderType, "credit", -1},
        {"EBT_FOODSTAMP", PaymentRequest::ParseTenderType, "EBT_FOODSTAMP", 4},
        {"EBT is the last tender", PaymentRequest::ParseTenderType, "EBT", 9},
        {"EBT prefix is not a name", PaymentRequest::ParseTenderType, "EBT_", -1},
        {"short-list only name does not exist", PaymentRequest::ParseTenderType, "EBT_CASH", -1},
        {"command code is not a name", PaymentRequest::ParseTenderType, "T00", -1},
        {"empty tender", PaymentRequest::ParseTenderType, "", -1},
        {"blanks only", PaymentRequest::ParseTenderType, "   ", -1},
        // Transaction types count from 0.
        {"UNKNOWN", PaymentRequest::ParseTransType, "UNKNOWN", 0},
        {"SALE with blanks", PaymentRequest::ParseTransType, "  SALE ", 2},
        {"inner blank kept", PaymentRequest::ParseTransType, "VOID SALE", 15},
        {"inner blank required", PaymentRequest::ParseTransType, "VOIDSALE", -1},
        {"inner blank not collapsed", PaymentRequest::ParseTransType, "FORCE  ISSUE", -1},
        {"REDEEM", PaymentRequest::ParseTransType, "REDEEM", 28},
        {"last type", PaymentRequest::ParseTransType, "REENTER", 45},
        {"mixed case", PaymentRequest::ParseTransType, "Sale", -1},
        {"transaction code is not a name", PaymentRequest::ParseTransType, "01", -1},
        {"empty type", PaymentRequest::ParseTransType, "", -1},
        {"tender name is not a type", PaymentRequest::ParseTransType, "CREDIT", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.lookup(c.name), c.expected);
    }
}

// A name standing twice in a table would fail here, since the lookup can return just one of its
// two positions.
TEST(PaymentRequestLookups, EveryTableNameRoundTrips) {
    for (size_t i = 0; i < common::slTrend.size(); ++i) {
        SCOPED_TRACE(common::slTrend[i]);
        EXPECT_EQ(PaymentRequest::ParseTenderType(std::string(common::slTrend[i])),
                  static_cast<int32_t>(i));
    }
    for (size_t i = 0; i < common::slTrans.size(); ++i) {
        SCOPED_TRACE(common::slTrans[i]);
        EXPECT_EQ(PaymentRequest::ParseTransType(std::string(common::slTrans[i])),
                  static_cast<int32_t>(i));
    }
}

// The lookups are static, so calling one through an object only returns the number: "CREDIT" gives
// 1 while TenderType stays 3. A caller has to store the result itself.
TEST(PaymentRequest, LookupsLeaveTheRequestAlone) {
    PaymentRequest request;
    request.TenderType = 3;
    EXPECT_EQ(request.ParseTenderType("CREDIT"), 1);
    EXPECT_EQ(request.TenderType, 3);
    EXPECT_EQ(request.TransType, -1);
}

// Unset is -1 because 0 is a real position in both tables (ALL and UNKNOWN). It equals the result
// of a failed lookup, so storing that result leaves the request unset.
TEST(PaymentRequest, StartsUnsetWithEveryTextEmpty) {
    PaymentRequest request;
    EXPECT_EQ(request.TenderType, -1);
    EXPECT_EQ(request.TransType, -1);
    // The list is kept by hand: a text field added to PaymentRequest is covered only once it has a
    // row here.
    const std::vector<std::pair<const char*, std::string PaymentRequest::*>> texts = {
        {"Amount", &PaymentRequest::Amount},
        {"CashBackAmt", &PaymentRequest::CashBackAmt},
        {"ClerkID", &PaymentRequest::ClerkID},
        {"CssPath", &PaymentRequest::CssPath},
        {"CustomFields", &PaymentRequest::CustomFields},
        {"UserID", &PaymentRequest::UserID},
        {"PassWord", &PaymentRequest::PassWord},
        {"CustomerName", &PaymentRequest::CustomerName},
        {"Zip", &PaymentRequest::Zip},
        {"TipAmt", &PaymentRequest::TipAmt},
        {"TaxAmt", &PaymentRequest::TaxAmt},
        {"Street", &PaymentRequest::Street},
        {"SurchargeAmt", &PaymentRequest::SurchargeAmt},
        {"ServerID", &PaymentRequest::ServerID},
        {"AutoSubmit", &PaymentRequest::AutoSubmit},
        {"PONum", &PaymentRequest::PONum},
        {"OrigRefNum", &PaymentRequest::OrigRefNum},
        {"Misc3Amt", &PaymentRequest::Misc3Amt},
        {"Misc2Amt", &PaymentRequest::Misc2Amt},
        {"Misc1Amt", &PaymentRequest::Misc1Amt},
        {"InvNum", &PaymentRequest::InvNum},
        {"ECRRefNum", &PaymentRequest::ECRRefNum},
        {"AuthCode", &PaymentRequest::AuthCode},
        {"ExtData", &PaymentRequest::ExtData},
        {"FuelAmt", &PaymentRequest::FuelAmt},
        {"POSEchoData", &PaymentRequest::POSEchoData},
        {"Street2", &PaymentRequest::Street2},
        {"ECRTransID", &PaymentRequest::ECRTransID},
        {"SigSavePath", &PaymentRequest::SigSavePath},
        {"MerchantTaxID", &PaymentRequest::MerchantTaxID},
        {"DestinationZipCode", &PaymentRequest::DestinationZipCode},
        {"ProductDescription", &PaymentRequest::ProductDescription},
        {"OrigECRRefNum", &PaymentRequest::OrigECRRefNum},
    };
    for (const auto& [name, member] : texts) {
        SCOPED_TRACE(name);
        EXPECT_EQ(request.*member, "");
    }
}

// Having no value is a different state from holding an empty text, hence the check with
// has_value() and not a comparison with "".
TEST(PaymentResponse, StartsWithoutAnyValue) {
    PaymentResponse response;
    using Text = PaymentResponse::Text;
    const std::vector<std::pair<const char*, Text PaymentResponse::*>> texts = {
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
    for (const auto& [name, member] : texts) {
        SCOPED_TRACE(name);
        // The parentheses are needed: a member call binds tighter than .*, so without them
        // has_value() would be applied to the member pointer.
        EXPECT_FALSE((response.*member).has_value());
    }
}

}  // namespace
}  // namespace velquin
