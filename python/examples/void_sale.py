"""A sale, then its void: python3 void_sale.py HOST PORT

The customer changes their mind before the batch is closed. The register voids the sale by
the reference number the terminal gave it (the sale reply's RefNum); a void needs no card
and no amount, and takes the sale out of the batch totals. After the batch close, refund
with a return instead (refund.py).

Exit status: 0 when the sale was approved and then voided; 1 when the terminal refused one
of them; 2 when one was not delivered (nothing happened at the terminal: safe to try again)
or on a usage error; 4 when the outcome of one is unknown (never run it again first: recover
it, see recover_lost_reply.py).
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
        # amount in whole cents: 12.50; ECRRefNum: the register's own reference of the sale.
        sale = pay(term, "sale", tender="CREDIT", trans="SALE", amount=1250, ECRRefNum="VOID-1")
        # Keep the terminal's reference of every approved payment until its batch is closed:
        # the void names the sale by it, with the sale's tender.
        pay(term, "void", tender="CREDIT", trans="VOID SALE",
            OrigRefNum=sale.response["RefNum"], ECRRefNum="VOID-2")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print("usage: void_sale.py HOST PORT", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
