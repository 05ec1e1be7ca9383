#!/usr/bin/env python3
"""Reminding by itself, end to end: the desktop notification against a stand-in server on a
private session bus, --if-due, and a window left open past midnight.

Usage: remind.py PROGRAM SCENARIO. Each scenario gets a fresh X server, directories and, where it
needs one, its own session bus. The date is faked by preloading faketime's library into the
program itself, so the window carries the program's own process id.
"""

import glob
import json
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import (DEFAULT_TIMEOUT, Failure, Session, _die_with_parent, check,  # noqa: E402
                     day_number, poll, record, run)

HERE = os.path.dirname(os.path.abspath(__file__))
FAKE_SERVER = os.path.join(HERE, "fake_notifications.py")
START = "@1997-03-01 12:00:00"
PERIOD_CAPTION = "Anniversaries: 14 days ahead"


def libfaketime():
    found = glob.glob("/usr/lib/*/faketime/libfaketime.so.1")
    if not found:
        raise Failure("faketime's library is missing (scripts/install-deps.sh test)")
    return found[0]


class FakeServer:
    """fake_notifications.py on the given bus; collects what it reports."""

    def __init__(self, address, capabilities):
        self.lines = []
        self.process = subprocess.Popen(
            ["/usr/bin/python3", FAKE_SERVER, address, ",".join(capabilities)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
            preexec_fn=_die_with_parent)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.wait(lambda entry: "ready" in entry, "the notification server to start")

    def _read(self):
        for line in self.process.stdout:
            self.lines.append(json.loads(line))

    def wait(self, accept, what, timeout=DEFAULT_TIMEOUT):
        def found():
            if self.process.poll() is not None:
                raise Failure("the notification server ended: " + self.process.stderr.read())
            return next((entry for entry in list(self.lines) if accept(entry)), None)
        return poll(what, found, timeout)

    def wait_call(self, name, timeout=DEFAULT_TIMEOUT):
        return self.wait(lambda entry: entry.get("call") == name, f"a {name} call", timeout)

    def calls(self, name):
        return [entry for entry in list(self.lines) if entry.get("call") == name]

    def send(self, command):
        """Makes the server emit a signal; returns once it has."""
        done = len([entry for entry in self.lines if "done" in entry])
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        poll(f"the server to do {command!r}",
             lambda: len([entry for entry in list(self.lines) if "done" in entry]) > done)

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class RemindSession(Session):
    def __init__(self, program):
        super().__init__(program)
        self.bus = None
        self.bus_address = None
        self.server = None

    def close(self):
        if self.server:
            self.server.close()
        if self.bus and self.bus.poll() is None:
            self.bus.terminate()
            self.bus.wait()
        super().close()

    def start_bus(self):
        """A private session bus; returns its address."""
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
            preexec_fn=_die_with_parent)
        self.bus_address = self.bus.stdout.readline().strip()
        check(self.bus_address, "dbus-daemon gave no address")
        return self.bus_address

    def start_server(self, capabilities=("actions", "body")):
        self.server = FakeServer(self.bus_address, capabilities)
        return self.server

    def launch(self, arguments, fake_start=START):
        """Starts the program with arguments at the faked moment; returns at once."""
        env = self._env()
        if self.bus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        env["LD_PRELOAD"] = libfaketime()
        env["FAKETIME"] = fake_start
        self.log = open(os.path.join(self.root, "program.log"), "wb")
        # The harness's stop and wait work on this process as on its faketime wrapper.
        self.faketime = subprocess.Popen(
            [self.program, *arguments], cwd=self.work, env=env, stdin=subprocess.DEVNULL,
            stdout=self.log, stderr=subprocess.STDOUT, preexec_fn=_die_with_parent)
        self.pid = self.faketime.pid
        self.started = time.monotonic()

    def main_window(self):
        self.main = self.wait_window("the main window", lambda win: True)
        self.focus(self.main)
        return self.main

    def click_row(self, row):
        """A click on a row of the main window's list: 10 design pixels down, rows 16 high."""
        width, height = self.geometry(self.main)
        self.click(self.main, 60 * width // 330, (18 + 16 * row) * height // 156)


def write_events(s, events):
    s.write_data(b"".join(record(text, day_number(*date)) for text, date in events))


DUE = [("Anna's birthday", (1960, 3, 4)), ("Dentist", (1990, 3, 1)), ("Mum", (1960, 3, 2)),
       ("Holiday", (1990, 8, 1))]


def quit_program(s):
    s.key("alt+q")
    code = s.wait_exit()
    check(code == 0, f"the program ended with status {code}" + s.output())


def notify_click_opens_window(s):
    """The notification as sent; its default action opens the main window on the same data."""
    write_events(s, DUE)
    s.write_ini("[Settings]\nScanPeriod=14\n")
    s.start_bus()
    server = s.start_server()
    s.launch(["--notify"])
    notify = server.wait_call("Notify")
    expected = {
        "call": "Notify", "app_name": "Anniversaries", "replaces_id": 0,
        "app_icon": "anniversaries", "summary": "3 anniversaries in the next 14 days",
        "body": "Today: 01/03/1997, Dentist (7 years)\n"
                "Tomorrow: 02/03/1997, Mum (37 years)\n"
                "In 3 days: 04/03/1997, Anna's birthday (37 years)",
        "actions": ["default", "Open"], "hints": {"desktop-entry": "anniversaries"},
        "expire_timeout": 120000, "id": notify["id"],
    }
    check(notify == expected, f"Notify called with {notify}, not {expected}")
    check(s.windows() == [], "a window opened before the notification was clicked")

    server.send(f"invoke {notify['id']} default")
    main = s.main_window()
    s.wait_caption(main, PERIOD_CAPTION)
    # A server closes the notification once its action is taken; the window stays and answers.
    server.send(f"close {notify['id']} 2")
    s.click_row(1)
    s.wait_caption(main, "Tomorrow")
    check(len(server.calls("Notify")) == 1, "more than one notification")
    quit_program(s)


def notify_closed_ends(s):
    """Closing the notification ends the program; the body names five and counts the rest."""
    write_events(s, [("Tom & Jerry <3", (1990, 3, 2))]
                 + [(f"Event {n}", (1990, 3, 3 + n)) for n in range(6)])
    s.write_ini("[Settings]\nScanPeriod=30\n")
    s.start_bus()
    server = s.start_server(("actions", "body", "body-markup"))
    s.launch(["--notify"])
    notify = server.wait_call("Notify")
    check(notify["summary"] == "7 anniversaries in the next 30 days", f"summary {notify['summary']!r}")
    body = notify["body"].split("\n")
    check(body[0] == "Tomorrow: 02/03/1997, Tom &amp; Jerry &lt;3 (7 years)", f"body {body}")
    check(body[1:5] == [f"In {2 + n} days: 0{3 + n}/03/1997, Event {n} (7 years)" for n in range(4)],
          f"body {body}")
    check(body[5:] == ["and 2 more"], f"body {body}")
    server.send(f"close {notify['id']} 1")
    code = s.wait_exit()
    check(code == 0, f"status {code}" + s.output())
    check(server.calls("CloseNotification") == [], "the program closed it again")


def notify_wait_limit(s):
    """Unanswered, the program closes its notification after a bounded time and ends."""
    write_events(s, DUE)
    s.write_ini("[Settings]\nScanPeriod=14\n")
    s.start_bus()
    server = s.start_server()
    # The clock a hundred times as fast: the five minutes pass in three seconds.
    s.launch(["--notify"], START + " x100")
    notify = server.wait_call("Notify")
    closed = server.wait_call("CloseNotification")
    check(closed["id"] == notify["id"], f"closed {closed}, sent {notify}")
    code = s.wait_exit()
    check(code == 0, f"status {code}" + s.output())


def notify_without_actions(s):
    """A server that takes no actions gets none, and nothing waits for one."""
    write_events(s, DUE)
    s.write_ini("[Settings]\nScanPeriod=14\n")
    s.start_bus()
    server = s.start_server(("body",))
    s.launch(["--notify"])
    notify = server.wait_call("Notify")
    check(notify["actions"] == [], f"actions {notify['actions']}")
    code = s.wait_exit()
    check(code == 0, f"status {code}" + s.output())


def notify_without_server_opens_window(s):
    """No notification service on the bus: the window opens instead, as --if-due would."""
    write_events(s, DUE)
    s.write_ini("[Settings]\nScanPeriod=14\n")
    s.start_bus()
    s.launch(["--notify"])
    main = s.main_window()
    s.wait_caption(main, PERIOD_CAPTION)
    quit_program(s)


def notify_nothing_due(s):
    """Nothing due: nothing is sent and the program ends at once."""
    write_events(s, DUE)
    s.write_ini("[Settings]\nScanPeriod=14\n")
    s.start_bus()
    server = s.start_server()
    s.launch(["--notify"], "@1997-05-10 12:00:00")
    code = s.wait_exit()
    check(code == 0, f"status {code}" + s.output())
    check(server.calls("Notify") == [] and server.calls("GetCapabilities") == [],
          f"the server was called: {server.lines}")


def if_due_opens_window(s):
    """--if-due with a reminder due: the window, loading as it always does."""
    write_events(s, DUE)
    s.write_ini("[Settings]\nScanPeriod=14\n")
    s.launch(["--if-due"])
    main = s.main_window()
    s.wait_caption(main, PERIOD_CAPTION)
    quit_program(s)


def if_due_nothing_due(s):
    """--if-due with nothing due: no window, status 0."""
    write_events(s, DUE)
    s.write_ini("[Settings]\nScanPeriod=2\n")
    s.launch(["--if-due"], "@1997-05-10 12:00:00")
    code = s.wait_exit()
    check(code == 0, f"status {code}" + s.output())


def past_midnight(s):
    """Started at 23:59:50 with the clock running on: after midnight the list is the new day's."""
    # Period 2: before midnight only the 2 March event is due (tomorrow); after it, the 3 March
    # one joins it, as the list's second row.
    write_events(s, [("Bea", (1990, 3, 2)), ("Cal", (1990, 3, 3))])
    s.write_ini("[Settings]\nScanPeriod=2\n")
    s.launch([], "@2026-03-01 23:59:50")
    main = s.main_window()
    s.wait_caption(main, "Anniversaries: 2 days ahead")
    if time.monotonic() - s.started < 7:
        s.click_row(0)
        s.wait_caption(main, "Tomorrow")
        s.wait_caption(main, "Anniversaries: 2 days ahead", timeout=5)

    def second_row_is_tomorrow():
        s.click_row(1)
        try:
            s.wait_caption(main, "Tomorrow", timeout=0.5)
            return True
        except Failure:
            return False

    poll("the new day's list, its second row due tomorrow", second_row_is_tomorrow, timeout=60,
         interval=0.2)
    s.click_row(0)
    s.wait_caption(main, "Today")
    quit_program(s)


SCENARIOS = {
    "notify_click_opens_window": notify_click_opens_window,
    "notify_closed_ends": notify_closed_ends,
    "notify_wait_limit": notify_wait_limit,
    "notify_without_actions": notify_without_actions,
    "notify_without_server_opens_window": notify_without_server_opens_window,
    "notify_nothing_due": notify_nothing_due,
    "if_due_opens_window": if_due_opens_window,
    "if_due_nothing_due": if_due_nothing_due,
    "past_midnight": past_midnight,
}

if __name__ == "__main__":
    run(SCENARIOS, RemindSession)
