#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/LinkTable.h"
#include "platform/Net.h"
#include "transport/LinkContext.h"
#include "transport/SocketStream.h"
#include "transport/TlsStream.h"

namespace velquin {

// How the network links reach the terminal: the checks of address and port before any
// connection, and the connections themselves, with the results and records of their
// failures. Every function records under `function`, the link's record name
// ("Velquin::Velquin::doSocket"), and sets ctx.peer for the result's Detail texts. Every
// wait of the set-up also ends at a cancel asked before the request went out, with the
// result LinkContext::endIfCancelled gives ("TRANSACTION CANCELLED", nothing sent).

// The terminal as a network link reaches it: where to connect, whom a TLS link expects, and
// the address as the link writes it (normalised dotted form, or the host name as given).
struct LinkTarget {
    platform::Endpoint endpoint;
    TlsPeer peer;  // TLS links
    std::string address;
};

// Checks ip and port by the rules of link's row before any connection: "IP ERROR" (none
// given), "IP FORMAT ERROR", or the row's port message for a port outside 0 to 65535
// (Detail naming the field and its form). A host name (addressForm) is "IP FORMAT ERROR"
// unless the row has the link resolve it: then it is resolved here (resolveName), since
// certificates name terminals by name as well as by address. A mistyped address ("10.1")
// is "IP FORMAT ERROR" and never resolved. The CA file is ctx.caFile. False with Code,
// Msg and the records set.
bool resolveTarget(LinkContext& ctx, std::string_view function, const LinkRow& link,
                   const std::string& ip, int32_t port, LinkTarget& out);

// The one resolution of a host name: its first IPv4 address within the deadline. None
// when the transaction ended there: a cancel before sending (endIfCancelled), the deadline
// (the record "TimeOut", Code TimeOut), or no such name (Code ERROR; Msg and the record the
// resolver's text for a link that resolves first, else Msg "CONNECT ERROR" with the records
// "CONNECT ERROR" and "Error Message: ..."). Detail names the name and why.
std::optional<uint32_t> resolveName(LinkContext& ctx, std::string_view function,
                                    const LinkRow& link, const std::string& name);

// Connects to endpoint within the transaction's deadline. nullptr on failure: Msg
// "CONNECT ERROR" with the records "CONNECT ERROR", "Error Message: ..." and
// "NativeErrorCode: ...", or, when the deadline passed, the record "TimeOut" and Msg lateMsg
// (nullptr: the deadline check's "Time Out").
std::unique_ptr<SocketStream> openTcp(LinkContext& ctx, std::string_view function,
                                      const platform::Endpoint& endpoint,
                                      const char* lateMsg = nullptr);

// Connects to the target as openTcp does and runs the handshake, bounded by the
// transaction's deadline. nullptr on failure, with Msg "CONNECT ERROR" and the record of
// the step that failed ("CONNECT ERROR", "CONNECT INITIALIZE ERROR", "SSL CONNECT
// INITIALIZE ERROR", "SSL HANDLE  CREDTE ERROR", "SSL CONNECT ERROR"; the reason follows as
// a debug record), or, when the deadline passed, the record "TimeOut" and Msg lateMsg.
std::unique_ptr<TlsStream> openTls(LinkContext& ctx, std::string_view function,
                                   const LinkTarget& target, const char* lateMsg);

}  // namespace velquin
