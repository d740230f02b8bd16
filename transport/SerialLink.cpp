#include "transport/SerialLink.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Clock.h"
#include "core/MTimer.h"
#include "core/Messages.h"
#include "core/Parse.h"
#include "core/Text.h"
#include "core/common.h"
#include "transport/FrameLoop.h"
#include "transport/Handshake.h"
#include "transport/Links.h"
#include "transport/ReceivedUnits.h"
#include "transport/SerialPort.h"

namespace velquin {

namespace {

constexpr std::string_view kDoUART = "Velquin::Velquin::doUART";
constexpr std::string_view kUARTSend = "Velquin::Velquin::UARTSend";
constexpr std::string_view kUARTRecv = "Velquin::Velquin::UARTRecv";
constexpr std::string_view kRecvFirst = "Velquin::Velquin::RecvUartByETX";
constexpr std::string_view kRecvFurther = "Velquin::Velquin::RecvUartByETXwithoutSTX";
constexpr std::string_view kUartRead = "Velquin::Velquin::uart_read";

constexpr int kSendings = 3;
constexpr int32_t kAckWaitTicks = 30;  // 3 s for the answer to a request frame
constexpr int32_t kByteWaitMs = 500;   // one pass of a receive
constexpr int kTries = 3;              // sendings of one reply packet
constexpr int32_t kMaxPacket = 5120;   // bytes of one packet as stored
constexpr size_t kMaxReply = 102400;   // joined reply bodies
constexpr int32_t kFirstGapMs = 1000;  // after the only packet so far: EOT or silence
constexpr int32_t kLaterGapMs = 3000;  // after joined packets: the next one or EOT
constexpr int kMaxNaks = 5;
constexpr int64_t kIdleSleepMs = 20;  // only when nothing can be waited on
// Silence after the fence's answer that shows the terminal owes nothing more: it sends the
// answer to a queued frame right after the EOT of the one before.
constexpr int32_t kSettleQuietMs = 1000;
constexpr int64_t kWaitSliceMs = MTimer::kTickMs;

// A read or write the device could not do: what was done of it (nothing waiting, a short
// write) is no failure.
bool failed(const ByteStream::Result& r) {
    return r.status == ByteStream::Status::Failed || r.status == ByteStream::Status::Closed;
}

std::string signedByte(char c) {
    return std::to_string(static_cast<int>(static_cast<signed char>(c)));
}

}  // namespace

void SerialLink::purge() {
    m_uart_bufferPos = 0;
    m_uart_bufferLen = 0;
    m_device.discardPending();
}

int32_t SerialLink::uart_read(char* buf, int32_t expLen, int32_t timems) {
    const int32_t start = ticks();
    const auto window = static_cast<int32_t>(timems / MTimer::kTickMs);
    int32_t given = 0;
    // Every wait of the link reads through here, so none outlasts the transaction's
    // deadline: the caller finds the deadline passed at its next check.
    while (given < expLen && ticks() - start < window && ticks() <= m_ctx.end) {
        if (m_uart_bufferLen > 0) {
            size_t n = std::min<size_t>(m_uart_bufferLen, static_cast<size_t>(expLen - given));
            std::copy_n(m_uart_buffer.data() + m_uart_bufferPos, n, buf + given);
            m_uart_bufferPos += n;
            m_uart_bufferLen -= n;
            given += static_cast<int32_t>(n);
            continue;
        }
        m_uart_bufferPos = 0;
        auto waiting = static_cast<int32_t>(m_device.bytesWaiting());
        // Nothing waiting: sleep on the device until bytes come or the next tick. A device
        // that wakes us without bytes has hung up or failed, and the read says which;
        // a driver that cannot even be asked is read too.
        if (waiting == 0 && !m_device.waitReadable(kWaitSliceMs)) continue;
        if (waiting == 0) waiting = static_cast<int32_t>(m_device.bytesWaiting());
        const ByteStream::Result got = m_device.read(m_uart_buffer.data(), kCarrySize);
        if (failed(got)) {
            m_ctx.error(__LINE__, kUartRead, "Uart ReadData Error");
            return -1;
        }
        if (got.count == 0 && waiting <= 0) Clock::sleepMs(kIdleSleepMs);
        m_uart_bufferLen = got.count;
    }
    return given;
}

bool SerialLink::answer(char byte) {
    purge();
    if (m_device.writeAll(std::string_view(&byte, 1), 0).status != ByteStream::Status::Ok) {
        return false;
    }
    m_ctx.logSent(std::string_view(&byte, 1));
    return true;
}

void SerialLink::takeStatusReport(std::string_view body) {
    // body: "A35", FS, version, FS, code, FS, text, FS, status ...
    size_t at = 0;
    for (int field = 0; field < 4 && at != std::string_view::npos; ++field) {
        at = body.find(common::FS, at);
        if (at != std::string_view::npos) ++at;
    }
    if (at == std::string_view::npos || at >= body.size() || body[at] < '0' || body[at] > '9') {
        // Without a digit there is nothing to report; the previous report stands.
        m_ctx.debug(__LINE__, kRecvFirst, "Status report without a status value");
        return;
    }
    m_ctx.reportStatusFlag = body[at] - '0';
    m_ctx.reportStatus = 1;
    Event report{.kind = EventKind::StatusReport};
    report.status = body[at] - '0';
    m_ctx.emit(std::move(report));
}

bool SerialLink::join(std::string_view packet) {
    // packet: flag, FS, body, ETX
    std::string_view body = packet.substr(2, packet.size() - 3);
    if (m_body.size() + body.size() > kMaxReply) {
        m_ctx.error(__LINE__, kUARTRecv, "Uart Recv data beyond Max size 102400 bytes");
        return false;
    }
    m_body.append(body);
    return true;
}

void SerialLink::run(const std::string& device, const std::string& baudRate, int32_t timeout) {
    std::optional<int32_t> baud = parseInt32(baudRate);
    if (!baud || *baud <= 0) {
        fail(ProcessTransResultCode::ERROR, msg::kOpenPortFailed);
        m_ctx.error(__LINE__, kDoUART, "OPEN PORT FAILED");
        m_ctx.error(__LINE__, kDoUART, "Baud rate is not a positive number: \"" + baudRate + "\"");
        return;
    }
    m_ctx.peer = device;
    m_ctx.step(LinkStep::Opening);
    if (!m_device.open(device, static_cast<uint32_t>(*baud))) {
        fail(ProcessTransResultCode::ERROR, msg::kOpenPortFailed);
        m_ctx.error(__LINE__, kDoUART, "OPEN PORT FAILED");
        std::string why = m_device.lastError();
        if (!why.empty() && why.back() == '\n') why.pop_back();
        m_ctx.error(__LINE__, kDoUART, device + ": " + why);
        m_ctx.cause("open " + device + ": " + why);
        return;
    }
    // From here on the port closes on every way out, at the latest with the device.
    if (m_ctx.isTimeout() < 0) {
        closePort();
        m_ctx.error(__LINE__, kDoUART, "TimeOut");
        return;
    }
    if (!m_ctx.settleFrame.empty() && !settleLine(m_ctx.settleFrame)) {
        closePort();
        return;
    }
    exchangeEachFrame(m_ctx, FrameConnection::Once,
                      [&](const std::string& frame) { return exchange(frame, timeout); });
    closePort();
}

bool SerialLink::exchange(const std::string& frame, int32_t timeout) {
    m_ctx.reportStatusFlag = -1;
    // A cancel asked before the first frame goes out ends the call here; one asked later
    // stays asked, and the wait for the reply sends the cancel frame.
    if (m_ctx.endIfCancelled(kDoUART)) return false;

    const SendEnd sent = UARTSend(frame);
    if (sent != SendEnd::Acknowledged) {
        m_ctx.error(__LINE__, kDoUART,
                    "UARTSend error = " + std::to_string(static_cast<int32_t>(sent)));
        return false;
    }
    if (m_ctx.isTimeout() < 0) return false;
    const ReplyEnd got = UARTRecv(timeout);
    if (got != ReplyEnd::Reply) {
        m_ctx.result.Msg = got == ReplyEnd::SessionEnd ? msg::kSessionEnd : msg::kRecvDataError;
        m_ctx.response.clear();
        return false;
    }
    m_ctx.response = text::fromLatin1(m_body);
    if (!replyAccepted(m_body)) {
        // The terminal refused this frame: its reply is what gets unpacked.
        m_ctx.result.Msg = msg::kRecvDataError;
        return false;
    }
    return true;
}

SerialLink::SendEnd SerialLink::UARTSend(const std::string& frame) {
    // Whatever is on the line now was asked for by no request of ours: a terminal may still
    // be delivering the reply, status reports or ACK of a transaction whose register died.
    // Left there, a stale ACK would pass for this frame's and a stale reply for its answer.
    purge();
    bool everyNak = true;  // every sending so far was answered with NAK
    // A terminal that sent whole frames in the last window (status reports, a reply owed
    // to a dead register) is busy, not deaf: it may have the frame queued, and a copy sent
    // again would be a second payment. The frame then goes out again only after a NAK or
    // a window without a frame; the windows stay three.
    bool send = true;
    for (int sending = 0; sending < kSendings; ++sending) {
        m_uart_bufferPos = 0;
        m_uart_bufferLen = 0;
        if (m_ctx.isTimeout() < 0) {
            fail(ProcessTransResultCode::TimeOut, msg::kSendDataTimeout);
            m_ctx.error(__LINE__, kUARTSend, "Uart send TimeOut");
            return SendEnd::Late;
        }
        if (send) {
            m_ctx.step(LinkStep::Sending);
            // Frames are wire bytes already. A write that stopped short is no failure here:
            // the terminal answers what it got with NAK or silence.
            if (failed(m_device.writeAll(frame, 0))) {
                std::string why = m_device.lastError();
                if (!why.empty() && why.back() == '\n') why.pop_back();
                m_ctx.cause("write to " + m_ctx.peer + ": " + why);
                fail(ProcessTransResultCode::ERROR, msg::kSendDataError);
                m_ctx.error(__LINE__, kUARTSend, "Uart writeData error= -1");
                return SendEnd::Failed;
            }
            m_ctx.logSent(frame);
            m_ctx.step(LinkStep::AwaitingAck);
        }

        const AckWindow heard = awaitAck();
        const char last = heard.last;
        const bool haveByte = heard.haveByte;
        const bool busy = heard.busy;
        if (heard.readError) {
            fail(ProcessTransResultCode::ERROR, msg::kSendDataRecvAckError);
            m_ctx.error(__LINE__, kUARTSend, "Uart readData error,recv ack = " + signedByte(last));
            return SendEnd::Failed;
        }
        if (haveByte && last == common::ACK) {
            m_ctx.step(LinkStep::AwaitingReply);
            return SendEnd::Acknowledged;
        }
        if (m_ctx.inGrace) {
            // Cancelled: the frame is never sent again.
            fail(ProcessTransResultCode::TimeOut, msg::kSendDataTimeout);
            m_ctx.error(__LINE__, kUARTSend, "Uart send TimeOut");
            return SendEnd::Late;
        }
        everyNak = everyNak && haveByte && last == common::NAK;
        send = !busy || (haveByte && last == common::NAK);
        if (haveByte && last == common::NAK) {
            m_ctx.nakReceived();
            m_ctx.error(__LINE__, kUARTSend, "Uart recv nak, re-send");
        } else if (!send) {
            m_ctx.error(__LINE__, kUARTSend,
                        "Uart recv ack error,terminal busy,wait without re-send");
        } else {
            m_ctx.error(__LINE__, kUARTSend,
                        "Uart recv ack error,continue,ack=" + signedByte(last));
        }
    }
    m_ctx.noAck(everyNak ? common::NAK : 0);
    fail(ProcessTransResultCode::ERROR, msg::kSendDataRecvAckError);
    m_ctx.error(__LINE__, kUARTSend, "UART Send error");
    return SendEnd::Failed;
}

SerialLink::AckWindow SerialLink::awaitAck() {
    const int32_t start = ticks();
    AckWindow w;
    char& last = w.last;
    bool& haveByte = w.haveByte;
    Packet owed;  // a frame the terminal sends before it answers ours
    const PacketTexts kOwedTexts{.function = kUARTSend,
                                 .tooLong = "Uart owed packet beyond Max size",
                                 .sendFailed = "Uart Send data error,data="};
    ReceivedUnits unexpected(m_ctx);
    // The deadline in the ACK wait: the frame may be at the terminal, so it is told with
    // the cancel frame and given the grace to answer.
    auto graceBegins = [&] {
        return !(haveByte && last == common::NAK) && m_ctx.startGrace() && sendCancel();
    };
    while (ticks() - start < kAckWaitTicks && (ticks() <= m_ctx.end || graceBegins())) {
        char byte = 0;
        int32_t n = uart_read(&byte, 1, kByteWaitMs);
        if (n < 0) {
            w.readError = true;
            break;
        }
        if (n == 0) continue;
        last = byte;
        haveByte = true;
        if (owed.bytes.empty() && (byte == common::ACK || byte == common::NAK)) break;
        unexpected.add(std::string_view(&byte, 1));
        if (owed.bytes.empty() && byte != common::STX) continue;
        if (store(owed, byte, kOwedTexts) != Stored::Complete) continue;
        // A whole frame before our ACK answers an earlier exchange: acknowledged (the
        // terminal listens again only then) and not taken; a status report is not.
        const bool good =
            common::lrc(owed.bytes.data() + 1, static_cast<int32_t>(owed.bytes.size()) - 2) ==
                static_cast<int8_t>(byte) &&
            holdsBody(owed.bytes);
        std::string_view body = good ? bodyOfFrame(owed.bytes) : std::string_view();
        w.busy = w.busy || good;
        if (good && !isStatusReport(body)) {
            unexpected.flush();
            if (!answer(common::ACK)) {
                w.readError = true;
                break;
            }
            m_ctx.debug(__LINE__, kUARTSend,
                        "Uart acknowledged a frame owed to an earlier exchange");
        }
        owed.drop();
    }
    unexpected.flush();
    m_ctx.logReceived(std::string_view(&last, 1));
    return w;
}

bool SerialLink::settleLine(const std::string& fence) {
    const PacketTexts texts{.function = kUARTSend,
                            .tooLong = "Uart settle: packet beyond Max size",
                            .sendFailed = "Uart settle: answer not written,data="};
    // The fence's own reply command: "R00" (a request frame starts with STX and its
    // command) is answered by "R01".
    std::string answer = fence.size() > 3 ? fence.substr(1, 3) : std::string();
    if (answer.size() == 3 && answer[2] >= '0' && answer[2] < '9') ++answer[2];
    auto fail = [&](ProcessTransResultCode code, const char* msg, const std::string& why) {
        this->fail(code, msg);
        m_ctx.cause(why);
        m_ctx.error(__LINE__, kUARTSend, "Uart settle: " + why);
        return false;
    };
    auto send = [&] {
        m_ctx.step(LinkStep::Sending);
        if (failed(m_device.writeAll(fence, 0))) return false;
        m_ctx.logSent(fence);
        m_ctx.step(LinkStep::AwaitingAck);
        return true;
    };
    if (!send()) {
        return fail(ProcessTransResultCode::ERROR, msg::kSendDataError,
                    "write to " + m_ctx.peer + ": " + m_device.lastError());
    }
    int32_t sentAt = ticks();
    int naks = 0;
    bool answered = false;
    int32_t lastHeard = ticks();
    Packet incoming;
    for (;;) {
        if (answered && ticks() - lastHeard >= kSettleQuietMs / MTimer::kTickMs) return true;
        if (m_ctx.isTimeout() < 0) {
            return fail(ProcessTransResultCode::TimeOut, msg::kTimeOut,
                        "the terminal did not finish what it still owed the line (" +
                            std::string(answered ? "it kept sending" : "no answer to " + answer) +
                            ") before the time-out: the question was not asked");
        }
        if (!answered && ticks() - std::max(sentAt, lastHeard) >= kAckWaitTicks) {
            // Lost on the way, or dropped by a terminal that was waiting for an ACK: a
            // whole ACK window of silence. (A busy terminal talks: status reports.) A copy
            // that was not lost is only answered once more, and that answer is waited out.
            if (!send()) {
                return fail(ProcessTransResultCode::ERROR, msg::kSendDataError,
                            "write to " + m_ctx.peer + ": " + m_device.lastError());
            }
            sentAt = ticks();
        }
        char byte = 0;
        int32_t n = uart_read(&byte, 1, MTimer::kTickMs);
        if (n < 0) {
            return fail(ProcessTransResultCode::ERROR, msg::kSendDataRecvAckError,
                        "read from " + m_ctx.peer + " failed");
        }
        if (n == 0) continue;
        lastHeard = ticks();
        if (incoming.bytes.empty()) {
            if (byte == common::NAK && !answered && ++naks >= kSendings) {
                return fail(ProcessTransResultCode::ERROR, msg::kSendDataRecvAckError,
                            "the terminal refused " + fence.substr(1, 3) + " with NAK " +
                                std::to_string(naks) + " times");
            }
            if (byte == common::NAK && !answered) {
                // Refused: sent again at once.
                sentAt = lastHeard = ticks() - kAckWaitTicks;
            }
            if (byte == common::STX) incoming.bytes += byte;
            if (byte != common::STX) m_ctx.logReceived(std::string_view(&byte, 1));
            continue;
        }
        Stored step = store(incoming, byte, texts);
        if (step == Stored::Failed) {
            return fail(ProcessTransResultCode::ERROR, msg::kSendDataError,
                        "write to " + m_ctx.peer + " failed");
        }
        if (step == Stored::More) continue;
        const std::string frame = incoming.bytes;
        m_ctx.logReceived(frame);
        const int32_t inner = static_cast<int32_t>(frame.size()) - 2;
        const bool good =
            common::lrc(frame.data() + 1, inner) == static_cast<int8_t>(byte) && holdsBody(frame);
        std::string_view body = good ? bodyOfFrame(frame) : std::string_view();
        std::string_view command = body.substr(0, body.find(common::FS));
        if (good && isStatusReport(body)) {  // a status report: never answered
            incoming.drop();
            continue;
        }
        if (!answerPacket(incoming, good ? common::ACK : common::NAK, texts)) {
            return fail(ProcessTransResultCode::ERROR, msg::kSendDataError,
                        "write to " + m_ctx.peer + " failed");
        }
        incoming.drop();
        if (good && command == answer) answered = true;
        if (good && command != answer) {
            m_ctx.debug(__LINE__, kUARTSend,
                        "Uart settle: acknowledged " + std::string(command) +
                            ", owed to an earlier exchange");
        }
    }
}

bool SerialLink::sendCancel() {
    const CancelWriter writeCancel = [this](std::string_view bytes) {
        return m_device.writeAll(bytes, 0);
    };
    const CancelSending cancel{.function = kRecvFirst,
                               .failedRecord = "Uart send canel command error ",
                               .failureEndsReceive = true};
    return sendCancelIfAsked(m_ctx, writeCancel, cancel);
}

SerialLink::Stored SerialLink::store(Packet& packet, char byte, const PacketTexts& texts) {
    packet.bytes += byte;
    if (packet.sawEtx) return Stored::Complete;  // the LRC after ETX
    packet.sawEtx = byte == common::ETX;
    if (static_cast<int32_t>(packet.bytes.size()) >= kMaxPacket) {
        m_ctx.error(__LINE__, texts.function, texts.tooLong);
        if (!answerPacket(packet, common::NAK, texts)) return Stored::Failed;
    }
    return Stored::More;
}

bool SerialLink::answerPacket(Packet& packet, char reply, const PacketTexts& texts) {
    if (!answer(reply)) {
        m_ctx.error(__LINE__, texts.function, std::string(texts.sendFailed) + signedByte(reply));
        return false;
    }
    if (reply != common::ACK) {
        ++packet.tries;
        packet.drop();
    }
    return true;
}

SerialLink::PacketEnd SerialLink::RecvUartByETX(std::string& packet, int32_t iTimeOut) {
    const int32_t start = ticks();
    const auto window = static_cast<int32_t>(iTimeOut / MTimer::kTickMs);
    const PacketTexts texts{.function = kRecvFirst,
                            .tooLong = "Uart Recv size beyond Max size 4096 bytes",
                            .sendFailed = "Uart send data error,data ="};
    Packet incoming;  // STX ... ETX LRC
    std::string& stored = incoming.bytes;
    // The window is the time-out, so it ends with the deadline: then the grace begins, in
    // which the (moved) deadline alone bounds the wait.
    auto waiting = [&] {
        if (incoming.tries >= kTries) return false;
        if (ticks() - start < window || m_ctx.inGrace) return true;
        return m_ctx.startGrace();
    };
    while (waiting()) {
        if (m_ctx.isTimeout() < 0) {
            // No reply taken yet, even if a packet is coming in (a status report of the card
            // wait, or the reply itself): cancel and take an answer that comes within the
            // grace like any reply.
            if (m_ctx.startGrace()) continue;
            m_ctx.result.Code = ProcessTransResultCode::TimeOut;
            m_ctx.error(__LINE__, kRecvFirst, "UART Recv Data TimeOut ");
            return PacketEnd::Late;
        }
        // A cancel waits for the end of the packet in hand: if that is the reply, the
        // terminal's next byte to read is our ACK, not a frame.
        if (stored.empty() && !sendCancel()) return PacketEnd::Failed;
        char byte = 0;
        int32_t n = uart_read(&byte, 1, kByteWaitMs);
        if (n < 0) {
            m_ctx.error(__LINE__, kRecvFirst, "Uart Recv data error ");
            return PacketEnd::Failed;
        }
        if (n == 0) continue;

        if (stored.empty()) {
            if (byte == common::EOT) {
                m_ctx.logReceived(std::string_view(&byte, 1));
                return PacketEnd::EotFirst;
            }
            if (byte == common::STX) stored += byte;
            continue;  // anything else before a packet is line noise
        }
        Stored step = store(incoming, byte, texts);
        if (step == Stored::Failed) return PacketEnd::Failed;
        if (step == Stored::More) continue;

        // The LRC byte completes the packet.
        m_ctx.logReceived(stored);
        const int32_t inner = static_cast<int32_t>(stored.size()) - 2;  // after STX to ETX
        const bool lrcOk = common::lrc(stored.data() + 1, inner) == static_cast<int8_t>(byte);
        const bool whole = holdsBody(stored);
        std::string_view body = bodyOfFrame(stored);
        char reply = common::ACK;
        if (!lrcOk) {
            m_ctx.error(__LINE__, kRecvFirst, "LRC Verify Error");
            reply = common::NAK;
        } else if (!whole) {
            m_ctx.error(__LINE__, kRecvFirst, "Uart Recv packet too short");
            reply = common::NAK;
        } else if (isStatusReport(body)) {
            // A status report while the terminal works: never answered, and it is no try.
            // What follows it is kept: it may be the reply itself.
            takeStatusReport(body);
            incoming.drop();
            continue;
        }
        if (!answerPacket(incoming, reply, texts)) return PacketEnd::Failed;
        if (reply == common::ACK) {
            packet = stored.substr(1, stored.size() - 2);
            m_ctx.ackFlag = 1;
            return PacketEnd::Taken;
        }
    }
    m_ctx.result.Code = ProcessTransResultCode::TimeOut;
    m_ctx.error(__LINE__, kRecvFirst, "Uart Recv TimeOut");
    return PacketEnd::NoPacket;
}

SerialLink::PacketEnd SerialLink::RecvUartByETXwithoutSTX(std::string& packet, int32_t iTimeOut) {
    const int32_t start = ticks();
    const auto window = static_cast<int32_t>(iTimeOut / MTimer::kTickMs);
    const PacketTexts texts{.function = kRecvFurther,
                            .tooLong = "Uart Recv size beyond Max size  bytes",
                            .sendFailed = "Uart Send data error,data="};
    Packet incoming;  // flag ... ETX LRC
    std::string& stored = incoming.bytes;
    while (incoming.tries < kTries && ticks() - start < window) {
        if (m_ctx.isTimeout() < 0) {
            m_ctx.error(__LINE__, kRecvFurther, "Uart Recv TimeOut");
            return PacketEnd::Late;
        }
        char byte = 0;
        int32_t n = uart_read(&byte, 1, kByteWaitMs);
        if (n < 0) {
            m_ctx.error(__LINE__, kRecvFurther, "Uart Recv Error");
            return PacketEnd::Failed;
        }
        if (n == 0) continue;
        if (stored.empty() && byte == common::STX) continue;  // a resent packet's STX
        Stored step = store(incoming, byte, texts);
        if (step == Stored::Failed) return PacketEnd::Failed;
        if (step == Stored::More) continue;

        m_ctx.logReceived(stored);
        const int32_t inner = static_cast<int32_t>(stored.size()) - 1;  // flag to ETX
        const bool lrcOk = common::lrc(stored.data(), inner) == static_cast<int8_t>(byte);
        const bool whole = stored.size() >= 4;  // flag, FS, ETX, LRC at least
        char reply = common::ACK;
        if (!lrcOk) {
            m_ctx.error(__LINE__, kRecvFurther, "LRC Verified Error");
            reply = common::NAK;
        } else if (!whole) {
            m_ctx.error(__LINE__, kRecvFurther, "Uart Recv packet too short");
            reply = common::NAK;
        }
        if (!answerPacket(incoming, reply, texts)) return PacketEnd::Failed;
        if (reply == common::ACK) {
            packet = stored.substr(0, stored.size() - 1);
            return PacketEnd::Taken;
        }
    }
    m_ctx.error(__LINE__, kRecvFurther, "Uart Recv TimeOut");
    return PacketEnd::NoPacket;
}

SerialLink::ReplyEnd SerialLink::UARTRecv(int32_t timeout) {
    m_body.clear();
    std::string current;
    const PacketEnd first = RecvUartByETX(current, timeout);
    if (first == PacketEnd::Failed || first == PacketEnd::Late) {
        m_ctx.error(__LINE__, kUARTRecv, "Uart Recv First Error");
        return ReplyEnd::Failed;
    }
    if (first == PacketEnd::EotFirst) {
        m_ctx.error(__LINE__, kUARTRecv, "Uart Session End");
        return ReplyEnd::SessionEnd;
    }
    if (first != PacketEnd::Taken) {
        m_ctx.error(__LINE__, kUARTRecv, "Uart Recv TimeOut");
        return ReplyEnd::NoReply;
    }

    bool joinedAny = false;
    int naks = 0;
    // The reply is the current packet alone: nothing was joined before it.
    auto alone = [this, &current] { return join(current) ? ReplyEnd::Reply : ReplyEnd::Failed; };
    for (;;) {
        if (m_ctx.isTimeout() < 0) {
            if (!joinedAny) return alone();
            m_ctx.result.Code = ProcessTransResultCode::TimeOut;
            m_ctx.error(__LINE__, kUARTRecv, "Uart Recv TimeOut");
            return ReplyEnd::SessionEnd;
        }
        char byte = 0;
        int32_t n = uart_read(&byte, 1, joinedAny ? kLaterGapMs : kFirstGapMs);
        if (n < 0) return ReplyEnd::Failed;
        if (n == 1 && byte == common::EOT) {
            m_ctx.logReceived(std::string_view(&byte, 1));
            return join(current) ? ReplyEnd::Reply : ReplyEnd::Failed;
        }
        if (n == 1 && byte == common::STX) {
            if (current[0] != '1') {
                m_ctx.error(__LINE__, kUARTRecv, "Uart Receive error");
                return ReplyEnd::Failed;
            }
            if (!join(current)) return ReplyEnd::Failed;
            joinedAny = true;
            naks = 0;
            const PacketEnd next = RecvUartByETXwithoutSTX(current, timeout);
            if (next != PacketEnd::Taken) {
                // The record keeps the reader's numbers: -1 failed, -2 deadline, -3 none.
                const int32_t number = next == PacketEnd::Failed ? -1
                                       : next == PacketEnd::Late ? -2
                                                                 : -3;
                m_ctx.error(__LINE__, kUARTRecv,
                            "RecvUartByETXwithoutSTX error=" + std::to_string(number));
                return next == PacketEnd::Failed ? ReplyEnd::Failed : ReplyEnd::NoReply;
            }
            continue;
        }
        if (n == 0 && !joinedAny) return alone();
        // A stray byte, or silence in the middle of a reply: have the terminal go on.
        ++naks;
        if (!answer(common::NAK)) {
            m_ctx.error(__LINE__, kUARTRecv,
                        "Uart Send data error,data=" + signedByte(common::NAK));
            return ReplyEnd::Failed;
        }
        if (n == 1) {
            m_ctx.error(__LINE__, kUARTRecv, "Uart Write nak =" + std::to_string(naks) + " time");
        }
        if (naks >= kMaxNaks) {
            if (!joinedAny) return alone();
            m_ctx.error(__LINE__, kUARTRecv, "Uart Receive data error,over 6 times ");
            return ReplyEnd::NoReply;
        }
    }
}

void doUART(LinkContext& ctx, const std::string& device, const std::string& baudRate,
            int32_t timeout) {
    SerialPort port;
    SerialLink(ctx, port).run(device, baudRate, timeout);
}

}  // namespace velquin
