"""A sale, then a refund of part of it: python3 refund.py HOST PORT

The customer brings back one item. A refund is a return: money goes back to the card, so the
customer presents the card again and the return carries the amount. Naming the sale
(OrigRefNum: the sale reply's RefNum) lets the terminal and the host match the refund to it.
Unlike a void, a return also works after the batch was closed.

Exit status: 0 when the sale was approved and then the refund; 1 when the terminal refused
one of them; 2 when one was not delivered (nothing happened at the terminal: safe to try
again) or on a usage error; 4 when the outcome of one is unknown (never run it again first:
recover it, see recover_lost_reply.py).
"""

import sys

import velquin


def pay(term, what, **request):
    """Runs one payment and says what the register does with its outcome (docs/recovery.md):
    the result, or the exit status as SystemExit."""
    r = term.payment(**request)
    if r.outcome == "Accepted":
        print(f"{what} approved: RefNum {r.response.get('RefNum', '')}, "
              f"AuthCode {r.response.get('AuthCode', '')}")
        return r
    if r.outcome == "Refused":  # declined, aborted, format error...
        code, text = r.response.get("ResultCode", ""), r.response.get("ResultTxt", "")
        print(f"{what} refused: {code} {text}")
        raise SystemExit(1)
    if r.outcome == "NotDelivered":  # the terminal cannot have acted
        print(f"{what} not delivered: {r.msg} {r.detail} (safe to try again)", file=sys.stderr)
        raise SystemExit(2)
    # Unknown: it may have reached the terminal.
    print(f"{what}: outcome unknown: {r.msg} {r.detail} (do not run it again: recover it first)",
          file=sys.stderr)
    raise SystemExit(4)


def main(host, port):
    # timeout in milliseconds: long enough for the customer and the card.
    with velquin.Terminal(comm="TCP", ip=host, port=port, timeout=60000) as term:
        # amount in whole cents: 25.00; ECRRefNum: the register's own reference of the sale.
        sale = pay(term, "sale", tender="CREDIT", trans="SALE", amount=2500, ECRRefNum="REFUND-1")
        # Back to the same kind of card: one item of 10.00.
        refund = pay(term, "refund", tender="CREDIT", trans="RETURN", amount=1000,
                     OrigRefNum=sale.response["RefNum"], ECRRefNum="REFUND-2")
        print(f"refunded {refund.response.get('ApprovedAmount', '')}")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print("usage: refund.py HOST PORT", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
