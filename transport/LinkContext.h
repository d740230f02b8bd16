#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Events.h"
#include "core/MTimer.h"
#include "log/Log.h"
#include "transport/CancelState.h"
#include "velquin/ProcessTransResult.h"

namespace velquin {

// Where a link stands in the exchange of a frame; the result's Detail names it when the
// deadline passes or the link fails without a cause of its own.
enum class LinkStep { Opening, Sending, AwaitingAck, AwaitingReply };

// What a link sees of the running transaction: the frames to send, where the reply body
// goes, the result, the deadline, the cancel and status-report fields shared with other
// threads, and the transaction's log writer. Owned by the facade for one ProcessTrans.
struct LinkContext {
    const std::vector<std::string>& frames;  // complete request frames, wire bytes
    std::string& response;                   // reply body (UTF-8), "" on failure
    ProcessTransResult& result;
    Log& log;
    const MTimer& timer;
    int32_t end;  // deadline in ticks
    std::atomic<CancelState>& cancelFlag;
    std::atomic<int32_t>& reportStatus;      // 1 while a status report waits
    std::atomic<int32_t>& reportStatusFlag;  // value of the last status report
    int32_t& ackFlag;                        // VelquinImpl.h: m_ackFlag
    // PEM file of extra certificate authorities for the TLS links; "" for the system
    // store alone.
    std::string caFile = {};
    // Where the link's steps are reported (Connected, RequestSent, RequestAcknowledged and
    // Nak come from step() and noAck(); status reports and the cancel from the shared
    // helpers); none in tests that drive a link alone.
    EventSink* events = nullptr;
    std::string link = {};  // "UART", "TCP", ...: for the Connected event
    // Serial only: a frame whose answer the line must have carried, and the line then fallen
    // silent, before the first request frame goes out ("" for none; see
    // SerialLink::settleLine). A recovery's question sets it.
    std::string settleFrame = {};

    void emit(Event event) {
        if (events != nullptr) events->emit(std::move(event));
    }
    void emit(EventKind kind) { emit(Event{.kind = kind}); }
    // The terminal answered the frame being sent with NAK (the serial link, which sends it
    // again, reports each one; noAck reports the last one if nobody did).
    void nakReceived();
    // The cancel frame went out: cancelFlag Sent and the CancelSent event.
    void cancelSent();

    // What the terminal may have seen, for the result's Outcome. requestWritten: some byte of
    // a request frame may have gone out (set by step(Sending)); framesAcknowledged: frames
    // the terminal acknowledged; refusedByNak: the terminal answered every sending of a
    // frame with NAK.
    bool requestWritten = false;
    int32_t framesAcknowledged = 0;
    bool refusedByNak = false;
    LinkStep current = LinkStep::Opening;
    // The terminal's address ("127.0.0.1:10010", "/dev/pts/3") for Detail texts.
    std::string peer = {};
    bool nakReported = false;  // a Nak event went out for the current sending

    // Marks the step the link enters, and reports what entering it means: Sending right
    // after Opening: Connected; AwaitingAck, or AwaitingReply straight from Sending (no ACK
    // over HTTP): RequestSent; AwaitingReply after AwaitingAck: RequestAcknowledged.
    void step(LinkStep next);
    // The result's Detail, unless a cause was given already: the first cause is the root.
    void cause(std::string_view text);
    // The ACK wait ended on `last` (0: nothing came): a NAK refused the frame.
    void noAck(char last);
    // "waiting for the reply from 127.0.0.1:10010": the current step in words.
    std::string stepText() const;

    // The grace after the deadline (CANCELGRACE): when the deadline passes after a request
    // frame went out and before its reply was taken, the terminal is told with the cancel
    // frame and given this long to answer on the same connection, so that a sale it
    // approved at the last moment is not reported as a time-out. 0 (the default of a
    // context made without the facade): no cancel, no grace.
    int32_t cancelGraceMs = 0;
    bool inGrace = false;  // the grace has begun (it is given once per transaction)

    // Called by a link whose deadline passed while it waits for the ACK or the reply of a
    // written frame. Starts the grace: asks for the cancel frame (unless it went out
    // already; the link's next cancel check sends it), moves the deadline by the grace and
    // resets the result that isTimeout set. False when there is no grace to give (off,
    // already given, nothing written): the time-out stands.
    bool startGrace();

    // -1 and result TimeOut / "Time Out" once the deadline has passed, else 0.
    int32_t isTimeout();

    // CancelTrans asked for a cancel before any byte of the request went out: there is
    // nothing to stop at the terminal, so the link ends without sending (endIfCancelled).
    // Once a request frame was written the cancel frame carries the cancel instead.
    bool cancelBeforeSending() const {
        return !requestWritten && cancelFlag.load() == CancelState::Asked;
    }
    // A new request frame is about to go. A cancel frame sent during the previous frame's
    // exchange was answered there; this frame's has carried none, so the deadline's grace
    // may still ask for one (Sent becomes None). A cancel asked stays asked.
    void nextFrame();
    // What the waits of the connection set-up (name resolution, connect, TLS handshake)
    // ask between their slices: such a cancel came, or the deadline passed (isTimeout).
    bool setUpInterrupted() { return cancelBeforeSending() || isTimeout() < 0; }
    // Ends the transaction for a cancel before sending: Code ERROR, Msg "TRANSACTION
    // CANCELLED", a Detail naming the step, and an error record of function. False, with
    // nothing changed, when there is no such cancel.
    bool endIfCancelled(std::string_view function);
    // The record of bytes written to the terminal, in bracket notation, unless logging is
    // switched off.
    void logSent(std::string_view bytes);
    // The one place where received bytes become a record: one whole unit of what the
    // terminal sent (a frame with whatever stray bytes stood before it, a control byte, or
    // what was held when a wait ended), so the log's masker judges a frame as one message
    // however it was read. Callers get their units from a FrameReader, a ReceivedUnits, or
    // the serial link's packet reader; never log a piece of a unit.
    void logReceived(std::string_view unit);
    // Error / debug record of a link function ("Velquin::Velquin::doSocket").
    void error(int32_t line, std::string_view function, std::string_view msg);
    void debug(int32_t line, std::string_view function, std::string_view msg);
};

}  // namespace velquin
