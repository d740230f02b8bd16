// A sale that is neither lost nor doubled when its reply goes astray:
//   recover_lost_reply.exe HOST PORT
//
// The link can drop after the terminal took the sale and before its reply arrived: the
// outcome is Unknown, and the customer may have paid. Running the sale again could charge
// twice; forgetting it would lose the money from the books. So the register keeps a journal
// (LinkSettings.Journal), and:
//   - never runs a sale again after Unknown: it asks the terminal what became of it
//     (Recover), then books what the terminal says;
//   - books every result, then acknowledges it (Acknowledge);
//   - at start-up recovers what a previous run left pending and books every result nobody
//     acknowledged: a register that died left them.
// This is the start-up loop and the sale of docs/recovery.md. Against
// velquin-sim --lose-reply-rate 1 every sale's reply is lost and the recovery finds it.
//
// The "books" are a file of the working folder, books.txt, one line per booked payment;
// booking is idempotent by ECRRefNum, as a register can die between booking and
// acknowledging, and the start-up then lists the entry again.
//
// Exit status: 0 when the sale was booked as approved (at once or after a recovery); 1 when
// nothing was charged; 2 on a failure (the journal, the books, usage); 4 when the terminal
// could not say what became of it: it stays pending, for the cashier to check and a later
// recovery.
using System;
using System.IO;
using System.Linq;
using Velquin;

static class RecoverLostReply {
    const string Books = "books.txt";

    static bool Booked(string ecrRefNum) {
        return File.Exists(Books) &&
               File.ReadLines(Books).Any(line => line.Split(' ')[0] == ecrRefNum);
    }

    // Books an approved payment once; false when the books cannot be written (then it must
    // not be acknowledged: the next start-up hands it over again).
    static bool BookUnlessBooked(string ecrRefNum, string refNum, string authCode,
                                 string approvedAmount) {
        if (Booked(ecrRefNum)) return true;
        try {
            File.AppendAllText(
                Books, ecrRefNum + " " + refNum + " " + authCode + " " + approvedAmount + "\n");
        } catch (IOException e) {
            Console.Error.WriteLine("cannot write {0} ({1}): {2} stays unacknowledged", Books,
                                    e.Message, ecrRefNum);
            return false;
        }
        Console.WriteLine("booked {0}: RefNum {1}, AuthCode {2}, amount {3}", ecrRefNum, refNum,
                          authCode, approvedAmount);
        return true;
    }

    static void AskTheCashier(string ecrRefNum, string detail) {
        Console.Error.WriteLine("{0}: nobody knows yet whether the customer paid ({1}); check " +
                                    "the terminal's batch, and recover again later",
                                ecrRefNum, detail);
    }

    // Asks the terminal about `which` ("" for every pending entry), then hands every result
    // that was never booked to the books. False when the books cannot be written; the
    // journal's failures throw.
    static bool RecoverAndBook(Terminal terminal, string which) {
        foreach (RecoveryResult r in terminal.Recover(which))
            Console.WriteLine("recovered {0}: {1} ({2})", r.ECRRefNum, r.Resolution, r.Detail);
        bool ok = true;
        foreach (JournalEntry t in terminal.Unacknowledged()) {
            string outcome = t.Text("Outcome");
            if (outcome == "Unknown") {
                AskTheCashier(t.ECRRefNum, t.Detail);  // still pending: recover again later
                continue;
            }
            if (outcome == "Accepted" &&
                !BookUnlessBooked(t.ECRRefNum, t.Text("RefNum"), t.Text("AuthCode"),
                                  t.Text("ApprovedAmount"))) {
                ok = false;
                continue;
            }
            // Refused, NotDelivered: nothing was charged. NotProcessed: the terminal had not
            // taken it when asked; run it again only once the terminal shows no card prompt.
            terminal.Acknowledge(t.JournalId);
        }
        return ok;
    }

    static int Main(string[] args) {
        if (args.Length != 2) {
            Console.Error.WriteLine("usage: recover_lost_reply.exe HOST PORT");
            return 2;
        }
        var link = new LinkSettings {
            CommType = "TCP",          IP = args[0], Port = int.Parse(args[1]),
            Timeout = 60000,            // milliseconds: long enough for the customer and the card
            Journal = "journal.jsonl",  // a register keeps it for good: /var/lib/pos/journal.jsonl
        };
        using (var terminal = new Terminal(link)) {
            // At start-up: ask the terminal about what a previous run left open, then hand
            // every result that was never booked to the books.
            if (!RecoverAndBook(terminal, "")) return 2;

            // A sale. Without an ECRRefNum of its own the library gives it a unique one ("VQ",
            // its journal's tag and id), the key the terminal is asked by.
            Result sale = terminal.Payment(new Request {
                { "TenderType", "CREDIT" },
                { "TransType", "SALE" },
                { "Amount", 1250 },  // whole cents: 12.50
            });
            switch (sale.Outcome) {
                case Outcome.Accepted:
                    if (!BookUnlessBooked(sale.ECRRefNum, sale.RefNum, sale.AuthCode,
                                          sale.Text("ApprovedAmount")))
                        return 2;
                    terminal.Acknowledge(sale.ECRRefNum);
                    return 0;
                case Outcome.Refused:
                case Outcome.NotDelivered:
                    Console.WriteLine("not charged: {0} {1}", sale.Message, sale.Detail);
                    // A payment refused before it was journaled (a bad setting, a journal
                    // that cannot be written) has no ECRRefNum and nothing to acknowledge.
                    if (sale.ECRRefNum.Length > 0) terminal.Acknowledge(sale.ECRRefNum);
                    return sale.Outcome == Outcome.Refused ? 1 : 2;
                default:  // Unknown
                    Console.WriteLine("sale {0}: outcome unknown ({1}); asking the terminal",
                                      sale.ECRRefNum, sale.Detail);
                    // Do not run it again: ask the terminal first, then book and acknowledge
                    // as at start-up.
                    if (!RecoverAndBook(terminal, sale.ECRRefNum)) return 2;
                    if (Booked(sale.ECRRefNum)) return 0;
                    if (terminal.Pending().Any(p => p.ECRRefNum == sale.ECRRefNum))
                        return 4;  // the terminal could not tell
                    return 1;      // the terminal never took it, or declined it
            }
        }
    }
}
