/*
 * Checks the amounts of a request before it is used and words the refusal for the person who typed
 * them. Each checkAmounts overload lists its amount fields, firstProblem runs amountProblem over
 * them in that order, and the first complaint is returned. For a payment, a missing Amount is
 * looked for only after the amounts given have passed. An empty text means no problem was found.
 */
#include "cli/AmountCheck.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace velquin::cli {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// True for an empty text as well, which amountProblem and centsMeant rely on.
bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), isDigit);
}

// The cents a cashier meant by "12.50", "$12.50" or "12.5"; nothing for other texts.
std::optional<std::string> centsMeant(std::string_view text) {
    if (text.starts_with('$')) text.remove_prefix(1);
    const size_t dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? "" : text.substr(dot + 1);
    // An empty fraction is allowed, so "$12" and "12." both mean 1200; ".50" and "1.234" give
    // nothing.
    if (whole.empty() || !allDigits(whole) || !allDigits(fraction) || fraction.size() > 2) {
        return std::nullopt;
    }
    std::string cents(whole);
    cents += fraction;
    // Pads the fraction to two digits: "12.5" gives "125" and then "1250".
    cents.append(2 - fraction.size(), '0');
    // Strips leading zeros but keeps the last digit: "0.05" goes from "005" to "5", and "0.00"
    // from "000" to "0".
    cents.erase(0, std::min(cents.find_first_not_of('0'), cents.size() - 1));
    return cents;
}

// Payment types that move money and so need an amount: AUTH, SALE, RETURN.
constexpr std::array<std::pair<int32_t, std::string_view>, 3> kNeedAmount = {{
    {1, "an authorisation"},
    {2, "a sale"},
    {3, "a return"},
}};

template <size_t N>
std::string firstProblem(
    const std::array<std::pair<std::string_view, const std::string*>, N>& all) {
    for (const auto& [name, value] : all) {
        std::string problem = amountProblem(name, *value);
        if (!problem.empty()) return problem;
    }
    return "";
}

}  // namespace

std::string amountProblem(std::string_view property, const std::string& value) {
    // An empty amount counts as not given and passes; whether one is needed is decided in
    // checkAmounts.
    if (allDigits(value)) return "";
    std::string message = std::string(property) + " \"" + value +
                          "\" is not an amount: amounts are whole cents in digits";
    // For "12.50" the message ends with "(12.50 is 1250)", the caller's own figure in cents.
    if (std::optional<std::string> cents = centsMeant(value)) {
        return message + " (" + value + " is " + *cents + ")";
    }
    if (value.starts_with('-')) return message + ", without a sign (a refund is a RETURN)";
    return message + " (12.50 is 1250)";
}

std::string checkAmounts(const PaymentRequest& request) {
    const std::array<std::pair<std::string_view, const std::string*>, 6> amounts = {{
        {"Amount", &request.Amount},
        {"TipAmt", &request.TipAmt},
        {"CashBackAmt", &request.CashBackAmt},
        {"SurchargeAmt", &request.SurchargeAmt},
        {"TaxAmt", &request.TaxAmt},
        {"FuelAmt", &request.FuelAmt},
    }};
    std::string problem = firstProblem(amounts);
    if (!problem.empty()) return problem;
    for (const auto& [type, what] : kNeedAmount) {
        // Only a missing amount is refused here; "0" passes.
        if (request.TransType == type && request.Amount.empty()) {
            return std::string(what) + " needs an amount: --amount CENTS (12.50 is 1250)";
        }
    }
    return "";
}

std::string checkAmounts(const ManageRequest& request) {
    const std::array<std::pair<std::string_view, const std::string*>, 5> amounts = {{
        {"Amount", &request.Amount},
        {"TipAmt", &request.TipAmt},
        {"CashBackAmt", &request.CashBackAmt},
        {"SurchargeAmt", &request.SurchargeAmt},
        {"TaxAmt", &request.TaxAmt},
    }};
    return firstProblem(amounts);
}

}  // namespace velquin::cli
