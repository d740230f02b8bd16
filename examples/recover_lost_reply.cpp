// A sale that is neither lost nor doubled when its reply goes astray:
//   recover_lost_reply HOST PORT
//
// The link can drop after the terminal took the sale and before its reply arrived: the
// outcome is Unknown, and the customer may have paid. Running the sale again could charge
// twice; forgetting it would lose the money from the books. So the register keeps a journal
// (JOURNAL), and:
//   - never runs a sale again after Unknown: it asks the terminal what became of it
//     (RecoverTransactions), then books what the terminal says;
//   - books every result, then acknowledges it (AcknowledgeTransaction);
//   - at start-up recovers what a previous run left pending and books every result nobody
//     acknowledged: a register that died left them.
// This is the start-up and the sale of docs/recovery.md (steps 1 to 3 of its procedure).
// Against velquin-sim --lose-reply-rate 1 every sale's reply is lost and the recovery finds
// it.
//
// The "books" are a file of the working folder, books.txt, one line per booked payment;
// booking is idempotent by ECRRefNum, as a register can die between booking and
// acknowledging, and the start-up then lists the entry again.
//
// Exit status: 0 when the sale was booked as approved (at once or after a recovery); 1 when
// nothing was charged; 2 on a failure (the journal, the books, usage); 4 when the terminal
// could not say what became of it: it stays pending, for the cashier to check and a later
// recovery.
#include <velquin/velquin.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

const char* const kBooks = "books.txt";

bool booked(const std::string& ecrRefNum) {
    std::ifstream books(kBooks);
    std::string line;
    while (std::getline(books, line)) {
        if (line.compare(0, ecrRefNum.size() + 1, ecrRefNum + " ") == 0) return true;
    }
    return false;
}

// Books an approved payment once; false when the books cannot be written (then it must not
// be acknowledged: the next start-up hands it over again).
bool book_unless_booked(const std::string& ecrRefNum, const std::string& refNum,
                        const std::string& authCode, const std::string& approvedAmount) {
    if (booked(ecrRefNum)) return true;
    std::ofstream books(kBooks, std::ios::app);
    books << ecrRefNum << ' ' << refNum << ' ' << authCode << ' ' << approvedAmount << '\n';
    books.close();
    if (!books) {
        std::fprintf(stderr, "cannot write %s: %s stays unacknowledged\n", kBooks,
                     ecrRefNum.c_str());
        return false;
    }
    std::printf("booked %s: RefNum %s, AuthCode %s, amount %s\n", ecrRefNum.c_str(), refNum.c_str(),
                authCode.c_str(), approvedAmount.c_str());
    return true;
}

void ask_the_cashier(const std::string& ecrRefNum, const std::string& detail) {
    std::fprintf(stderr,
                 "%s: nobody knows yet whether the customer paid (%s); check the "
                 "terminal's batch, and recover again later\n",
                 ecrRefNum.c_str(), detail.c_str());
}

bool acknowledge(velquin::Velquin& pos, const std::string& which) {
    std::string error;
    if (pos.AcknowledgeTransaction(which, &error)) return true;
    std::fprintf(stderr, "acknowledge %s: %s\n", which.c_str(), error.c_str());
    return false;
}

// Asks the terminal what became of `which` (a journal id or an ECRRefNum, "" for every
// pending entry) and records its answers. False when the journal cannot be read.
bool recover(velquin::Velquin& pos, const std::string& which) {
    std::string error;
    for (const velquin::RecoveryResult& r : pos.RecoverTransactions(which, &error)) {
        std::printf("recovered %s: %s (%s)\n", r.ECRRefNum.c_str(),
                    velquin::resolutionName(r.Resolution), r.Detail.c_str());
    }
    if (error.empty()) return true;
    std::fprintf(stderr, "recover: %s\n", error.c_str());
    return false;
}

