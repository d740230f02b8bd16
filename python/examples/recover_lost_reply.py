"""A sale that is neither lost nor doubled when its reply goes astray:
python3 recover_lost_reply.py HOST PORT

The link can drop after the terminal took the sale and before its reply arrived: the outcome
is Unknown, and the customer may have paid. Running the sale again could charge twice;
forgetting it would lose the money from the books. So the register keeps a journal
(journal=), and:
  - never runs a sale again after Unknown: it asks the terminal what became of it
    (recover()), then books what the terminal says;
  - books every result, then acknowledges it (acknowledge());
  - at start-up recovers what a previous run left pending and books every result nobody
    acknowledged: a register that died left them.
This is the start-up and the sale of docs/recovery.md (steps 1 to 3 of its procedure).
Against velquin-sim --lose-reply-rate 1 every sale's reply is lost and the recovery finds
it.

The "books" are a file of the working folder, books.txt, one line per booked payment;
booking is idempotent by ECRRefNum, as a register can die between booking and
acknowledging, and the start-up then lists the entry again.

Exit status: 0 when the sale was booked as approved (at once or after a recovery); 1 when
nothing was charged; 2 on a failure (the journal, the books, usage); 4 when the terminal
could not say what became of it: it stays pending, for the cashier to check and a later
recovery.
"""

import sys

import velquin

BOOKS = "books.txt"


def booked(ecr_ref_num):
    try:
        with open(BOOKS, encoding="utf-8") as books:
            return any(line.split(" ", 1)[0] == ecr_ref_num for line in books)
    except FileNotFoundError:
        return False


def book_unless_booked(ecr_ref_num, ref_num, auth_code, approved_amount):
    """Books an approved payment once; False when the books cannot be written (then it must
    not be acknowledged: the next start-up hands it over again)."""
    if booked(ecr_ref_num):
        return True
    try:
        with open(BOOKS, "a", encoding="utf-8") as books:
            books.write(f"{ecr_ref_num} {ref_num} {auth_code} {approved_amount}\n")
    except OSError as error:
        print(f"cannot write {BOOKS} ({error}): {ecr_ref_num} stays unacknowledged",
              file=sys.stderr)
        return False
    print(f"booked {ecr_ref_num}: RefNum {ref_num}, AuthCode {auth_code}, "
          f"amount {approved_amount}")
    return True


def ask_the_cashier(ecr_ref_num, detail):
    print(f"{ecr_ref_num}: nobody knows yet whether the customer paid ({detail}); check the "
          "terminal's batch, and recover again later", file=sys.stderr)


def recover(term, which):
    """Asks the terminal what became of `which` (a journal id or an ECRRefNum, "" for every
    pending entry) and records its answers."""
    for r in term.recover(which):
        print(f"recovered {r['ECRRefNum']}: {r['Resolution']} ({r['Detail']})")


def book_what_is_settled(term):
    """Hands every result that was never booked to the books: at start-up, and after every
    recovery. False when the books cannot be written; the journal's failures raise
    ValueError."""
    ok = True
    for t in term.unacknowledged():
        if t["Outcome"] == "Unknown":
            ask_the_cashier(t["ECRRefNum"], t["Detail"])  # still pending: recover again later
            continue
        if t["Outcome"] == "Accepted":
            if not book_unless_booked(t["ECRRefNum"], t["RefNum"], t["AuthCode"],
                                      t["ApprovedAmount"]):
                ok = False  # not booked: not acknowledged, so the next start-up books it
                continue
        # Refused, NotDelivered: nothing was charged. NotProcessed: the terminal had not
        # taken it when asked; run it again only once the terminal shows no card prompt.
        term.acknowledge(t["JournalId"])
    return ok


def sell(term):
    """Runs a sale and settles it as docs/recovery.md says: the exit status."""
    # No ECRRefNum of its own: the library gives it a unique one ("VQ", the journal's tag and
    # its journal id), the key the terminal is asked by. amount in whole cents: 12.50.
    r = term.payment(tender="CREDIT", trans="SALE", amount=1250)
    ecr_ref_num = r.ecr_ref_num
    if r.outcome == "Accepted":
        if not book_unless_booked(ecr_ref_num, r.response.get("RefNum", ""),
                                  r.response.get("AuthCode", ""),
                                  r.response.get("ApprovedAmount", "")):
            return 2
        term.acknowledge(ecr_ref_num)
        return 0
    if r.outcome in ("Refused", "NotDelivered"):
        print(f"not charged: {r.msg} {r.detail}")
        # Nothing was charged. A payment with a journal entry (also one that never connected)
        # reports its ECRRefNum; one refused before its entry (a bad setting) reports none and
        # leaves nothing to acknowledge.
        if ecr_ref_num:
            term.acknowledge(ecr_ref_num)
        return 1 if r.outcome == "Refused" else 2
    print(f"sale {ecr_ref_num}: outcome unknown ({r.detail}); asking the terminal")
    # Do not run it again: ask the terminal first, then book as at start-up.
    recover(term, ecr_ref_num)
    if not book_what_is_settled(term):
        return 2
    if booked(ecr_ref_num):
        return 0
    if any(p["ECRRefNum"] == ecr_ref_num for p in term.pending()):
        return 4  # the terminal could not tell
    return 1  # it never took the sale, or declined it


def main(host, port):
    # timeout in milliseconds: long enough for the customer and the card. The journal: a
    # register keeps it for good (/var/lib/pos/journal.jsonl).
    with velquin.Terminal(comm="TCP", ip=host, port=port, timeout=60000,
                          journal="journal.jsonl") as term:
        try:
            # At start-up, before the first sale: ask the terminal about what a previous run
            # left open, then book what was never booked.
            recover(term, "")
            if not book_what_is_settled(term):
                return 2
            return sell(term)
        except ValueError as error:  # the journal cannot be read or written
            print(f"journal: {error}", file=sys.stderr)
            return 2


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print("usage: recover_lost_reply.py HOST PORT", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
