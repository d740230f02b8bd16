/*
 * Tracks how far one transaction has come and turns that into events, result texts and log
 * records. A link reports its progress through step(), whose count and flags the other methods
 * read: once Sending is entered, a cancel can no longer end the transaction silently, and a passed
 * deadline may be answered with a grace. The cancel flag is shared with other threads, so its
 * conditional changes are compare-and-exchange. The result is written in place, and a later writer
 * replaces Code and Msg, which is how a grace undoes a time-out.
 */
#include "transport/LinkContext.h"
#include "core/Messages.h"

#include <string>

namespace velquin {

bool LinkContext::startGrace() {
    // inGrace stays set once the grace begins, so a second passed deadline gets false here and the
    // time-out stands.
    if (cancelGraceMs <= 0 || inGrace || !requestWritten) return false;
    inGrace = true;
    CancelState expected = CancelState::None;
    cancelFlag.compare_exchange_strong(expected, CancelState::Asked);  // Sent and Asked stay
    // Rounded up to whole ticks: a grace of 1 ms still yields one tick, where plain division could
    // yield none.
    const int32_t graceTicks = (cancelGraceMs + MTimer::kTickMs - 1) / MTimer::kTickMs;
    end = timer.ticks() + graceTicks;
    result.Code = ProcessTransResultCode::ERROR;
    result.Msg = msg::kUnknownError;
    debug(__LINE__, "Velquin::Velquin::startGrace",
          "Deadline passed after the request went out: cancelling, waiting up to " +
              std::to_string(cancelGraceMs) + " ms for the terminal's answer");
    return true;
}

int32_t LinkContext::isTimeout() {
    // The tick equal to end is still in time: with end 500, tick 500 returns 0 and tick 501
    // returns -1.
    if (end < timer.ticks()) {
        result.Code = ProcessTransResultCode::TimeOut;
        result.Msg = msg::kTimeOut;
        return -1;
    }
    return 0;
}

void LinkContext::nextFrame() {
    CancelState sent = CancelState::Sent;
    // A plain store of None could wipe out a cancel that another thread asks for at this moment;
    // the exchange touches the flag only if it is Sent.
    cancelFlag.compare_exchange_strong(sent, CancelState::None);
}

bool LinkContext::endIfCancelled(std::string_view function) {
    if (!cancelBeforeSending()) return false;
    result.Code = ProcessTransResultCode::ERROR;
    result.Msg = msg::kTransactionCancelled;
    // Assigned directly, not through cause(), so this text replaces any earlier cause.
    result.Detail = "cancelled while " + stepText() + "; nothing was sent";
    error(__LINE__, function, "Cancelled before sending");
    return true;
}

void LinkContext::step(LinkStep next) {
    const LinkStep previous = current;
    current = next;
    // Frames go out one after the other, each acknowledged before the next: the number
    // acknowledged so far is the index of the frame in hand.
    auto frameEvent = [this](EventKind kind) {
        Event event{.kind = kind};
        // Read before AwaitingReply raises the count: for the second of three frames the count is
        // 1, so the event says 2 of 3.
        event.frame = framesAcknowledged + 1;
        event.frames = static_cast<int32_t>(frames.size());
        emit(std::move(event));
    };
    switch (next) {
        case LinkStep::Opening:
            break;
        case LinkStep::Sending:
            // Set on entering the step, not after a successful write, because a write that fails
            // may still have delivered some bytes.
            requestWritten = true;
            nakReported = false;
            if (previous == LinkStep::Opening) {
                Event connected{.kind = EventKind::Connected};
                connected.link = link;
                connected.peer = peer;
                emit(std::move(connected));
            }
            break;
        case LinkStep::AwaitingAck:
            if (previous == LinkStep::Sending) frameEvent(EventKind::RequestSent);
            break;
        case LinkStep::AwaitingReply:
            if (previous == LinkStep::Sending) frameEvent(EventKind::RequestSent);
            if (previous == LinkStep::AwaitingAck) frameEvent(EventKind::RequestAcknowledged);
            // Also counts a frame that came straight from Sending, with no ACK. It must follow
            // frameEvent, and entering this step twice for one frame would number the next one too
            // high.
            ++framesAcknowledged;
            break;
    }
}

void LinkContext::nakReceived() {
    nakReported = true;
    Event event{.kind = EventKind::Nak};
    event.frame = framesAcknowledged + 1;
    event.frames = static_cast<int32_t>(frames.size());
    emit(std::move(event));
}

void LinkContext::cancelSent() {
    cancelFlag = CancelState::Sent;
    emit(EventKind::CancelSent);
}

void LinkContext::cause(std::string_view text) {
    if (result.Detail.empty()) result.Detail = text;
}

void LinkContext::noAck(char last) {
    if (last == 0x15) {  // NAK
        refusedByNak = true;
        // Skipped when the link already reported this sending's NAK, so the last one does not
        // raise a second event.
        if (!nakReported) nakReceived();
        cause("the terminal at " + peer + " answered the request with NAK");
    } else if (last == 0) {
        cause("no ACK from " + peer + " for the request");
    } else {
        cause("no ACK from " + peer + " for the request, only other bytes");
    }
}

std::string LinkContext::stepText() const {
    std::string text;
    switch (current) {
        case LinkStep::Opening:
            // A peer that starts with a slash is a device path, so the text reads "opening
            // /dev/pts/3" instead of "connecting to".
            text = !peer.empty() && peer.front() == '/' ? "opening " : "connecting to ";
            break;
        case LinkStep::Sending:
            text = "sending the request to ";
            break;
        case LinkStep::AwaitingAck:
            text = "waiting for the ACK from ";
            break;
        case LinkStep::AwaitingReply:
            text = "waiting for the reply from ";
            break;
    }
    return text + (peer.empty() ? std::string("the terminal") : peer);
}

namespace {

void logBytes(Log& log, std::string_view head, std::string_view bytes) {
    // Leaves before the bracket text is built, so switched-off logging costs no formatting.
    if (!log.enabled()) return;
    std::string text(head);
    text += Log::bracketText(bytes);
    log.writeLog(LOG_DEBUG, "Velquin", __LINE__, "Velquin::Velquin::ConvertMessage", text);
}

}  // namespace

void LinkContext::logSent(std::string_view bytes) {
    logBytes(log, "Send Message =", bytes);
}

void LinkContext::logReceived(std::string_view unit) {
    logBytes(log, "Receive Message =", unit);
}

void LinkContext::error(int32_t line, std::string_view function, std::string_view msg) {
    log.writeLog(LOG_ERROR, "Velquin", line, function, msg);
}

void LinkContext::debug(int32_t line, std::string_view function, std::string_view msg) {
    log.writeLog(LOG_DEBUG, "Velquin", line, function, msg);
}

}  // namespace velquin
