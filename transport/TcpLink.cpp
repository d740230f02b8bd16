// The TCP link: one connection per request frame; the terminal acknowledges the frame,
// sends its reply (acknowledged or refused with NAK here) and ends with EOT or silence.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/Clock.h"
#include "core/Parse.h"
#include "core/Text.h"
#include "core/common.h"
#include "transport/FrameReader.h"
#include "transport/Links.h"
#include "transport/ReplyFields.h"
#include "transport/SocketStream.h"

namespace velquin {

namespace {

constexpr std::string_view kDoSocket = "Velquin::Velquin::doSocket";
constexpr std::string_view kSocketSend = "Velquin::Velquin::SocketSend";
constexpr std::string_view kSocketRecv = "Velquin::Velquin::SocketRecv";

constexpr int kWriteAttempts = 3;
constexpr int64_t kAckWaitMs = 90 * MTimer::kTickMs;  // 90 ticks
constexpr int32_t kMaxReplies = 6;                    // acknowledged replies per frame
constexpr int64_t kAfterReplyWindowMs = 1000;         // waiting for EOT or silence
// Longest single wait: the deadline is counted in ticks, and a cancel asked from another
// thread must go out at the next poll.
constexpr int64_t kPollSliceMs = MTimer::kTickMs;

// The bytes other than ACK that come while the ACK is awaited, logged after each poll.
// While they are few, each record shows the whole text so far, so a reply frame sent too
// early reads as one frame (and has its card data masked as such) even when it came in
// pieces. Past kWholeText bytes only what came since the previous record is logged, in
// pieces of at most that size: logging the whole text again with every new byte would let
// a chattering terminal write the square of what it sends and empty the day's log through
// its size limit.
class UnexpectedBytes {
  public:
    static constexpr size_t kWholeText = 1024;

    explicit UnexpectedBytes(LinkContext& ctx) : m_ctx(ctx) {}

    void add(char byte) {
        m_fresh += byte;
        if (m_fresh.size() >= kWholeText) log();
    }

    // Logs what came since the previous record, if anything.
    void log() {
        if (m_fresh.empty()) return;
        if (!m_long && m_text.size() + m_fresh.size() <= kWholeText) {
            m_text += m_fresh;
            m_ctx.convertMessage(m_text, 1);
        } else {
            m_long = true;
            m_text.clear();
            m_ctx.convertMessage(m_fresh, 1);
        }
        m_fresh.clear();
    }

  private:
    LinkContext& m_ctx;
    std::string m_text;   // the whole text so far, while it is short
    std::string m_fresh;  // not logged yet
    bool m_long = false;  // past kWholeText: pieces from now on
};

class TcpLink {
  public:
    explicit TcpLink(LinkContext& ctx) : m_ctx(ctx) {}

    void run(const std::string& ip, int32_t port, int32_t timeout);

  private:
    // Sends one frame and waits for its ACK: 0, or -1 with the reason in the result.
    int32_t SocketSend(ByteStream& stream, const std::string& frame);
    // Receives the reply to the frame just sent: 0 reply in ctx.response; -1 deadline
    // before any reply or broken connection; -2 EOT before any reply; -3 six replies.
    int32_t SocketRecv(ByteStream& stream, int32_t timeout);

    bool answer(ByteStream& stream, char byte) {
        return sendAnswer(m_ctx, stream, byte, kSocketRecv);
    }
    int32_t disconnected() { return velquin::disconnected(m_ctx, kSocketRecv); }
    int64_t writeWaitMs() const { return velquin::writeWaitMs(m_ctx); }

    void fail(ProcessTransResultCode code, const char* msg) {
        m_ctx.result.Code = code;
        m_ctx.result.Msg = msg;
    }

