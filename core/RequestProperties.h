#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "velquin/velquin.h"

namespace velquin {

// One property of a request, settable by its own name (velquin-cli "--set TenderType=1",
// the C API's velquin_set): the name is the member's name, the member pointer says where the
// value goes and of which kind it is. An enum-like number property also has the request's
// own Parse* function, so it takes a name ("CREDIT") as well as a number.
template <class Request>
struct RequestProperty {
    using Member = std::variant<int32_t Request::*, std::string Request::*,
                                std::optional<std::string> Request::*>;
    std::string_view name;
    Member member;
    int32_t (*lookup)(const std::string&) = nullptr;  // name -> number, negative if unknown
};

// Every property of each request type, in declaration order.
template <class Request>
std::span<const RequestProperty<Request>> requestProperties();
template <>
std::span<const RequestProperty<PaymentRequest>> requestProperties<PaymentRequest>();
template <>
std::span<const RequestProperty<ManageRequest>> requestProperties<ManageRequest>();
template <>
std::span<const RequestProperty<BatchRequest>> requestProperties<BatchRequest>();
template <>
std::span<const RequestProperty<ReportRequest>> requestProperties<ReportRequest>();

// "number", "text" or "optional text": the kind of value a property takes, for the help.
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

// Shared by the four instantiations of setProperty.
std::optional<int32_t> wholeNumber(std::string_view text);

template <class Request>
std::string setProperty(Request& request, std::string_view name, const std::string& value) {
    for (const RequestProperty<Request>& property : requestProperties<Request>()) {
        if (property.name != name) continue;
        if (auto* number = std::get_if<int32_t Request::*>(&property.member)) {
            std::optional<int32_t> parsed = wholeNumber(value);
            if (!parsed && property.lookup != nullptr) {
                if (int32_t looked = property.lookup(value); looked >= 0) parsed = looked;
                if (!parsed) {
                    return std::string(name) + " takes a number or a known name, not \"" + value +
                           "\"";
                }
            }
            if (!parsed) {
                return std::string(name) + " takes a whole number, not \"" + value + "\"";
            }
            request.*(*number) = *parsed;
        } else if (auto* text = std::get_if<std::string Request::*>(&property.member)) {
            request.*(*text) = value;
        } else {
            request.*std::get<std::optional<std::string> Request::*>(property.member) = value;
        }
        return "";
    }
    return "no property \"" + std::string(name) + "\"";
}

}  // namespace velquin
