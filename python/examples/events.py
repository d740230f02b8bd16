"""A sale that tells the cashier what is going on: python3 events.py HOST PORT

Every step of a transaction reaches on_event as it happens: connecting, the request sent and
acknowledged, the terminal's status reports while it waits for the card, the reply, and
always last Finished (docs/events.md). A register shows them on its display. Events arrive
on the thread that called payment(), in order, all before it returns.

Exit status: 0 when the sale was approved and its events ended with one Finished; 1 when the
terminal refused the sale or the events did not end so; 2 when the sale was not delivered
(safe to try again) or on a usage error; 4 when its outcome is unknown (never run it again
first: recover it, see recover_lost_reply.py).
"""

import sys

import velquin


def display(event):
    """What the cashier's display says for a step."""
    d = event.data
    if event.kind == "Connecting":
        return f"connecting to {d['peer']} over {d['link']}"
    if event.kind == "Connected":
        return "connected"
    if event.kind == "RequestSent":
        return f"request sent (frame {d['frame']} of {d['frames']})"
    if event.kind == "RequestAcknowledged":
        return "the terminal has the request"
    if event.kind == "Nak":
        return "the terminal refused the frame; sending it again"
    if event.kind == "StatusReport":
        # What a value means is the terminal's: 1 is velquin-sim's "waiting for the card".
        return "insert, swipe or tap the card" if d["status"] == 1 else f"status {d['status']}"
    if event.kind == "ReplyReceived":
        return f"reply {d['command']}, result {d['resultCode']}"
    if event.kind == "CancelSent":
        return "cancel sent to the terminal"
    return f"finished: {d['msg']}"  # Finished


def main(host, port):
    kinds = []

    def on_event(event):
        kinds.append(event.kind)
        print(f"{event.ms:6} ms  {event.kind:20} {display(event)}", flush=True)

    # timeout in milliseconds: long enough for the customer and the card.
    with velquin.Terminal(comm="TCP", ip=host, port=port, timeout=60000,
                          on_event=on_event) as term:
        # amount in whole cents: 12.50; ECRRefNum: the register's own reference of the sale.
        r = term.payment(tender="CREDIT", trans="SALE", amount=1250, ECRRefNum="EVENTS-1")

    # Every event came before payment() returned: the list is complete. (A transaction that
    # fails before the link opens has only Finished.)
    if not kinds or kinds[-1] != "Finished" or kinds.count("Finished") != 1:
        print("the events did not end with one Finished", file=sys.stderr)
        return 1
    if r.outcome == "Accepted":
        print(f"approved: RefNum {r.response.get('RefNum', '')}")
        return 0
    if r.outcome == "Refused":
        print(f"refused: {r.response.get('ResultTxt', '')}")
        return 1
    if r.outcome == "NotDelivered":
        print(f"not delivered: {r.msg} {r.detail} (safe to try again)", file=sys.stderr)
        return 2
    print(f"outcome unknown: {r.msg} {r.detail} (do not run it again: recover it)",
          file=sys.stderr)
    return 4


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print("usage: events.py HOST PORT", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
