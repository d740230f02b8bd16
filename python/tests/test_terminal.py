"""The velquin package against velquin-sim over loopback TCP."""

import logging
import os
import signal
import socket
import threading

import pytest

import velquin

TIMEOUT_MS = 20000  # bound of every transaction here


def terminal(sim, **kw):
    return velquin.Terminal(comm="TCP", ip="127.0.0.1", port=sim.port, timeout=TIMEOUT_MS, **kw)


def test_credit_sale_is_approved(start_sim):
    sim = start_sim()
    with terminal(sim) as term:
        r = term.payment(tender="CREDIT", trans="SALE", amount=100, ECRRefNum="A-1")
    assert (r.code, r.msg, r.outcome, r.detail) == ("OK", "SUCC", "Accepted", "")
    assert r.approved
    assert r.response["ResultCode"] == "000000"
    assert r.response["ApprovedAmount"] == "100"
    assert r.ecr_ref_num == "A-1"
    assert "Code" not in r.response and "ECRRefNum" not in r.response


def test_declined_sale(start_sim):
    sim = start_sim("--decline-above", "10000")
    with terminal(sim) as term:
        r = term.payment(tender="CREDIT", trans="SALE", amount=20000)
    assert (r.code, r.outcome) == ("OK", "Refused")
    assert not r.approved
    assert (r.response["ResultCode"], r.response["ResultTxt"]) == ("100001", "DECLINE")


def test_batch_report_and_variables(start_sim):
    sim = start_sim()
    with terminal(sim) as term:
        assert term.payment(tender="CREDIT", trans="SALE", amount=250).approved
        report = term.report(trans="LOCALTOTALREPORT", edc="CREDIT")
        assert report.approved, report
        assert term.manage(trans="SETVAR", VarName="x", VarValue="42").approved
        got = term.manage(trans="GETVAR", VarName="x")
        assert got.response["VarValue"] == "42"
        closed = term.batch(trans="BATCHCLOSE", edc="ALL")
        assert closed.approved, closed


def test_events_arrive_in_order_on_the_calling_thread(start_sim):
    sim = start_sim("--card-delay", "1200")
    seen = []
    threads = set()

    def on_event(e):
        seen.append(e)
        threads.add(threading.get_ident())

    with terminal(sim, on_event=on_event) as term:
        r = term.payment(tender="CREDIT", trans="SALE", amount=100, ECRRefNum="E-1")
    assert r.approved
    kinds = [e.kind for e in seen]
    assert kinds[:4] == ["Connecting", "Connected", "RequestSent", "RequestAcknowledged"]
    assert seen[0].data == {"link": "TCP", "peer": f"127.0.0.1:{sim.port}"}
    assert seen[2].data == {"frame": 1, "frames": 1}
    assert kinds[-1] == "Finished"
    assert seen[-1].data["outcome"] == "Accepted" and seen[-1].data["ECRRefNum"] == "E-1"
    assert "StatusReport" in kinds and kinds.index("StatusReport") < kinds.index("ReplyReceived")
    assert all(e.data == {"status": 1} for e in seen if e.kind == "StatusReport")
    reply = seen[kinds.index("ReplyReceived")]
    assert reply.data == {"command": "T01", "resultCode": "000000"}
    assert [e.ms for e in seen] == sorted(e.ms for e in seen)
    assert threads == {threading.get_ident()}


def test_a_failing_event_handler_does_not_stop_the_sale(start_sim, caplog):
    sim = start_sim()

    def on_event(e):
        raise RuntimeError("display gone")

    with caplog.at_level(logging.ERROR, logger="velquin"):
        with terminal(sim, on_event=on_event) as term:
            assert term.payment(tender="CREDIT", trans="SALE", amount=100).approved
    assert "display gone" in caplog.text


class OnFirstStatus:
    """An on_event handler that runs `how` on a thread of its own when the card wait begins,
    as a cancel button or a Ctrl-C would come; it records the kinds of the events seen."""

    def __init__(self, how):
        self.how = how
        self.kinds = []
        self.thread = None

    def __call__(self, e):
        self.kinds.append(e.kind)
        if e.kind == "StatusReport" and self.thread is None:
            self.thread = threading.Thread(target=self.how)
            self.thread.start()

    def join(self):
        assert self.thread is not None, self.kinds
        self.thread.join(timeout=5)
        assert not self.thread.is_alive()


