"""A sale the cashier cancels while the terminal waits for the card:
python3 cancel_sale.py HOST PORT

payment() blocks for the whole transaction, so a register runs it on a worker thread and
keeps its own thread free for the Cancel button. cancel() is safe from any thread: before
the request went out it ends the sale at once with nothing sent; after, it sends the
terminal the cancel command, and the terminal's answer (usually ABORTED) is the result. The
terminal may have approved the sale just before the cancel arrived: the outcome, not the
button, says whether the customer paid.

Here the "button" is pressed as soon as the terminal reports that it waits for the card
(velquin-sim --card-delay 60000 waits a minute, and answers a cancel at once).

Exit status: 0 when the sale was cancelled; 1 when it was approved or declined all the same;
2 when it was not delivered for another reason, or on a usage error; 4 when its outcome is
unknown (never run it again first: recover it, see recover_lost_reply.py).
"""

import sys
import threading

import velquin


def main(host, port):
    waiting_for_card = threading.Event()  # or the sale ended by itself
    sale_ended = threading.Event()

    def on_event(event):  # on the worker thread, inside payment()
        # What a value means is the terminal's: 1 is velquin-sim's "waiting for the card".
        if event.kind == "StatusReport" and event.data.get("status") == 1:
            waiting_for_card.set()

    # timeout in milliseconds: the cashier, not the time-out, ends this one.
    with velquin.Terminal(comm="TCP", ip=host, port=port, timeout=120000,
                          on_event=on_event) as term:
        results = []

        def run_sale():
            try:
                # amount in whole cents: 12.50; ECRRefNum: the register's own reference.
                results.append(term.payment(tender="CREDIT", trans="SALE", amount=1250,
                                            ECRRefNum="CANCEL-1"))
            finally:
                sale_ended.set()
                waiting_for_card.set()

        worker = threading.Thread(target=run_sale)
        worker.start()
        # The cashier's thread: press Cancel once the customer is asked for the card. A
        # terminal that never reports its card wait ends the sale by itself (or the time-out
        # does); the bound only keeps this example from waiting for ever.
        waiting_for_card.wait(timeout=30)
        if not sale_ended.is_set():
            print("the terminal waits for the card; the cashier presses Cancel")
            term.cancel()
        worker.join()  # the Terminal must outlive its running transaction
    if not results:
        return 2  # payment() raised: its traceback says why
    r = results[0]

    if r.outcome == "Accepted":
        # Too late: the terminal approved before the cancel took effect. The customer paid;
        # book the sale, and void it if it is still not wanted (void_sale.py).
        print(f"approved before the cancel took effect: RefNum {r.response.get('RefNum', '')}")
        return 1
    if r.outcome == "Refused":
        if r.response.get("ResultCode") == "100002":  # ABORTED: the cancel took effect
            print(f"cancelled at the terminal: 100002 {r.response.get('ResultTxt', '')}")
            return 0
        print(f"declined: {r.response.get('ResultCode', '')} {r.response.get('ResultTxt', '')}")
        return 1
    if r.outcome == "NotDelivered":
        if r.msg == "TRANSACTION CANCELLED":  # before the request went out
            print("cancelled before anything was sent")
            return 0
        print(f"not delivered: {r.msg} {r.detail} (safe to try again)", file=sys.stderr)
        return 2
    # Unknown: no answer to the sale nor to the cancel; the customer may have paid.
    print(f"outcome unknown: {r.msg} {r.detail} (do not run it again: recover it)",
          file=sys.stderr)
    return 4


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print("usage: cancel_sale.py HOST PORT", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
