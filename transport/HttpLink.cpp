// The HTTP link: each request frame travels as the query of a URL text on a connection of
// its own, and the terminal answers with an HTTP response whose body is the reply frame.
// No ACK, NAK or EOT; every frame is sent, whatever the previous reply said.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <string>
#include <string_view>
#include <system_error>

#include "transport/HttpExchange.h"
#include "transport/Links.h"
#include "transport/ReplyFields.h"
#include "transport/SocketStream.h"

namespace velquin {

namespace {

constexpr std::string_view kDoHttp = "Velquin::Velquin::doHttp";

const HttpFlavour kHttp{
    kDoHttp,
    "http://",
    nullptr,  // deadline after connecting: "Time Out"
    false,
    "SEND DATA ERROR",
    "Socket Send Data Error ",
    "Recv Data Timeout",
    "Socket Recv Data TimeOut ",
    true,
};

void refuse(LinkContext& ctx, const char* msg, const char* record) {
    ctx.result.Code = ProcessTransResultCode::ERROR;
    ctx.result.Msg = msg;
    ctx.error(__LINE__, kDoHttp, record);
}

}  // namespace

void doHttp(LinkContext& ctx, const std::string& ip, int32_t port, int32_t /*timeout*/) {
    // The deadline bounds the whole exchange; the time-out itself is not used here.
    Ipv4Address address = normaliseIPv4(ip);
    if (address.status == Ipv4Address::Status::Absent) return refuse(ctx, "IP ERROR", "IP Error");
    if (address.status != Ipv4Address::Status::Ok) {
        return refuse(ctx, "IP FORMAT ERROR", "IP Format Error");
    }
    if (port < 0 || port > 65535) return refuse(ctx, "PORT FORMAT ERROR", "Port Format Error");
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_port = htons(static_cast<uint16_t>(port));
    endpoint.sin_addr = address.addr;
    ctx.peer = address.text + ":" + std::to_string(port);

    for (const std::string& frame : ctx.frames) {
        ctx.response.clear();
        ctx.cancelFlag = 0;
        ctx.step(LinkStep::Opening);

        ConnectResult c = connectTcp(endpoint, [&ctx] { return ctx.isTimeout() < 0; });
        if (c.status == ConnectResult::Status::TimedOut) {
            ctx.error(__LINE__, kDoHttp, "TimeOut");  // isTimeout set the result
            return;
        }
        if (c.status != ConnectResult::Status::Connected) {
            refuse(ctx, "CONNECT ERROR", "CONNECT ERROR");
            ctx.cause(connectCause(ctx, c));
            if (c.status == ConnectResult::Status::Failed) {
                ctx.error(__LINE__, kDoHttp,
                          "Error Message: " + std::system_category().message(c.error));
                ctx.error(__LINE__, kDoHttp, "NativeErrorCode: " + std::to_string(c.error));
            }
            return;
        }
        // The stream closes the connection on every way out of this iteration.
        if (!exchangeHttpFrame(ctx, *c.stream, frame, address.text, port, kHttp)) return;
    }
    ctx.result.Msg = "SUCC";
}

}  // namespace velquin
