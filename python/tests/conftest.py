"""Fixtures: a velquin-sim on a free loopback port, and a fresh working directory (the
library writes its log files there and reads commsetting.ini from it)."""

import os
import re
import select
import shutil
import subprocess
import time

import pytest

_LISTENING = re.compile(rb"^velquin-sim: TCP listening on 127\.0\.0\.1:(\d+)$", re.M)
_START_BOUND = 10.0  # seconds for the simulator to start listening


def _sim_program():
    program = os.environ.get("VELQUIN_SIM") or shutil.which("velquin-sim")
    if not program:
        pytest.fail("velquin-sim not found: set VELQUIN_SIM or put it on PATH")
    return program


class Sim:
    def __init__(self, *flags):
        self.process = subprocess.Popen(
            [_sim_program(), "--tcp", "127.0.0.1:0", *flags],
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT,
        )
        self.port = self._wait_for_port()

    def _wait_for_port(self):
        seen = b""
        deadline = time.monotonic() + _START_BOUND
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.process.stdout], [], [], 0.1)
            if ready:
                chunk = os.read(self.process.stdout.fileno(), 4096)
                if not chunk:
                    break
                seen += chunk
                match = _LISTENING.search(seen)
                if match:
                    return int(match.group(1))
        self.stop()
        pytest.fail("velquin-sim did not start: " + seen.decode(errors="replace"))

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=5)
        self.process.stdout.close()


@pytest.fixture
def start_sim():
    """start_sim(*flags) -> Sim; every simulator started is stopped after the test."""
    started = []

    def start(*flags):
        sim = Sim(*flags)
        started.append(sim)
        return sim

    yield start
    for sim in started:
        sim.stop()


@pytest.fixture(autouse=True)
def in_temp_dir(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    return tmp_path
