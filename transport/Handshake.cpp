#include "transport/Handshake.h"

#include <algorithm>
#include <optional>

#include "core/MTimer.h"
#include "core/Parse.h"
#include "core/common.h"

namespace velquin {

bool holdsBody(std::string_view frame) {
    return frame.size() >= kMinReplyFrame;
}

std::string_view bodyOfFrame(std::string_view frame) {
    // The length check keeps the unsigned subtraction from wrapping. A frame of exactly
    // kMinReplyFrame bytes has an empty body.
    return holdsBody(frame) ? frame.substr(3, frame.size() - kMinReplyFrame) : std::string_view();
}

char packetFlag(std::string_view frame) {
    return frame.size() > 1 ? frame[1] : '\0';
}

bool replyAccepted(std::string_view body) {
    // The size test comes first because compare throws when its start lies past the end; 15 is
    // offset 9 plus the six digits.
    return body.size() >= 15 && body.compare(9, 6, "000000") == 0;
}

bool isStatusReport(std::string_view body) {
    return body.substr(0, body.find(common::FS)) == "A35";
}

std::vector<std::string_view> splitFields(std::string_view body) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    // Empty fields are kept so that positions stay fixed: "A", FS, FS, "B" gives "A", "" and "B".
    // An empty body gives one empty field, never an empty list.
    for (size_t fs; (fs = body.find(common::FS, start)) != std::string_view::npos; start = fs + 1)
        fields.push_back(body.substr(start, fs - start));
    fields.push_back(body.substr(start));
    return fields;
}

std::string streamErrorText(const ByteStream::Result& r) {
    if (!r.error.empty()) return r.error;
    if (r.status == ByteStream::Status::Closed) return "Connection closed by the terminal";
    // The text of ETIMEDOUT, written out: a system's own table may lack it (Windows' C
    // library has no text for it, and its system codes mean other things).
    return "Connection timed out";
}

int64_t writeWaitMs(const LinkContext& ctx) {
    // Signed arithmetic lets a passed deadline go negative and be clamped. With end 100, tick 90
    // leaves 12 ticks and tick 103 leaves 0.
    int64_t ticksLeft = static_cast<int64_t>(ctx.end) - ctx.timer.ticks() + 2;
    return std::max<int64_t>(0, ticksLeft) * MTimer::kTickMs;
}

bool sendAnswer(LinkContext& ctx, ByteStream& stream, char byte, std::string_view function) {
    std::string bytes(1, byte);
    ByteStream::Result r = stream.writeAll(bytes, writeWaitMs(ctx));
    if (r.status != ByteStream::Status::Ok) {
        ctx.error(__LINE__, function,
                  std::string(byte == common::ACK ? "Socket Send ACK" : "Socket Send NAK") +
                      ",exception occur " + streamErrorText(r));
        return false;
    }
    ctx.logSent(bytes);
    return true;
}

bool sendCancelIfAsked(LinkContext& ctx, const CancelWriter& write, const CancelSending& how) {
    if (ctx.cancelFlag.load() != CancelState::Asked) return true;
    const std::string cancel = common::cancelFrame();
    ByteStream::Result r = write(cancel);
    if (r.status != ByteStream::Status::Ok) {
        ctx.error(__LINE__, how.function,
                  std::string(how.failedRecord) + (how.reasonInRecord ? streamErrorText(r) : ""));
        if (how.failureEndsReceive) return false;
    }
    ctx.cancelSent();
    ctx.logSent(cancel);
    return true;
}

bool sendCancelIfAsked(LinkContext& ctx, ByteStream& stream, const CancelSending& how) {
    // The wait is worked out when the write happens, not when the lambda is made.
    return sendCancelIfAsked(
        ctx, [&](std::string_view cancel) { return stream.writeAll(cancel, writeWaitMs(ctx)); },
        how);
}

// Always -1, so a caller can return the call directly; Msg is left as it was.
int32_t disconnected(LinkContext& ctx, std::string_view function) {
    ctx.result.Code = ProcessTransResultCode::ERROR;
    ctx.cause("connection to " + ctx.peer + " closed before the reply was taken");
    ctx.error(__LINE__, function, "Socket has disconnected!");
    return -1;
}

void takeStatusReport(LinkContext& ctx, const std::vector<std::string_view>& fields,
                      std::string_view function) {
    // The status is the fifth field. A missing field and one that is not a number are treated
    // alike, and neither changes the stored status.
    std::optional<int32_t> status =
        fields.size() > 4 ? parseInt32(fields[4]) : std::optional<int32_t>();
    if (!status) {
        ctx.debug(__LINE__, function, "Status report without a status value");
        return;
    }
    ctx.reportStatusFlag = *status;
    ctx.reportStatus = 1;
    Event report{.kind = EventKind::StatusReport};
    report.status = *status;
    ctx.emit(std::move(report));
}

}  // namespace velquin
