#include "transport/StreamLink.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/MTimer.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "core/common.h"
#include "transport/FrameLoop.h"
#include "transport/FrameReader.h"
#include "transport/ReceivedUnits.h"

namespace velquin {

namespace {

constexpr int kWriteAttempts = 3;
constexpr int64_t kAckWaitMs = 90 * MTimer::kTickMs;  // 90 ticks
constexpr int32_t kCycles = 6;                        // replies or receive cycles per frame
constexpr int64_t kAfterReplyWindowMs = 1000;         // waiting for EOT or silence
// Longest single wait: the deadline is counted in ticks, and a cancel asked from another
// thread must go out at the next poll.
constexpr int64_t kPollSliceMs = MTimer::kTickMs;

}  // namespace

void StreamLink::fail(ProcessTransResultCode code, const char* msg) {
    m_ctx.result.Code = code;
    m_ctx.result.Msg = msg;
}

bool StreamLink::answer(ByteStream& stream, char byte) {
    return sendAnswer(m_ctx, stream, byte, m_d.recvFunction);
}

StreamLink::ReceiveEnd StreamLink::disconnected() {
    velquin::disconnected(m_ctx, m_d.recvFunction);
    return ReceiveEnd::BrokenOrLate;
}

void StreamLink::runOn(const Opener& open, int32_t timeout) {
    exchangeEachFrame(m_ctx, FrameConnection::PerFrame,
                      [&](const std::string& frame) { return exchange(open, frame, timeout); });
}

bool StreamLink::exchange(const Opener& open, const std::string& frame, int32_t timeout) {
    // Closes the connection on every way out of this exchange.
    std::unique_ptr<ByteStream> stream = open();
    if (!stream) return false;
    // A cancel asked before the first frame goes out ends the call here; one asked later
    // stays asked, and the receive sends the cancel frame.
    if (m_ctx.endIfCancelled(m_d.runFunction)) return false;

    if (m_ctx.isTimeout() < 0) {
        m_ctx.error(__LINE__, m_d.runFunction, "TimeOut");
        return false;
    }
    if (!send(*stream, frame)) {
        m_ctx.error(__LINE__, m_d.runFunction, "Socket Send error =-1");
        return false;
    }
    if (m_ctx.isTimeout() < 0) {
        m_ctx.error(__LINE__, m_d.runFunction, "TimeOut");
        return false;
    }
    const ReceiveEnd got = receive(*stream, timeout);
    if (got != ReceiveEnd::Reply) {
        if (m_d.receiveFailureIsError && got != ReceiveEnd::BrokenOrLate) {
            m_ctx.result.Code = ProcessTransResultCode::ERROR;
        }
        m_ctx.result.Msg = got == ReceiveEnd::SessionEnd     ? msg::kSessionEnd
                           : got == ReceiveEnd::BrokenOrLate ? m_d.brokenOrLateMsg
                                                             : msg::kRecvDataError;
        stream->close();
        m_ctx.error(__LINE__, m_d.runFunction,
                    "Socket Recv Error = " + std::to_string(static_cast<int32_t>(got)));
        m_ctx.response.clear();
        return false;
    }
    if (!replyAccepted(m_ctx.response)) {
        // The terminal refused this frame: its reply is what gets unpacked.
        m_ctx.result.Msg = msg::kRecvDataError;
        return false;
    }
    return true;
}

bool StreamLink::send(ByteStream& stream, const std::string& frame) {
    m_ctx.logSent(frame);
    m_ctx.step(LinkStep::Sending);

    size_t written = 0;  // a retry goes on from here, so no byte is ever sent twice
    bool sent = false;
    for (int attempt = 0; attempt < kWriteAttempts && !sent; ++attempt) {
        if (m_ctx.isTimeout() < 0) {
            fail(ProcessTransResultCode::TimeOut, msg::kSendDataTimeout);
            m_ctx.error(__LINE__, m_d.sendFunction, "Socket Send data TimeOut");
            return false;
        }
        ByteStream::Result r =
            stream.writeAll(std::string_view(frame).substr(written), writeWaitMs(m_ctx));
        written += r.count;
        if (r.status == ByteStream::Status::Ok) {
            sent = true;
        } else {
            m_ctx.error(__LINE__, m_d.sendFunction,
                        "Socket Send,exception occur " +
                            (m_d.reasonInRecords ? streamErrorText(r) : std::string()));
            m_ctx.cause("write to " + m_ctx.peer + ": " + streamErrorText(r));
        }
    }
    if (!sent) {
        fail(ProcessTransResultCode::ERROR, msg::kSendDataError);
        m_ctx.error(__LINE__, m_d.sendFunction, "Socket send data error");
        return false;
    }

    m_ctx.step(LinkStep::AwaitingAck);
    char last = 0;
    if (!awaitAck(stream, last)) return false;
    m_ctx.logReceived(std::string(1, last));
    if (last == common::ACK) {
        m_ctx.step(LinkStep::AwaitingReply);
        return true;
    }
    m_ctx.noAck(last);
    fail(ProcessTransResultCode::ERROR, msg::kSendDataRecvAckError);
    m_ctx.error(
        __LINE__, m_d.sendFunction,
        "send data recv ACK error,data=" + std::to_string(static_cast<unsigned char>(last)));
    return false;
}

bool StreamLink::awaitAck(ByteStream& stream, char& last) {
    // Bytes are read one at a time, so that a reply sent right behind the ACK stays in the
    // stream for the receive.
    const int64_t waitEnd = Clock::nowMs() + kAckWaitMs;
    ReceivedUnits unexpected(m_ctx);
    for (bool done = false; !done && Clock::nowMs() < waitEnd;) {
        if (m_ctx.isTimeout() < 0 && last != common::NAK && m_ctx.startGrace()) {
            // The request may be at the terminal: tell it, and hear what it says.
            sendCancelIfAsked(m_ctx, stream, cancelSending());
            continue;
        }
        if (m_ctx.isTimeout() < 0) {
            unexpected.flush();
            if (last == common::NAK) m_ctx.noAck(last);
            fail(ProcessTransResultCode::TimeOut, msg::kTimeOut);
            m_ctx.error(__LINE__, m_d.sendFunction, "Socket Send TimeOut ");
            return false;
        }
        int64_t left = waitEnd - Clock::nowMs();
        if (!stream.waitReadable(std::clamp<int64_t>(left, 0, kPollSliceMs))) continue;

        if (m_d.ackWait == StreamLinkDescription::AckWait::FirstByte) {
            ByteStream::Result r = stream.read(&last, 1);
            // A closed or failed connection gives no byte: the wait ends without an ACK.
            if (r.status == ByteStream::Status::Idle) continue;
            if (r.status != ByteStream::Status::Ok) last = 0;
            done = true;
            continue;
        }
        while (!done) {
            // A terminal that never stops sending must not hold the wait past its window or
            // the deadline: the loop above judges both.
            if (Clock::nowMs() >= waitEnd || m_ctx.end < m_ctx.timer.ticks()) break;
            char byte = 0;
            ByteStream::Result r = stream.read(&byte, 1);
            if (r.status == ByteStream::Status::Idle) break;
            if (r.status != ByteStream::Status::Ok) {
                m_ctx.error(__LINE__, m_d.sendFunction,
                            "Socket recv ack,exception occur " + streamErrorText(r));
                done = true;
                break;
            }
            last = byte;
            if (byte == common::ACK) {
                done = true;
            } else {
                unexpected.add(std::string_view(&byte, 1));  // a NAK too: never sent twice
            }
        }
    }
    unexpected.flush();
    return true;
}

CancelSending StreamLink::cancelSending() const {
    return {.function = m_d.recvFunction,
            .failedRecord = "Socket send canccel command ,exception occur ",
            .reasonInRecord = m_d.reasonInRecords};
}

StreamLink::ReceiveEnd StreamLink::receive(ByteStream& stream, int32_t timeout) {
    using Count = StreamLinkDescription::Count;
    FrameReader reader(stream);
    ReceiveState s;
    while ((m_d.count == Count::Cycles ? s.cycles : s.acked) < kCycles) {
        if (Handled end = receiveWindow(stream, reader, timeout, s)) return *end;
        // The window ran out: a reply acknowledged first (in the first cycle, or the only
        // one so far) stands without EOT.
        const bool firstReply = m_d.count == Count::Cycles ? s.cycles == 1 : s.acked == 1;
        if (!s.judged && s.received && firstReply) return ReceiveEnd::Reply;
        if (s.judged ? !s.statusReport : s.received) ++s.cycles;
    }
    m_ctx.error(__LINE__, m_d.recvFunction, "socket recv error over 6 times");
    m_ctx.response.clear();
    return ReceiveEnd::NoResult;
}

StreamLink::Handled StreamLink::receiveWindow(ByteStream& stream, FrameReader& reader,
                                              int32_t timeout, ReceiveState& s) {
    const int64_t windowMs =
        (s.received ? kAfterReplyWindowMs : timeout) / MTimer::kTickMs * MTimer::kTickMs;
    const int64_t windowEnd = Clock::nowMs() + windowMs;
    const CancelSending cancel = cancelSending();
    s.judged = false;
    s.statusReport = false;
    while (!s.judged) {
        if (m_ctx.isTimeout() < 0) {
            if (s.received) return ReceiveEnd::Reply;
            // The terminal may still be waiting for the card: cancel it there, and take an
            // answer that comes within the grace like any reply.
            if (m_ctx.startGrace()) continue;
            m_ctx.error(__LINE__, m_d.recvFunction, "Socket Recv Data TimeOut ");
            return ReceiveEnd::BrokenOrLate;
        }
        sendCancelIfAsked(m_ctx, stream, cancel);
        const int64_t left = windowEnd - Clock::nowMs();
        // A frame that has begun is read to its end even past the window. A window of no
        // length (a time-out below one tick) would only start again at once, so it is
        // waited in slices like any other until the deadline ends it.
        if (left <= 0 && windowMs > 0 && !reader.pending()) break;
        // A frame in progress bounds its own wait by the 200 ms silence.
        const int64_t wait = reader.pending() || windowMs == 0
                                 ? kPollSliceMs
                                 : std::clamp<int64_t>(left, 0, kPollSliceMs);
        FrameReader::Event ev = reader.next(wait);
        if (ev.kind == FrameReader::Kind::None) continue;
        if (ev.kind == FrameReader::Kind::Empty && !m_d.nakEmptyRead) continue;
        if (!ev.raw.empty()) m_ctx.logReceived(ev.raw);

        Handled end;
        switch (ev.kind) {
            case FrameReader::Kind::None:
                break;
            case FrameReader::Kind::Control:
                if (ev.bytes[0] == common::EOT) {
                    return s.received ? ReceiveEnd::Reply : ReceiveEnd::SessionEnd;
                }
                // A stray ACK or NAK (the terminal acknowledging the cancel frame, say) asks
                // nothing of us.
                break;
            case FrameReader::Kind::Empty:
                end = onEmpty(stream, s);
                break;
            case FrameReader::Kind::Failed:
            case FrameReader::Kind::Closed:
                end = onGone(ev, s);
                break;
            case FrameReader::Kind::Damaged:
            case FrameReader::Kind::Frame:
                end = onFrame(stream, ev, s);
                break;
        }
        if (end) return end;
    }
    return std::nullopt;
}

// A readable stream whose read gave nothing: NAK.
StreamLink::Handled StreamLink::onEmpty(ByteStream& stream, ReceiveState& s) {
    char discard[1024];
    ByteStream::Result r = stream.read(discard, sizeof discard);
    if (r.status == ByteStream::Status::Failed) {
        m_ctx.error(__LINE__, m_d.recvFunction, "Socket Recv Data,exception occur " + r.error);
    }
    if (!stream.connected()) return disconnected();
    if (!answer(stream, common::NAK)) return disconnected();
    m_ctx.error(__LINE__, m_d.recvFunction, "Socket Send NAK " + std::to_string(s.acked) + "times");
    s.judged = true;
    return std::nullopt;
}

// The connection failed or was closed: nothing more can come; an acknowledged reply
// stands, as after silence.
StreamLink::Handled StreamLink::onGone(const FrameReader::Event& ev, const ReceiveState& s) {
    if (ev.kind == FrameReader::Kind::Failed && m_d.recordReadFailure) {
        m_ctx.error(__LINE__, m_d.recvFunction, "Socket Recv Data,exception occur " + ev.error);
    }
    if (s.received) return ReceiveEnd::Reply;
    return disconnected();
}

// A frame, whole or damaged: a status report is taken, a good reply acknowledged and
// joined, anything else refused with NAK.
StreamLink::Handled StreamLink::onFrame(ByteStream& stream, const FrameReader::Event& ev,
                                        ReceiveState& s) {
    s.judged = true;
    const bool lrcOk = ev.kind == FrameReader::Kind::Frame && common::frameLrcMatches(ev.bytes);
    const bool whole = lrcOk && holdsBody(ev.bytes);
    std::string body = whole ? text::fromLatin1(bodyOfFrame(ev.bytes)) : "";
    if (whole && isStatusReport(body)) {
        // A status report while the terminal works: never acknowledged, and the real reply
        // is (again) still to come.
        takeStatusReport(m_ctx, splitFields(body), m_d.recvFunction);
        s.received = false;
        s.statusReport = true;
        return std::nullopt;
    }
    if (m_d.count == StreamLinkDescription::Count::Cycles && s.cycles == kCycles - 1) {
        m_ctx.result.Code = ProcessTransResultCode::ERROR;
        m_ctx.error(__LINE__, m_d.recvFunction, "socket recv over 6 times ");
        return ReceiveEnd::BrokenOrLate;
    }
    // A torn or over-size frame, or a wrong LRC: have it sent again.
    if (!lrcOk) {
        if (!answer(stream, common::NAK)) return disconnected();
        m_ctx.error(__LINE__, m_d.recvFunction, "check lrc error,socket send NAK ");
        return std::nullopt;
    }
    if (!whole) {
        // No room for STX, packet flag, FS, ETX and LRC: have it sent again.
        if (!answer(stream, common::NAK)) return disconnected();
        m_ctx.error(__LINE__, m_d.recvFunction, m_d.shortFrameRecord);
        return std::nullopt;
    }
    if (!answer(stream, common::ACK)) return disconnected();
    // A reply in several frames is their bodies joined, as on the serial link; unpacking
    // the last frame alone would misplace its fields.
    if (s.continued) {
        m_ctx.response += body;
    } else {
        m_ctx.response = std::move(body);
    }
    s.continued = packetFlag(ev.bytes) == '1';
    s.received = true;
    ++s.acked;
    return std::nullopt;
}

}  // namespace velquin
