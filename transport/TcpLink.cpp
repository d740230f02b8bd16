/*
 * Carries request frames over plain TCP: doSocket resolves the target, then gives the stream-link
 * engine a callable that opens connections and a table of the choices particular to this link.
 */
#include <string>
#include <string_view>

#include "core/Messages.h"
#include "transport/Connect.h"
#include "transport/Links.h"
#include "transport/StreamLink.h"

namespace velquin {

namespace {
constexpr std::string_view kDoSocket = "Velquin::Velquin::doSocket";
}  // namespace

// Designated initializers must stay in the order in which StreamLinkDescription declares its
// fields, or the table does not compile.
const StreamLinkDescription kTcpLink{
    .runFunction = kDoSocket,
    .sendFunction = "Velquin::Velquin::SocketSend",
    .recvFunction = "Velquin::Velquin::SocketRecv",
    .reasonInRecords = true,
    .ackWait = StreamLinkDescription::AckWait::UntilAck,
    .count = StreamLinkDescription::Count::Replies,
    .nakEmptyRead = true,
    .recordReadFailure = true,
    .shortFrameRecord = "short frame,socket send NAK ",
    .brokenOrLateMsg = msg::kTimeOutUpper,
    .receiveFailureIsError = false,
};

// The TCP link: one connection per request frame, the handshake of the stream-link engine
// on each.
void doSocket(LinkContext& ctx, const std::string& ip, int32_t port, int32_t timeout) {
    LinkTarget target;
    if (!resolveTarget(ctx, kDoSocket, linkRow(LinkId::Tcp), ip, port, target)) return;
    // Holds ctx and target by reference, so it must not be kept or called after doSocket returns.
    auto open = [&]() -> std::unique_ptr<ByteStream> {
        return openTcp(ctx, kDoSocket, target.endpoint);
    };
    StreamLink(ctx, kTcpLink).runOn(open, timeout);
}

}  // namespace velquin
