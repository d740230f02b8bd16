#pragma once

// velquin-cli's check of the amounts it is about to send. The terminal takes amounts as
// whole cents written in digits and answers anything else with a format error, but only
// after the cashier waited for the card; a sale without an amount would be approved as
// 0.00. The library itself sends what it is given: this check is the tool's alone.

#include <string>

#include "velquin/velquin.h"

namespace velquin::cli {

// "" when every amount of the request is empty or digits only, and a sale, return or
// authorisation has an amount; otherwise a message with a hint.
std::string checkAmounts(const PaymentRequest& request);
std::string checkAmounts(const ManageRequest& request);
inline std::string checkAmounts(const BatchRequest&) {
    return "";
}
inline std::string checkAmounts(const ReportRequest&) {
    return "";
}

// "" for an empty text or digits only; otherwise why `value` of `property` is no amount.
std::string amountProblem(std::string_view property, const std::string& value);

}  // namespace velquin::cli
