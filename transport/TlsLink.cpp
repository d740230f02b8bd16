/*
 * Carries request frames over TLS by the same route as the TCP link: the target is resolved first,
 * then the engine gets a callable that opens TLS streams and this link's own table.
 */
#include <memory>
#include <string>
#include <string_view>

#include "core/Messages.h"
#include "transport/Connect.h"
#include "transport/Links.h"
#include "transport/StreamLink.h"

namespace velquin {

namespace {
constexpr std::string_view kDoSSL = "Velquin::Velquin::doSSL";
}  // namespace

// No field has the value it has in kTcpLink: recordReadFailure is false and receiveFailureIsError
// true, for instance, the reverse of TCP.
const StreamLinkDescription kTlsLink{
    .runFunction = kDoSSL,
    .sendFunction = "Velquin::Velquin::sslSend",
    .recvFunction = "Velquin::Velquin::sslRecv",
    .reasonInRecords = false,
    .ackWait = StreamLinkDescription::AckWait::FirstByte,
    .count = StreamLinkDescription::Count::Cycles,
    .nakEmptyRead = false,
    .recordReadFailure = false,
    .shortFrameRecord = "check lrc error,socket send NAK ",
    .brokenOrLateMsg = msg::kRecvDataError,
    .receiveFailureIsError = true,
};

// The TLS link: a TLS session per request frame, the handshake of the stream-link engine on
// each.
void doSSL(LinkContext& ctx, const std::string& ip, int32_t port, int32_t timeout) {
    LinkTarget target;
    // When this is false the call ends here, before a TLS session is tried.
    if (!resolveTarget(ctx, kDoSSL, linkRow(LinkId::Ssl), ip, port, target)) return;
    auto open = [&]() -> std::unique_ptr<ByteStream> {
        return openTls(ctx, kDoSSL, target, nullptr);
    };
    StreamLink(ctx, kTlsLink).runOn(open, timeout);
}

}  // namespace velquin
