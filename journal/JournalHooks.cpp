// The journal's part in a transaction: payments are recorded before their first frame
// goes out and again when they end, so that one whose outcome nobody knows can be found
// and settled later (journal/Recovery.cpp). Other families are not journaled: they move no
// money, and the terminal's detail report could not find them again.
#include <optional>
#include <string>

#include "core/CardMask.h"
#include "core/LinkTable.h"
#include "core/Messages.h"
#include "core/Parse.h"
#include "core/Text.h"
#include "core/VelquinImpl.h"
#include "core/common.h"
#include "velquin/ResultText.h"

namespace velquin {

namespace {

// The ECRRefNum the library gives: this prefix, the journal's tag and the journal id
// ("VQK7Q226122413110000", 20 characters). The id is unique within its journal, the tag
// sets the journal apart from the other registers' at the same terminal.
constexpr std::string_view kECRRefPrefix = "VQ";
// Longest ECRRefNum of a journaled payment, in characters (one byte each on the wire).
// Recovery asks the terminal for the payment by it, and the answer must carry it back.
constexpr size_t kMaxECRRefNum = 64;

// Why the caller's ECRRefNum cannot be the key a recovery finds the payment by; "" when it
// can: the terminal must store, and give back, exactly what the journal keeps.
std::string unfitECRRefNum(const std::string& ecr) {
    if (text::charCount(ecr) > kMaxECRRefNum) {
        return "ECRRefNum has " + std::to_string(text::charCount(ecr)) +
               " characters; a journaled payment's has at most " + std::to_string(kMaxECRRefNum);
    }
    // Requests go out as Windows-1252 bytes and replies are read as ISO-8859-1: only the
    // characters both give the same byte come back as they went out. Anything else (or
    // bytes that are no UTF-8) would go out as "?" or come back as another character, and
    // control characters would split the frame's fields.
    const std::string bytes = text::toLatin1(ecr);
    if (text::fromLatin1(bytes) != ecr) {
        return "ECRRefNum holds characters outside ISO-8859-1 (or bytes that are no UTF-8)";
    }
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || (b >= 0x7F && b < 0xA0)) return "ECRRefNum holds a control character";
    }
    return "";
}

}  // namespace

bool Velquin::Impl::journalReserve() {
    if (trim(journalPath).empty() || !m_paymentrequest) return true;
    if (const std::string why = unfitECRRefNum(m_paymentrequest->ECRRefNum); !why.empty()) {
        m_transResult.Msg = msg::kJournalError;
        m_transResult.Detail = why + ": nothing was sent";
        return false;
    }
    auto session = std::make_unique<Journal::Session>();
    std::string error;
    if (!Journal(std::string(trim(journalPath))).open(*session, error)) {
        m_transResult.Msg = msg::kJournalError;
        m_transResult.Detail = error;
        return false;
    }
    m_journalId = session->nextId();
    if (m_paymentrequest->ECRRefNum.empty()) {
        m_callerECRRefNum = m_paymentrequest->ECRRefNum;
        m_paymentrequest->ECRRefNum = std::string(kECRRefPrefix) + session->tag() + m_journalId;
    }
    m_journalSession = std::move(session);
    return true;
}

bool Velquin::Impl::journalSent() {
    if (!m_journalSession) return true;
    const PaymentRequest& req = *m_paymentrequest;
    JournalRecord r;
    r.set("id", m_journalId);
    r.set("event", "sent");
    r.set("time", Journal::now());
    r.set("link", std::string(trim(commType)));
    r.set("address", terminalAddress(m_linkRow, Portnum, Ip, stport));
    r.set("family", "payment");
    // Every frame starts with STX and the command code.
    r.set("command", !m_sRequest.empty() && m_sRequest[0].size() > 3 ? m_sRequest[0].substr(1, 3)
                                                                     : std::string());
    r.set("tender", std::string(common::nameAt(common::slTrend, req.TenderType)));
    r.set("trans", std::string(common::nameAt(common::slTrans, req.TransType)));
    r.set("amount", req.Amount);
    // A terminal may report the tip and cash back in the approved amount: recovery compares.
    if (!req.TipAmt.empty()) r.set("tip", req.TipAmt);
    if (!req.CashBackAmt.empty()) r.set("cashBack", req.CashBackAmt);
    r.set("ecrRefNum", m_sentECRRefNum);
    // How long the payment may run at the terminal: recovery reads no "no such record" as
    // "never processed" before they have passed. TIMEOUT was checked before the link ran.
    if (std::optional<int32_t> timeout = parseInt32(sttimeout)) {
        r.set("timeout", std::to_string(*timeout));
    }
    r.set("cancelGrace", std::to_string(cancelGraceMs()));
    std::string error;
    bool ok = m_journalSession->append(r, error);
    m_journalSession.reset();  // the link runs without the lock
    if (!ok) {
        m_journalId.clear();
        m_transResult.Msg = msg::kJournalError;
        m_transResult.Detail = error;
        logError(__LINE__, "Velquin::Velquin::journal", error);
    }
    return ok;
}

bool Velquin::Impl::journalEntryWritten() const {
    return !m_journalSession && !m_journalId.empty();
}

void Velquin::Impl::journalEnd() {
    if (m_journalSession) {
        // Refused before its "sent" record: the id was never taken, so no record names it
        // (another process may hand it out as soon as the lock is free).
        m_journalSession.reset();
        m_journalId.clear();
        return;
    }
    if (m_journalId.empty()) return;
    JournalRecord r;
    r.set("id", m_journalId);
    r.set("event", "end");
    r.set("time", Journal::now());
    r.set("outcome", std::string(outcomeName(m_transResult.Outcome)));
    r.set("code", std::string(codeName(m_transResult.Code)));
    r.set("msg", m_transResult.Msg);
    if (m_paymentresponse) {
        r.set("resultCode", m_paymentresponse->ResultCode.value_or(""));
        r.set("resultTxt", maskCardNumbers(m_paymentresponse->ResultTxt.value_or("")));
        r.set("refNum", m_paymentresponse->RefNum.value_or(""));
        r.set("authCode", m_paymentresponse->AuthCode.value_or(""));
        r.set("approvedAmount", m_paymentresponse->ApprovedAmount.value_or(""));
    }
    // The journal is a file: its free texts get the fail-closed rule of card data.
    r.set("detail", maskCardNumbers(m_transResult.Detail));
    m_journalId.clear();
    const Journal journal(std::string(trim(journalPath)));
    Journal::Session session;
    std::string error;
    if (!journal.open(session, error) || !session.append(r, error)) {
        // The entry stays without its end: it is listed as pending and can be recovered.
        // The outcome stays what the terminal said; the caller learns that the journal
        // does not know it.
        logError(__LINE__, "Velquin::Velquin::journal", error);
        std::string& detail = m_transResult.Detail;
        detail += std::string(detail.empty() ? "" : "; ") +
                  "the journal's end record was not written (" + error +
                  "): the entry stays pending until it is recovered";
        return;
    }
    // After the payment's end, so that a compaction never holds its frames up.
    std::optional<int32_t> days = parseInt32(journalDays);
    const Compaction done =
        journal.compactNow(session, days && *days > 0 ? *days : Journal::kDefaultRetentionDays);
    if (!done.error.empty()) logError(__LINE__, "Velquin::Velquin::journal", done.error);
    if (done.setAside > 0) {
        logError(__LINE__, "Velquin::Velquin::journal",
                 "compaction set aside " + std::to_string(done.setAside) +
                     " unreadable lines of journal " + journal.path() + " in " + journal.path() +
                     std::string(Journal::kDamagedSuffix));
    }
}

}  // namespace velquin
