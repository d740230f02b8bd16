// The HTTP link: each request frame travels as the query of a URL text on a connection of
// its own, and the terminal answers with an HTTP response whose body is the reply frame.
// No ACK, NAK or EOT; every frame is sent, whatever the previous reply said.
#include <memory>
#include <string>
#include <string_view>

#include "core/Messages.h"
#include "transport/Connect.h"
#include "transport/FrameLoop.h"
#include "transport/HttpExchange.h"
#include "transport/Links.h"

namespace velquin {

namespace {

constexpr std::string_view kDoHttp = "Velquin::Velquin::doHttp";

const HttpFlavour kHttp{
    .function = kDoHttp,
    .scheme = "http://",
    .lateBeforeWrite = nullptr,  // deadline after connecting: "Time Out"
    .checkAfterWrite = false,
    .writeFailedMsg = msg::kSendDataError,
    .writeFailedRecord = "Socket Send Data Error ",
    .lateReplyMsg = msg::kRecvDataTimeout,
    .lateReplyRecord = "Socket Recv Data TimeOut ",
    .errorTextInRecords = true,
};

}  // namespace

void doHttp(LinkContext& ctx, const std::string& ip, int32_t port, int32_t /*timeout*/) {
    // The deadline bounds the whole exchange; the time-out itself is not used here.
    LinkTarget target;
    if (!resolveTarget(ctx, kDoHttp, linkRow(LinkId::Http), ip, port, target)) return;

    exchangeEachFrame(ctx, FrameConnection::PerFrame, [&](const std::string& frame) {
        // Closes the connection on every way out of this exchange.
        std::unique_ptr<SocketStream> stream = openTcp(ctx, kDoHttp, target.endpoint);
        return stream && exchangeHttpFrame(ctx, *stream, frame, target.address, port, kHttp);
    });
}

}  // namespace velquin
