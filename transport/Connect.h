#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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

// The terminal as a plain TCP or HTTP link reaches it.
struct TcpTarget {
    sockaddr_in endpoint{};
    std::string address;  // normalised dotted form
};

// Checks ip and port: "IP ERROR" (none given), "IP FORMAT ERROR", or portFormatMsg for a
// port outside 0 to 65535 (the TCP link says "PORT FORAMT ERROR", the HTTP link "PORT
// FORMAT ERROR"). False with Code ERROR, Msg and the record set.
bool resolveTcpTarget(LinkContext& ctx, std::string_view function, const std::string& ip,
                      int32_t port, const char* portFormatMsg, TcpTarget& out);

// Connects to endpoint within the transaction's deadline. nullptr on failure: Msg
// "CONNECT ERROR" with the records "CONNECT ERROR", "Error Message: ..." and
// "NativeErrorCode: ...", or, when the deadline passed, the record "TimeOut" and Msg lateMsg
// (nullptr: the deadline check's "Time Out").
std::unique_ptr<SocketStream> openTcp(LinkContext& ctx, std::string_view function,
                                      const sockaddr_in& endpoint, const char* lateMsg = nullptr);

// The terminal as a TLS link reaches it: where to connect, whom to expect, and the address
// as the link writes it (normalised dotted form, or the host name as given).
struct TlsTarget {
    sockaddr_in endpoint{};
    TlsPeer peer;
    std::string address;
};

// Checks ip and port before any connection as resolveTcpTarget does (with "PORT FORAMT
// ERROR"), except that a host name (addressForm) is resolved here to its first IPv4 address
// within the deadline ("CONNECT ERROR" with the resolver's text when it does not resolve;
// the record "TimeOut" and Code TimeOut when the deadline passes first): certificates name
// terminals by name as well as by address. A mistyped address ("10.1") is "IP FORMAT
// ERROR" and never resolved. The CA file is ctx.caFile.
bool resolveTlsTarget(LinkContext& ctx, std::string_view function, const std::string& ip,
                      int32_t port, TlsTarget& out);

// Connects to the target as openTcp does and runs the handshake, bounded by the
// transaction's deadline. nullptr on failure, with Msg "CONNECT ERROR" and the record of
// the step that failed ("CONNECT ERROR", "CONNECT INITIALIZE ERROR", "SSL CONNECT
// INITIALIZE ERROR", "SSL HANDLE  CREDTE ERROR", "SSL CONNECT ERROR"; the reason follows as
// a debug record), or, when the deadline passed, the record "TimeOut" and Msg lateMsg.
std::unique_ptr<TlsStream> openTls(LinkContext& ctx, std::string_view function,
                                   const TlsTarget& target, const char* lateMsg);

}  // namespace velquin
