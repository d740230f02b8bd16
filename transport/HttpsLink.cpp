// The HTTPS link: the HTTP link's request texts and responses on a TLS connection of its
// own per request frame.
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

constexpr std::string_view kDoHttps = "Velquin::Velquin::doHttps";

const HttpFlavour kHttps{
    .function = kDoHttps,
    .scheme = "https://",
    .lateBeforeWrite = msg::kTimeOutUpper,  // deadline before the request is written
    .checkAfterWrite = true,                // and right after it: "Time Out"
    .writeFailedMsg = msg::kSendError,
    .writeFailedRecord = "SSL SEND ERROR",
    .lateReplyMsg = msg::kTimeOutUpper,
    .lateReplyRecord = "TimeOut",
    .errorTextInRecords = false,
};

}  // namespace

void doHttps(LinkContext& ctx, const std::string& ip, int32_t port, int32_t /*timeout*/) {
    // The deadline bounds the whole exchange; the time-out itself is not used here.
    LinkTarget target;
    if (!resolveTarget(ctx, kDoHttps, linkRow(LinkId::Https), ip, port, target)) return;

    exchangeEachFrame(ctx, FrameConnection::PerFrame, [&](const std::string& frame) {
        // Closes the session and the socket on every way out of this exchange.
        std::unique_ptr<TlsStream> stream = openTls(ctx, kDoHttps, target, msg::kTimeOutUpper);
        return stream && exchangeHttpFrame(ctx, *stream, frame, target.address, port, kHttps);
    });
}

}  // namespace velquin
