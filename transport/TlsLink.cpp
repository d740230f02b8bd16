// The TLS link: one TLS connection per request frame, with the TCP link's handshake on top:
// the terminal acknowledges the frame, sends its reply (acknowledged or refused with NAK
// here) and ends with EOT or silence, within at most six receive cycles.
#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Clock.h"
#include "core/Parse.h"
#include "core/Text.h"
#include "core/common.h"
#include "transport/FrameReader.h"
#include "transport/Links.h"
#include "transport/ReplyFields.h"
#include "transport/TlsStream.h"

namespace velquin {

namespace {

constexpr std::string_view kDoSSL = "Velquin::Velquin::doSSL";
constexpr std::string_view kSslSend = "Velquin::Velquin::sslSend";
constexpr std::string_view kSslRecv = "Velquin::Velquin::sslRecv";

constexpr int kWriteAttempts = 3;
constexpr int64_t kAckWaitMs = 90 * MTimer::kTickMs;  // 90 ticks
constexpr int32_t kCycles = 6;                        // receive cycles per frame
constexpr int64_t kAfterReplyWindowMs = 1000;         // waiting for EOT or silence
// Longest single wait: the deadline is counted in ticks, and a cancel asked from another
// thread must go out at the next poll.
constexpr int64_t kPollSliceMs = MTimer::kTickMs;

class TlsLink {
  public:
    explicit TlsLink(LinkContext& ctx) : m_ctx(ctx) {}

    void run(const std::string& ip, int32_t port, int32_t timeout);

  private:
    // Sends one frame and waits for its ACK: 0, or -1 with the reason in the result.
    int32_t sslSend(ByteStream& stream, const std::string& frame);
    // Receives the reply to the frame just sent: 0 reply in ctx.response; -1 deadline
    // before any reply, data in the sixth cycle or a broken connection; -2 EOT before any
    // reply; -3 six cycles without a result.
    int32_t sslRecv(ByteStream& stream, int32_t timeout);

    bool answer(ByteStream& stream, char byte) { return sendAnswer(m_ctx, stream, byte, kSslRecv); }
    int32_t disconnected() { return velquin::disconnected(m_ctx, kSslRecv); }
    int64_t writeWaitMs() const { return velquin::writeWaitMs(m_ctx); }

    void fail(ProcessTransResultCode code, const char* msg) {
        m_ctx.result.Code = code;
        m_ctx.result.Msg = msg;
    }

