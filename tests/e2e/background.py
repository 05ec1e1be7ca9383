#!/usr/bin/env python3
"""The background reminder, end to end: anniversaries --background against a stand-in
notification server on a private session bus, with a faked clock that runs on.

Usage: background.py PROGRAM SCENARIO. The clock is faketime's library reading its time from a
file the scenario rewrites (FAKETIME_TIMESTAMP_FILE, read afresh at every call), so that a
scenario can move the program's clock on as a suspend or a new day would. The program checks
at every full minute of its clock, so a scenario waits up to a minute for each check it needs.
"""

import glob
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import (Failure, _alive, _die_with_parent, check, day_number, poll,  # noqa: E402
                     records, run)
from remind import RemindSession, libfaketime, write_events  # noqa: E402

# A check comes at every full minute of the program's clock; one more second for the start.
CHECK_WAIT = 75


class BackgroundSession(RemindSession):
    def __init__(self, program):
        super().__init__(program)
        self.clock = os.path.join(self.root, "clock")
        self.state = os.path.join(self.root, "state")
        self.runs = []
        self.window_pids = []

    def close(self):
        for process in self.runs:
            if process.poll() is None:
                process.kill()
                process.wait()
        # A window the reminder started runs in a process of its own.
        for pid in self.window_pids:
            if _alive(pid):
                os.kill(pid, signal.SIGKILL)
        super().close()

    def set_clock(self, moment, rate=1):
        """The faked clock from now on: "YYYY-MM-DD hh:mm:ss", running on from there `rate`
        times as fast as the real one."""
        with open(self.clock + ".new", "w") as f:
            f.write("@" + moment + (f" x{rate}" if rate != 1 else "") + "\n")
        os.replace(self.clock + ".new", self.clock)

    def background(self, *arguments, log_name="program.log"):
        """Starts `--background` with the arguments; returns the process."""
        env = self._env()
        env.update(DBUS_SESSION_BUS_ADDRESS=self.bus_address, XDG_STATE_HOME=self.state,
                   LD_PRELOAD=libfaketime(), FAKETIME_TIMESTAMP_FILE=self.clock,
                   FAKETIME_NO_CACHE="1")
        log = open(os.path.join(self.root, log_name), "ab")
        process = subprocess.Popen(
            [self.program, "--background", *arguments], cwd=self.work, env=env,
            stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
            preexec_fn=_die_with_parent)
        log.close()
        self.runs.append(process)
        self.faketime, self.pid = process, process.pid
        return process

    def log_text(self, name="program.log"):
        with open(os.path.join(self.root, name), "rb") as f:
            return f.read().decode(errors="replace")

    def state_files(self):
        return sorted(os.listdir(os.path.join(self.state, "anniversaries")))

    def state_file(self):
        """The one state file, which a first run of the reminder made."""
        files = glob.glob(os.path.join(self.state, "anniversaries", "*.state"))
        check(len(files) == 1, f"state files: {files}")
        return files[0]

    def last_checked(self):
        files = glob.glob(os.path.join(self.state, "anniversaries", "*.state"))
        if len(files) != 1:
            return None
        with open(files[0]) as f:
            return next((line.split("=", 1)[1].strip() for line in f
                         if line.startswith("LastChecked=")), None)

    def stop(self, process, what="the reminder"):
        """SIGTERM, as a session's end sends it; fails unless the process then exits 0."""
        process.send_signal(signal.SIGTERM)
        status = process.wait(timeout=30)
        check(status == 0, f"{what} ended with {status} on SIGTERM:\n{self.log_text()}")

    def notifies(self):
        return self.server.calls("Notify")


def prepare(s, ini="[Settings]\nScanPeriod=14\n"):
    """Events due on 2 and 15 March 2027 and on 4 April 2027, a private bus and a server."""
    write_events(s, [("Ada", (1990, 3, 15)), ("Bob", (1980, 3, 2)), ("Cy", (1970, 4, 4))])
    s.write_ini(ini)
    s.start_bus()
    s.start_server()


