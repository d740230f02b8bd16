"""A credit sale: python3 sale.py HOST PORT [AMOUNT]

Exit status: 0 when the terminal approved; 1 when it refused (declined, aborted...); 2 when
the sale was not delivered (nothing happened at the terminal: safe to try again) or on a
usage error; 4 when its outcome is unknown (never run it again first: recover it, see
recover_lost_reply.py).
"""

import sys

import velquin


def main(host, port, amount):
    # timeout in milliseconds: long enough for the customer and the card.
    with velquin.Terminal(comm="TCP", ip=host, port=port, timeout=60000) as term:
        # amount in whole cents ("100" is 1.00); ECRRefNum: the register's own reference.
        r = term.payment(tender="CREDIT", trans="SALE", amount=amount, ECRRefNum="SALE-1")
    print(f"{r.outcome}: {r.msg} {r.detail}".strip())
    for name in ("ResultCode", "ResultTxt", "AuthCode", "ApprovedAmount", "CardType",
                 "BogusAccountNum", "RefNum"):
        if r.response.get(name):  # card data comes masked: the account's last four digits
            print(f"{name:16} {r.response[name]}")
    if r.outcome == "Accepted":
        return 0
    if r.outcome == "Refused":
        return 1
    if r.outcome == "NotDelivered":
        return 2
    return 4  # Unknown: the request may have reached the terminal


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        print("usage: sale.py HOST PORT [AMOUNT]", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3] if len(sys.argv) == 4 else 100))
