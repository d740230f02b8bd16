/*
 * Builds the text that refuses a second call while another runs. callName labels a request by
 * family and TransType, taking the name from the same property table that setProperty uses, and
 * the two inProgress functions put such a label into a message.
 */
#include "core/RunningCall.h"

#include <cstddef>

#include "core/Messages.h"
#include "velquin/Properties.h"

namespace velquin {

namespace {

template <class Request>
std::string named(std::string_view family, const Request& request) {
    std::string out(family);
    const int32_t type = request.TransType;
    for (const RequestProperty<Request>& property : requestProperties<Request>()) {
        if (property.name != "TransType") continue;
        // The type is the index into the names. A negative, too large or unnamed one falls through
        // to the number: -1 gives "payment TransType -1".
        if (type >= 0 && static_cast<size_t>(type) < property.names.size() &&
            !property.names[type].empty()) {
            return out + " " + std::string(property.names[type]);
        }
    }
    return out + " TransType " + std::to_string(type);
}

}  // namespace

std::string callName(const PaymentRequest& request) {
    return named("payment", request);
}
std::string callName(const ManageRequest& request) {
    return named("manage", request);
}
std::string callName(const BatchRequest& request) {
    return named("batch", request);
}
std::string callName(const ReportRequest& request) {
    return named("report", request);
}

std::string inProgressDetail(std::string_view running) {
    return std::string(running) + " is running; this call sent nothing";
}

std::string inProgressError(std::string_view running) {
    return std::string(msg::kTransactionInProgress) + ": " + inProgressDetail(running);
}

}  // namespace velquin