    LinkContext& m_ctx;
};

void TcpLink::run(const std::string& ip, int32_t port, int32_t timeout) {
    Ipv4Address address = normaliseIPv4(ip);
    if (address.status == Ipv4Address::Status::Absent) {
        fail(ProcessTransResultCode::ERROR, "IP ERROR");
        m_ctx.error(__LINE__, kDoSocket, "IP Error");
        return;
    }
    if (address.status != Ipv4Address::Status::Ok) {
        fail(ProcessTransResultCode::ERROR, "IP FORMAT ERROR");
        m_ctx.error(__LINE__, kDoSocket, "IP Format Error");
        return;
    }
    if (port < 0 || port > 65535) {
        fail(ProcessTransResultCode::ERROR, "PORT FORAMT ERROR");
        m_ctx.error(__LINE__, kDoSocket, "Port Format Error");
        return;
    }
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_port = htons(static_cast<uint16_t>(port));
    endpoint.sin_addr = address.addr;
    m_ctx.peer = address.text + ":" + std::to_string(port);

    for (const std::string& frame : m_ctx.frames) {
        m_ctx.response.clear();
        m_ctx.cancelFlag = 0;
        m_ctx.step(LinkStep::Opening);

        ConnectResult c = connectTcp(endpoint, [this] { return m_ctx.isTimeout() < 0; });
        if (c.status == ConnectResult::Status::TimedOut) {
            m_ctx.error(__LINE__, kDoSocket, "TimeOut");  // isTimeout set the result
            return;
        }
        if (c.status != ConnectResult::Status::Connected) {
            fail(ProcessTransResultCode::ERROR, "CONNECT ERROR");
            m_ctx.error(__LINE__, kDoSocket, "CONNECT ERROR");
            m_ctx.cause(connectCause(m_ctx, c));
            if (c.status == ConnectResult::Status::Failed) {
                m_ctx.error(__LINE__, kDoSocket,
                            "Error Message: " + std::system_category().message(c.error));
                m_ctx.error(__LINE__, kDoSocket, "NativeErrorCode: " + std::to_string(c.error));
            }
            return;
        }
        // The stream closes the connection on every way out of this iteration.
        SocketStream& stream = *c.stream;

        if (m_ctx.isTimeout() < 0) {
            m_ctx.error(__LINE__, kDoSocket, "TimeOut");
            return;
        }
        int32_t sent = SocketSend(stream, frame);
        if (sent < 0) {
            m_ctx.error(__LINE__, kDoSocket, "Socket Send error =" + std::to_string(sent));
            return;
        }
        if (m_ctx.isTimeout() < 0) {
            m_ctx.error(__LINE__, kDoSocket, "TimeOut");
            return;
        }
        int32_t got = SocketRecv(stream, timeout);
        if (got < 0) {
            m_ctx.result.Msg = got == -2   ? "SESSION END"
                               : got == -1 ? "TIME OUT"
                                           : "RECV DATA ERROR";
            stream.close();
            m_ctx.error(__LINE__, kDoSocket, "Socket Recv Error = " + std::to_string(got));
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

int32_t TcpLink::SocketSend(ByteStream& stream, const std::string& frame) {
    m_ctx.convertMessage(frame, 0);
    m_ctx.step(LinkStep::Sending);

    size_t written = 0;  // a retry goes on from here, so no byte is ever sent twice
    bool sent = false;
    for (int attempt = 0; attempt < kWriteAttempts && !sent; ++attempt) {
        if (m_ctx.isTimeout() < 0) {
            fail(ProcessTransResultCode::TimeOut, "SEND DATA TIMEOUT");
            m_ctx.error(__LINE__, kSocketSend, "Socket Send data TimeOut");
            return -1;
        }
        ByteStream::Result r =
            stream.writeAll(std::string_view(frame).substr(written), writeWaitMs());
        written += r.count;
        if (r.status == ByteStream::Status::Ok) {
            sent = true;
        } else {
            m_ctx.error(__LINE__, kSocketSend, "Socket Send,exception occur " + streamErrorText(r));
            m_ctx.cause("write to " + m_ctx.peer + ": " + streamErrorText(r));
        }
    }
    if (!sent) {
        fail(ProcessTransResultCode::ERROR, "SEND DATA ERROR");
        m_ctx.error(__LINE__, kSocketSend, "Socket send data error");
        return -1;
    }

    // The ACK wait reads byte by byte, so that a reply sent right behind the ACK stays in
    // the stream for the receive.
    m_ctx.step(LinkStep::AwaitingAck);
    const int64_t waitEnd = Clock::nowMs() + kAckWaitMs;
    UnexpectedBytes unexpected(m_ctx);
    char last = 0;
    bool done = false;
    while (!done && Clock::nowMs() < waitEnd) {
        if (m_ctx.isTimeout() < 0) {
            if (last == common::NAK) m_ctx.noAck(last);
            fail(ProcessTransResultCode::TimeOut, "Time Out");
            m_ctx.error(__LINE__, kSocketSend, "Socket Send TimeOut ");
            return -1;
        }
        int64_t left = waitEnd - Clock::nowMs();
        if (!stream.waitReadable(std::clamp<int64_t>(left, 0, kPollSliceMs))) continue;
        while (!done) {
            // A terminal that never stops sending must not hold the wait past its window or
            // the deadline: the loop above judges both.
            if (Clock::nowMs() >= waitEnd || m_ctx.end < m_ctx.timer.ticks()) break;
            char byte = 0;
            ByteStream::Result r = stream.read(&byte, 1);
            if (r.status == ByteStream::Status::Idle) break;
            if (r.status != ByteStream::Status::Ok) {
                m_ctx.error(__LINE__, kSocketSend,
                            "Socket recv ack,exception occur " + streamErrorText(r));
                done = true;
                break;
            }
            last = byte;
            if (byte == common::ACK) {
                done = true;
            } else {
                unexpected.add(byte);  // a NAK too: the frame is never sent twice
            }
        }
        unexpected.log();
    }

    m_ctx.convertMessage(std::string(1, last), 1);
    if (last == common::ACK) {
        m_ctx.step(LinkStep::AwaitingReply);
        return 0;
    }
    m_ctx.noAck(last);
    fail(ProcessTransResultCode::ERROR, "SEND DATA RECV ACK ERROR");
    m_ctx.error(
        __LINE__, kSocketSend,
        "send data recv ACK error,data=" + std::to_string(static_cast<unsigned char>(last)));
    return -1;
}

int32_t TcpLink::SocketRecv(ByteStream& stream, int32_t timeout) {
    FrameReader reader(stream);
    bool received = false;
    int32_t acked = 0;
    while (acked < kMaxReplies) {
        const int64_t windowMs =
            (received ? kAfterReplyWindowMs : timeout) / MTimer::kTickMs * MTimer::kTickMs;
        const int64_t windowEnd = Clock::nowMs() + windowMs;
        bool nextWindow = false;
        while (!nextWindow) {
            if (m_ctx.isTimeout() < 0) {
                if (received) return 0;
                m_ctx.error(__LINE__, kSocketRecv, "Socket Recv Data TimeOut ");
                return -1;
            }
            sendCancelIfAsked(m_ctx, stream, kSocketRecv, true);
            const int64_t left = windowEnd - Clock::nowMs();
            // A frame that has begun is read to its end even past the window. A window of
            // no length (a time-out below one tick) would only start again at once, so it
            // is waited in slices like any other until the deadline ends it.
            if (left <= 0 && windowMs > 0 && !reader.pending()) break;
            // A frame in progress bounds its own wait by the 200 ms silence.
            const int64_t wait = reader.pending() || windowMs == 0
                                     ? kPollSliceMs
                                     : std::clamp<int64_t>(left, 0, kPollSliceMs);
            FrameReader::Event ev = reader.next(wait);
            if (ev.kind == FrameReader::Kind::None) continue;
            if (!ev.raw.empty()) m_ctx.convertMessage(ev.raw, 1);

            switch (ev.kind) {
                case FrameReader::Kind::None:
                    break;
                case FrameReader::Kind::Control:
                    if (ev.bytes[0] == common::EOT) return received ? 0 : -2;
                    // A stray ACK or NAK (the terminal acknowledging the cancel frame, say)
                    // asks nothing of us.
                    break;
                case FrameReader::Kind::Damaged:
                    if (!answer(stream, common::NAK)) return disconnected();
                    m_ctx.error(__LINE__, kSocketRecv, "check lrc error,socket send NAK ");
                    nextWindow = true;
                    break;
                case FrameReader::Kind::Empty: {
                    char discard[1024];
                    ByteStream::Result r = stream.read(discard, sizeof discard);
                    if (r.status == ByteStream::Status::Failed) {
                        m_ctx.error(__LINE__, kSocketRecv,
                                    "Socket Recv Data,exception occur " + r.error);
                    }
                    if (!stream.connected()) return disconnected();
                    if (!answer(stream, common::NAK)) return disconnected();
                    m_ctx.error(__LINE__, kSocketRecv,
                                "Socket Send NAK " + std::to_string(acked) + "times");
                    nextWindow = true;
                    break;
                }
                case FrameReader::Kind::Failed:
                    m_ctx.error(__LINE__, kSocketRecv,
                                "Socket Recv Data,exception occur " + ev.error);
                    [[fallthrough]];
                case FrameReader::Kind::Closed:
                    // Nothing more can come; an acknowledged reply stands, as after silence.
                    if (received) return 0;
                    return disconnected();
                case FrameReader::Kind::Frame: {
                    std::string text = text::fromLatin1(ev.bytes);
                    if (common::checkLrcForRecv(text) != 0) {
                        if (!answer(stream, common::NAK)) return disconnected();
                        m_ctx.error(__LINE__, kSocketRecv, "check lrc error,socket send NAK ");
                        nextWindow = true;
                        break;
                    }
                    if (ev.bytes.size() < 5) {
                        // No room for STX, packet flag, FS, ETX and LRC: have it sent again.
                        if (!answer(stream, common::NAK)) return disconnected();
                        m_ctx.error(__LINE__, kSocketRecv, "short frame,socket send NAK ");
                        nextWindow = true;
                        break;
                    }
                    std::string_view inner(ev.bytes);
                    std::string body = text::fromLatin1(inner.substr(3, inner.size() - 5));
                    std::vector<std::string_view> fields = splitFields(body);
                    if (fields[0] == "A35") {
                        // A status report while the terminal works: never acknowledged,
                        // and the real reply is still to come.
                        takeStatusReport(m_ctx, fields, kSocketRecv);
                        received = false;
                        nextWindow = true;
                        break;
                    }
                    if (!answer(stream, common::ACK)) return disconnected();
                    m_ctx.response = std::move(body);
                    received = true;
                    ++acked;
                    nextWindow = true;
                    break;
                }
            }
        }
        if (!nextWindow && received && acked == 1) return 0;  // the reply stands without EOT
    }
    m_ctx.error(__LINE__, kSocketRecv, "socket recv error over 6 times");
    m_ctx.response.clear();
    return -3;
}

}  // namespace

void doSocket(LinkContext& ctx, const std::string& ip, int32_t port, int32_t timeout) {
    TcpLink(ctx).run(ip, port, timeout);
}

}  // namespace velquin