def quiet_for(s, seconds, count):
    """Nothing more than `count` notifications in the next seconds."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        check(len(s.notifies()) <= count, f"a notification too many: {s.notifies()}")
        time.sleep(0.2)


def tells_at_the_chosen_time(s):
    prepare(s, "[Settings]\nScanPeriod=14\n[Notify]\nTime=10:00\n")
    s.set_clock("2027-03-01 09:59:30")
    process = s.background()
    # The check at the start comes before 10:00: nothing yet.
    quiet_for(s, 5, 0)
    check(s.last_checked() is None, "a day was checked before the notification time")
    notify = s.server.wait_call("Notify", timeout=CHECK_WAIT)
    check(notify["summary"] == "1 anniversary in the next 14 days", f"summary {notify['summary']!r}")
    check(notify["body"] == "Tomorrow: 02/03/2027, Bob (47 years)", f"body {notify['body']!r}")
    check(notify["app_name"] == "Anniversaries", f"app name {notify['app_name']!r}")
    check(notify["actions"] == ["default", "Open"], f"actions {notify['actions']}")
    poll("the day to be kept as checked", lambda: s.last_checked() == "2027-03-01")
    s.stop(process)
    check(s.state_files() == [os.path.basename(glob.glob(os.path.join(
        s.state, "anniversaries", "*.state"))[0])], f"left behind: {s.state_files()}")


def restart_same_day_tells_nothing(s):
    prepare(s)
    s.set_clock("2027-03-01 10:30:00")
    first = s.background()
    s.server.wait_call("Notify")
    poll("the day to be kept as checked", lambda: s.last_checked() == "2027-03-01")
    s.stop(first)
    # Later the same day, as after a new login.
    s.set_clock("2027-03-01 15:00:00")
    second = s.background()
    quiet_for(s, 5, 1)
    check(second.poll() is None, "the second reminder ended")
    s.stop(second)


def three_days_away_tells_what_was_crossed_once(s):
    prepare(s)
    s.set_clock("2027-03-01 10:30:00")
    process = s.background()
    first = s.server.wait_call("Notify")
    check("Bob" in first["body"] and "Ada" not in first["body"], f"first body {first['body']!r}")
    poll("the day to be kept as checked", lambda: s.last_checked() == "2027-03-01")
    # Suspended for three days: Ada entered the warning period on 2 March, Bob's day passed.
    s.set_clock("2027-03-04 10:30:00")
    poll("a second notification", lambda: len(s.notifies()) >= 2, timeout=CHECK_WAIT)
    second = s.notifies()[1]
    check(second["body"] == "In 11 days: 15/03/2027, Ada (37 years)", f"body {second['body']!r}")
    poll("the new day to be kept as checked", lambda: s.last_checked() == "2027-03-04")
    s.stop(process)
    # Once: a restart the same day tells nothing.
    again = s.background()
    quiet_for(s, 5, 2)
    s.stop(again)


def second_for_one_data_file_tells_once(s):
    prepare(s)
    os.mkdir(os.path.join(s.work, "sub"))
    s.set_clock("2027-03-01 10:30:00")
    first = s.background()
    s.server.wait_call("Notify")
    # The same file by another spelling of its path.
    second = s.background("--file", os.path.join("sub", "..", "tavio.dat"), log_name="second.log")
    check(second.wait(timeout=30) == 0, "the second reminder did not exit 0")
    check("in the background already" in s.log_text("second.log"), f"it said {s.log_text('second.log')!r}")
    check(first.poll() is None, "the first reminder ended")
    quiet_for(s, 3, 1)
    s.stop(first)


def ends_when_its_bus_goes(s):
    prepare(s)
    s.set_clock("2027-03-01 10:30:00")
    process = s.background()
    s.server.wait_call("Notify")
    s.server.close()
    s.bus.terminate()
    s.bus.wait()
    check(process.wait(timeout=30) == 0, "the reminder did not exit 0 when its bus went")
    files = s.state_files()
    check(all(name.endswith(".state") for name in files) and len(files) == 1,
          f"left behind: {files}")


def waits_for_a_notification_service(s):
    write_events(s, [("Bob", (1980, 3, 2))])
    s.write_ini("[Settings]\nScanPeriod=14\n")
    s.start_bus()
    s.set_clock("2027-03-01 10:30:00")
    process = s.background()
    poll("a word of the missing service",
         lambda: "No desktop notification service" in s.log_text(), timeout=30)
    check(s.last_checked() is None, "the day was kept as checked though nothing was told")
    s.start_server()
    s.server.wait_call("Notify", timeout=CHECK_WAIT)
    poll("the day to be kept as checked", lambda: s.last_checked() == "2027-03-01")
    check(s.log_text().count("No desktop notification service") == 1, f"said {s.log_text()!r}")
    s.stop(process)


def checked_once_before(s, server=True):
    """A first reminder, on a day with nothing to tell, leaves the state file of the data file;
    a scenario then makes of it what it needs."""
    write_events(s, [("Ada", (1990, 3, 15)), ("Bob", (1980, 3, 2)), ("Cy", (1970, 4, 4))])
    s.write_ini("[Settings]\nScanPeriod=14\n")
    s.start_bus()
    if server:
        s.start_server()
    s.set_clock("2027-02-20 10:30:00")
    first = s.background()
    poll("the day to be kept as checked", lambda: s.last_checked() == "2027-02-20")
    s.stop(first)


def clock_set_back_tells_again(s):
    """A last day checked after today, as a clock once set ahead leaves it, is taken as
    yesterday: today is told, and the clock's word comes once, however many checks see it."""
    checked_once_before(s, server=False)
    with open(s.state_file(), "w") as f:
        f.write("LastChecked=9999-12-31\n")
    # A minute a second: a check every second, none of which can tell without the service.
    s.set_clock("2027-03-01 10:30:00", rate=60)
    process = s.background()
    poll("a word of the missing service",
         lambda: "No desktop notification service" in s.log_text(), timeout=30)
    time.sleep(4)
    check(s.last_checked() == "9999-12-31", "a day was kept as checked though nothing was told")
    s.start_server()
    notify = s.server.wait_call("Notify", timeout=30)
    check(notify["body"] == "Tomorrow: 02/03/2027, Bob (47 years)", f"body {notify['body']!r}")
    poll("today to be kept as checked", lambda: s.last_checked() == "2027-03-01")
    quiet_for(s, 3, 1)
    said = s.log_text().count("The last day checked, 9999-12-31, lies after today, 2027-03-01")
    check(said == 1, f"the clock's word {said} times:\n{s.log_text()}")
    s.stop(process)


