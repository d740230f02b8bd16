"""The Terminal class: one libvelquin client, its transactions and their events."""

import ctypes
import json
import logging
import queue
import signal
import threading
from dataclasses import dataclass, field

from . import _library

_lib = None
_lib_lock = threading.Lock()
_log = logging.getLogger("velquin")


def _c():
    """The C library, loaded on first use."""
    global _lib
    with _lib_lock:
        if _lib is None:
            _lib = _library.load()
        return _lib


def version():
    """The library's version, "1.1.4"."""
    return _c().velquin_version().decode()


def _text(value, amount=False):
    """A keyword value as the C API takes it: numbers in decimal, booleans as 1/0. An amount
    is sent as it is written, so that the library's check refuses all but whole cents (an
    int that is not a bool, or a text of digits) with its hint: 12.5 goes as "12.5", True
    as "True". A NUL character is refused: the C string would end there and the rest be
    lost unseen."""
    if isinstance(value, bool) and not amount:
        value = int(value)
    text = str(value)
    if "\0" in text:
        raise ValueError(f"{text!r} holds a NUL character")
    return text.encode()


# Short keyword names per family, as velquin-cli's options; every request property may also
# be given by its own name (TenderType=..., ECRRefNum=...).
_ALIASES = {
    "payment": {"tender": "TenderType", "trans": "TransType", "amount": "Amount", "ext": "ExtData"},
    "manage": {
        "trans": "TransType",
        "edc": "EDCType",
        "paytype": "Trans",
        "amount": "Amount",
        "ext": "ExtData",
    },
    "batch": {
        "trans": "TransType",
        "edc": "EDCType",
        "card": "CardType",
        "paytype": "PaymentType",
        "ext": "ExtData",
    },
    "report": {
        "trans": "TransType",
        "edc": "EDCType",
        "card": "CardType",
        "paytype": "PaymentType",
        "ext": "ExtData",
    },
}

# Link settings as Terminal keywords -> keys of commsetting.ini.
_COMM = {
    "comm": "CommType",
    "ip": "IP",
    "port": "PORT",
    "timeout": "TIMEOUT",
    "serial": "SERIALPORT",
    "baud": "BAUDRATE",
    "cafile": "CAFILE",
    "journal": "JOURNAL",
    "journal_days": "JOURNALDAYS",
    "cancel_grace": "CANCELGRACE",
}

# The result of a call refused because another runs on the same Terminal: the library's
# text for it (velquin_process gives the same through the C API).
_IN_PROGRESS = "TRANSACTION IN PROGRESS"

# Members of the response JSON that describe the result, not the terminal's reply (and
# ECRRefNum for payments, whose response has no such property).
_RESULT_MEMBERS = ("Code", "Msg", "Outcome", "Detail")


@dataclass(frozen=True)
class Event:
    """One step of a transaction: kind ("Connecting", "StatusReport", "Finished", ...),
    milliseconds since the transaction started, and the kind's own fields in data."""

    kind: str
    ms: int
    data: dict = field(default_factory=dict)


@dataclass(frozen=True)
class Result:
    """What a transaction gave: code ("OK", "ERROR", "TimeOut"), msg, outcome ("Accepted",
    "Refused", "NotDelivered", "Unknown"), detail, and the response properties that have a
    value."""

    code: str
    msg: str
    outcome: str
    detail: str
    ecr_ref_num: str
    response: dict

    @property
    def approved(self):
        """True when the terminal approved: its result code is "000000"."""
        return self.response.get("ResultCode") == "000000"


class _CtrlCCancels:
    """While a transaction runs, Ctrl-C (SIGINT) cancels it instead of raising at once.

    A KeyboardInterrupt raised wherever the calling thread happens to be would drop the event
    or the end it was taking from the queue, or escape before the cancel went out. So on the
    main thread, where Python runs signal handlers, SIGINT's default handler is replaced by
    one that cancels and notes the press; the caller raises once the transaction ended. An
    application's own handler and an ignored SIGINT are left as they are."""

    def __init__(self, cancel):
        self._cancel = cancel
        self._previous = None
        self.pressed = False

    def _on_sigint(self, _signum, _frame):
        self.pressed = True
        self._cancel()

    def __enter__(self):
        if (
            threading.current_thread() is threading.main_thread()
            and signal.getsignal(signal.SIGINT) is signal.default_int_handler
        ):
            self._previous = signal.signal(signal.SIGINT, self._on_sigint)
        return self

    def __exit__(self, *exc):
        if self._previous is not None:
            signal.signal(signal.SIGINT, self._previous)


