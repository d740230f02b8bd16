/*
 * Checks a network link's target and opens its plain or TLS connection, turning failures into a
 * result, a Detail cause and log records. resolveTarget comes first: it sets ctx.peer, which the
 * later failure texts use, and fills the LinkTarget that holds the endpoint to connect to; a host
 * name passes through resolveName on the way. openTls gets its socket from openTcp. The waits
 * share one interruption check, which covers both the deadline and a cancel, so a timed-out status
 * is first tested for a cancel.
 */
#include "transport/Connect.h"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>

#include "core/InputDetail.h"
#include "core/Messages.h"
#include "transport/Resolver.h"

namespace velquin {

namespace {

// Always returns false, so a check can end with it, though the callers here drop the value. The
// record carries this function's line, so callers are told apart by function and text.
bool refuse(LinkContext& ctx, std::string_view function, const char* msg, const char* record) {
    ctx.result.Code = ProcessTransResultCode::ERROR;
    ctx.result.Msg = msg;
    ctx.error(__LINE__, function, record);
    return false;
}

// "connect 127.0.0.1:10010: Connection refused": the cause of a failed connect.
std::string connectCause(const LinkContext& ctx, const ConnectResult& c) {
    std::string why = c.status == ConnectResult::Status::Failed
                          ? c.error.message()
                          : std::string("the connection has no peer");
    return "connect " + ctx.peer + ": " + why;
}

// The cast keeps only 16 bits, so port must already be in range: 70000 would become 4464.
platform::Endpoint endpointOf(uint32_t addr, int32_t port) {
    return platform::Endpoint{addr, static_cast<uint16_t>(port)};
}

}  // namespace

bool resolveTarget(LinkContext& ctx, std::string_view function, const LinkRow& link,
                   const std::string& ip, int32_t port, LinkTarget& out) {
    const AddressForm form = addressForm(ip);
    // With a row that handles names in another way, a host name is not marked here and falls to
    // the format error below.
    const bool isName =
        link.names == LinkRow::Names::ResolvedByLink && form == AddressForm::HostName;
    // The caller's input is at fault: Detail names the field and the form it takes.
    if (form == AddressForm::Absent) {
        refuse(ctx, function, msg::kIpError, "IP Error");
        ctx.cause(inputdetail::detail("DestIP", inputdetail::textIs(ip), link.ipForm));
        return false;
    }
    if (form != AddressForm::Dotted && !isName) {
        refuse(ctx, function, msg::kIpFormatError, "IP Format Error");
        ctx.cause(inputdetail::detail("DestIP", inputdetail::textIs(ip), link.ipForm));
        return false;
    }
    Ipv4Address address = isName ? Ipv4Address{} : normaliseIPv4(ip);
    // Never the low 16 bits of a larger number: that would be some other terminal.
    if (port < 0 || port > 65535) {
        refuse(ctx, function, link.portFormatMsg, "Port Format Error");
        ctx.cause(
            inputdetail::detail("DestPort", "is " + std::to_string(port), inputdetail::kDestPort));
        return false;
    }
    ctx.peer = (isName ? ip : address.text) + ":" + std::to_string(port);
    out.peer.caFile = ctx.caFile;
    out.peer.isName = isName;
    if (!isName) {
        out.endpoint = endpointOf(address.addr, port);
        out.address = address.text;
        out.peer.host = address.text;
        return true;
    }
    std::optional<uint32_t> found = resolveName(ctx, function, link, ip);
    if (!found) return false;
    out.endpoint = endpointOf(*found, port);
    out.address = ip;
    // The TLS peer keeps the name rather than the address found, since a certificate may name the
    // terminal that way.
    out.peer.host = ip;
    return true;
}

std::optional<uint32_t> resolveName(LinkContext& ctx, std::string_view function,
                                    const LinkRow& link, const std::string& name) {
    Resolution found = resolveHostName(name, [&ctx] { return ctx.setUpInterrupted(); });
    if (found.status == Resolution::Status::TimedOut) {
        // A cancel ends the lookup with the same status as the deadline, so it is asked about
        // first; otherwise it would be reported as a time-out.
        if (ctx.endIfCancelled(function)) return std::nullopt;
        // Nothing went out: the transaction ends as a time-out, as it would in the link.
        ctx.error(__LINE__, function, "TimeOut");  // isTimeout set Code TimeOut
        ctx.cause("resolve " + name + ": no answer before the time-out");
        return std::nullopt;
    }
    if (found.status != Resolution::Status::Ok) {
        ctx.cause("resolve " + name + ": " + found.error);
        // resolveTarget never comes here with such a row, as it resolves names only for
        // ResolvedByLink; the branch serves direct callers.
        if (link.names == LinkRow::Names::ResolvedFirst) {
            ctx.result.Code = ProcessTransResultCode::ERROR;
            ctx.result.Msg = found.error;
            ctx.error(__LINE__, function, found.error);
        } else {
            refuse(ctx, function, msg::kConnectError, "CONNECT ERROR");
            ctx.error(__LINE__, function, "Error Message: " + found.error);
        }
        return std::nullopt;
    }
    return found.addr;
}

std::unique_ptr<SocketStream> openTcp(LinkContext& ctx, std::string_view function,
                                      const platform::Endpoint& endpoint, const char* lateMsg) {
    ConnectResult c = connectTcp(endpoint, [&ctx] { return ctx.setUpInterrupted(); });
    if (c.status == ConnectResult::Status::TimedOut) {
        if (ctx.endIfCancelled(function)) return nullptr;
        if (lateMsg != nullptr) ctx.result.Msg = lateMsg;  // isTimeout set Code TimeOut
        ctx.error(__LINE__, function, "TimeOut");
        return nullptr;
    }
    // Covers a failed connect and a connection without a peer; only the first has a system error,
    // so only it gets the two extra records.
    if (c.status != ConnectResult::Status::Connected) {
        refuse(ctx, function, msg::kConnectError, "CONNECT ERROR");
        ctx.cause(connectCause(ctx, c));
        if (c.status == ConnectResult::Status::Failed) {
            ctx.error(__LINE__, function, "Error Message: " + c.error.message());
            ctx.error(__LINE__, function, "NativeErrorCode: " + std::to_string(c.error.value()));
        }
        return nullptr;
    }
    return std::move(c.stream);
}

std::unique_ptr<TlsStream> openTls(LinkContext& ctx, std::string_view function,
                                   const LinkTarget& target, const char* lateMsg) {
    auto late = [&] {
        if (lateMsg != nullptr) ctx.result.Msg = lateMsg;  // isTimeout set Code TimeOut
        ctx.error(__LINE__, function, "TimeOut");
        return nullptr;
    };
    auto refused = [&](const char* record) { refuse(ctx, function, msg::kConnectError, record); };

    TlsConnectResult t;
    // A terminal that breaks off a handshake offering an earlier session (some embedded
    // servers do) gets one more connection with a full handshake.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Each attempt needs a new socket, as the previous one was moved into connectTls. openTcp
        // has already set the result when it returns null.
        std::unique_ptr<SocketStream> socket = openTcp(ctx, function, target.endpoint, lateMsg);
        if (!socket) return nullptr;
        t = connectTls(std::move(socket), target.peer, [&ctx] { return ctx.setUpInterrupted(); });
        // Only a failed handshake that offered a session goes round again; success, an
        // interruption or a set-up failure leaves at once. If the second attempt fails, its status
        // is the one reported.
        if (t.status != TlsConnectResult::Status::HandshakeFailed || !t.offeredSession) break;
    }
    using S = TlsConnectResult::Status;
    // Connected and TimedOut return from the switch; the others set the result and record, then
    // share the debug record and the cause after it.
    switch (t.status) {
        case S::Connected:
            return std::move(t.stream);
        case S::TimedOut:
            if (ctx.endIfCancelled(function)) return nullptr;
            return late();
        case S::InitFailed:
            refused("CONNECT INITIALIZE ERROR");
            break;
        case S::ContextFailed:
            refused("SSL CONNECT INITIALIZE ERROR");
            break;
        case S::HandleFailed:
            refused("SSL HANDLE  CREDTE ERROR");
            break;
        case S::HandshakeFailed:
            refused("SSL CONNECT ERROR");
            break;
    }
    if (!t.error.empty()) ctx.debug(__LINE__, function, "Error Message: " + t.error);
    ctx.cause("TLS with " + ctx.peer + ": " + (t.error.empty() ? "handshake failed" : t.error));
    return nullptr;
}

}  // namespace velquin