def test_cancel_from_another_thread_during_the_card_wait(start_sim):
    sim = start_sim("--card-delay", "8000")
    with terminal(sim) as term:
        term.on_event = on_event = OnFirstStatus(term.cancel)
        r = term.payment(tender="CREDIT", trans="SALE", amount=100)
        on_event.join()
    assert (r.code, r.outcome) == ("OK", "Refused")
    assert (r.response["ResultCode"], r.response["ResultTxt"]) == ("100002", "ABORTED")
    seen = on_event.kinds
    assert "CancelSent" in seen and seen.index("CancelSent") < seen.index("ReplyReceived")


def test_a_second_call_while_a_sale_runs_is_refused_at_once(start_sim):
    sim = start_sim("--card-delay", "8000")
    refused = []

    def second_call_then_cancel():
        refused.append(term.payment(tender="CREDIT", trans="SALE", amount=100))
        try:
            term.pending()
        except ValueError as error:
            refused.append(str(error))
        term.cancel()

    with terminal(sim) as term:
        term.on_event = on_event = OnFirstStatus(second_call_then_cancel)
        r = term.payment(tender="CREDIT", trans="SALE", amount=100)
        on_event.join()
        assert term.last_result is r
    second, journal = refused
    assert journal == "TRANSACTION IN PROGRESS: payment SALE is running; this call sent nothing"
    assert (second.code, second.msg, second.outcome) == (
        "ERROR",
        "TRANSACTION IN PROGRESS",
        "NotDelivered",
    )
    assert second.detail == "payment SALE is running; this call sent nothing"
    assert second.response == {} and not second.approved
    # The running sale kept its own result: cancelled by the terminal, not overwritten.
    assert (r.code, r.outcome, r.response["ResultCode"]) == ("OK", "Refused", "100002")


def test_an_event_handler_calling_its_own_terminal_raises_at_once(start_sim):
    sim = start_sim()
    seen = []

    def on_event(e):
        if e.kind != "Connecting":
            return
        try:
            term.batch(trans="BATCHCLOSE")
        except RuntimeError as error:
            seen.append(str(error))
        term.close()  # takes effect once the sale has ended

    def sale():
        seen.append(term.payment(tender="CREDIT", trans="SALE", amount=100).approved)

    term = terminal(sim, on_event=on_event)
    worker = threading.Thread(target=sale)
    worker.start()
    worker.join(timeout=30)
    assert not worker.is_alive(), "the handler's call back into its Terminal hung"
    assert len(seen) == 2 and seen[1] is True, seen
    assert "batch() called from the event handler of its own Terminal" in seen[0]
    assert "payment SALE runs" in seen[0]
    with pytest.raises(ValueError, match="closed"):
        term.payment(tender="CREDIT", trans="SALE", amount=100)


@pytest.fixture
def sigint_default():
    """SIGINT with Python's own handler (KeyboardInterrupt) during the test: the run may
    have started with SIGINT ignored, as a background job of a shell script does."""
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    yield
    signal.signal(signal.SIGINT, previous)


def ctrl_c():
    os.kill(os.getpid(), signal.SIGINT)


@pytest.mark.parametrize("presses", [1, 2], ids=["once", "twice"])
def test_ctrl_c_cancels_the_transaction_and_then_raises(start_sim, sigint_default, presses):
    sim = start_sim("--card-delay", "8000")
    with terminal(sim) as term:
        first = OnFirstStatus(ctrl_c)

        def on_event(e):
            first(e)
            if e.kind == "CancelSent" and presses == 2:
                signal.raise_signal(signal.SIGINT)  # again while the terminal answers

        term.on_event = on_event
        with pytest.raises(KeyboardInterrupt):
            term.payment(tender="CREDIT", trans="SALE", amount=100)
        first.join()
        # The call waited for the terminal's answer to the cancel.
        assert term.last_result.response["ResultCode"] == "100002"
        assert first.kinds[-1] == "Finished"
        assert signal.getsignal(signal.SIGINT) is signal.default_int_handler
        # The Terminal is usable afterwards (a batch close: no card wait).
        term.on_event = None
        assert term.batch(trans="BATCHCLOSE", edc="ALL").approved