    LinkContext& m_ctx;
};

void TlsLink::run(const std::string& ip, int32_t port, int32_t timeout) {
    TlsTarget target;
    if (!resolveTlsTarget(m_ctx, kDoSSL, ip, port, target)) return;

    for (const std::string& frame : m_ctx.frames) {
        // The previous frame's reply must not outlive a failure of this one.
        m_ctx.response.clear();
        // Closes the session and the socket on every way out of this iteration.
        m_ctx.step(LinkStep::Opening);
        std::unique_ptr<TlsStream> stream = openTls(m_ctx, kDoSSL, target, nullptr);
        if (!stream) return;

        m_ctx.cancelFlag = 0;
        if (m_ctx.isTimeout() < 0) {
            m_ctx.error(__LINE__, kDoSSL, "TimeOut");
            return;
        }
        int32_t sent = sslSend(*stream, frame);
        if (sent < 0) {
            m_ctx.error(__LINE__, kDoSSL, "Socket Send error =" + std::to_string(sent));
            return;
        }
        if (m_ctx.isTimeout() < 0) {
            m_ctx.error(__LINE__, kDoSSL, "TimeOut");
            return;
        }
        int32_t got = sslRecv(*stream, timeout);
        if (got < 0) {
            // A deadline (-1 with Code TimeOut) keeps its code; the text is this link's.
            if (got != -1) m_ctx.result.Code = ProcessTransResultCode::ERROR;
            m_ctx.result.Msg = got == -2 ? "SESSION END" : "RECV DATA ERROR";
            m_ctx.error(__LINE__, kDoSSL, "Socket Recv Error = " + std::to_string(got));
            m_ctx.response.clear();
            return;
        }
        if (!replyAccepted(m_ctx.response)) {
            // The terminal refused this frame: its reply is what gets unpacked.
            m_ctx.result.Msg = "RECV DATA ERROR";
            return;
        }
    }
    m_ctx.result.Msg = "SUCC";
}

int32_t TlsLink::sslSend(ByteStream& stream, const std::string& frame) {
    m_ctx.convertMessage(frame, 0);
    m_ctx.step(LinkStep::Sending);

    size_t written = 0;  // a retry goes on from here, so no byte is ever sent twice
    bool sent = false;
    for (int attempt = 0; attempt < kWriteAttempts && !sent; ++attempt) {
        if (m_ctx.isTimeout() < 0) {
            fail(ProcessTransResultCode::TimeOut, "SEND DATA TIMEOUT");
            m_ctx.error(__LINE__, kSslSend, "Socket Send data TimeOut");
            return -1;
        }
        ByteStream::Result r =
            stream.writeAll(std::string_view(frame).substr(written), writeWaitMs());
        written += r.count;
        if (r.status == ByteStream::Status::Ok) {
            sent = true;
        } else {
            m_ctx.error(__LINE__, kSslSend, "Socket Send,exception occur ");
            m_ctx.cause("write to " + m_ctx.peer + ": " + streamErrorText(r));
        }
    }
    if (!sent) {
        fail(ProcessTransResultCode::ERROR, "SEND DATA ERROR");
        m_ctx.error(__LINE__, kSslSend, "Socket send data error");
        return -1;
    }

    // The first byte that comes decides: ACK, or the end of the send. One byte only, so a
    // reply sent right behind the ACK stays in the stream for the receive.
    m_ctx.step(LinkStep::AwaitingAck);
    const int64_t waitEnd = Clock::nowMs() + kAckWaitMs;
    char last = 0;
    for (bool done = false; !done && Clock::nowMs() < waitEnd;) {
        if (m_ctx.isTimeout() < 0) {
            fail(ProcessTransResultCode::TimeOut, "Time Out");
            m_ctx.error(__LINE__, kSslSend, "Socket Send TimeOut ");
            return -1;
        }
        int64_t left = waitEnd - Clock::nowMs();
        if (!stream.waitReadable(std::clamp<int64_t>(left, 0, kPollSliceMs))) continue;
        ByteStream::Result r = stream.read(&last, 1);
        // A closed or failed connection gives no byte: the wait ends without an ACK.
        if (r.status == ByteStream::Status::Idle) continue;
        if (r.status != ByteStream::Status::Ok) last = 0;
        done = true;
    }

    m_ctx.convertMessage(std::string(1, last), 1);
    if (last == common::ACK) {
        m_ctx.step(LinkStep::AwaitingReply);
        return 0;
    }
    m_ctx.noAck(last);
    fail(ProcessTransResultCode::ERROR, "SEND DATA RECV ACK ERROR");
    m_ctx.error(
        __LINE__, kSslSend,
        "send data recv ACK error,data=" + std::to_string(static_cast<unsigned char>(last)));
    return -1;
}

int32_t TlsLink::sslRecv(ByteStream& stream, int32_t timeout) {
    FrameReader reader(stream);
    bool received = false;
    for (int32_t cycle = 0; cycle < kCycles; ++cycle) {
        const int64_t windowMs =
            (received ? kAfterReplyWindowMs : timeout) / MTimer::kTickMs * MTimer::kTickMs;
        const int64_t windowEnd = Clock::nowMs() + windowMs;
        bool judged = false;  // a text ended this cycle
        while (!judged) {
            if (m_ctx.isTimeout() < 0) {
                if (received) return 0;
                m_ctx.error(__LINE__, kSslRecv, "Socket Recv Data TimeOut ");
                return -1;
            }
            sendCancelIfAsked(m_ctx, stream, kSslRecv, false);
            const int64_t left = windowEnd - Clock::nowMs();
            // A frame that has begun is read to its end even past the window. A window of
            // no length (a time-out below one tick) is waited in slices until the deadline.
            if (left <= 0 && windowMs > 0 && !reader.pending()) break;
            const int64_t wait = reader.pending() || windowMs == 0
                                     ? kPollSliceMs
                                     : std::clamp<int64_t>(left, 0, kPollSliceMs);
            FrameReader::Event ev = reader.next(wait);
            if (ev.kind == FrameReader::Kind::None || ev.kind == FrameReader::Kind::Empty) {
                continue;  // nothing, or a TLS record without data
            }
            if (!ev.raw.empty()) m_ctx.convertMessage(ev.raw, 1);

            switch (ev.kind) {
                case FrameReader::Kind::None:
                case FrameReader::Kind::Empty:
                    break;
                case FrameReader::Kind::Failed:
                case FrameReader::Kind::Closed:
                    // Nothing more can come; an acknowledged reply stands, as after silence.
                    if (received) return 0;
                    return disconnected();
                case FrameReader::Kind::Control:
                    if (ev.bytes[0] == common::EOT) return received ? 0 : -2;
                    // A stray ACK or NAK (the terminal acknowledging the cancel frame, say)
                    // asks nothing of us.
                    break;
                case FrameReader::Kind::Damaged:
                case FrameReader::Kind::Frame: {
                    judged = true;
                    if (cycle == kCycles - 1) {
                        m_ctx.result.Code = ProcessTransResultCode::ERROR;
                        m_ctx.error(__LINE__, kSslRecv, "socket recv over 6 times ");
                        return -1;
                    }
                    std::string text = text::fromLatin1(ev.bytes);
                    // A torn or over-size frame, a wrong LRC, or no room for STX, packet
                    // flag, FS, ETX and LRC: have it sent again.
                    if (ev.kind == FrameReader::Kind::Damaged ||
                        common::checkLrcForRecv(text) != 0 || ev.bytes.size() < 5) {
                        if (!answer(stream, common::NAK)) return disconnected();
                        m_ctx.error(__LINE__, kSslRecv, "check lrc error,socket send NAK ");
                        break;
                    }
                    std::string_view inner(ev.bytes);
                    std::string body = text::fromLatin1(inner.substr(3, inner.size() - 5));
                    std::vector<std::string_view> fields = splitFields(body);
                    if (fields[0] == "A35") {
                        // A status report while the terminal works: never acknowledged,
                        // and the real reply is (again) still to come.
                        takeStatusReport(m_ctx, fields, kSslRecv);
                        received = false;
                        break;
                    }
                    if (!answer(stream, common::ACK)) return disconnected();
                    m_ctx.response = std::move(body);
                    received = true;
                    break;
                }
            }
        }
        // The window ran out: a reply acknowledged in the first cycle stands without EOT.
        if (!judged && received && cycle == 1) return 0;
    }
    m_ctx.error(__LINE__, kSslRecv, "socket recv error over 6 times");
    m_ctx.response.clear();
    return -3;
}

}  // namespace

void doSSL(LinkContext& ctx, const std::string& ip, int32_t port, int32_t timeout) {
    TlsLink(ctx).run(ip, port, timeout);
}

}  // namespace velquin
