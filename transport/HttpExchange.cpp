#include "transport/HttpExchange.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>
#include <vector>

#include "core/Clock.h"
#include "core/MTimer.h"
#include "core/Messages.h"
#include "core/Parse.h"
#include "core/Text.h"
#include "core/common.h"
#include "transport/Handshake.h"

namespace velquin {

namespace {

// Longest single wait: the deadline is counted in ticks, and a cancel asked from another
// thread must go out at the next pass.
constexpr int64_t kPollSliceMs = MTimer::kTickMs;
constexpr std::string_view kHeaderEnd = "\r\n\r\n";

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// The Content-Length of a header block; none when absent or not a plain number.
std::optional<size_t> contentLength(std::string_view headers) {
    size_t start = 0;
    while (start < headers.size()) {
        size_t end = headers.find("\r\n", start);
        std::string_view line = headers.substr(start, end - start);
        size_t colon = line.find(':');
        if (colon != std::string_view::npos &&
            equalsNoCase(trim(line.substr(0, colon)), "Content-Length")) {
            std::string_view value = trim(line.substr(colon + 1));
            if (value.empty() || value.size() > 9 ||
                !std::all_of(value.begin(), value.end(),
                             [](char c) { return c >= '0' && c <= '9'; })) {
                return std::nullopt;
            }
            return static_cast<size_t>(std::stoul(std::string(value)));
        }
        if (end == std::string_view::npos) break;
        start = end + 2;
    }
    return std::nullopt;
}

// How far the response at the front of held has come.
struct Assessment {
    size_t complete = 0;    // its length once it is complete
    bool tooLarge = false;  // its Content-Length is past the bound
};

// The end of the frame at the start of body (just past its LRC byte), or npos while there
// is none: the body does not start with STX, or its ETX and LRC are not in yet.
size_t frameEnd(std::string_view body) {
    if (body.empty() || body.front() != common::STX) return std::string_view::npos;
    size_t etx = body.find(common::ETX);
    if (etx == std::string_view::npos || etx + 1 >= body.size()) return std::string_view::npos;
    return etx + 2;
}

// A terminal's Content-Length is used when it is right: when it ends the body where the
// reply frame ends, or when the body is no frame at all (nothing else to go by). A length
// that disagrees with the frame gives way to the frame's own end; one that promises more
// than ever comes leaves the response to be judged when the terminal closes or goes quiet
// (HttpResponseReader::next), as a response without a length is.
Assessment assess(std::string_view held) {
    Assessment a;
    size_t headerEnd = held.find(kHeaderEnd);
    if (headerEnd == std::string_view::npos) return a;
    size_t bodyAt = headerEnd + kHeaderEnd.size();
    std::string_view body = held.substr(bodyAt);
    const size_t frame = frameEnd(body);
    std::optional<size_t> length = contentLength(held.substr(0, headerEnd));
    if (length && *length > HttpResponseReader::kMaxResponseBytes - bodyAt) {
        a.tooLarge = true;
        return a;
    }
    if (length && body.size() >= *length) {
        const bool noFrame = frame == std::string_view::npos && !body.starts_with(common::STX);
        if (noFrame || frame == *length) {
            a.complete = bodyAt + *length;
            return a;
        }
    }
    // No length, or a wrong one: the frame's end ends the response once more bytes
    // follow it or the length cannot be met by what is there.
    if (frame != std::string_view::npos &&
        (!length || body.size() >= *length || body.size() > frame)) {
        a.complete = bodyAt + frame;
    }
    return a;
}

}  // namespace

std::string base64(std::string_view bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()),
                            static_cast<int>(bytes.size()));
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

std::string httpRequestText(std::string_view scheme, std::string_view address, int32_t port,
                            std::string_view frame) {
    std::string text(scheme);
    text += address;
    text += ':';
    text += std::to_string(port);
    text += '?';
    text += base64(frame);
    return text;
}

HttpResponse parseHttpResponse(std::string_view text) {
    HttpResponse r;
    size_t blank = text.find(' ');
    if (blank != std::string_view::npos) r.status = std::string(text.substr(blank + 1, 3));
    size_t headerEnd = text.find(kHeaderEnd);
    if (headerEnd != std::string_view::npos) {
        r.body = std::string(text.substr(headerEnd + kHeaderEnd.size()));
    }
    return r;
}

HttpResponseReader::HttpResponseReader(ByteStream& stream)
    : m_stream(&stream), m_lastByteMs(Clock::nowMs()) {}