@pytest.mark.parametrize("handler", [signal.SIG_IGN, "own"], ids=["ignored", "own handler"])
def test_ctrl_c_is_left_to_an_application_that_handles_it(start_sim, handler):
    sim = start_sim("--card-delay", "1000")
    caught = []

    def own(signum, _frame):
        caught.append(signum)

    handler = own if handler == "own" else handler
    previous = signal.signal(signal.SIGINT, handler)
    try:
        with terminal(sim) as term:
            term.on_event = on_event = OnFirstStatus(ctrl_c)
            r = term.payment(tender="CREDIT", trans="SALE", amount=100)
            on_event.join()
        assert signal.getsignal(signal.SIGINT) is handler
    finally:
        signal.signal(signal.SIGINT, previous)
    assert r.approved and "CancelSent" not in on_event.kinds
    assert caught == ([] if handler is signal.SIG_IGN else [signal.SIGINT])


@pytest.mark.parametrize(
    "call, reason",
    [
        (lambda t: t.payment(Bogus="1"), 'no property "Bogus"'),
        (lambda t: t.payment(tender="PLASTIC"), 'TenderType takes a number or a known name'),
        (lambda t: t.payment(amount=None, TransType="2x"), "TransType"),
        (lambda t: t.batch(trans="BATCHCLOSE", Amount="1"), 'no property "Amount"'),
    ],
    ids=["unknown property", "unknown tender name", "not a number", "property of another family"],
)
def test_bad_request_properties_raise_value_error(start_sim, call, reason):
    sim = start_sim()
    with terminal(sim) as term:
        with pytest.raises(ValueError, match=reason):
            call(term)


@pytest.mark.parametrize(
    "properties, reason",
    [
        ({"amount": 12.50}, r'Amount "12.5" is not an amount: .* \(12.5 is 1250\)'),
        ({"amount": True}, r'Amount "True" is not an amount: .* \(12.50 is 1250\)'),
        ({"amount": "12.50"}, r'Amount "12.50" is not an amount: .* \(12.50 is 1250\)'),
        ({"amount": -100}, r"without a sign"),
        ({"amount": 100, "TipAmt": False}, r'TipAmt "False" is not an amount'),
        ({"amount": ""}, r'Amount "" is not an amount'),
    ],
    ids=["float", "bool", "text with a point", "negative", "bool tip", "empty text"],
)
def test_amounts_are_whole_cents_only(start_sim, properties, reason):
    sim = start_sim()
    with terminal(sim) as term:
        with pytest.raises(ValueError, match=reason):
            term.payment(tender="CREDIT", trans="SALE", **properties)
        # Nothing was sent; whole cents, as an int or a text of digits, go through.
        assert term.last_result is None
        assert term.payment(tender="CREDIT", trans="SALE", amount="1250").approved
        assert term.payment(tender="CREDIT", trans="SALE", amount=1250).response["ApprovedAmount"] == "1250"


@pytest.mark.parametrize(
    "settings, reason",
    [
        ({"comm": "PIGEON"}, "CommType takes UART, TCP"),
        ({"port": "ten"}, "PORT takes a whole number"),
        ({"timeout": "soon"}, "TIMEOUT takes a whole number"),
        ({"log": {"LOGSWITCH": "maybe"}}, "LOGSWITCH takes 0"),
        ({"log": {"LOGCOLOUR": "1"}}, 'no log setting "LOGCOLOUR"'),
        ({"ip": "127.0.0.1\0x"}, "NUL character"),
    ],
)
def test_bad_settings_raise_value_error(settings, reason):
    with pytest.raises(ValueError, match=reason):
        velquin.Terminal(**settings)


def test_two_terminals_on_two_threads(start_sim):
    sim = start_sim("--card-delay", "200")
    results = {}
    errors = []

    def run(name):
        try:
            refs = []
            with terminal(sim, on_event=lambda e: e.kind == "Finished" and refs.append(e)) as term:
                for i in range(3):
                    r = term.payment(tender="CREDIT", trans="SALE", amount=100 + i, ECRRefNum=f"{name}-{i}")
                    results.setdefault(name, []).append(r)
            assert [e.data["ECRRefNum"] for e in refs] == [f"{name}-{i}" for i in range(3)]
        except Exception as error:  # reported by the main thread
            errors.append(error)

    threads = [threading.Thread(target=run, args=(name,)) for name in ("a", "b")]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=60)
    assert not any(t.is_alive() for t in threads)
    assert not errors, errors
    for name in ("a", "b"):
        assert [r.approved for r in results[name]] == [True] * 3
        assert [r.response["ApprovedAmount"] for r in results[name]] == ["100", "101", "102"]