class Terminal:
    """One connection profile to a terminal, with its own libvelquin client.

    Link settings start from ./commsetting.ini (when there is one) and are replaced by the
    keywords given: comm, ip, port, timeout (ms), serial, baud, cafile, journal, journal_days,
    cancel_grace. log takes a
    dict of LogSetting.ini keys (LOGFILEPATH, ...). on_event receives every Event of a
    transaction on the calling thread, in order, before the call returns.

    Results hold card data masked as the log masks it (account numbers keep their last four
    digits, expiry dates and tracks are hidden, and so is every card number in a field that
    is no reference, trace, batch, time or id field); show_card_data=True gives the
    terminal's data as received, for code that must pass it on.

    One transaction at a time per Terminal: a call while another runs (from another thread)
    returns at once with nothing sent, msg "TRANSACTION IN PROGRESS", outcome "NotDelivered";
    one from the Terminal's own event handler raises RuntimeError. Separate Terminals run in
    parallel. cancel() and reported_status() work from any thread, the handler included.
    """

    def __init__(self, *, on_event=None, log=None, show_card_data=False, **settings):
        self._handle = None
        lib = _c()
        self._lib = lib
        self._response_json = (
            lib.velquin_response_json_clear if show_card_data else lib.velquin_response_json
        )
        self._handle = lib.velquin_client_new()
        if not self._handle:
            raise MemoryError("velquin_client_new failed")
        # Whether a transaction runs, which, on whose thread; close() asked meanwhile.
        self._state = threading.Lock()
        self._running = None
        self._owner = None
        self._close_pending = False
        self.on_event = on_event
        self.last_result = None
        self._events = None  # queue of the running transaction
        self._callback = _library.EVENT_CALLBACK(self._take_event)
        lib.velquin_set_event_callback(self._handle, self._callback, None)
        try:
            for name, value in settings.items():
                if name not in _COMM:
                    raise TypeError(f"Terminal() got an unexpected keyword argument {name!r}")
                if value is not None:
                    self._check(lib.velquin_set_comm(self._handle, _COMM[name].encode(), _text(value)))
            for key, value in (log or {}).items():
                self._check(lib.velquin_set_log(self._handle, key.encode(), _text(value)))
        except BaseException:
            self.close()
            raise

    # -- families -------------------------------------------------------------------------

    def payment(self, **properties):
        """A payment: tender, trans, amount, ext or any PaymentRequest property."""
        return self._run("payment", properties)

    def manage(self, **properties):
        """A management request: trans, edc, paytype, amount, ext or any ManageRequest property."""
        return self._run("manage", properties)

    def batch(self, **properties):
        """A batch request: trans, edc, card, paytype, ext or any BatchRequest property."""
        return self._run("batch", properties)

    def report(self, **properties):
        """A report: trans, edc, card, paytype, ext or any ReportRequest property."""
        return self._run("report", properties)

    # -- the journal (journal=...; docs/recovery.md) ----------------------------------------

    def pending(self):
        """The payments whose outcome nobody knows: a list of dicts (JournalId, ECRRefNum,
        State, ... as velquin-cli pending --json)."""
        return self._journal(lambda lib, handle: lib.velquin_pending_json(handle), "pending")

    def unacknowledged(self):
        """Every payment whose result was not acknowledged as booked, pending or not: dicts
        with the pending members and Outcome, ResultCode, RefNum, AuthCode, ApprovedAmount."""
        return self._journal(
            lambda lib, handle: lib.velquin_unacknowledged_json(handle), "unacknowledged"
        )

    def recover(self, which=""):
        """Asks the terminal about the entry with this journal id or ECRRefNum ("" every
        pending one) and records the answers: a list of dicts (Resolution "Accepted",
        "Refused", "NotProcessed" or "Unknown", RefNum, Detail, ...)."""
        encoded = _text(which)
        return self._journal(
            lambda lib, handle: lib.velquin_recover_json(handle, encoded), "recover"
        )

    def acknowledge(self, which):
        """Records that the result of the entry with this journal id (or of every entry with
        this ECRRefNum) is booked. ValueError when no entry matches or the journal fails."""
        if not self._handle:
            raise ValueError("the Terminal is closed")
        encoded = _text(which)
        self._holding(
            "acknowledge",
            lambda: self._check(self._lib.velquin_acknowledge(self._handle, encoded)),
        )

    # -- any thread -----------------------------------------------------------------------

    def cancel(self):
        """Asks the running transaction to cancel. Any thread."""
        if self._handle:
            self._lib.velquin_cancel(self._handle)

    def reported_status(self):
        """A waiting status report of the terminal, once; -1 when none. Any thread."""
        return self._lib.velquin_reported_status(self._handle) if self._handle else -1

    # -- lifetime -------------------------------------------------------------------------

    def close(self):
        """Frees the client; while a transaction runs, once it has ended."""
        with self._state:
            if self._running is not None:
                self._close_pending = True
                return
        handle, self._handle = self._handle, None
        if handle:
            self._lib.velquin_client_free(handle)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        self.close()

    # -- inside ---------------------------------------------------------------------------

    def _check(self, rc):
        if rc < 0:
            raise ValueError(self._lib.velquin_last_error(self._handle).decode())
        return rc

    def _journal(self, call, name):
        def work():
            text = call(self._lib, self._handle)
            if text is None:
                raise ValueError(self._lib.velquin_last_error(self._handle).decode())
            return json.loads(text.decode())

        return self._holding(name, work)

    def _holding(self, name, work):
        """Runs work() holding the Terminal as a transaction does: refused while one runs
        (RuntimeError from its event handler, ValueError from another thread)."""
        if not self._handle:
            raise ValueError("the Terminal is closed")
        running = self._enter(name, name)
        if running is not None:
            raise ValueError(f"{_IN_PROGRESS}: {running} is running; this call sent nothing")
        try:
            return work()
        finally:
            self._leave()

    def _enter(self, name, method):
        """Takes the Terminal for the call `name` (of `method`): None, or the name of the call
        that holds it. A call back from the holding call's own event handler raises
        RuntimeError."""
        if self._owner == threading.get_ident():
            raise RuntimeError(
                f"{method}() called from the event handler of its own Terminal while "
                f"{self._running} runs: one transaction at a time (cancel() and "
                "reported_status() may be called)"
            )
        with self._state:
            if self._running is not None:
                return self._running
            self._running, self._owner = name, threading.get_ident()
            return None

    def _leave(self):
        with self._state:
            self._running = self._owner = None
            close, self._close_pending = self._close_pending, False
        if close:
            self.close()

    def _take_event(self, _user, event_json):
        # On the thread running velquin_process: hand the event to the calling thread.
        events = self._events
        if events is not None:
            events.put(json.loads(event_json.decode()))

    def _deliver(self, raw):
        if self.on_event is None:
            return
        kind = raw.pop("kind")
        ms = raw.pop("ms")
        try:
            self.on_event(Event(kind, ms, raw))
        except Exception:  # the transaction goes on; the handler's fault is logged
            _log.exception("velquin: the event handler failed on %s", kind)

    def _run(self, family, properties):
        if not self._handle:
            raise ValueError("the Terminal is closed")
        lib, handle = self._lib, self._handle
        aliases = _ALIASES[family]
        name = f"{family} {properties.get('trans', properties.get('TransType', ''))}".strip()
        running = self._enter(name, family)
        if running is not None:
            return self._refused(running)
        try:
            self._check(lib.velquin_begin(handle, family.encode()))
            for key, value in properties.items():
                if value is None:
                    continue
                key = aliases.get(key, key)
                amount = lib.velquin_is_amount(key.encode()) == 1
                self._check(lib.velquin_set(handle, key.encode(), _text(value, amount)))
            self.last_result = None
            result = self._process(family)
            self.last_result = result
            return result
        finally:
            self._leave()

    @staticmethod
    def _refused(running):
        """The result of a call refused because `running` runs: nothing was sent, and the
        running call's result (last_result) stays its own."""
        return Result(
            code="ERROR",
            msg=_IN_PROGRESS,
            outcome="NotDelivered",
            detail=f"{running} is running; this call sent nothing",
            ecr_ref_num="",
            response={},
        )

    def _process(self, family):
        """Runs velquin_process on a worker thread so that this thread stays responsive:
        it delivers the events and turns Ctrl-C into a cancel, then raises KeyboardInterrupt
        once the transaction ended."""
        lib, handle = self._lib, self._handle
        events = queue.Queue()
        done = object()
        self._events = events

        def work():
            try:
                lib.velquin_process(handle)
            finally:
                events.put(done)

        worker = threading.Thread(target=work, name="velquin-process", daemon=True)
        interrupted = False
        with _CtrlCCancels(lambda: lib.velquin_cancel(handle)) as ctrl_c:
            worker.start()
            while True:
                try:
                    item = events.get(timeout=0.1)
                    if item is done:
                        break
                    self._deliver(item)
                except queue.Empty:
                    # An exception inside get() can drop the item it took, the end included.
                    if not worker.is_alive() and events.empty():
                        break
                except KeyboardInterrupt:
                    # Raised by an application's own SIGINT handler or event handler.
                    lib.velquin_cancel(handle)
                    interrupted = True
            worker.join()
            self._events = None
            # Before SIGINT raises again: what the call ended with stays known.
            self.last_result = result = self._collect(family)
        if interrupted or ctrl_c.pressed:
            raise KeyboardInterrupt
        return result

    def _collect(self, family):
        lib, handle = self._lib, self._handle
        # Msg and Detail from the JSON too, so that they are masked as the response is.
        whole = json.loads(self._response_json(handle).decode())
        result_members = _RESULT_MEMBERS + (("ECRRefNum",) if family == "payment" else ())
        return Result(
            code=whole.get("Code", "ERROR"),
            msg=whole.get("Msg", lib.velquin_result_msg(handle).decode()),
            outcome=lib.velquin_result_outcome(handle).decode(),
            detail=whole.get("Detail", lib.velquin_result_detail(handle).decode()),
            ecr_ref_num=lib.velquin_result_ecr_refnum(handle).decode(),
            response={k: v for k, v in whole.items() if k not in result_members},
        )
