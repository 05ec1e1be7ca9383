#!/usr/bin/python3
"""The program's --sync against real calendar servers, with a phone writing beside it.
Usage: test_sync.py PROGRAM [unittest arguments]"""

import os
import random
import re
import shutil
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from servers import Phone, Program, Radicale, Xandikos, day_number  # noqa: E402

PROGRAM = None
OBJECTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "objects")

ANN = ("Ann's birthday", day_number(1980, 1, 2))
BOB = ("Bob", day_number(1990, 3, 3))
LEAP = ("Leap day", day_number(1996, 2, 29))
OLD = ("Grandma", day_number(1604, 5, 17))


def make_anew(phone):
    """The calendar deleted on the server and made again, empty, at the same URL."""
    r = phone.session.delete(phone.calendar)
    assert r.status_code in (200, 204), r.status_code
    r = phone.session.request("MKCALENDAR", phone.calendar)
    assert r.status_code == 201, (r.status_code, r.text)


def kept_lines(text):
    """The unfolded lines of an object but those of its event a change here rewrites."""
    changed = ("SUMMARY", "DTSTART", "DTEND", "RRULE", "DTSTAMP", "LAST-MODIFIED", "SEQUENCE",
               "X-ANNIVERSARIES-YEAR-UNKNOWN")
    kept, open_ = [], []
    for line in text.replace("\r\n ", "").replace("\r\n\t", "").splitlines():
        name = re.split(r"[;:]", line, 1)[0].upper()
        if name == "END" and open_:
            open_.pop()
        if not (open_[-1:] == ["VEVENT"] and name in changed):
            kept.append(line)
        if name == "BEGIN":
            open_.append(line.split(":", 1)[1].strip().upper())
    return kept


def counts(output):
    """{'Here': (added, changed, removed), 'There': (...)} from a sync's report."""
    found = {}
    for side, a, c, r in re.findall(r"^(Here|There): (\d+) added, (\d+) changed, (\d+) removed\.$",
                                    output, re.M):
        found[side] = (int(a), int(c), int(r))
    return found


