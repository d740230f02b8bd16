#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/Messages.h"
#include "transport/ByteStream.h"
#include "transport/FrameReader.h"
#include "transport/Handshake.h"
#include "transport/LinkContext.h"

namespace velquin {

// What sets one stream link apart from another: the functions its records name, and the
// few places where the handshake of the TCP and the TLS link differs.
struct StreamLinkDescription {
    std::string_view runFunction;   // "Velquin::Velquin::doSocket"
    std::string_view sendFunction;  // "Velquin::Velquin::SocketSend"
    std::string_view recvFunction;  // "Velquin::Velquin::SocketRecv"

    // Records of failed writes (of a frame and of the cancel frame) carry the stream's
    // reason.
    bool reasonInRecords = false;

    enum class AckWait {
        UntilAck,   // bytes are read until the ACK or the window's end; the others are logged
        FirstByte,  // the first byte that comes decides
    };
    AckWait ackWait = AckWait::UntilAck;

    // The receive cycles of a frame.
    enum class Count {
        Replies,  // at most six acknowledged replies; windows without one do not count
        // At most six cycles; a text in the sixth is an error. A cycle is a window that
        // ended in a text (a NAK or an ACK) or in silence after a reply. Status reports prove
        // the terminal alive through a long card wait, and silence while the reply is still
        // awaited is bounded by the deadline (and the cancel's grace after it): neither
        // counts.
        Cycles,
    };
    Count count = Count::Replies;
    // A readable stream whose read gives nothing is answered with NAK (else it is a TLS
    // record without data and ignored).
    bool nakEmptyRead = false;
    // A failed read has a record of its reason.
    bool recordReadFailure = false;
    // The record when a frame is too short to hold a body.
    std::string_view shortFrameRecord;

    // Msg when the receive ends BrokenOrLate (deadline, broken connection, a text in the
    // last cycle); every other failure of the receive reads "SESSION END" (EOT first) or
    // "RECV DATA ERROR".
    const char* brokenOrLateMsg = msg::kRecvDataError;
    // Failures of the receive other than BrokenOrLate set Code ERROR.
    bool receiveFailureIsError = false;
};

// The stream-link engine: the handshake of the links that carry frames on a byte stream,
// written once. Each request frame goes on a connection of its own: the frame is written
// (retried from where a write stopped, never sent twice), its ACK awaited, then the reply
// read in receive cycles, acknowledged or refused with NAK, until EOT or silence; a cancel
// asked meanwhile goes out once. The link says how to open a connection and, in its
// description, what differs.
//
// Everything received is logged through ReceivedUnits (the ACK wait) and the FrameReader's
// units (the receive), so every record holds whole units; see LinkContext::logReceived.
class StreamLink {
  public:
    // A connection for the next frame; nullptr when it failed, with ctx.result and the
    // records set.
    using Opener = std::function<std::unique_ptr<ByteStream>()>;

    StreamLink(LinkContext& ctx, const StreamLinkDescription& description)
        : m_ctx(ctx), m_d(description) {}

    // Sends every frame of ctx.frames on a stream open() gives, and leaves the reply body
    // in ctx.response or "" there with ctx.result describing the failure. timeout is the
    // first receive window in ms.
    void runOn(const Opener& open, int32_t timeout);

  private:
    // How the receive of a frame's reply ended. The numbers are those the record of a
    // failed receive shows ("Socket Recv Error = -2").
    enum class ReceiveEnd : int32_t {
        Reply = 0,          // the reply body is in ctx.response
        BrokenOrLate = -1,  // deadline before any reply, a broken connection, or a text in
                            // the last cycle
        SessionEnd = -2,    // EOT before any reply
        NoResult = -3,      // six replies or cycles without a result
    };
    // Where the receive of one frame's reply stands.
    struct ReceiveState {
        bool received = false;   // a reply was acknowledged (and no status report since)
        bool continued = false;  // the last reply frame said that more frames of it follow
        int32_t acked = 0;
        int32_t cycles = 0;         // cycles that count (Count::Cycles)
        bool judged = false;        // a text ended the current window
        bool statusReport = false;  // ... and it was a status report
    };
    // What a reader event asks of the receive: nothing (the window goes on, or ended when
    // it judged a text), or the end of the receive.
    using Handled = std::optional<ReceiveEnd>;

    // One frame on a connection of its own: written, acknowledged, its reply taken and
    // accepted. False when the transaction ends (the result says why).
    bool exchange(const Opener& open, const std::string& frame, int32_t timeout);
    // Sends one frame and waits for its ACK; false with the reason in the result.
    bool send(ByteStream& stream, const std::string& frame);
    // The ACK wait: last is the last byte read (0 for none); false, with the result set,
    // when the deadline passed.
    bool awaitAck(ByteStream& stream, char& last);
    // Receives the reply to the frame just sent, in receive cycles of one window each.
    ReceiveEnd receive(ByteStream& stream, int32_t timeout);
    // One window of the receive: reads until a text is judged or the window ends (nullopt),
    // or the receive ends.
    Handled receiveWindow(ByteStream& stream, FrameReader& reader, int32_t timeout,
                          ReceiveState& s);
    // One handler per reader event that reaches the receive.
    Handled onEmpty(ByteStream& stream, ReceiveState& s);
    Handled onGone(const FrameReader::Event& ev, const ReceiveState& s);
    Handled onFrame(ByteStream& stream, const FrameReader::Event& ev, ReceiveState& s);

    // How this link's records name a failed cancel write.
    CancelSending cancelSending() const;
    bool answer(ByteStream& stream, char byte);
    ReceiveEnd disconnected();
    void fail(ProcessTransResultCode code, const char* msg);

    LinkContext& m_ctx;
    const StreamLinkDescription& m_d;
};

// The TCP link: one connection per request frame; the terminal acknowledges the frame,
// sends its reply (acknowledged or refused with NAK here) and ends with EOT or silence.
// doSocket checks the address and connects; StreamLink(ctx, kTcpLink).runOn(...) drives
// the handshake on any stream.
extern const StreamLinkDescription kTcpLink;
// The TLS link: the TCP link's handshake on a TLS session per request frame, within at most
// six receive cycles, the first byte after a frame deciding its ACK. doSSL resolves the
// terminal and runs the TLS handshake.
extern const StreamLinkDescription kTlsLink;

}  // namespace velquin
