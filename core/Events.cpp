/*
 * Stamps a transaction's events with their elapsed time, masks card numbers in them and passes
 * them to the caller's handler, whose exceptions stop here. start() binds the log and resets the
 * clock that emit() measures from, so it belongs before the first emit() of a run. emit() changes
 * its by-value parameter, so an event passed as a named object keeps its unmasked texts on the
 * caller's side.
 */
#include "core/Events.h"

#include <exception>
#include <string>

#include "core/CardMask.h"
#include "log/Log.h"

namespace velquin {

std::string_view eventKindName(EventKind kind) {
    switch (kind) {
        case EventKind::Connecting:
            return "Connecting";
        case EventKind::Connected:
            return "Connected";
        case EventKind::RequestSent:
            return "RequestSent";
        case EventKind::RequestAcknowledged:
            return "RequestAcknowledged";
        case EventKind::Nak:
            return "Nak";
        case EventKind::StatusReport:
            return "StatusReport";
        case EventKind::ReplyReceived:
            return "ReplyReceived";
        case EventKind::CancelSent:
            return "CancelSent";
        case EventKind::Finished:
            return "Finished";
    }
    // Reached only by a value outside the listed kinds, which then has an empty name in the log.
    return "";
}

void EventSink::start(Log& log) {
    m_log = &log;
    m_start = std::chrono::steady_clock::now();
}

void EventSink::emit(Event event) {
    if (!m_handler) return;
    event.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - m_start);
    // The reply's texts come from the terminal, whatever it put there: the fail-closed rule.
    event.command = maskCardNumbers(event.command);
    event.resultCode = maskCardNumbers(event.resultCode);
    try {
        m_handler(event);
    } catch (const std::exception& e) {
        // Null until start() has run: a handler that fails before then leaves no record.
        if (m_log) {
            m_log->writeLog(LOG_ERROR, "Velquin", __LINE__, "Velquin::EventSink::emit",
                            "Event handler failed on " + std::string(eventKindName(event.kind)) +
                                ": " + e.what());
        }
    } catch (...) {
        if (m_log) {
            m_log->writeLog(LOG_ERROR, "Velquin", __LINE__, "Velquin::EventSink::emit",
                            "Event handler failed on " + std::string(eventKindName(event.kind)));
        }
    }
}

}  // namespace velquin
