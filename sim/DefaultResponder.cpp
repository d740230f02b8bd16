#include "sim/DefaultResponder.h"

#include <string_view>

#include "sim/Protocol.h"
#include "sim/Script.h"

namespace velquin::sim {
namespace {

// Host group: host response, message, auth code, host code, host trace number, batch number.
std::string hostGroup() {
    return join({"000000", "APPROVED", "123456", "V54321", "000001", "1"}, kUs);
}

// The approved amount is the requested one (item 0 of the request's amount group).
std::string amountGroup(const Request& request) {
    std::string requested = split(request.field(3), kUs).front();
    return requested.empty() ? "0" : requested;
}

// Account group: masked account, entry mode, expiry, then empty items up to card code
// "01" (VISA).
std::string accountGroup() {
    return join({"1111", "0", "1230", "", "", "", "01"}, kUs);
}

// Trace group: reference number, ECR reference, timestamp (fixed so replies are repeatable).
std::string traceGroup() {
    return join({"1", "", "20250101120000"}, kUs);
}

std::string transactionType(const Request& request) {
    std::string type = request.field(2);
    return type.empty() ? "01" : type;
}

}  // namespace

std::vector<std::string> defaultReplyFields(const std::string& reply, const Request& request) {
    if (reply.size() != 3 || reply[0] != 'T') return {};
    std::string_view number = std::string_view(reply).substr(1);
    std::string host = hostGroup(), type = transactionType(request), amount = amountGroup(request);
    if (number == "01") {  // credit: + AVS, commercial, MOTO, additional
        return {host, type, amount, accountGroup(), traceGroup(), "", "", "", ""};
    }
    if (number == "03" || number == "05" || number == "07" || number == "09") {
        return {host, type, amount, accountGroup(), traceGroup(), ""};
    }
    if (number == "11") return {host, type, amount, traceGroup(), ""};      // cash
    if (number == "13") return {host, type, amount, "", traceGroup(), ""};  // check
    return {};
}

std::string defaultReplyBody(const Request& request) {
    std::string reply = raisedCommand(request.command()).value_or(request.command());
    return replyBody(reply, kAccepted, "OK", defaultReplyFields(reply, request));
}

void defaultResponder(const Request& request, Session& session) {
    if (!request.lrcOk || !raisedCommand(request.command())) {
        session.write(std::string(1, kNak));
        return;
    }
    runScript(standardExchange(), request, session);
}

}  // namespace velquin::sim
