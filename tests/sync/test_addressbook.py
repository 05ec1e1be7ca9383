#!/usr/bin/python3
"""Birthdays and anniversaries from an address book on a CardDAV server, through --sync, against
real servers, with a phone writing cards beside the program.
Usage: test_addressbook.py PROGRAM [unittest arguments]"""

import os
import re
import shutil
import sys
import unittest
import xml.etree.ElementTree as ET

import requests

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from servers import Phone, Program, Radicale, Xandikos, day_number  # noqa: E402

PROGRAM = None
SAMPLES = os.path.join(HERE, "..", "fuzz", "corpus", "fuzz_vcard")


def sample(name, uid):
    """A golden vCard sample as an address book exported it, with the UID a server keeps it by."""
    with open(os.path.join(SAMPLES, name), "rb") as f:
        text = f.read().decode("utf-8")
    return re.sub(r"(VERSION:[^\r\n]*\r?\n)", lambda m: m.group(1) + f"UID:{uid}\r\n", text, count=1)


def card(uid, name, bday):
    return (f"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:{uid}\r\nFN:{name}\r\nN:{name};;;;\r\n"
            f"BDAY:{bday}\r\nEND:VCARD\r\n")


ANNA = ("Anna Smith's birthday", day_number(1604, 4, 12))
ANNA_WED = ("Anna Smith's anniversary", day_number(2010, 6, 5))
CARLA = ("Carla Lee's birthday", day_number(1604, 2, 29))
CARLA_WED = ("Carla Lee's anniversary", day_number(2001, 9, 8))
DAN = ("Dan Brown's birthday", day_number(1975, 7, 1))
DAN_MOVED = ("Dan Brown's birthday", day_number(1975, 7, 2))


def contact_counts(output):
    m = re.search(r"^From the address book: (\d+) added, (\d+) changed, (\d+) removed\.$", output, re.M)
    return tuple(map(int, m.groups())) if m else None


