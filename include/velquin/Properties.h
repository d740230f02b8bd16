#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "velquin/BatchRequest.h"
#include "velquin/BatchResponse.h"
#include "velquin/ManageRequest.h"
#include "velquin/ManageResponse.h"
#include "velquin/PaymentRequest.h"
#include "velquin/PaymentResponse.h"
#include "velquin/ReportRequest.h"
#include "velquin/ReportResponse.h"
#include "velquin/export.h"

namespace velquin {

// Request and response properties by their own names ("TenderType", "CashBackAmt"), for
// programs that take them as text: velquin-cli's "--set NAME=VALUE" and the C API. One
// table per class; the tables are constant and may be read from any thread.

// One property of a request: its name (the member's own name) and the member, whose type
// says the kind of value. An enum-like number property also has the request's own Parse*
// function, so it takes a name ("CREDIT") as well as a number, and the names that function
// knows, by position (some positions have no name: "").
template <class Request>
struct RequestProperty {
    using Member = std::variant<int32_t Request::*, std::string Request::*,
                                std::optional<std::string> Request::*>;
    std::string_view name;
    Member member;
    int32_t (*lookup)(const std::string&) = nullptr;  // name -> number, negative if unknown
    std::span<const std::string_view> names = {};     // what lookup knows
};

// Every property of each request type, in declaration order.
template <class Request>
std::span<const RequestProperty<Request>> requestProperties();
template <>
VELQUIN_EXPORT std::span<const RequestProperty<PaymentRequest>> requestProperties<PaymentRequest>();
template <>
VELQUIN_EXPORT std::span<const RequestProperty<ManageRequest>> requestProperties<ManageRequest>();
template <>
VELQUIN_EXPORT std::span<const RequestProperty<BatchRequest>> requestProperties<BatchRequest>();
template <>
VELQUIN_EXPORT std::span<const RequestProperty<ReportRequest>> requestProperties<ReportRequest>();

// "number", "text" or "optional text": the kind of value a property takes.
template <class Request>
std::string_view kindOf(const RequestProperty<Request>& property) {
    static constexpr std::string_view kinds[] = {"number", "text", "optional text"};
    return kinds[property.member.index()];
}

// Sets the property called `name` (exact, case-sensitive) of `request` to `value`: a number
// property takes a whole decimal int32 (sign allowed), or with a lookup also one of its
// names; a text property any text. Returns "" on success, otherwise a message naming the
// problem; `request` is then unchanged.
template <class Request>
std::string setProperty(Request& request, std::string_view name, const std::string& value);
template <>
VELQUIN_EXPORT std::string setProperty<PaymentRequest>(PaymentRequest&, std::string_view,
                                                       const std::string&);
template <>
VELQUIN_EXPORT std::string setProperty<ManageRequest>(ManageRequest&, std::string_view,
                                                      const std::string&);
template <>
VELQUIN_EXPORT std::string setProperty<BatchRequest>(BatchRequest&, std::string_view,
                                                     const std::string&);
template <>
VELQUIN_EXPORT std::string setProperty<ReportRequest>(ReportRequest&, std::string_view,
                                                      const std::string&);

// Amount properties hold whole cents written in digits ("1250" is 12.50): Amount,
// CashBackAmt, TipAmt, TaxAmt, SurchargeAmt, FuelAmt, Misc1Amt to Misc3Amt (payment),
// Amount, TipAmt, CashBackAmt, SurchargeAmt, TaxAmt, TotalCeilingAmount (manage). The
// library sends what a request holds; a terminal refuses any other form, but only after the
// cashier waited for the card, so velquin-cli and the C API check them before sending.
// (CeilingAmountPerCardType holds one amount per card type, not one amount.)
VELQUIN_EXPORT bool isAmountProperty(std::string_view name);
// "" when `value` is one or more digits; otherwise why `value` of the amount property
// `property` is no amount, with a hint: the cents meant ("12.50 is 1250"), no sign.
VELQUIN_EXPORT std::string amountProblem(std::string_view property, std::string_view value);

// One property of a response: its name (the member's own name) and where it lives. Every
// response property is an optional text.
template <class Response>
struct ResponseProperty {
    std::string_view name;
    std::optional<std::string> Response::*member;
};

// Every property of each response type: ResultCode and ResultTxt first, the others in
// declaration order.
template <class Response>
std::span<const ResponseProperty<Response>> responseProperties();
template <>
VELQUIN_EXPORT std::span<const ResponseProperty<PaymentResponse>>
responseProperties<PaymentResponse>();
template <>
VELQUIN_EXPORT std::span<const ResponseProperty<ManageResponse>>
responseProperties<ManageResponse>();
template <>
VELQUIN_EXPORT std::span<const ResponseProperty<BatchResponse>> responseProperties<BatchResponse>();
template <>
VELQUIN_EXPORT std::span<const ResponseProperty<ReportResponse>>
responseProperties<ReportResponse>();

}  // namespace velquin
