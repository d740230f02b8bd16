// The amount properties and the one check of their form, shared by velquin-cli and the C
// API (and through it the Python package).
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "velquin/Properties.h"

namespace velquin {

namespace {

// By name: the same name is an amount in every family that has it.
constexpr std::array<std::string_view, 10> kAmounts = {
    "Amount",  "CashBackAmt", "TipAmt",   "TaxAmt",   "SurchargeAmt",
    "FuelAmt", "Misc1Amt",    "Misc2Amt", "Misc3Amt", "TotalCeilingAmount",
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), isDigit);
}

// The cents a cashier meant by "12.50", "$12.50" or "12.5"; nothing for other texts.
std::optional<std::string> centsMeant(std::string_view text) {
    if (text.starts_with('$')) text.remove_prefix(1);
    const size_t dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? "" : text.substr(dot + 1);
    if (whole.empty() || !allDigits(whole) || !allDigits(fraction) || fraction.size() > 2) {
        return std::nullopt;
    }
    std::string cents(whole);
    cents += fraction;
    cents.append(2 - fraction.size(), '0');
    cents.erase(0, std::min(cents.find_first_not_of('0'), cents.size() - 1));
    return cents;
}

}  // namespace

bool isAmountProperty(std::string_view name) {
    return std::find(kAmounts.begin(), kAmounts.end(), name) != kAmounts.end();
}

std::string amountProblem(std::string_view property, std::string_view value) {
    if (!value.empty() && allDigits(value)) return "";
    const std::string text(value);
    std::string message = std::string(property) + " \"" + text +
                          "\" is not an amount: amounts are whole cents in digits";
    if (std::optional<std::string> cents = centsMeant(value)) {
        return message + " (" + text + " is " + *cents + ")";
    }
    if (value.starts_with('-')) return message + ", without a sign (a refund is a RETURN)";
    return message + " (12.50 is 1250)";
}

}  // namespace velquin