bool HttpResponseReader::settle(Event& out) {
    Assessment a = assess(m_held);
    if (a.tooLarge || m_held.size() > kMaxResponseBytes) {
        m_held.clear();
        out.kind = Kind::TooLarge;
        return true;
    }
    if (a.complete == 0) return false;
    out.kind = Kind::Response;
    out.text = m_held.substr(0, a.complete);
    // Line ends between two responses belong to neither.
    size_t next = m_held.find_first_not_of("\r\n", a.complete);
    m_held.erase(0, next == std::string::npos ? m_held.size() : next);
    return true;
}

HttpResponseReader::Event HttpResponseReader::takeAll() {
    Event e;
    e.kind = Kind::Response;
    e.text = std::move(m_held);
    m_held.clear();
    return e;
}

HttpResponseReader::Event HttpResponseReader::next(int64_t waitMs) {
    Event out;
    if (settle(out)) return out;
    if (m_closed) {
        if (!m_held.empty()) return takeAll();
        out.kind = Kind::Closed;
        return out;
    }
    const int64_t until = waitMs < 0 ? -1 : Clock::nowMs() + waitMs;
    char* buf = FrameReader::readBuffer();
    for (;;) {
        int64_t now = Clock::nowMs();
        // Bytes stopped coming without a recognisable end: judge what is there.
        const bool judgeBySilence = !m_held.empty();
        if (judgeBySilence && now - m_lastByteMs >= FrameReader::kGapMs) return takeAll();
        int64_t wait = until < 0 ? -1 : std::max<int64_t>(0, until - now);
        if (judgeBySilence) {
            int64_t toGap = m_lastByteMs + FrameReader::kGapMs - now;
            wait = wait < 0 ? toGap : std::min(wait, toGap);
        }
        if (m_stream->waitReadable(wait)) {
            ByteStream::Result r = m_stream->read(buf, FrameReader::kReadChunk);
            switch (r.status) {
                case ByteStream::Status::Ok: {
                    m_lastByteMs = Clock::nowMs();
                    std::string_view got(buf, r.count);
                    // Line ends between two responses belong to neither.
                    if (m_held.empty()) {
                        size_t skip = got.find_first_not_of("\r\n");
                        got.remove_prefix(skip == std::string_view::npos ? got.size() : skip);
                    }
                    m_held.append(got);
                    if (settle(out)) return out;
                    break;
                }
                case ByteStream::Status::Idle:
                    break;  // a TLS record without data, say; keep waiting
                case ByteStream::Status::Closed:
                    m_closed = true;
                    if (!m_held.empty()) return takeAll();
                    out.kind = Kind::Closed;
                    return out;
                case ByteStream::Status::Failed:
                    m_held.clear();
                    out.kind = Kind::Failed;
                    out.error = std::move(r.error);
                    return out;
            }
        }
        now = Clock::nowMs();
        if (!m_held.empty() && now - m_lastByteMs >= FrameReader::kGapMs) {
            continue;
        }
        if (until >= 0 && now >= until) return out;
    }
}

namespace {

// One frame's request and reply; the state the steps share.
class HttpFrameExchange {
  public:
    HttpFrameExchange(LinkContext& ctx, ByteStream& stream, std::string_view address, int32_t port,
                      const HttpFlavour& flavour)
        : m_ctx(ctx), m_stream(stream), m_address(address), m_port(port), m_flavour(flavour) {}

    bool run(const std::string& frame);

  private:
    // The request text of frame goes out: false when the link must end.
    bool send(const std::string& frame);
    // Waits for the reply until the deadline (and the grace): true with the body in
    // ctx.response, false when the link must end.
    bool awaitReply();
    // Judges one whole response: true for the reply (in ctx.response), false when the link
    // must end, nullopt for a status report (the wait goes on).
    std::optional<bool> onResponse(const std::string& text);
    bool write(std::string_view frame, ByteStream::Result& r) {
        r = m_stream.writeAll(httpRequestText(m_flavour.scheme, m_address, m_port, frame),
                              velquin::writeWaitMs(m_ctx));
        return r.status == ByteStream::Status::Ok;
    }
    void sendCancelIfAsked();
    bool fail(ProcessTransResultCode code, const char* msg, std::string record) {
        m_ctx.result.Code = code;
        m_ctx.result.Msg = msg;
        m_ctx.error(__LINE__, m_flavour.function, record);
        m_ctx.response.clear();
        return false;
    }
    // A record text, with the reason appended where this link's records carry one.
    std::string withReason(const char* record, const std::string& reason) const {
        return m_flavour.errorTextInRecords ? record + reason : std::string(record);
    }

