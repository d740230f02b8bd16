#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "velquin/velquin.h"

namespace velquin {

// One property of a response: its name (the member's own name) and where it lives. Every
// response property is an optional text; one table per response type drives both the
// readable summary and the JSON output.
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
std::span<const ResponseProperty<PaymentResponse>> responseProperties<PaymentResponse>();
template <>
std::span<const ResponseProperty<ManageResponse>> responseProperties<ManageResponse>();
template <>
std::span<const ResponseProperty<BatchResponse>> responseProperties<BatchResponse>();
template <>
std::span<const ResponseProperty<ReportResponse>> responseProperties<ReportResponse>();

}  // namespace velquin