class AddressBookAgainstServer:
    server_class = None

    def setUp(self):
        self.server = self.server_class()
        self.server.start()
        self.addCleanup(self.server.stop)
        self.device = Program(PROGRAM, self.server)
        self.addCleanup(shutil.rmtree, self.device.home, True)
        self.device.write_events([])
        self.http = requests.Session()
        self.addCleanup(self.http.close)
        self.http.auth = (self.server.user, self.server.password)
        self.book = self.make_book()
        result = self.device.setup("--address-book", "Family")
        self.assertEqual(result.returncode, 0, result.stderr + result.stdout)
        self.assertIn(f"AddressBook={self.book}", self.device.settings())
        calendar = re.search(r"^Calendar=(.*)$", self.device.settings(), re.M).group(1)
        self.calendar = Phone(self.server, calendar)

    def propfind(self, url, prop, depth="0"):
        body = (f'<propfind xmlns="DAV:" xmlns:A="urn:ietf:params:xml:ns:carddav"><prop>{prop}'
                "</prop></propfind>")
        r = self.http.request("PROPFIND", url, data=body.encode(),
                              headers={"Depth": depth, "Content-Type": "application/xml"})
        self.assertEqual(r.status_code, 207, r.text)
        return ET.fromstring(r.content)

    def absolute(self, href):
        return href if href.startswith("http") else f"http://127.0.0.1:{self.server.port}{href}"

    def make_book(self):
        """A new address book "Family" in the user's address book home, as a phone's app makes it
        (extended MKCOL)."""
        root = self.propfind(self.server.url, "<current-user-principal/>")
        principal = self.absolute(root.find(".//{DAV:}current-user-principal/{DAV:}href").text)
        root = self.propfind(principal, "<A:addressbook-home-set/>")
        home = self.absolute(root.find(
            ".//{urn:ietf:params:xml:ns:carddav}addressbook-home-set/{DAV:}href").text)
        book = home.rstrip("/") + "/family/"
        body = ('<D:mkcol xmlns:D="DAV:" xmlns:A="urn:ietf:params:xml:ns:carddav"><D:set><D:prop>'
                "<D:resourcetype><D:collection/><A:addressbook/></D:resourcetype>"
                "<D:displayname>Family</D:displayname></D:prop></D:set></D:mkcol>")
        r = self.http.request("MKCOL", book, data=body.encode(),
                              headers={"Content-Type": "application/xml"})
        self.assertIn(r.status_code, (200, 201), r.text)
        return book

    def put_card(self, name, text):
        r = self.http.put(self.book + name, data=text.encode("utf-8"),
                          headers={"Content-Type": "text/vcard; charset=utf-8"})
        self.assertIn(r.status_code, (201, 204), r.text)

    def delete_card(self, name):
        r = self.http.delete(self.book + name)
        self.assertIn(r.status_code, (200, 204), r.status_code)

    def sync(self, contacts=None):
        result = self.device.sync()
        self.assertEqual(result.returncode, 0, result.stderr + result.stdout)
        if contacts is not None:
            self.assertEqual(contact_counts(result.stdout), contacts, result.stdout)
        return result.stdout

    def test_added_once(self):
        self.put_card("anna.vcf", sample("google", "anna"))
        self.put_card("carla.vcf", sample("apple-omit-year", "carla"))
        self.sync((4, 0, 0))
        self.assertEqual(self.device.events(), sorted([ANNA, ANNA_WED, CARLA, CARLA_WED]))
        # Nothing changed: nothing added again, and the calendar got each event once.
        self.sync((0, 0, 0))
        self.assertEqual(self.device.events(), sorted([ANNA, ANNA_WED, CARLA, CARLA_WED]))
        summaries = sorted(e[0] for e in self.calendar.events())
        self.assertEqual(summaries, sorted(e[0] for e in [ANNA, ANNA_WED, CARLA, CARLA_WED]))
        # The mapping lives in the sync state, not in the data file: its records are the
        # program's own 264 bytes each, nothing more.
        self.assertEqual(os.path.getsize(self.device.data), 4 * 264)

    def test_deleted_here_is_not_added_again(self):
        self.put_card("dan.vcf", card("dan", "Dan Brown", "1975-07-01"))
        self.sync((1, 0, 0))
        self.device.write_events([])
        self.sync((0, 0, 0))
        self.assertEqual(self.device.events(), [])
        # Another edit of the card that leaves its date brings nothing back either.
        self.put_card("dan.vcf", card("dan", "Dan Brown", "1975-07-01").replace(
            "END:VCARD", "TEL:123\r\nEND:VCARD"))
        self.sync((0, 0, 0))
        self.assertEqual(self.device.events(), [])

    def test_changed_on_the_server_follows(self):
        self.put_card("dan.vcf", card("dan", "Dan Brown", "1975-07-01"))
        self.sync((1, 0, 0))
        self.put_card("dan.vcf", card("dan", "Dan Brown", "1975-07-02"))
        self.sync((0, 1, 0))
        self.assertEqual(self.device.events(), [DAN_MOVED])
        self.assertEqual([e[1] for e in self.calendar.events()], ["19750702"])

    def test_changed_on_both_keeps_the_users(self):
        self.put_card("dan.vcf", card("dan", "Dan Brown", "1975-07-01"))
        self.sync((1, 0, 0))
        mine = ("Dan's birthday party", day_number(1975, 7, 1))
        self.device.write_events([mine])
        self.put_card("dan.vcf", card("dan", "Dan Brown", "1975-07-02"))
        self.sync((0, 0, 0))
        self.assertEqual(self.device.events(), [mine])

    def test_removed_from_the_server(self):
        self.put_card("dan.vcf", card("dan", "Dan Brown", "1975-07-01"))
        self.put_card("anna.vcf", sample("google", "anna"))
        self.sync((3, 0, 0))
        mine = ("Anna's birthday, moved", day_number(1604, 4, 13))
        self.device.write_events([ANNA_WED, DAN, mine])
        self.delete_card("dan.vcf")
        self.delete_card("anna.vcf")
        # Dan's and Anna's anniversary were unchanged here: they go. Anna's birthday, changed
        # here, stays as the user has it.
        self.sync((0, 0, 2))
        self.assertEqual(self.device.events(), [mine])

    def test_state_lost_adds_no_duplicate(self):
        self.put_card("dan.vcf", card("dan", "Dan Brown", "1975-07-01"))
        self.sync((1, 0, 0))
        shutil.rmtree(os.path.join(self.device.home, "state"))
        self.sync((0, 0, 0))
        self.assertEqual(self.device.events(), [DAN])

    def test_stored_day_numbers_meet_the_cards_day(self):
        # Day numbers as an older program or another platform stored them, each read as the
        # program reads every day: half a millisecond added, then cut to the day.
        half_millisecond = 1 / 172800000
        offsets = [-1e-9, 0.0, 0.3, 0.999, -0.8 * half_millisecond]
        people = [f"Dan Brown{n}" for n in range(len(offsets))]
        for n, name in enumerate(people):
            self.put_card(f"dan{n}.vcf", card(f"dan{n}", name, "1975-07-01"))
        stored = [(f"{name}'s birthday", DAN[1] + offset) for name, offset in zip(people, offsets)]
        self.device.write_events(stored)
        # Each card's birthday is the one the list holds: nothing added, the records untouched.
        self.sync((0, 0, 0))
        self.assertEqual(self.device.events(), sorted(stored))
        for n in range(len(offsets)):
            self.delete_card(f"dan{n}.vcf")
        # Gone from the address book, unchanged here: each goes, once.
        self.sync((0, 0, len(offsets)))
        self.assertEqual(self.device.events(), [])


class RadicaleTest(AddressBookAgainstServer, unittest.TestCase):
    server_class = Radicale


class XandikosTest(AddressBookAgainstServer, unittest.TestCase):
    server_class = Xandikos


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