def unwritable_state_tells_once(s):
    """A state file that cannot be written, here a directory in its place: the day is told once,
    and that the state cannot be written is said once, however many checks follow."""
    checked_once_before(s)
    state = s.state_file()
    os.remove(state)
    os.mkdir(state)
    s.set_clock("2027-03-01 10:30:00", rate=60)
    process = s.background()
    notify = s.server.wait_call("Notify", timeout=30)
    check(notify["body"] == "Tomorrow: 02/03/2027, Bob (47 years)", f"body {notify['body']!r}")
    # Five checks at a minute a second.
    quiet_for(s, 5, 1)
    said = s.log_text().count("the reminder keeps the days told in memory")
    check(said == 1, f"the unwritable state reported {said} times:\n{s.log_text()}")
    check(process.poll() is None, "the reminder ended")
    s.stop(process)


def click_opens_the_window(s):
    prepare(s)
    s.set_clock("2027-03-01 10:30:00")
    process = s.background()
    notify = s.server.wait_call("Notify")
    s.server.send(f"invoke {notify['id']} default")
    # A process of its own, so it is found by its caption rather than by the reminder's id.
    def found():
        out = s.xdotool("search", "--onlyvisible", "--name", "^Anniversaries", check_rc=False)
        return [int(win) for win in out.split()]
    main = poll("the main window", found)[0]
    s.window_pids.append(int(s.xdotool("getwindowpid", main)))
    # Focused as a desktop would: the window loads its files on its first activation.
    s.xdotool("windowfocus", "--sync", main, check_rc=False)
    s.wait_caption(main, "Anniversaries: 14 days ahead")
    check(process.poll() is None, "the reminder ended when its window opened")
    s.stop(process)


def syncs_before_telling(s):
    """An event the phone adds to the calendar in the morning is told at the notification time:
    the check that tells syncs first."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sync"))
    from servers import Phone, Radicale

    with Radicale() as server:
        # The password reaches --sync through its command, from the environment.
        s.extra_env.update(SYNC_PASSWORD=server.password, XDG_STATE_HOME=s.state)
        write_events(s, [("Cy", (1970, 4, 4))])  # nothing due in the next 14 days here
        s.write_ini("[Settings]\nScanPeriod=14\n[Notify]\nTime=10:00\n")
        s.log = open(os.path.join(s.root, "setup.log"), "wb")
        code = s.run_program("--sync-setup", server.url, "--user", server.user,
                             "--password-command", 'printf "%s\\n" "$SYNC_PASSWORD"')
        check(code == 0, "--sync-setup failed:\n" + s.log_text("setup.log"))
        with open(s.ini_path()) as f:
            calendar = next(line.split("=", 1)[1].strip() for line in f
                            if line.startswith("Calendar="))
        s.start_bus()
        s.start_server()
        s.set_clock("2027-03-01 09:59:30")
        process = s.background()
        quiet_for(s, 5, 0)
        Phone(server, calendar).put_yearly("dora.ics", "Dora", "19850302")
        notify = s.server.wait_call("Notify", timeout=CHECK_WAIT)
        check(notify["body"] == "Tomorrow: 02/03/2027, Dora (42 years)",
              f"body {notify['body']!r}\n{s.log_text()}")
        check(("Dora", day_number(1985, 3, 2)) in records(open(s.data_path(), "rb").read()),
              "the phone's event is not in the data file")
        s.stop(process)


def held_removals_stop_its_syncs(s):
    """A calendar made anew on the server: the sync before telling holds the removals back and
    the reminder reports it, then syncs no more by itself, so that the events are neither
    removed here nor sent back before the user says which."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sync"))
    from servers import Phone, Radicale

    with Radicale() as server:
        s.extra_env.update(SYNC_PASSWORD=server.password, XDG_STATE_HOME=s.state)
        events = [(f"Friend {n}", (1970 + n, 4, 4)) for n in range(7)]
        write_events(s, events)
        s.write_ini("[Settings]\nScanPeriod=14\n[Notify]\nTime=10:00\n")
        s.log = open(os.path.join(s.root, "setup.log"), "wb")
        code = s.run_program("--sync-setup", server.url, "--user", server.user,
                             "--password-command", 'printf "%s\\n" "$SYNC_PASSWORD"')
        check(code == 0, "--sync-setup failed:\n" + s.log_text("setup.log"))
        check(s.run_program("--sync") == 0, "--sync failed:\n" + s.log_text("setup.log"))
        with open(s.ini_path()) as f:
            calendar = next(line.split("=", 1)[1].strip() for line in f
                            if line.startswith("Calendar="))
        phone = Phone(server, calendar)
        check(len(phone.hrefs()) == 7, "the first sync did not send the events")
        r = phone.session.delete(phone.calendar)
        check(r.status_code in (200, 204), f"DELETE {r.status_code}")
        r = phone.session.request("MKCALENDAR", phone.calendar)
        check(r.status_code == 201, f"MKCALENDAR {r.status_code}")
        synced = open(s.data_path(), "rb").read()
        s.start_bus()
        s.start_server()
        # A minute a second: the syncs by themselves, every 15 minutes, come every 15 seconds.
        s.set_clock("2027-03-01 09:59:30", rate=60)
        process = s.background()
        poll("the held removals to be reported",
             lambda: "nothing was removed here" in s.log_text(), timeout=CHECK_WAIT)
        time.sleep(40)
        said = s.log_text().count("nothing was removed here")
        check(said == 1, f"held back {said} times:\n{s.log_text()}")
        check(phone.hrefs() == [], f"the events were sent back: {phone.hrefs()}")
        check(open(s.data_path(), "rb").read() == synced, "the data file changed")
        s.stop(process)


