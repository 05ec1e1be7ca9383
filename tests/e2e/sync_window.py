#!/usr/bin/env python3
"""The window syncing by itself, end to end: the real program on a private X server against
Radicale (or a scripted server) on loopback, with a phone writing to the calendar beside it.

Usage: sync_window.py PROGRAM SCENARIO. Each scenario gets a fresh X server, directories and
server. The password reaches the program through a password command reading it from the
environment, never through a file.
"""

import http.server
import os
import signal
import socket
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "sync"))

from harness import Failure, Session, check, day_number, poll, record, records  # noqa: E402
from scenarios import close_setup, fill_date_box, fill_description, open_setup  # noqa: E402
from servers import Phone, Radicale  # noqa: E402

CAPTION = "Anniversaries: 14 days ahead"
PASSWORD_COMMAND = 'printf "%s\\n" "$SYNC_PASSWORD"'


class SyncSession(Session):
    def __init__(self, program, password="", env=None):
        extra = {"SYNC_PASSWORD": password,
                 # No desktop here: the password comes from the command alone.
                 "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent"}
        extra.update(env or {})
        super().__init__(program, extra)
        self.state = os.path.join(self.root, "state")
        os.mkdir(self.state)
        self.extra_env["XDG_STATE_HOME"] = self.state
        # What --sync-setup says, before the window's own log.
        self.log = open(os.path.join(self.root, "setup.log"), "wb")

    def account(self, calendar):
        self.write_ini("[Settings]\nScanPeriod=14\n[Sync]\n"
                       f"Calendar={calendar}\nUser=alice\nPasswordCommand={PASSWORD_COMMAND}\n")

    def click_row(self, row):
        width, height = self.geometry(self.main)
        self.click(self.main, 60 * width // 330, (18 + 16 * row) * height // 156)

    def sync_now(self):
        """The list menu's "Sync now", its last item, by keyboard, from the list."""
        self.focus(self.main)
        self.key("Menu")
        time.sleep(0.3)
        self.key("Up", "Return")

    def only_main_window(self, seconds):
        """No other window of the program (a message box) shows for `seconds`."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            others = [w for w in self.windows() if w != self.main]
            check(not others, f"another window showed: {[self.caption(w) for w in others]}")
            time.sleep(0.1)

    def data(self):
        with open(self.data_path(), "rb") as f:
            return records(f.read())


class ScriptedServer:
    """Loopback HTTP that counts requests and answers each as told: "hang" never answers,
    "refuse" answers 401."""

    def __init__(self, answer):
        self.answer = answer
        self.requests = 0
        self.sockets = []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def handle_one_request(self):
                self.raw_requestline = self.rfile.readline(65537)
                if not self.raw_requestline:
                    self.close_connection = True
                    return
                if not self.parse_request():
                    return
                length = int(self.headers.get("Content-Length") or 0)
                self.rfile.read(length)
                server.requests += 1
                if server.answer == "hang":
                    server.sockets.append(self.connection)
                    time.sleep(3600)
                self.send_response(401)
                self.send_header("WWW-Authenticate", 'Basic realm="dav"')
                self.send_header("Content-Length", "0")
                self.end_headers()

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    @property
    def url(self):
        return f"http://127.0.0.1:{self.httpd.server_address[1]}/dav/alice/calendar/"

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def quit_quickly(s, limit):
    started = time.monotonic()
    s.focus(s.main)
    s.key("alt+q")
    code = s.wait_exit()
    took = time.monotonic() - started
    check(code == 0, f"the program ended with status {code}" + s.output())
    check(took < limit, f"quitting took {took:.1f} s")


def birthday_from_the_server(program):
    """A birthday the phone adds reaches the open window's list after a sync, no restart."""
    with Radicale() as server, SyncSession(program, server.password) as s:
        s.write_ini("[Settings]\nScanPeriod=14\n")
        s.write_data(record("Dentist", day_number(1990, 3, 1)))
        code = s.run_program("--sync-setup", server.url, "--user", server.user,
                             "--password-command", PASSWORD_COMMAND)
        check(code == 0, "--sync-setup failed" + s.output())
        with open(s.ini_path()) as f:
            calendar = [line.split("=", 1)[1].strip() for line in f if line.startswith("Calendar=")][0]
        phone = Phone(server, calendar)

        main = s.start()
        s.wait_caption(main, CAPTION)
        # The start-up sync sends the dentist up.
        poll("the dentist on the server", lambda: [e for e in phone.events() if e[0] == "Dentist"])
        state = os.path.join(s.state, "anniversaries")
        poll("the start-up sync's state", lambda: os.path.isdir(state) and os.listdir(state))
        time.sleep(0.5)  # its last step written, so that "Sync now" is enabled again
        pid = s.pid
        phone.put_yearly("bob.ics", "Bob's birthday", "19700302")
        s.sync_now()
        poll("Bob's birthday in the data file",
             lambda: ("Bob's birthday", day_number(1970, 3, 2)) in s.data())
        check(s.pid == pid, "the program was restarted")
        s.focus(main)
        # Today's dentist first, then Bob tomorrow.
        s.click_row(1)
        s.wait_caption(main, "Tomorrow")
        s.only_main_window(1)
        quit_quickly(s, 10)


def hanging_server(program):
    """While the sync waits for a server that never answers, the list takes keys, the setup
    dialog opens and closes, and the program quits without waiting for the server."""
    server = ScriptedServer("hang")
    try:
        with SyncSession(program, "pw") as s:
            s.account(server.url)
            s.write_data(record("Dentist", day_number(1990, 3, 1))
                         + record("Mum", day_number(1960, 3, 2)))
            main = s.start()
            s.wait_caption(main, CAPTION)
            poll("the sync's request", lambda: server.requests > 0)
            s.click_row(1)
            s.wait_caption(main, "Tomorrow")
            s.wait_caption(main, CAPTION)
            s.setup = open_setup(s)
            close_setup(s, main, "alt+c")
            s.click_row(0)
            s.wait_caption(main, "Today")
            s.only_main_window(0.5)
            quit_quickly(s, 10)
    finally:
        server.stop()


def unreachable_server(program):
    """A failed sync shows no message box; the window goes on as before."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    with SyncSession(program, "pw") as s:
        s.account(f"http://127.0.0.1:{port}/dav/alice/calendar/")
        s.write_data(record("Dentist", day_number(1990, 3, 1)))
        main = s.start()
        s.wait_caption(main, CAPTION)
        s.only_main_window(2)
        s.sync_now()
        s.only_main_window(2)
        s.click_row(0)
        s.wait_caption(main, "Today")
        check(s.data() == [("Dentist", day_number(1990, 3, 1))], f"data file holds {s.data()}")
        quit_quickly(s, 10)


def wrong_password(program):
    """A refused password stops the automatic syncs: a save asks the server nothing; the user's
    Sync now asks again. No message box either way."""
    counter = ScriptedServer("refuse")
    try:
        with SyncSession(program, "wrong") as s:
            s.account(counter.url)
            main = s.start()
            s.wait_caption(main, CAPTION)
            poll("the start-up sync", lambda: counter.requests > 0)
            time.sleep(1)
            asked = counter.requests
            s.setup = open_setup(s)
            fill_date_box(s, "14/06/1997")
            fill_description(s, "Saved")
            s.key("alt+a")
            close_setup(s, main, "alt+o")
            poll("the save", lambda: ("Saved", day_number(1997, 6, 14)) in s.data())
            s.only_main_window(2)
            check(counter.requests == asked,
                  f"the save asked the server again ({counter.requests} requests, {asked} before)")
            s.sync_now()
            poll("the user's sync", lambda: counter.requests > asked)
            s.only_main_window(1)
            quit_quickly(s, 10)
    finally:
        counter.stop()


# What the sync brings into the process, which a window without an account never maps.
SYNC_LIBRARIES = ("libQt6Network.so", "libqt6keychain.so", "anniversaries-sync-ui.so")


def mapped_sync_libraries(pid):
    with open(f"/proc/{pid}/maps") as maps:
        files = {line.split()[-1] for line in maps if "/" in line}
    return sorted(f for f in files if os.path.basename(f).startswith(SYNC_LIBRARIES))


def libraries_only_when_needed(program):
    """A window without an account maps neither the network nor the password store; the menu's
    "Sync with a calendar server…" loads them and opens the account dialog all the same."""
    with SyncSession(program) as s:
        s.write_ini("[Settings]\nScanPeriod=14\n")
        s.write_data(record("Dentist", day_number(1990, 3, 1)))
        main = s.start()
        s.wait_caption(main, CAPTION)
        s.click_row(0)
        s.wait_caption(main, "Today")
        check(not mapped_sync_libraries(s.pid),
              f"a window without an account maps {mapped_sync_libraries(s.pid)}")
        s.focus(main)
        s.key("Menu")
        time.sleep(0.3)
        # "Sync now", the last item, is disabled without an account.
        s.key("Up", "Return")
        dialog = s.wait_dialog("Sync with a calendar server")
        loaded = mapped_sync_libraries(s.pid)
        check(len(loaded) == len(SYNC_LIBRARIES), f"the account dialog's process maps {loaded}")
        s.key("Escape")
        s.wait_gone(dialog)
        quit_quickly(s, 10)


SCENARIOS = {
    "sync_libraries_only_when_needed": libraries_only_when_needed,
    "sync_birthday_from_the_server": birthday_from_the_server,
    "sync_hanging_server": hanging_server,
    "sync_unreachable_server": unreachable_server,
    "sync_wrong_password": wrong_password,
}


def main():
    if sys.argv[1:] == ["--list"]:
        print("\n".join(SCENARIOS))
        return
    if len(sys.argv) != 3 or sys.argv[2] not in SCENARIOS:
        sys.exit(f"usage: {sys.argv[0]} PROGRAM {{{','.join(SCENARIOS)}}} | --list")
    name = sys.argv[2]

    # CTest ends a test that overruns with a signal; the servers and X go all the same.
    def stop(signum, frame):
        raise SystemExit(f"stopped by signal {signum}")

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, stop)
    try:
        SCENARIOS[name](sys.argv[1])
    except Failure as failure:
        print(f"FAIL {name}: {failure}", file=sys.stderr)
        sys.exit(1)
    print(f"PASS {name}")


if __name__ == "__main__":
    main()
