#include "cli/AmountCheck.h"

#include <array>
#include <string_view>
#include <utility>
#include <variant>

#include "velquin/Properties.h"

namespace velquin::cli {

namespace {

// Payment types that move money and so need an amount: AUTH, SALE, RETURN.
constexpr std::array<std::pair<int32_t, std::string_view>, 3> kNeedAmount = {{
    {1, "an authorisation"},
    {2, "a sale"},
    {3, "a return"},
}};

// The problem of the first amount property given (not empty) that is no amount.
template <class Request>
std::string firstAmountProblem(const Request& request) {
    for (const RequestProperty<Request>& property : requestProperties<Request>()) {
        if (!isAmountProperty(property.name)) continue;
        const auto* member = std::get_if<std::string Request::*>(&property.member);
        if (member == nullptr || (request.**member).empty()) continue;
        std::string problem = amountProblem(property.name, request.**member);
        if (!problem.empty()) return problem;
    }
    return "";
}

}  // namespace

std::string checkAmounts(const PaymentRequest& request) {
    std::string problem = firstAmountProblem(request);
    if (!problem.empty()) return problem;
    for (const auto& [type, what] : kNeedAmount) {
        if (request.TransType == type && request.Amount.empty()) {
            return std::string(what) + " needs an amount: --amount CENTS (12.50 is 1250)";
        }
    }
    return "";
}

std::string checkAmounts(const ManageRequest& request) {
    return firstAmountProblem(request);
}

}  // namespace velquin::cli
