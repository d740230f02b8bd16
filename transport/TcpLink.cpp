#include <arpa/inet.h>
#include <netinet/in.h>

#include <string>
#include <string_view>
#include <system_error>

#include "transport/Links.h"
#include "transport/ReplyFields.h"
#include "transport/SocketStream.h"
#include "transport/StreamLink.h"

namespace velquin {

namespace {
constexpr std::string_view kDoSocket = "Velquin::Velquin::doSocket";
}  // namespace

const StreamLinkDescription kTcpLink{
    .runFunction = kDoSocket,
    .sendFunction = "Velquin::Velquin::SocketSend",
    .recvFunction = "Velquin::Velquin::SocketRecv",
    .reasonInRecords = true,
    .cancelResetBeforeOpen = true,
    .ackWait = StreamLinkDescription::AckWait::UntilAck,
    .count = StreamLinkDescription::Count::Replies,
    .nakEmptyRead = true,
    .recordReadFailure = true,
    .shortFrameRecord = "short frame,socket send NAK ",
    .brokenOrLateMsg = "TIME OUT",
    .receiveFailureIsError = false,
};

// The TCP link: one connection per request frame, the handshake of the stream-link engine
// on each.
void doSocket(LinkContext& ctx, const std::string& ip, int32_t port, int32_t timeout) {
    auto fail = [&ctx](const char* msg, const char* record) {
        ctx.result.Code = ProcessTransResultCode::ERROR;
        ctx.result.Msg = msg;
        ctx.error(__LINE__, kDoSocket, record);
    };
    Ipv4Address address = normaliseIPv4(ip);
    if (address.status == Ipv4Address::Status::Absent) return fail("IP ERROR", "IP Error");
    if (address.status != Ipv4Address::Status::Ok) {
        return fail("IP FORMAT ERROR", "IP Format Error");
    }
    if (port < 0 || port > 65535) return fail("PORT FORAMT ERROR", "Port Format Error");
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_port = htons(static_cast<uint16_t>(port));
    endpoint.sin_addr = address.addr;
    ctx.peer = address.text + ":" + std::to_string(port);

    auto open = [&]() -> std::unique_ptr<ByteStream> {
        ConnectResult c = connectTcp(endpoint, [&ctx] { return ctx.isTimeout() < 0; });
        if (c.status == ConnectResult::Status::TimedOut) {
            ctx.error(__LINE__, kDoSocket, "TimeOut");  // isTimeout set the result
            return nullptr;
        }
        if (c.status != ConnectResult::Status::Connected) {
            fail("CONNECT ERROR", "CONNECT ERROR");
            ctx.cause(connectCause(ctx, c));
            if (c.status == ConnectResult::Status::Failed) {
                ctx.error(__LINE__, kDoSocket,
                          "Error Message: " + std::system_category().message(c.error));
                ctx.error(__LINE__, kDoSocket, "NativeErrorCode: " + std::to_string(c.error));
            }
            return nullptr;
        }
        return std::move(c.stream);
    };
    StreamLink(ctx, kTcpLink).runOn(open, timeout);
}

}  // namespace velquin
