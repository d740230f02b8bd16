// Recovery of payments whose outcome nobody knows: the journal lists them, and the
// terminal's local detail report, asked for the ECRRefNum that went out, tells what it did.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/CardMask.h"
#include "core/LinkTable.h"
#include "core/Parse.h"
#include "core/RunningCall.h"
#include "core/VelquinImpl.h"
#include "journal/PendingEntry.h"
#include "journal/RecoveryEvidence.h"
#include "journal/RecoveryJudge.h"
#include "report/packReport.h"

namespace velquin {

namespace {

// The result code with which the terminal says that no stored transaction matches the
// report's filters. Any other refusal (a report it does not support, a format error)
// leaves the question open.
constexpr std::string_view kNoRecordCode = "100023";

bool isDottedAddress(std::string_view host) {
    return !host.empty() && host.find_first_not_of("0123456789.") == std::string_view::npos;
}

// Why the terminal this object reaches is not the one the entry went to, or "" when it may
// be. Another terminal's "no such record" would be taken for "never processed", so the
// question is not asked there. A host name may stand for the address the entry names.
std::string otherTerminal(const PendingTransaction& entry, std::string_view link, bool serial,
                          std::string_view address) {
    if (entry.Link.empty() || entry.Address.empty()) return "";  // written by hand
    auto split = [](std::string_view a) {
        const size_t colon = a.rfind(':');
        return colon == std::string_view::npos ? std::pair(a, std::string_view())
                                               : std::pair(a.substr(0, colon), a.substr(colon + 1));
    };
    bool same = entry.Link == link;
    if (same && serial) {
        same = entry.Address == address;
    } else if (same) {
        auto [entryHost, entryPort] = split(entry.Address);
        auto [host, port] = split(address);
        same = entryPort == port &&
               (entryHost == host || !isDottedAddress(entryHost) || !isDottedAddress(host));
    }
    if (same) return "";
    return "the payment went to " + entry.Address + " over " + entry.Link + ", not to " +
           std::string(address) + " over " + std::string(link) +
           ": recover it with the link settings it was made with";
}

// The frame a serial line must have answered before a question goes out: a local total
// report, which changes nothing at the terminal and is answered R01, unlike any question.
std::string lineFence() {
    ReportRequest totals;
    totals.TransType = 1;  // LOCALTOTALREPORT
    totals.EDCType = 0;    // ALL
    std::vector<std::string> frames;
    return packReport::pack(&totals, frames) >= 0 && frames.size() == 1 ? frames[0] : "";
}

}  // namespace

PendingTransaction pendingOf(const JournalEntry& e) {
    PendingTransaction p;
    p.JournalId = e.id;
    p.Time = e.sent.get("time");
    p.ECRRefNum = e.sent.get("ecrRefNum");
    p.Link = e.sent.get("link");
    p.Address = e.sent.get("address");
    p.Command = e.sent.get("command");
    p.TenderType = e.sent.get("tender");
    p.TransType = e.sent.get("trans");
    p.Amount = e.sent.get("amount");
    p.State = e.end ? e.end->get("outcome") : "sent";
    if (e.end) p.Detail = e.end->get("detail");
    if (e.resolved) p.Detail = e.resolved->get("detail");
    return p;
}

namespace {

// What one local detail report for an ECRRefNum brought back.
struct DetailAnswer {
    ProcessTransResult result;
    std::optional<ReportResponse> report;
};

// Asks the terminal `d` reaches for its record of `ecr`, with a Velquin object of its own,
// so the caller's request and responses stay.
DetailAnswer askDetail(const VelquinAccess::Impl& d, const std::string& ecr) {
    Velquin query;
    VelquinAccess::Impl& q = VelquinAccess::impl(query);
    q.commType = d.commType;
    q.Ip = d.Ip;
    q.stport = d.stport;
    q.Portnum = d.Portnum;
    q.sttimeout = d.sttimeout;
    q.baudRate = d.baudRate;
    q.caFile = d.caFile;
    // A report needs no cancel, and a cancel could end a sale the terminal is still running
    // for a register that died.
    q.cancelGrace = "0";
    // Over a serial line nothing ties an answer to its question ("no record" names no
    // ECRRefNum): the line is first brought to where the next answer can only be this
    // question's.
    if (isSerial(findLink(trim(d.commType)))) q.lineFence = lineFence();
    q.journalPath.clear();
    q.m_logmanage = d.m_logmanage;
    ReportRequest request;
    request.TransType = 2;  // LOCALDETAILREPORT
    request.ECRRefNum = ecr;
    query.setReportRequest(request);
    DetailAnswer answer;
    answer.result = query.ProcessTrans();
    if (const ReportResponse* report = query.getReportResponse()) answer.report = *report;
    return answer;
}

// Judges the answer to the detail report for the entry. NotProcessed here still needs the
// proof that the terminal's records reach back to the payment (requireReach).
void judge(RecoveryResult& out, const JournalEntry& entry, const DetailAnswer& answer) {
    using R = RecoveryResolution;
    out.Resolution = R::Unknown;
    const ProcessTransResult& r = answer.result;
    if (r.Code != ProcessTransResultCode::OK || !answer.report) {
        out.Detail =
            "the detail report failed: " + r.Msg + (r.Detail.empty() ? "" : ", " + r.Detail);
        return;
    }
    const ReportResponse& report = *answer.report;
    out.ResultCode = report.ResultCode.value_or("");
    out.ResultTxt = report.ResultTxt.value_or("");
    if (out.ResultCode == kNoRecordCode) {
        // The terminal waits for the card without a word to a register that died or gave
        // up without a cancel: until the payment's own time-out and grace have passed,
        // "no such record" does not yet mean "never processed".
        const recovery::RunWindow window = recovery::runWindowOf(entry);
        if (!window.ends || std::chrono::system_clock::now() < *window.ends) {
            out.Detail = "no record yet, but the payment may still be running at the terminal (" +
                         window.basis + ")" +
                         (window.ends ? ": ask again after " + Journal::timeText(*window.ends)
                                      : ": ask the terminal by hand whether it took it");
            return;
        }
        out.Resolution = R::NotProcessed;
        out.Detail = "the terminal has no record with ECRRefNum " + entry.sent.get("ecrRefNum");
        return;
    }
    if (out.ResultCode != "000000") {
        out.Detail =
            "the terminal answered the detail report with " + out.ResultCode + " " + out.ResultTxt;
        return;
    }
    recovery::judgeRecord(out, entry.sent, report);
}

// Whether the terminal still holds the record of an anchor (RecoveryEvidence.h).
struct Reach {
    enum class Is { Covered, Lost, Untold } is = Is::Untold;
    std::string why;  // for Untold
};

Reach reachOf(const VelquinAccess::Impl& d, const JournalEntry& anchor) {
    using Is = Reach::Is;
    const std::string ecr = anchor.sent.get("ecrRefNum");
    const DetailAnswer a = askDetail(d, ecr);
    if (a.result.Code != ProcessTransResultCode::OK || !a.report) {
        return {Is::Untold, "the detail report failed: " + a.result.Msg +
                                (a.result.Detail.empty() ? "" : ", " + a.result.Detail)};
    }
    const std::string code = a.report->ResultCode.value_or("");
    if (code == kNoRecordCode) return {Is::Lost, ""};
    const std::string total(trim(a.report->TotalRecord.value_or("")));
    if (code == "000000" && a.report->ECRRefNum.value_or("") == ecr && !total.empty() &&
        total != "0") {
        return {Is::Covered, ""};
    }
    return {Is::Untold, "the terminal answered " + code + " " + a.report->ResultTxt.value_or("") +
                            " with a record of ECRRefNum \"" + a.report->ECRRefNum.value_or("") +
                            "\""};
}

constexpr std::string_view kLookByHand =
    "look for the payment in the terminal's batch or on its receipts before running it again";

// "No such record" proves "never processed" only where the terminal's records reach back
// to when the payment went out: a terminal restarted or swapped, or whose report covers
// only its open batch, answers so for a payment it took. The proof is the record of an
// earlier payment of the journal that the terminal held before this one went out, found
// again; without it the entry stays Unknown. Anchors asked once per run, in `asked`.
void requireReach(RecoveryResult& out, const JournalEntry& entry,
                  const std::vector<JournalEntry>& journal, const VelquinAccess::Impl& d,
                  std::map<std::string, Reach>& asked) {
    using R = RecoveryResolution;
    if (out.Resolution != R::NotProcessed) return;
    const std::string none =
        "the terminal has no record with ECRRefNum " + entry.sent.get("ecrRefNum");
    const JournalEntry* anchor = recovery::anchorOf(journal, entry);
    if (anchor == nullptr) {
        out.Resolution = R::Unknown;
        out.Detail = none +
                     ", but nothing shows that its records reach back to when the payment went "
                     "out (the journal knows no earlier payment that this terminal approved "
                     "before it): " +
                     std::string(kLookByHand);
        return;
    }
    auto [it, fresh] = asked.try_emplace(anchor->id);
    if (fresh) it->second = reachOf(d, *anchor);
    const std::string earlier = "the earlier payment with ECRRefNum " +
                                anchor->sent.get("ecrRefNum") + " (sent " +
                                anchor->sent.get("time") + ", approved)";
    switch (it->second.is) {
        case Reach::Is::Covered:
            out.Detail = none + "; it still holds " + earlier +
                         ", so its records reach back to before this payment went out";
            return;
        case Reach::Is::Lost:
            out.Resolution = R::Unknown;
            out.Detail = none + ", nor of " + earlier +
                         ": its records do not reach back to this payment (it was restarted or "
                         "swapped, or its report covers only the open batch): " +
                         std::string(kLookByHand);
            return;
        case Reach::Is::Untold:
            out.Resolution = R::Unknown;
            out.Detail = none +
                         ", and whether its records reach back to this payment could not "
                         "be told (asked for " +
                         earlier + ", " + it->second.why + "): ask again";
            return;
    }
}

// The resolution an entry was settled with, by a recovery or by the end of its payment;
// none while its outcome is unknown.
std::optional<RecoveryResolution> settledAs(const JournalEntry& e) {
    using R = RecoveryResolution;
    if (e.resolved) {
        const std::string resolution = e.resolved->get("resolution");
        if (resolution == "Accepted") return R::Accepted;
        if (resolution == "Refused") return R::Refused;
        if (resolution == "NotProcessed") return R::NotProcessed;
    }
    if (e.end) {
        const std::string outcome = e.end->get("outcome");
        if (outcome == "Accepted") return R::Accepted;
        if (outcome == "Refused") return R::Refused;
        if (outcome == "NotDelivered") return R::NotProcessed;  // the terminal cannot have acted
    }
    return std::nullopt;
}

// What the journal says of an entry settled already. Settled is final: the terminal is not
// asked again, so a later failed question can neither re-open the entry nor change it.
RecoveryResult alreadySettled(const JournalEntry& e, RecoveryResolution resolution) {
    const bool byRecovery =
        e.resolved && e.resolved->get("resolution") == resolutionName(resolution);
    const JournalRecord& by = byRecovery ? *e.resolved : *e.end;
    RecoveryResult out;
    out.JournalId = e.id;
    out.ECRRefNum = e.sent.get("ecrRefNum");
    out.Resolution = resolution;
    out.ResultCode = by.get("resultCode");
    out.ResultTxt = by.get("resultTxt");
    out.RefNum = by.get("refNum");
    out.AuthCode = by.get("authCode");
    out.ApprovedAmount = by.get("approvedAmount");
    const std::string how =
        byRecovery ? "by the recovery of " + by.get("time")
                   : "when the payment ended (" + by.get("outcome") + ") at " + by.get("time");
    const std::string detail = by.get("detail");
    out.Detail = "already settled " + how + (detail.empty() ? "" : ": " + detail) +
                 "; the terminal was not asked again";
    return out;
}

}  // namespace

const char* resolutionName(RecoveryResolution resolution) {
    switch (resolution) {
        case RecoveryResolution::Accepted:
            return "Accepted";
        case RecoveryResolution::Refused:
            return "Refused";
        case RecoveryResolution::NotProcessed:
            return "NotProcessed";
        case RecoveryResolution::Unknown:
            break;
    }
    return "Unknown";
}

std::vector<PendingTransaction> Velquin::PendingTransactions(std::string* error) {
    std::vector<PendingTransaction> out;
    GateHold hold(m_impl->m_gate, [] { return "PendingTransactions"; });
    if (!hold.entered()) {
        if (error != nullptr) *error = inProgressError(hold.running());
        return out;
    }
    std::string why;
    Journal::Session session;
    if (!Journal(std::string(trim(m_impl->journalPath))).open(session, why)) {
        if (error != nullptr) *error = why;
        return out;
    }
    for (const JournalEntry& e : session.entries()) {
        if (e.pending()) out.push_back(pendingOf(e));
    }
    return out;
}

std::vector<RecoveryResult> Velquin::RecoverTransactions(const std::string& which,
                                                         std::string* error) {
    Impl& d = *m_impl;
    GateHold hold(d.m_gate, [] { return "RecoverTransactions"; });
    if (!hold.entered()) {
        if (error != nullptr) *error = inProgressError(hold.running());
        return {};
    }
    const Journal journal{std::string(trim(d.journalPath))};
    std::vector<JournalEntry> journaled;  // every entry, for the anchors
    std::vector<JournalEntry> chosen;
    {
        Journal::Session session;
        std::string why;
        if (!journal.open(session, why)) {
            if (error != nullptr) *error = why;
            return {};
        }
        journaled = session.entries();
        for (const JournalEntry& e : journaled) {
            const bool named =
                e.id == which || (!which.empty() && e.sent.get("ecrRefNum") == which);
            if (which.empty() ? e.pending() : named) chosen.push_back(e);
        }
        if (!which.empty() && chosen.empty() && error != nullptr) {
            *error = "no journal entry with the id or ECRRefNum " + which;
        }
    }  // the journal is not locked while the terminal is asked

    std::vector<RecoveryResult> results;
    std::map<std::string, Reach> anchorsAsked;
    for (const JournalEntry& e : chosen) {
        if (std::optional<RecoveryResolution> settled = settledAs(e)) {
            results.push_back(alreadySettled(e, *settled));
            continue;
        }
        const PendingTransaction entry = pendingOf(e);
        RecoveryResult out;
        out.JournalId = entry.JournalId;
        out.ECRRefNum = entry.ECRRefNum;
        const std::string link(trim(d.commType));
        const LinkRow* row = findLink(link);
        const std::string address = terminalAddress(row, d.Portnum, d.Ip, d.stport);
        const std::string elsewhere = otherTerminal(entry, link, isSerial(row), address);
        if (entry.ECRRefNum.empty()) {
            out.Detail = "no ECRRefNum went out with the payment: the terminal cannot be asked";
        } else if (!elsewhere.empty()) {
            out.Detail = elsewhere;
        } else {
            judge(out, e, askDetail(d, entry.ECRRefNum));
            requireReach(out, e, journaled, d, anchorsAsked);
        }

        JournalRecord record;
        record.set("id", entry.JournalId);
        record.set("event", "resolved");
        record.set("time", Journal::now());
        record.set("resolution", resolutionName(out.Resolution));
        record.set("resultCode", out.ResultCode);
        record.set("refNum", out.RefNum);
        record.set("authCode", out.AuthCode);
        record.set("approvedAmount", out.ApprovedAmount);
        record.set("detail", maskCardNumbers(out.Detail));  // a file: fail closed
        Journal::Session session;
        std::string why;
        if (!journal.open(session, why) || !session.append(record, why)) {
            out.Detail += " (not recorded in the journal: " + why + ")";
        }
        results.push_back(std::move(out));
    }
    return results;
}

}  // namespace velquin
