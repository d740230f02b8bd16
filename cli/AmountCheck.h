#pragma once

// velquin-cli's check of the amounts it is about to send. The terminal takes amounts as
// whole cents written in digits and answers anything else with a format error, but only
// after the cashier waited for the card; a sale without an amount would be approved as
// 0.00. The library sends what it is given; the form of an amount is checked by the
// library's amountProblem (velquin/Properties.h), which the C API uses too.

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

}  // namespace velquin::cli