class SyncAgainstServer:
    server_class = None

    def setUp(self):
        self.server = self.server_class()
        self.server.start()
        self.addCleanup(self.server.stop)
        self.device = self.program()
        self.device.write_events([])

    def program(self):
        program = Program(PROGRAM, self.server)
        self.addCleanup(shutil.rmtree, program.home, True)
        return program

    def set_up(self, device):
        result = device.setup()
        self.assertEqual(result.returncode, 0, result.stderr)
        return re.search(r"^Calendar=(.*)$", device.settings(), re.M).group(1)

    def sync(self, device, expect=None):
        result = device.sync()
        self.assertEqual(result.returncode, 0, result.stderr + result.stdout)
        if expect is not None:
            self.assertEqual(counts(result.stdout), expect, result.stdout)
        return result.stdout

    def phone(self, device=None):
        return Phone(self.server, self.set_up(device or self.device))

    def test_first_sync_both_ways_and_alike_once(self):
        self.device.write_events([ANN, BOB])
        phone = self.phone()
        phone.put_yearly("p1.ics", "Carol", "19700415")
        phone.put_yearly("p2.ics", "Bob", "19900303")  # the same as one here
        self.sync(self.device, {"Here": (1, 0, 0), "There": (1, 0, 0)})
        self.assertEqual(self.device.events(), sorted([ANN, BOB, ("Carol", day_number(1970, 4, 15))]))
        self.assertEqual(phone.events(), [("Ann's birthday", "19800102", False),
                                          ("Bob", "19900303", False), ("Carol", "19700415", False)])
        # Nothing changed: nothing done.
        self.sync(self.device, {"Here": (0, 0, 0), "There": (0, 0, 0)})

    def test_changes_here_go_there(self):
        self.device.write_events([ANN, BOB, LEAP])
        phone = self.phone()
        self.sync(self.device)
        self.device.write_events([("Ann", ANN[1]), (BOB[0], day_number(1990, 3, 4)), ("New", day_number(2001, 6, 7))])
        self.sync(self.device, {"Here": (0, 0, 0), "There": (1, 2, 1)})
        self.assertEqual(phone.events(), [("Ann", "19800102", False), ("Bob", "19900304", False),
                                          ("New", "20010607", False)])
        self.assertEqual(len(phone.objects()), 3)

    def test_changes_there_come_here(self):
        self.device.write_events([ANN, BOB])
        phone = self.phone()
        self.sync(self.device)
        objects = phone.objects()
        by_summary = {Phone.summary_of(text).split("'")[0]: href for href, text in objects.items()}
        phone.delete(by_summary["Bob"])
        text = objects[by_summary["Ann"]].replace("SUMMARY:Ann's birthday", "SUMMARY:Annie")
        phone.put(by_summary["Ann"].rsplit("/", 1)[1], text)
        phone.put_yearly("n.ics", "Dora", "19851111")
        self.sync(self.device, {"Here": (1, 1, 1), "There": (0, 0, 0)})
        self.assertEqual(self.device.events(), sorted([("Annie", ANN[1]), ("Dora", day_number(1985, 11, 11))]))

    def test_conflicts_keep_both_and_the_changed_one(self):
        self.device.write_events([ANN, BOB, LEAP])
        phone = self.phone()
        self.sync(self.device)
        objects = phone.objects()
        href = {Phone.summary_of(t).split("'")[0].split(" ")[0]: h for h, t in objects.items()}
        # Changed both sides differently.
        phone.put(href["Ann"].rsplit("/", 1)[1], objects[href["Ann"]].replace("SUMMARY:Ann's birthday", "SUMMARY:Ann phone"))
        # Removed here, changed there.
        phone.put(href["Bob"].rsplit("/", 1)[1], objects[href["Bob"]].replace("SUMMARY:Bob", "SUMMARY:Bobby"))
        # Changed here, removed there.
        phone.delete(href["Leap"])
        self.device.write_events([("Ann here", ANN[1]), ("Leap day!", LEAP[1])])
        out = self.sync(self.device)
        self.assertEqual(out.count("Conflict:"), 3, out)
        expected = sorted([("Ann here", ANN[1]), ("Ann phone", ANN[1]), ("Bobby", BOB[1]), ("Leap day!", LEAP[1])])
        self.assertEqual(self.device.events(), expected)
        self.assertEqual([e[0] for e in phone.events()], sorted(e[0] for e in expected))
        self.sync(self.device, {"Here": (0, 0, 0), "There": (0, 0, 0)})

    def test_duplicates_are_kept_as_distinct_objects(self):
        self.device.write_events([BOB, BOB])
        phone = self.phone()
        self.sync(self.device, {"Here": (0, 0, 0), "There": (2, 0, 0)})
        self.assertEqual(len(phone.objects()), 2)
        self.sync(self.device, {"Here": (0, 0, 0), "There": (0, 0, 0)})
        self.assertEqual(self.device.events(), [BOB, BOB])

    def test_leap_day_and_year_unknown_reach_another_device_as_they_are(self):
        self.device.write_events([LEAP, OLD, ("Old leap", day_number(1604, 2, 29))])
        phone = self.phone()
        self.sync(self.device)
        self.assertIn(("Grandma", "20000517", True), phone.events())
        other = self.program()
        self.set_up(other)
        self.sync(other, {"Here": (3, 0, 0), "There": (0, 0, 0)})
        self.assertEqual(other.events(), self.device.events())
        self.assertIn("BYMONTHDAY=-1", "".join(phone.objects().values()))

    def test_object_names_as_the_server_spells_them(self):
        """Names a phone chose, which the server lists escaped in its own way, are objects of
        the calendar: read, changed and removed there, none taken for one outside it."""
        phone = self.phone()
        names = {"with space.ics": "Spaced", "caf\u00e9.ics": "Cafe", "a@b+c.ics": "At",
                 "tilde~x.ics": "Tilde", "per%25cent.ics": "Percent"}
        for name, summary in names.items():
            phone.put_yearly(name, summary, "19700415", uid=summary)
        out = self.sync(self.device, {"Here": (5, 0, 0), "There": (0, 0, 0)})
        self.assertNotIn("not in the calendar", out)
        day = day_number(1970, 4, 15)
        self.device.write_events([("Spaced here", day), ("At", day), ("Tilde", day), ("Percent", day)])
        out = self.sync(self.device, {"Here": (0, 0, 0), "There": (0, 1, 1)})
        self.assertNotIn("not in the calendar", out)
        self.assertEqual(phone.events(), [("At", "19700415", False), ("Percent", "19700415", False),
                                          ("Spaced here", "19700415", False),
                                          ("Tilde", "19700415", False)])
        self.sync(self.device, {"Here": (0, 0, 0), "There": (0, 0, 0)})

    def test_transliterated_summary_is_no_change_the_next_time(self):
        phone = self.phone()
        phone.put_yearly("l.ics", "Łukasz", "19900303")
        self.sync(self.device, {"Here": (1, 0, 0), "There": (0, 0, 0)})
        self.assertEqual(self.device.events(), [("Lukasz", BOB[1])])
        self.sync(self.device, {"Here": (0, 0, 0), "There": (0, 0, 0)})
        self.assertIn("SUMMARY:Łukasz", "".join(phone.objects().values()))

    def test_what_is_no_yearly_event_is_left_alone(self):
        phone = self.phone()
        phone.put("timed.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:p\r\nBEGIN:VEVENT\r\nUID:t1\r\n"
                  "DTSTAMP:20240101T000000Z\r\nDTSTART:20240101T100000Z\r\nRRULE:FREQ=YEARLY\r\n"
                  "SUMMARY:Meeting\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
        phone.put_yearly("monthly.ics", "Rent", "20240101", rule="FREQ=MONTHLY")
        phone.put_yearly("twice.ics", "Every other", "20240101", rule="FREQ=YEARLY;INTERVAL=2")
        before = phone.objects()
        self.device.write_events([ANN])
        out = self.sync(self.device, {"Here": (0, 0, 0), "There": (1, 0, 0)})
        self.assertEqual(out.count("Left alone on the server:"), 3, out)
        self.assertEqual(self.device.events(), [ANN])
        after = phone.objects()
        for href, text in before.items():
            self.assertEqual(after[href], text)
        out = self.sync(self.device, {"Here": (0, 0, 0), "There": (0, 0, 0)})
        self.assertEqual(out.count("Left alone on the server:"), 3, out)

    def test_what_a_phone_wrote_beside_title_and_date_stays_through_a_change_here(self):
        phone = self.phone()
        exporters = ["google", "apple", "thunderbird", "evolution", "davx5", "nextcloud"]
        for name in exporters:
            with open(os.path.join(OBJECTS, name + ".ics"), encoding="utf-8", newline="") as f:
                text = f.read()
            phone.put(name + ".ics", text.replace("SUMMARY:Ann's birthday", f"SUMMARY:Ann {name}"))
        self.sync(self.device, {"Here": (6, 0, 0), "There": (0, 0, 0)})
        before = phone.objects()
        # Four renamed here, two moved to another day, one of those in an unknown year.
        changed = {name: (f"Ann {name} renamed", ANN[1]) for name in exporters}
        changed["thunderbird"] = ("Ann thunderbird", day_number(1996, 2, 29))
        changed["davx5"] = ("Ann davx5", day_number(1604, 7, 8))
        self.device.write_events(list(changed.values()))
        self.sync(self.device, {"Here": (0, 0, 0), "There": (0, 6, 0)})
        after = phone.objects()
        self.assertEqual(sorted(after), sorted(before))
        for href, text in after.items():
            name = href.rsplit("/", 1)[1][:-4]
            self.assertEqual(kept_lines(text), kept_lines(before[href]), name)
            self.assertEqual(Phone.summary_of(text), changed[name][0])
        starts = {e[0]: e[1:] for e in phone.events()}
        self.assertEqual(starts["Ann thunderbird"], ("19960229", False))
        self.assertEqual(starts["Ann davx5"], ("20000708", True))
        self.assertEqual(starts["Ann google renamed"], ("19800102", False))
        self.sync(self.device, {"Here": (0, 0, 0), "There": (0, 0, 0)})
        self.assertEqual(self.device.events(), sorted(changed.values()))

    def test_an_earlier_export_in_the_calendar_is_no_second_event(self):
        grandpa = ("Grandpa", day_number(1604, 9, 10))
        self.device.write_events([OLD, grandpa, ANN])
        exported = os.path.join(self.device.home, "export.ics")
        result = self.device.run("--export", exported)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(exported, encoding="utf-8", newline="") as f:
            calendar = f.read()
        phone = self.phone()
        # A calendar that imported it: one year-unknown event as the export writes it, one
        # without the marker, as an older export left it out.
        for i, event in enumerate(calendar.split("BEGIN:VEVENT\r\n")[1:]):
            event = event.split("END:VEVENT\r\n")[0]
            if "SUMMARY:Grandma" in event:
                event = event.replace("X-ANNIVERSARIES-YEAR-UNKNOWN:TRUE\r\n", "")
            phone.put(f"imported{i}.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\n"
                      "BEGIN:VEVENT\r\n" + event + "END:VEVENT\r\nEND:VCALENDAR\r\n")
        self.sync(self.device, {"Here": (0, 0, 0), "There": (0, 0, 0)})
        self.assertEqual(self.device.events(), sorted([OLD, grandpa, ANN]))
        self.assertEqual(len(phone.objects()), 3)
        self.assertIn(("Grandpa", "20000910", True), phone.events())

    def test_an_event_without_a_title_is_left_alone_and_none_goes_up(self):
        phone = self.phone()
        phone.put_yearly("empty.ics", "", "19800102")
        phone.put("none.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:p\r\nBEGIN:VEVENT\r\nUID:n1\r\n"
                  "DTSTAMP:20240101T000000Z\r\nDTSTART;VALUE=DATE:19800103\r\nRRULE:FREQ=YEARLY\r\n"
                  "END:VEVENT\r\nEND:VCALENDAR\r\n")
        self.device.write_events([("!!", day_number(1980, 1, 4)), BOB])
        for _ in range(2):
            out = self.sync(self.device)
            self.assertEqual(out.count("has no title"), 2, out)
            self.assertEqual(out.count("without a title"), 1, out)
            self.assertEqual(len(phone.objects()), 3)
        self.assertEqual(self.device.events(), sorted([("!!", day_number(1980, 1, 4)), BOB]))

    def test_a_title_with_controls_comes_in_as_one_line(self):
        phone = self.phone()
        phone.put_yearly("t.ics", "Tab\there\\nnewline ", "19900303")
        self.sync(self.device, {"Here": (1, 0, 0), "There": (0, 0, 0)})
        self.assertEqual(self.device.events(), [("Tab here newline", BOB[1])])
        self.sync(self.device, {"Here": (0, 0, 0), "There": (0, 0, 0)})

    def test_two_devices_end_with_the_same_events(self):
        first, second = self.device, self.program()
        first.write_events([ANN, BOB])
        second.write_events([BOB, LEAP])
        self.set_up(first)
        self.set_up(second)
        self.sync(first)
        self.sync(second)
        self.sync(first)
        self.assertEqual(first.events(), sorted([ANN, BOB, LEAP]))
        self.assertEqual(second.events(), first.events())
        second.write_events([ANN, ("Leap", LEAP[1]), OLD])
        first.write_events([ANN, BOB, LEAP, ("Eve", day_number(1999, 12, 24))])
        self.sync(second)
        self.sync(first)
        self.sync(second)
        self.assertEqual(first.events(), sorted([ANN, ("Leap", LEAP[1]), OLD, ("Eve", day_number(1999, 12, 24))]))
        self.assertEqual(second.events(), first.events())

    def test_lost_state_makes_no_duplicate(self):
        self.device.write_events([ANN, BOB, BOB])
        phone = self.phone()
        phone.put_yearly("c.ics", "Carol", "19700415")
        self.sync(self.device)
        for path in self.device.state_files():
            os.remove(path)
        self.sync(self.device, {"Here": (0, 0, 0), "There": (0, 0, 0)})
        with open(self.device.state_files()[0], "wb") as f:
            f.write(b"\x00garbage")
        self.sync(self.device, {"Here": (0, 0, 0), "There": (0, 0, 0)})
        self.assertEqual(len(phone.objects()), 4)
        self.assertEqual(len(self.device.events()), 4)

    def test_killed_at_any_moment_ends_as_if_not_killed(self):
        here = [(f"Here {i}", day_number(1950 + i % 50, 1 + i % 12, 1 + i % 28)) for i in range(120)]
        self.device.write_events(here)
        phone = self.phone()
        for i in range(60):
            phone.put_yearly(f"p{i}.ics", f"There {i}", f"{1960 + i % 40}{1 + i % 12:02}{1 + i % 28:02}")
        random.seed(21)
        for attempt in range(6):
            process = subprocess.Popen([PROGRAM, "--file", self.device.data, "--sync"],
                                       cwd=self.device.home, env=self.device.env(),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(random.uniform(0.02, 0.6))
            process.send_signal(signal.SIGKILL)
            process.wait()
            if attempt == 2:
                # A change on each side between the kills.
                self.device.write_events([e for e in self.device.events() if e[0] != "Here 5"])
                phone.put_yearly("late.ics", "Late", "19991231")
        self.sync(self.device)
        self.sync(self.device, {"Here": (0, 0, 0), "There": (0, 0, 0)})
        expected = sorted([e for e in here if e[0] != "Here 5"]
                          + [(f"There {i}", day_number(1960 + i % 40, 1 + i % 12, 1 + i % 28)) for i in range(60)]
                          + [("Late", day_number(1999, 12, 31))])
        self.assertEqual(self.device.events(), expected)
        self.assertEqual(sorted(e[0] for e in phone.events()), sorted(e[0] for e in expected))

    def synced_then_made_anew(self):
        """50 events here and one from the phone, synced; then the calendar made anew, empty."""
        self.device.write_events([(f"Here {i}", day_number(1950 + i, 1 + i % 12, 1 + i % 28))
                                  for i in range(50)])
        phone = self.phone()
        phone.put_yearly("p.ics", "From the phone", "19700415")
        self.sync(self.device, {"Here": (1, 0, 0), "There": (50, 0, 0)})
        with open(self.device.data, "rb") as f:
            synced = f.read()
        make_anew(phone)
        self.assertEqual(phone.objects(), {})
        return phone, synced

    def assert_held_back(self, result, phone, synced):
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertEqual(result.stdout, "")
        self.assertEqual(len(result.stderr.strip().splitlines()), 1, result.stderr)
        self.assertIn(phone.calendar, result.stderr)
        self.assertIn("51 of the 51 events", result.stderr)
        self.assertIn("--sync --allow-mass-removal", result.stderr)
        with open(self.device.data, "rb") as f:
            self.assertEqual(f.read(), synced)
        self.assertEqual(phone.objects(), {})

    def test_a_calendar_made_anew_removes_here_only_when_allowed(self):
        phone, synced = self.synced_then_made_anew()
        self.assert_held_back(self.device.sync(), phone, synced)
        result = self.device.run("--sync", "--allow-mass-removal")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(counts(result.stdout), {"Here": (0, 0, 51), "There": (0, 0, 0)}, result.stdout)
        self.assertEqual(self.device.events(), [])
        self.assertEqual(phone.objects(), {})
        self.sync(self.device, {"Here": (0, 0, 0), "There": (0, 0, 0)})

    def test_a_calendar_made_anew_gets_the_events_again_at_the_next_sync(self):
        phone, synced = self.synced_then_made_anew()
        self.assert_held_back(self.device.sync(), phone, synced)
        self.sync(self.device, {"Here": (0, 0, 0), "There": (51, 0, 0)})
        with open(self.device.data, "rb") as f:
            self.assertEqual(f.read(), synced)
        summaries = [e[0] for e in phone.events()]
        self.assertEqual(len(summaries), 51)
        self.assertEqual(len(set(summaries)), 51)
        self.sync(self.device, {"Here": (0, 0, 0), "There": (0, 0, 0)})

    def test_exit_statuses_and_forgetting_the_account(self):
        result = self.device.sync()
        self.assertEqual(result.returncode, 2)
        self.assertIn("--sync-setup", result.stderr)
        self.set_up(self.device)
        if self.server.checks_passwords:
            result = self.device.run("--sync", env=self.device.env(SYNC_PASSWORD="wrong"))
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertIn("401", result.stderr)
            self.assertIn(f"127.0.0.1:{self.server.port}", result.stderr)
            self.assertNotIn(self.server.password, result.stderr + result.stdout)
        self.device.write_events([ANN])
        self.sync(self.device)
        result = self.device.run("--sync-setup", "off")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("Calendar=", self.device.settings())
        self.assertNotIn("PasswordCommand=", self.device.settings())
        self.assertEqual(self.device.sync().returncode, 2)
        # The server keeps what it had.
        phone = Phone(self.server, self.set_up(self.device))
        self.assertEqual(len(phone.objects()), 1)

    def test_setup_chooses_a_calendar_by_name_or_url_and_keeps_other_settings(self):
        os.makedirs(os.path.dirname(self.device.settings_path()), exist_ok=True)
        with open(self.device.settings_path(), "w") as f:
            f.write("; mine\n[Settings]\nScanPeriod=9\n")
        first = self.set_up(self.device)
        result = self.device.setup("--calendar", first)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("Chose the calendar", result.stdout)
        result = self.device.setup("--calendar", "Anniversaries")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(first, result.stdout)
        result = self.device.setup("--calendar", "No such calendar")
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn("No calendar named No such calendar", result.stderr)
        self.assertTrue(self.device.settings().startswith("; mine\n[Settings]\nScanPeriod=9\n"), self.device.settings())
        self.assertNotIn(self.server.password, self.device.settings())


class RadicaleTest(SyncAgainstServer, unittest.TestCase):
    server_class = Radicale

    def test_well_known_discovery(self):
        result = self.device.setup(url=f"http://127.0.0.1:{self.server.port}")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("/alice/anniversaries/", result.stdout)


class XandikosTest(SyncAgainstServer, unittest.TestCase):
    server_class = Xandikos

    def test_setup_finds_the_home(self):
        result = self.device.setup()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("/calendars/", result.stdout)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