def test_journal_lists_recovers_and_acknowledges(start_sim, tmp_path):
    sim = start_sim()
    with terminal(sim, journal=tmp_path / "journal.jsonl") as term:
        r = term.payment(tender="CREDIT", trans="SALE", amount=100)
        assert r.outcome == "Accepted"
        assert term.pending() == []
        [entry] = term.unacknowledged()
        assert (entry["ECRRefNum"], entry["State"], entry["Outcome"]) == (
            r.ecr_ref_num,
            "ended",
            "Accepted",
        )
        assert entry["ResultCode"] == "000000"
        [answer] = term.recover(r.ecr_ref_num)
        assert answer["ECRRefNum"] == r.ecr_ref_num and "Resolution" in answer
        term.acknowledge(entry["JournalId"])
        assert term.unacknowledged() == []
        with pytest.raises(ValueError, match="no journal entry"):
            term.acknowledge("no-such")


def test_version():
    assert velquin.version().count(".") == 2


class _OneReplyTerminal:
    """A terminal on a loopback port that answers one request with a fixed reply body:
    ACK, the reply frame, then EOT once the library acknowledged it."""

    def __init__(self, body):
        self._listener = socket.create_server(("127.0.0.1", 0))
        self._listener.settimeout(TIMEOUT_MS / 1000)
        self.port = self._listener.getsockname()[1]
        head = b"0\x1c" + body.encode() + b"\x03"
        lrc = 0
        for byte in head:
            lrc ^= byte
        self._frame = b"\x02" + head + bytes([lrc])
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _read_until(self, conn, end):
        seen = b""
        while end not in seen:
            chunk = conn.recv(4096)
            if not chunk:
                break
            seen += chunk
        return seen

    def _serve(self):
        # The library may open a connection before the one that carries the request.
        while True:
            conn, _ = self._listener.accept()
            with conn:
                conn.settimeout(TIMEOUT_MS / 1000)
                request = self._read_until(conn, b"\x03")
                if b"\x03" not in request:
                    continue
                if request.endswith(b"\x03"):
                    conn.recv(1)  # the LRC
                conn.sendall(b"\x06" + self._frame)
                self._read_until(conn, b"\x06")
                conn.sendall(b"\x04")
                return

    def close(self):
        self._thread.join(TIMEOUT_MS / 1000)
        self._listener.close()


@pytest.mark.parametrize("show", [False, True])
def test_card_data_of_the_reply_is_masked_unless_asked_for(show, in_temp_dir):
    pan = "4000056655665556"
    fields = ["T01", "1.40", "000000", "OK " + pan, "ok\x1fok\x1f123456", "01", "100", "",
              "5105105105105100", "", "", "", "ORIGPAN=" + pan + "\x1fORIGEXPIRYDATE=0931"]
    fake = _OneReplyTerminal("\x1c".join(fields))
    try:
        with velquin.Terminal(comm="TCP", ip="127.0.0.1", port=fake.port, timeout=TIMEOUT_MS,
                              show_card_data=show) as term:
            r = term.payment(tender="CREDIT", trans="SALE", amount=100)
    finally:
        fake.close()
    assert r.code == "OK", r
    assert (pan[:6] in repr(r)) == show
    assert ("0931" in r.response["ExtData"]) == show
    assert r.response["RefNum"] == "5105105105105100"  # a reference stays as it is
    log = "".join(p.read_text() for p in in_temp_dir.glob("POSLog*.txt"))
    assert "ORIGPAN=" in log and pan[:6] not in log  # the log masks it either way
    if not show:
        assert r.response["ResultTxt"] == "OK " + "*" * 12 + "5556"
        assert "<ORIGPAN>" + "*" * 12 + "5556</ORIGPAN>" in r.response["ExtData"]
