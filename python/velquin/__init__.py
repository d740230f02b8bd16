"""Velquin from Python: drive the payment terminal through libvelquin's C API.

    import velquin
    term = velquin.Terminal(comm="TCP", ip="127.0.0.1", port=10009, timeout=60000)
    r = term.payment(tender="CREDIT", trans="SALE", amount=100)
    r.approved, r.response["ResultCode"]

See docs/python.md.
"""

from .terminal import Event, Result, Terminal, version

__all__ = ["Event", "Result", "Terminal", "version"]