// Hands every result that was never booked to the books: at start-up, and after every
// recovery. False when the journal or the books cannot be read or written.
bool book_what_is_settled(velquin::Velquin& pos) {
    std::string error;
    const auto unacknowledged = pos.UnacknowledgedTransactions(&error);
    if (!error.empty()) {
        std::fprintf(stderr, "journal: %s\n", error.c_str());
        return false;
    }
    bool ok = true;
    for (const velquin::UnacknowledgedTransaction& t : unacknowledged) {
        if (t.Outcome == "Unknown") {
            ask_the_cashier(t.ECRRefNum, t.Detail);  // still pending: recover again later
            continue;
        }
        if (t.Outcome == "Accepted") {
            if (!book_unless_booked(t.ECRRefNum, t.RefNum, t.AuthCode, t.ApprovedAmount)) {
                ok = false;  // not booked: not acknowledged, so the next start-up books it
                continue;
            }
        }  // Refused, NotDelivered: nothing was charged. NotProcessed: the terminal had not
           // taken it when asked; run it again only once the terminal shows no card prompt.
        ok = acknowledge(pos, t.JournalId) && ok;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s HOST PORT\n", argv[0]);
        return 2;
    }

    velquin::Velquin pos;
    velquin::CommSetting link;
    link.setCommType("TCP");
    link.setDestIP(argv[1]);
    link.setDestPort(argv[2]);
    link.setTimeOut("60000");          // milliseconds: long enough for the customer and the card
    link.setJournal("journal.jsonl");  // a register keeps it for good: /var/lib/pos/journal.jsonl
    pos.setCommSetting(link);

    // At start-up, before the first sale: ask the terminal about what a previous run left
    // open, then book what was never booked.
    if (!recover(pos, "") || !book_what_is_settled(pos)) return 2;

    // A sale. Without an ECRRefNum of its own the library gives it a unique one ("VQ", the
    // journal's tag and its journal id), the key the terminal is asked by.
    velquin::PaymentRequest sale;
    sale.TenderType = velquin::PaymentRequest::ParseTenderType("CREDIT");
    sale.TransType = velquin::PaymentRequest::ParseTransType("SALE");
    sale.Amount = "1250";  // whole cents: 12.50
    pos.setPaymentRequest(sale);
    const velquin::ProcessTransResult& result = pos.ProcessTrans();
    const std::string ecrRefNum = result.ECRRefNum;  // the result is reset by the next call
    switch (result.Outcome) {
        case velquin::ProcessTransOutcome::Accepted: {
            const velquin::PaymentResponse* r = pos.getPaymentResponse();
            if (!book_unless_booked(ecrRefNum, r->RefNum.value_or(""), r->AuthCode.value_or(""),
                                    r->ApprovedAmount.value_or("")) ||
                !acknowledge(pos, ecrRefNum))
                return 2;
            return 0;
        }
        case velquin::ProcessTransOutcome::Refused:
        case velquin::ProcessTransOutcome::NotDelivered:
            std::printf("not charged: %s %s\n", result.Msg.c_str(), result.Detail.c_str());
            // Nothing was charged. A payment with a journal entry (also one that never
            // connected) reports its ECRRefNum; one refused before its entry (a bad
            // setting) reports none and leaves nothing to acknowledge.
            if (!ecrRefNum.empty() && !acknowledge(pos, ecrRefNum)) return 2;
            return result.Outcome == velquin::ProcessTransOutcome::Refused ? 1 : 2;
        case velquin::ProcessTransOutcome::Unknown:
            std::printf("sale %s: outcome unknown (%s); asking the terminal\n", ecrRefNum.c_str(),
                        result.Detail.c_str());
            // Do not run it again: ask the terminal first, then book as at start-up.
            if (!recover(pos, ecrRefNum) || !book_what_is_settled(pos)) return 2;
            if (booked(ecrRefNum)) return 0;
            for (const velquin::PendingTransaction& p : pos.PendingTransactions()) {
                if (p.ECRRefNum == ecrRefNum) return 4;  // the terminal could not tell
            }
            return 1;  // the terminal never took it, or declined it
    }
    return 2;
}
