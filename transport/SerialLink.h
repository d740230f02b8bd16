#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "transport/LinkContext.h"
#include "transport/SerialDevice.h"

namespace velquin {

// The serial link: the port is opened once per transaction; each request frame is sent
// until the terminal acknowledges it, and the reply comes back in one or more packets,
// each answered with ACK or NAK here, the whole ended by EOT or by silence.
//
// The receive is its own small state machine rather than the shared FrameReader: packets
// are judged byte by byte against tick-counted windows and try counts, the first packet
// keeps its STX while further ones arrive with it already consumed, an STX inside a packet
// is just a byte, and every answer purges the line. None of that fits the stream reader's
// silence-based framing without changing it for the network links. What it shares with
// the stream links: the cancel frame (sendCancelIfAsked), the logging of bytes that come
// before the ACK (ReceivedUnits), and whole packets as received records.
class SerialLink {
  public:
    // Runs on device (the serial port, or a fake in tests), which it opens and closes.
    SerialLink(LinkContext& ctx, SerialDevice& device) : m_ctx(ctx), m_device(device) {}

    void run(const std::string& device, const std::string& baudRate, int32_t timeout);

  private:
    static constexpr size_t kCarrySize = 10240;

    // How the sending of a frame ended. The numbers are those its failure record shows
    // ("UARTSend error = -2").
    enum class SendEnd : int32_t { Acknowledged = 0, Failed = -1, Late = -2 };
    // How a packet reader ended.
    enum class PacketEnd {
        Taken,     // a good packet, acknowledged
        Failed,    // a read error, the cancel or an answer not written
        Late,      // the deadline passed
        EotFirst,  // EOT before any packet (the first packet's reader only)
        NoPacket,  // no good packet within the window or the tries
    };
    // How the receive of a reply ended.
    enum class ReplyEnd {
        Reply,       // the whole reply is in m_body
        Failed,      // "RECV DATA ERROR"
        SessionEnd,  // EOT first, or the deadline after joined packets: "SESSION END"
        NoReply,     // no good packet, a bad packet flag or too many NAKs: "RECV DATA ERROR"
    };

    // One frame on the open port: sent, acknowledged, its reply taken and accepted. False
    // when the transaction ends (the result says why).
    bool exchange(const std::string& frame, int32_t timeout);
    SendEnd UARTSend(const std::string& frame);
    // What one ACK window after a sending heard.
    struct AckWindow {
        char last = 0;  // the last byte read
        bool haveByte = false;
        bool readError = false;  // a read failed, or an owed frame's ACK was not written
        bool busy = false;       // whole frames came: the terminal is busy, not deaf
    };
    // Reads until the ACK or NAK of the frame just sent, or the window's end; frames owed
    // to an earlier exchange are acknowledged on the way (status reports are not), and a
    // deadline here begins the grace with the cancel frame.
    AckWindow awaitAck();
    // Sends `fence` and reads the line until the terminal has answered it (a reply whose
    // command answers the fence's) and then stayed silent for kSettleQuietMs: every good
    // frame on the way is acknowledged (the terminal waits for that ACK before it listens
    // again), status reports are not. The terminal answers frames in the order it got them,
    // so whatever it still owed anybody (a dead register's reply, questions queued while
    // it was busy) has come and gone, and the next ACK and reply answer the next frame. The
    // fence is sent again only after a NAK or a silent ACK window; never a cancel. True
    // when settled; false (Msg, Code, cause set) when the line failed or the deadline passed.
    bool settleLine(const std::string& fence);
    // Sends the cancel frame once when it is asked for; false when its write failed.
    bool sendCancel();
    ReplyEnd UARTRecv(int32_t timeout);
    // First packet into packet (flag to ETX): Taken, Failed, Late, EotFirst or NoPacket.
    PacketEnd RecvUartByETX(std::string& packet, int32_t iTimeOut);
    // Further packet, its STX already read: Taken, Failed, Late or NoPacket.
    PacketEnd RecvUartByETXwithoutSTX(std::string& packet, int32_t iTimeOut);
    // What a packet reader writes in its records.
    struct PacketTexts {
        std::string_view function;
        std::string_view tooLong;     // the packet outgrew kMaxPacket before its ETX
        std::string_view sendFailed;  // an ACK or NAK was not written; its value follows
    };
    // A packet as it arrives: its bytes so far and the NAKs it has had.
    struct Packet {
        std::string bytes;
        bool sawEtx = false;
        int tries = 0;
        void drop() {
            bytes.clear();
            sawEtx = false;
        }
    };
    enum class Stored { More, Complete, Failed };
    // Adds byte to the packet: Complete once the LRC after ETX is in. A packet that reaches
    // kMaxPacket bytes without ETX is refused with a NAK and dropped (one try); Failed when
    // that NAK was not written.
    Stored store(Packet& packet, char byte, const PacketTexts& texts);
    // Answers a complete packet; a NAK costs a try and drops the packet. False (with a
    // record) when the answer was not written.
    bool answerPacket(Packet& packet, char reply, const PacketTexts& texts);
    // Up to expLen bytes within timems: the number given, or -1 on a read error.
    int32_t uart_read(char* buf, int32_t expLen, int32_t timems);

    // ACK or NAK after a packet: the line is purged first. False when it was not written.
    bool answer(char byte);
    void purge();
    // Status report "A35": the first character of its fifth field is the terminal's state.
    void takeStatusReport(std::string_view body);
    // Joins a packet's body; false (with a record) when the reply would outgrow kMaxReply.
    bool join(std::string_view packet);
    void closePort() { m_device.close(); }

    int32_t ticks() const { return m_ctx.timer.ticks(); }
    void fail(ProcessTransResultCode code, const char* msg) {
        m_ctx.result.Code = code;
        m_ctx.result.Msg = msg;
    }

    LinkContext& m_ctx;
    SerialDevice& m_device;
    // Bytes read from the port and not yet consumed.
    std::array<char, kCarrySize> m_uart_buffer{};
    size_t m_uart_bufferPos = 0;
    size_t m_uart_bufferLen = 0;
    std::string m_body;  // joined reply bodies, ISO-8859-1 bytes
};

}  // namespace velquin
