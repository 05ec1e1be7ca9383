#!/usr/bin/python3
"""--sync against a scripted server that answers too slowly or too much: an answer that trickles
ends at the request's deadline, and one over the answer cap is refused without the program
holding more than the cap, whatever the transfer encoding.
Usage: test_slow_and_large.py PROGRAM [unittest arguments]"""

import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_misbehaving as scripted  # noqa: E402
from test_misbehaving import listing, well_behaved  # noqa: E402

PROGRAM = None
MB = 1024 * 1024
ANSWER_CAP = 64 * MB
# What the program holds besides an answer: Qt, libical, the data and the network's buffers.
# Measured at about 33 MB for a whole normal sync.
OWN_MEMORY = 48 * MB
SANITIZED = "ASAN_OPTIONS" in os.environ


def trickle(handler, data, seconds_per_byte):
    handler.send_response(207)
    handler.send_header("Content-Length", str(len(data)))
    handler.end_headers()
    try:
        for i in range(len(data)):
            handler.wfile.write(data[i:i + 1])
            handler.wfile.flush()
            time.sleep(seconds_per_byte)
    except OSError:
        pass
    handler.close_connection = True


def send_endlessly(handler, chunked):
    """Megabytes of blanks until the program hangs up, chunked or to the connection's close."""
    handler.send_response(207)
    if chunked:
        handler.send_header("Transfer-Encoding", "chunked")
    else:
        handler.send_header("Connection", "close")
    handler.end_headers()
    block = b" " * MB
    framed = b"%x\r\n%s\r\n" % (len(block), block) if chunked else block
    try:
        while True:
            handler.wfile.write(framed)
    except OSError:
        pass
    handler.close_connection = True


def send_with_length(handler, size):
    handler.send_response(207)
    handler.send_header("Content-Length", str(size))
    handler.end_headers()
    block = b" " * MB
    try:
        for _ in range(size // MB):
            handler.wfile.write(block)
    except OSError:
        pass
    handler.close_connection = True


class SlowAndLarge(scripted.ScriptedHome):
    def sync(self, limit=300):
        """Runs --sync; returns its status, output, errors and peak resident memory in bytes,
        this run's alone (wait4), not the largest of every child so far."""
        env = self.environment()
        with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
            child = subprocess.Popen([PROGRAM, "--file", self.data, "--sync"], cwd=self.home,
                                     env=env, stdout=out, stderr=err)
            ended = time.monotonic() + limit
            while True:
                pid, status, usage = os.wait4(child.pid, os.WNOHANG)
                if pid:
                    break
                if time.monotonic() > ended:
                    child.kill()
                    os.wait4(child.pid, 0)
                    self.fail(f"--sync still running after {limit} seconds")
                time.sleep(0.1)
            child.returncode = os.waitstatus_to_exitcode(status)
            out.seek(0)
            err.seek(0)
            return child.returncode, out.read(), err.read(), usage.ru_maxrss * 1024

    def assert_failed(self, result, *words):
        status, out, err, _ = result
        self.assertEqual(status, 1, out + err)
        self.assertEqual(out, "")
        self.assertEqual(len(err.strip().splitlines()), 1, err)
        for word in words:
            self.assertIn(word, err)
        self.assertNotIn(scripted.PASSWORD, err)
        with open(self.data, "rb") as f:
            self.assertEqual(f.read(), self.original)

    def assert_held_at_most(self, result, limit):
        if not SANITIZED:  # the sanitizers' shadow memory is not the program's
            self.assertLess(result[3], limit, f"peak {result[3] / MB:.0f} MB")
        print(f"\n{self.id()}: peak {result[3] / MB:.1f} MB", file=sys.stderr)

    def test_trickling_answer_ends_at_the_deadline(self):
        """Headers at once, then a byte a second: each byte comes well within Timeout=, so only
        the whole request's deadline (60 seconds at Timeout=2) can end it."""
        def behaviour(handler, body):
            if handler.command == "REPORT":
                trickle(handler, listing(), 1.0)
            else:
                well_behaved(handler, body)
        self.serve(behaviour)
        started = time.monotonic()
        result = self.sync()
        self.assertLess(time.monotonic() - started, 120)
        self.assert_failed(result, self.url, "no complete answer within 60 seconds")

    def test_answer_slower_than_timeout_in_all_is_taken(self):
        """An answer that keeps moving is not cut off at Timeout=: only silence is."""
        def behaviour(handler, body):
            if handler.command == "REPORT" and b"sync-collection" in body:
                trickle(handler, listing(), 0.02)
            else:
                well_behaved(handler, body)
        self.serve(behaviour, timeout=1)
        status, out, err, _ = self.sync()
        self.assertEqual(status, 0, err)
        self.assertIn("Here: 1 added", out)

    def test_normal_sync_memory(self):
        self.serve(well_behaved)
        result = self.sync()
        self.assertEqual(result[0], 0, result[2])
        self.assert_held_at_most(result, OWN_MEMORY)

    def test_oversized_answer_is_refused_within_the_cap(self):
        for name, behaviour in (
                ("65 MB by Content-Length", lambda h: send_with_length(h, 65 * MB)),
                ("endless, chunked", lambda h: send_endlessly(h, chunked=True)),
                ("endless, to the connection's close", lambda h: send_endlessly(h, chunked=False))):
            with self.subTest(name):
                def answer(handler, body, behaviour=behaviour):
                    if handler.command == "REPORT" and b"sync-collection" in body:
                        behaviour(handler)
                    else:
                        well_behaved(handler, body)
                self.serve(answer, timeout=10)
                result = self.sync()
                self.assert_failed(result, self.url, "more than 64 MB")
                self.assert_held_at_most(result, ANSWER_CAP + OWN_MEMORY)


if __name__ == "__main__":
    PROGRAM = scripted.PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