    LinkContext& m_ctx;
    ByteStream& m_stream;
    std::string_view m_address;
    int32_t m_port;
    const HttpFlavour& m_flavour;
};

void HttpFrameExchange::sendCancelIfAsked() {
    // The cancel frame travels as a request text of its own.
    velquin::sendCancelIfAsked(m_ctx,
                               [this](std::string_view cancel) {
                                   ByteStream::Result r;
                                   write(cancel, r);
                                   return r;
                               },
                               {.function = m_flavour.function,
                                .failedRecord = "Socket send canccel command ,exception occur ",
                                .reasonInRecord = m_flavour.errorTextInRecords});
}

bool HttpFrameExchange::run(const std::string& frame) {
    return send(frame) && awaitReply();
}

bool HttpFrameExchange::send(const std::string& frame) {
    // A cancel asked before the first request text goes out ends the call here; one asked
    // later stays asked, and goes out as a request text of its own below.
    if (m_ctx.endIfCancelled(m_flavour.function)) {
        m_ctx.response.clear();
        return false;
    }
    if (m_ctx.isTimeout() < 0) {
        // isTimeout left "Time Out"; some links name this moment their own way.
        if (m_flavour.lateBeforeWrite != nullptr) m_ctx.result.Msg = m_flavour.lateBeforeWrite;
        m_ctx.error(__LINE__, m_flavour.function, "TimeOut");
        m_ctx.response.clear();
        return false;
    }
    m_ctx.logSent(frame);
    m_ctx.step(LinkStep::Sending);
    ByteStream::Result written;
    if (!write(frame, written)) {
        m_ctx.cause("write to " + m_ctx.peer + ": " + streamErrorText(written));
        return fail(ProcessTransResultCode::ERROR, m_flavour.writeFailedMsg,
                    withReason(m_flavour.writeFailedRecord, streamErrorText(written)));
    }
    if (m_flavour.checkAfterWrite && m_ctx.isTimeout() < 0) {
        m_ctx.error(__LINE__, m_flavour.function, "TimeOut");
        m_ctx.response.clear();
        return false;
    }
    m_ctx.step(LinkStep::AwaitingReply);
    return true;
}

bool HttpFrameExchange::awaitReply() {
    using C = ProcessTransResultCode;
    HttpResponseReader reader(m_stream);
    for (;;) {
        // The terminal may still be waiting for the card: the grace sends the cancel on
        // this connection and takes an answer that comes within it like any reply.
        if (m_ctx.isTimeout() < 0 && !m_ctx.startGrace()) {
            return fail(C::TimeOut, m_flavour.lateReplyMsg, m_flavour.lateReplyRecord);
        }
        sendCancelIfAsked();
        HttpResponseReader::Event ev = reader.next(kPollSliceMs);
        switch (ev.kind) {
            case HttpResponseReader::Kind::None:
                continue;
            case HttpResponseReader::Kind::Failed:
                return fail(C::ERROR, msg::kRecvDataError,
                            withReason("Socket Recv Data,exception occur ", ev.error));
            case HttpResponseReader::Kind::Closed:
                m_ctx.cause("connection to " + m_ctx.peer + " closed before the reply was taken");
                return fail(C::ERROR, msg::kRecvDataError,
                            withReason("Socket Recv Data,exception occur ",
                                       "Connection closed by the terminal"));
            case HttpResponseReader::Kind::TooLarge:
                return fail(C::ERROR, msg::kRecvDataError,
                            withReason("Socket Recv Data,exception occur ",
                                       "response larger than the size bound"));
            case HttpResponseReader::Kind::Response:
                break;
        }
        if (std::optional<bool> taken = onResponse(ev.text)) return *taken;
    }
}

std::optional<bool> HttpFrameExchange::onResponse(const std::string& text) {
    using C = ProcessTransResultCode;
    HttpResponse response = parseHttpResponse(text);
    if (response.status != "200") {
        m_ctx.cause("HTTP status " + response.status + " from " + m_ctx.peer);
        return fail(C::ERROR, msg::kBadRequest, "Bad Request");
    }
    // A frame too short for STX, flag, FS, ETX and LRC cannot be a verified reply.
    if (!common::frameLrcMatches(response.body) || !holdsBody(response.body)) {
        m_ctx.cause("the reply from " + m_ctx.peer + " failed its LRC check");
        return fail(C::ERROR, msg::kLrcError, "LRC Verification Error");
    }
    m_ctx.logReceived(response.body);
    std::string body = text::fromLatin1(bodyOfFrame(response.body));
    if (isStatusReport(body)) {
        // A status report while the terminal works; the reply follows on this connection.
        takeStatusReport(m_ctx, splitFields(body), m_flavour.function);
        m_ctx.response.clear();
        return std::nullopt;
    }
    m_ctx.response = std::move(body);
    return true;
}

}  // namespace

bool exchangeHttpFrame(LinkContext& ctx, ByteStream& stream, const std::string& frame,
                       std::string_view address, int32_t port, const HttpFlavour& flavour) {
    return HttpFrameExchange(ctx, stream, address, port, flavour).run(frame);
}

}  // namespace velquin
