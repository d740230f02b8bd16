// Results the application has booked: an "ack" record per journal entry, so that a start-up
// finds every result a process that died did not get to book, whatever it was.
#include <string>
#include <vector>

#include "core/Parse.h"
#include "core/RunningCall.h"
#include "core/VelquinImpl.h"
#include "journal/PendingEntry.h"

namespace velquin {

namespace {

// Recovery comes before the end record: an entry that ended "Unknown" and was later resolved
// "Accepted" is reported as "resolved" with the recovery's figures. A pending entry has no record
// to take figures from, so `from` stays null.
UnacknowledgedTransaction unacknowledgedOf(const JournalEntry& e) {
    UnacknowledgedTransaction t;
    static_cast<PendingTransaction&>(t) = pendingOf(e);
    const JournalRecord* from = nullptr;
    if (e.pending()) {
        t.Outcome = "Unknown";
    } else if (e.settledByRecovery()) {
        t.State = "resolved";
        t.Outcome = e.resolved->get("resolution");
        from = &*e.resolved;
    } else if (e.end) {
        t.State = "ended";
        t.Outcome = e.end->get("outcome");
        from = &*e.end;
    }
    if (from != nullptr) {
        t.ResultCode = from->get("resultCode");
        t.RefNum = from->get("refNum");
        t.AuthCode = from->get("authCode");
        t.ApprovedAmount = from->get("approvedAmount");
    }
    return t;
}

bool openJournal(const std::string& path, Journal::Session& session, std::string* error) {
    std::string why;
    // The session keeps its own descriptor and path, so the temporary Journal may go. A blank path
    // fails here, while payments under one simply run unjournaled.
    if (Journal(std::string(trim(path))).open(session, why)) return true;
    if (error != nullptr) *error = why;
    return false;
}

}  // namespace

// An empty list means either nothing to book or a failure. Only `error` tells them apart, and it
// is left untouched on success, so pass it in empty.
std::vector<UnacknowledgedTransaction> Velquin::UnacknowledgedTransactions(std::string* error) {
    std::vector<UnacknowledgedTransaction> out;
    GateHold hold(m_impl->m_gate, [] { return "UnacknowledgedTransactions"; });
    if (!hold.entered()) {
        if (error != nullptr) *error = inProgressError(hold.running());
        return out;
    }
    // Declared after the gate hold, so the journal's lock is released before the gate.
    Journal::Session session;
    if (!openJournal(m_impl->journalPath, session, error)) return out;
    for (const JournalEntry& e : session.entries()) {
        if (!e.ack) out.push_back(unacknowledgedOf(e));
    }
    return out;
}

bool Velquin::AcknowledgeTransaction(const std::string& which, std::string* error) {
    GateHold hold(m_impl->m_gate, [] { return "AcknowledgeTransaction"; });
    if (!hold.entered()) {
        if (error != nullptr) *error = inProgressError(hold.running());
        return false;
    }
    Journal::Session session;
    if (!openJournal(m_impl->journalPath, session, error)) return false;
    bool found = false;
    for (const JournalEntry& e : session.entries()) {
        // Several entries may share a caller's ECRRefNum; each of them is acknowledged. An empty
        // `which` must match nothing, or it would book every entry without an ECRRefNum.
        if (which.empty() || (e.id != which && e.sent.get("ecrRefNum") != which)) continue;
        found = true;
        // Already booked still counts as found, so a repeat after a failed append succeeds and
        // writes no second record.
        if (e.ack) continue;
        JournalRecord record;
        record.set("id", e.id);
        // Once settled, an acknowledged entry may be compacted after the normal retention instead
        // of at least 366 days; a pending one stays.
        record.set("event", "ack");
        record.set("time", Journal::now());
        std::string why;
        if (!session.append(record, why)) {
            if (error != nullptr) *error = why;
            return false;
        }
    }
    if (!found && error != nullptr) *error = "no journal entry with the id or ECRRefNum " + which;
    return found;
}

}  // namespace velquin
