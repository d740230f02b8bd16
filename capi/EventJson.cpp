/*
 * Builds the JSON text for one transaction event. eventJson opens the object with the kind, adds
 * the elapsed time and then the fields that belong to that kind. The helpers put a comma before
 * what they append, so they work only after that first member.
 */
#include "capi/EventJson.h"

#include "core/Json.h"
#include "velquin/CardMask.h"
#include "velquin/ResultText.h"

namespace velquin::capi {

namespace {

// The name is written as it stands, so it must need no escaping; the value goes through
// jsonString, which also supplies its quotes.
void addText(std::string& out, std::string_view name, std::string_view value) {
    out += ",\"";
    out += name;
    out += "\":" + jsonString(value);
}

void addNumber(std::string& out, std::string_view name, int64_t value) {
    out += ",\"";
    out += name;
    out += "\":" + std::to_string(value);
}

}  // namespace

std::string eventJson(const Event& event) {
    std::string out = "{\"kind\":" + jsonString(eventKindName(event.kind));
    addNumber(out, "ms", event.elapsed.count());
    switch (event.kind) {
        case EventKind::Connecting:
        case EventKind::Connected:
            addText(out, "link", event.link);
            addText(out, "peer", event.peer);
            break;
        case EventKind::RequestSent:
        case EventKind::RequestAcknowledged:
        case EventKind::Nak:
            addNumber(out, "frame", event.frame);
            addNumber(out, "frames", event.frames);
            break;
        case EventKind::StatusReport:
            addNumber(out, "status", event.status);
            break;
        case EventKind::ReplyReceived:
            addText(out, "command", event.command);
            addText(out, "resultCode", event.resultCode);
            break;
        case EventKind::Finished:
            // Without a result, a Finished event carries just its kind and time.
            if (event.result != nullptr) {
                // Shown as the response's JSON shows it: texts masked (velquin/CardMask.h).
                ProcessTransResult shown = *event.result;
                // Masks the copy, leaving the event's own result untouched, and must run before
                // the fields below are read.
                maskCardData(shown);
                addText(out, "code", codeName(shown.Code));
                addText(out, "msg", shown.Msg);
                addText(out, "outcome", outcomeName(shown.Outcome));
                addText(out, "detail", shown.Detail);
                addText(out, "ECRRefNum", shown.ECRRefNum);
            }
            break;
        // Nothing to add beyond kind and time.
        case EventKind::CancelSent:
            break;
    }
    out += "}";
    return out;
}

}  // namespace velquin::capi