def refused_password_is_asked_once(s):
    """A server that refuses the password is asked once: the reminder tells all the same, says
    so once, and syncs no more by itself, so that a changed password does not lock the
    account."""
    import http.server
    import threading

    asked = []

    class Refusing(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def refuse(self):
            self.rfile.read(int(self.headers.get("Content-Length") or 0))
            asked.append(self.command)
            self.send_response(401)
            self.send_header("WWW-Authenticate", 'Basic realm="dav"')
            self.send_header("Content-Length", "0")
            self.end_headers()

        do_REPORT = do_PROPFIND = do_GET = do_PUT = do_DELETE = refuse

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Refusing)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        s.extra_env.update(SYNC_PASSWORD="not-the-real-one")
        prepare(s, "[Settings]\nScanPeriod=14\n[Sync]\n"
                   f"Calendar=http://127.0.0.1:{server.server_address[1]}/cal/\nUser=u\n"
                   'PasswordCommand=printf "%s\\n" "$SYNC_PASSWORD"\n')
        s.set_clock("2027-03-01 10:30:00")
        process = s.background()
        first = s.server.wait_call("Notify", timeout=CHECK_WAIT)
        check("Bob" in first["body"], f"first body {first['body']!r}")
        check(len(asked) == 1, f"the server was asked {asked}")
        s.set_clock("2027-03-04 10:30:00")
        poll("a second notification", lambda: len(s.notifies()) >= 2, timeout=CHECK_WAIT)
        check(len(asked) == 1, f"the server was asked again: {asked}")
        said = [line for line in s.log_text().splitlines() if ": HTTP 401" in line]
        check(len(said) == 1, f"the refusal was said {len(said)} times:\n{s.log_text()}")
        check("not-the-real-one" not in s.log_text(), "the password was printed")
        s.stop(process)
    finally:
        server.shutdown()
        server.server_close()


SCENARIOS = {
    "background_syncs_before_telling": syncs_before_telling,
    "background_tells_at_the_chosen_time": tells_at_the_chosen_time,
    "background_restart_same_day_tells_nothing": restart_same_day_tells_nothing,
    "background_three_days_away": three_days_away_tells_what_was_crossed_once,
    "background_second_for_one_data_file": second_for_one_data_file_tells_once,
    "background_ends_when_its_bus_goes": ends_when_its_bus_goes,
    "background_waits_for_a_notification_service": waits_for_a_notification_service,
    "background_click_opens_the_window": click_opens_the_window,
    "background_clock_set_back": clock_set_back_tells_again,
    "background_unwritable_state": unwritable_state_tells_once,
    "background_held_removals_stop_its_syncs": held_removals_stop_its_syncs,
    "background_refused_password_is_asked_once": refused_password_is_asked_once,
}

if __name__ == "__main__":
    run(SCENARIOS, BackgroundSession)
