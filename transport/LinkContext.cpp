#include "transport/LinkContext.h"

#include <string>

namespace velquin {

int32_t LinkContext::isTimeout() {
    if (end < timer.ticks()) {
        result.Code = ProcessTransResultCode::TimeOut;
        result.Msg = "Time Out";
        return -1;
    }
    return 0;
}

void LinkContext::step(LinkStep next) {
    if (next == LinkStep::Sending) requestWritten = true;
    if (next == LinkStep::AwaitingReply) ++framesAcknowledged;
    current = next;
}

void LinkContext::cause(std::string_view text) {
    if (result.Detail.empty()) result.Detail = text;
}

void LinkContext::noAck(char last) {
    if (last == 0x15) {  // NAK
        refusedByNak = true;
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
