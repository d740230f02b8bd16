#pragma once

#include <string>

#include "core/ExtFragment.h"
#include "velquin/PaymentRequest.h"

namespace velquin::paymentgroups {

// What one pack reads from: the request and its ExtData parsed once. Passed to every builder
// instead of being kept anywhere, so packs on several threads never share state.
struct PackSource {
    const PaymentRequest& request;
    const ExtFragment& ext;
};

// The groups of a payment body. Each returns its items joined by US, with every trailing US
// removed (removeUnuseUS): empty items in the middle keep their separators, a group whose
// items are all empty is "". Texts go in unchanged, without escaping or length checks.
std::string makeAmount(const PackSource& src);     // Amount, TipAmt, CashBackAmt, ...
std::string makeAccount(const PackSource& src);    // card data, EBT letter, Force, holder
std::string makeTrace(const PackSource& src);      // ECRRefNum, InvNum, AuthCode, ...
std::string makeAvs(const PackSource& src);        // Zip, Street, Street2
std::string makeCashier(const PackSource& src);    // ClerkID, "ShiftID"
std::string makeCommerial(const PackSource& src);  // PONum and 20 ExtData items
std::string makeMOTO(const PackSource& src);       // 6 ExtData items
std::string makeChecks(const PackSource& src);     // 9 ExtData items and Zip
// The additional group is keyed, not positional: "KEY=" + value + US for each of its 43
// ExtData items that has a non-empty value, in the group's fixed order.
std::string makeAdds(const PackSource& src);

// The EBT type letter of the account group: "C" for EBT_CASHBENEFIT, "V" or "F" for
// EBT_FOODSTAMP (by "EBTFoodStampVoucher"), "EBTType" (else "V" or "") for EBT, "" otherwise.
std::string getEBTtype(const PackSource& src);

}  // namespace velquin::paymentgroups
