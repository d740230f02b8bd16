"""A restaurant sale, then its tip: python3 tip_adjust.py HOST PORT

The card is charged for the bill at the table; the guest writes the tip on the receipt
afterwards, and the register adds it to the sale by the reference number the terminal gave
the sale (its reply's RefNum). An adjust needs no card and no signature. TipAmt is the whole
tip, not what is added to it: adjusting again replaces the tip. Do not repeat the sale amount
in the adjust.

Exit status: 0 when the sale was approved and then the tip, for the expected total; 1 when
the terminal refused one of them or approved another total; 2 when one was not delivered
(nothing happened at the terminal: safe to try again) or on a usage error; 4 when the outcome
of one is unknown (never run it again first: recover it, see recover_lost_reply.py).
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
        # The bill without the tip, in whole cents: 20.00.
        sale = pay(term, "sale", tender="CREDIT", trans="SALE", amount=2000, ECRRefNum="TIP-1")
        # The whole tip: 3.00.
        adjust = pay(term, "tip adjust", tender="CREDIT", trans="ADJUST",
                     OrigRefNum=sale.response["RefNum"], TipAmt=300, ECRRefNum="TIP-2")
    # The reply's approved amount is the sale's new total: book that.
    total = adjust.response.get("ApprovedAmount", "")
    print(f"the card is charged {total} in all")
    if total != "2300":
        print("expected a total of 2300: check the sale at the terminal", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print("usage: tip_adjust.py HOST PORT", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
