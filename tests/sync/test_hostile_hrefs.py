#!/usr/bin/python3
"""--sync and --sync-setup against a scripted server whose answers name objects, calendars or
address books outside the collection the user chose: on another host or port, in another
collection, or through dot segments and encoded slashes. Nothing outside is fetched, changed or
removed, no request goes to another host, and each such href is named in the report.
Usage: test_hostile_hrefs.py PROGRAM [unittest arguments]"""

import hashlib
import http.server
import os
import re
import shutil
import subprocess
import sys
import threading
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_misbehaving as scripted  # noqa: E402
from servers import day_number, records  # noqa: E402
from test_misbehaving import OBJECT, ScriptedServer, multistatus  # noqa: E402

HERE = ("Here", day_number(1990, 3, 3))
FROM_SERVER = ("From the server", day_number(1980, 1, 2))
ELSEWHERE_DAY = day_number(1970, 5, 5)
ELSEWHERE = OBJECT.replace("UID:a", "UID:h").replace("19800102", "19700505").replace(
    "SUMMARY:From the server", "SUMMARY:Elsewhere")
# What the program may write to: the object the calendar holds, and the new ones it makes.
OWN_OBJECT = re.compile(r"^/cal/(a|[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})\.ics$")


class ServerAt(ScriptedServer):
    """The scripted server on another loopback address."""

    def __init__(self, host, behaviour):
        http.server.ThreadingHTTPServer.__init__(self, (host, 0), scripted.Script)
        self.behaviour = behaviour
        self.requests = []
        self.thread = threading.Thread(target=self.serve_forever, daemon=True)
        self.thread.start()


def response(href, etag, data=None, prop="calendar-data", ns="c"):
    content = f"<d:getetag>{etag}</d:getetag>"
    if data is not None:
        escaped = data.replace("&", "&amp;").replace("<", "&lt;")
        content += f"<{ns}:{prop}>{escaped}</{ns}:{prop}>"
    return (f"<d:response><d:href>{href}</d:href><d:propstat><d:prop>{content}</d:prop>"
            "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>")


def answer_anything(handler, body):
    handler.answer(204 if handler.command in ("DELETE", "PUT") else 207,
                   multistatus([]) if handler.command not in ("DELETE", "PUT") else b"",
                   headers=[("ETag", '"x"')])


def calendar(objects, listed, via="report"):
    """A calendar at /cal/ that keeps what is put in `objects` (path -> (etag, data)) and lists
    beside them `listed` (href -> (etag, data)) as the server names them; listed by a
    sync-collection report, or by PROPFIND after refusing that report as unsupported. Its
    multiget answers with everything it lists, asked for or not."""

    def everything(with_data):
        return multistatus([response(h, e, d if with_data else None) for h, (e, d) in objects.items()]
                           + [response(h, e, d if with_data else None) for h, (e, d) in listed.items()])

    def behaviour(handler, body):
        if handler.command == "PUT":
            etag = f'"{len(handler.server.requests)}"'
            objects[handler.path] = (etag, body.decode())
            handler.answer(201, headers=[("ETag", etag)])
        elif handler.command == "DELETE":
            objects.pop(handler.path, None)
            handler.answer(204)
        elif handler.command == "REPORT" and b"sync-collection" in body:
            if via == "report":
                handler.answer(207, everything(False))
            else:
                handler.answer(403)
        elif handler.command == "PROPFIND":
            handler.answer(207, everything(False))
        elif handler.command == "REPORT":
            handler.answer(207, everything(True))
        else:
            handler.answer(405)
    return behaviour


class Scripted(scripted.ScriptedHome):
    def fresh(self):
        """A home as before a first sync: the data file holds HERE, no state."""
        shutil.rmtree(os.path.join(self.home, "state"), ignore_errors=True)
        self.write_data(HERE)

    def other_host(self):
        other = ServerAt("127.0.0.2", answer_anything)
        self.addCleanup(other.stop)
        return other

    def other_port(self):
        other = ScriptedServer(answer_anything)
        self.addCleanup(other.stop)
        return other

    def named(self, output, ending):
        return [line for line in output.splitlines() if line.endswith(ending)]


class HostileServer(Scripted):
    def assert_wrote_only_own_objects(self, server):
        writes = [(r[0], r[1]) for r in server.requests if r[0] in ("PUT", "DELETE")]
        self.assertTrue(writes)
        for method, path in writes:
            self.assertRegex(path, OWN_OBJECT, method)

    def outside_rows(self):
        """(row, href as listed, what the report names it by, None when it is the calendar)."""
        host = self.other_host()
        port = self.other_port()
        return [host, port], [
            ("another host", f"http://127.0.0.2:{host.port}/cal/a.ics", f"127.0.0.2:{host.port}/cal/a.ics"),
            ("another port", f"http://127.0.0.1:{port.port}/cal/a.ics", f"127.0.0.1:{port.port}/cal/a.ics"),
            ("another scheme", "https://127.0.0.1:1/cal/a.ics", "https://127.0.0.1:1/cal/a.ics"),
            ("another collection", "/other/a.ics", "/other/a.ics"),
            ("dot segments", "/cal/../secret/a.ics", "/secret/a.ics"),
            ("encoded dot segments", "/cal/%2e%2e/x.ics", "/x.ics"),
            ("a sub-collection's object", "/cal/sub/a.ics", "/cal/sub/a.ics"),
            ("an encoded slash", "/cal/sub%2Fa.ics", "/cal/sub%2Fa.ics"),
            ("an encoded slash and dots", "/cal/..%2Fx.ics", "/cal/..%2Fx.ics"),
            ("the calendar without its slash", "/cal", None),
        ]

    def test_objects_outside_the_calendar_are_left_alone(self):
        others, rows = self.outside_rows()
        for row, href, shown in rows:
            for via in ("report", "propfind"):
                with self.subTest(row=row, listing=via):
                    self.fresh()
                    objects = {"/cal/a.ics": ('"1"', OBJECT)}
                    listed = {href: ('"h1"', ELSEWHERE)}
                    server = self.serve(calendar(objects, listed, via))
                    # Synced, then the outside object's event (were it here) renamed, then all
                    # removed here: never a write outside the calendar.
                    outputs = []
                    for here in ([HERE],
                                 [HERE, FROM_SERVER, ("Renamed", ELSEWHERE_DAY)],
                                 []):
                        if outputs:
                            self.write_data(*here)
                        result = self.sync()
                        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                        outputs.append(result.stdout)
                        if len(outputs) == 1:
                            with open(self.data, "rb") as f:
                                self.assertEqual(sorted(records(f.read())), [FROM_SERVER, HERE])
                    for output in outputs:
                        lines = self.named(output, ": not in the calendar.")
                        if shown is None:
                            self.assertEqual(lines, [], output)
                        else:
                            self.assertEqual(len(lines), 1, output)
                            self.assertTrue(lines[0].startswith("Left alone on the server: "), output)
                            self.assertIn(shown, lines[0])
                    self.assert_wrote_only_own_objects(server)
                    self.assertEqual(listed, {href: ('"h1"', ELSEWHERE)})
                    for other in others:
                        self.assertEqual(other.requests, [])

    def write_state(self, calendar_url, token, entries):
        key = os.path.abspath(self.data).encode() + b"\n" + calendar_url.encode()
        folder = os.path.join(self.home, "state", "anniversaries")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "sync-" + hashlib.sha256(key).hexdigest()[:32] + ".state")
        with open(path, "w") as f:
            f.write("anniversaries sync state 1\n")
            f.write(f"token\t{token}\n")
            for href, etag, uid, day, description in entries:
                f.write(f"object\t{urllib.parse.quote(href, safe='')}\t{etag}\t{uid}\t{day}\t"
                        f"{urllib.parse.quote(description)}\n")

    def test_what_an_older_sync_remembered_outside_is_not_acted_on(self):
        """A state written before hrefs were checked may remember an object outside the
        calendar; a report from its token says nothing of it, so only the state names it."""
        host = self.other_host()
        rows = [("another host", f"http://127.0.0.2:{host.port}/cal/a.ics"),
                ("another collection", "http://127.0.0.1:{port}/other/a.ics"),
                ("the calendar without its slash", "http://127.0.0.1:{port}/cal")]
        for row, href in rows:
            for here in ([HERE], [HERE, ("Renamed", ELSEWHERE_DAY)]):
                with self.subTest(row=row, here=here):
                    self.fresh()
                    objects = {}

                    def behaviour(handler, body):
                        if handler.command == "REPORT" and b">t1<" in body:
                            handler.answer(207, multistatus([], token="t2"))
                        else:
                            calendar(objects, {})(handler, body)
                    server = self.serve(behaviour)
                    href = href.format(port=server.port)
                    self.write_state(f"http://127.0.0.1:{server.port}/cal/", "t1",
                                     [(href, '"h1"', "h", "19700505", "Elsewhere")])
                    self.write_data(*here)
                    for run in range(2):
                        result = self.sync()
                        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                        lines = self.named(result.stdout, ": not in the calendar.")
                        # Named by the sync that forgets it, then forgotten.
                        self.assertEqual(len(lines), 1 - run, result.stdout)
                    self.assert_wrote_only_own_objects(server)
                    self.assertEqual(host.requests, [])
                    with open(self.data, "rb") as f:
                        self.assertEqual(sorted(records(f.read())), sorted(here))

    def test_a_bad_object_is_fetched_alone_and_left_alone(self):
        for row, bad in (("Latin-1", b"Caf\xe9"), ("overlong", b"\xc0\xaf"), ("NUL", b"a\x00b"),
                         ("lone surrogate", b"\xed\xa0\x80")):
            with self.subTest(row=row):
                self.fresh()
                good = response("/cal/a.ics", '"1"', OBJECT).encode()
                broken = response("/cal/bad.ics", '"2"', ELSEWHERE).encode().replace(
                    b"SUMMARY:Elsewhere", b"SUMMARY:" + bad)
                multigets = []
                put = []

                def behaviour(handler, body):
                    if handler.command == "REPORT" and b"sync-collection" in body:
                        handler.answer(207, multistatus([response(h, '"1"') for h in ["/cal/a.ics"] + put]
                                                        + [response("/cal/bad.ics", '"2"')]))
                    elif handler.command == "REPORT":
                        multigets.append(body)
                        asked = [r for href, r in ((b"/cal/a.ics", good), (b"/cal/bad.ics", broken))
                                 if href in body]
                        whole = multistatus([])
                        handler.answer(207, whole.replace(b"<d:sync-token>", b"".join(asked) + b"<d:sync-token>"))
                    elif handler.command == "PUT":
                        put.append(handler.path)
                        handler.answer(201, headers=[("ETag", '"1"')])
                    else:
                        handler.answer(405)
                self.serve(behaviour)
                for run in range(2):
                    result = self.sync()
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                    lines = [line for line in result.stdout.splitlines() if "bad.ics" in line]
                    self.assertEqual(len(lines), 1, result.stdout)
                    self.assertTrue(lines[0].startswith("Left alone on the server: "), result.stdout)
                with open(self.data, "rb") as f:
                    self.assertEqual(sorted(records(f.read())), [FROM_SERVER, HERE])
                # The batch, then each of its objects alone; the next sync knows the bad one.
                self.assertEqual(len(multigets), 3)

    def test_a_refused_report_is_reported_with_its_own_status(self):
        for status in (403, 412):
            with self.subTest(status=status):
                def behaviour(handler, body):
                    if handler.command == "REPORT":
                        handler.answer(status)
                    else:
                        handler.answer(405)
                server = self.serve(behaviour)
                result = self.sync()
                self.assert_failed(result, f"127.0.0.1:{server.port}/cal/", f"HTTP {status}")
                self.assertNotIn("405", result.stderr)


def card(uid, name, bday, extra=""):
    return (f"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:{uid}\r\nFN:{name}\r\nN:{name};;;;\r\n"
            f"BDAY:{bday}\r\n{extra}END:VCARD\r\n")


ANNA = ("Anna Smith's birthday", day_number(1604, 4, 12))


class HostileAddressBook(Scripted):
    def serve_book(self, cards):
        """The calendar at /cal/ empty, an address book at /book/ listing `cards`
        (href -> data); its multiget answers with every card it lists."""
        objects = {}

        def behaviour(handler, body):
            if not handler.path.startswith("/book"):
                return calendar(objects, {})(handler, body)
            if handler.command == "REPORT" and b"sync-collection" in body:
                handler.answer(207, multistatus([response(h, '"1"') for h in cards]))
            elif handler.command == "REPORT":
                handler.answer(207, multistatus([response(h, '"1"', d, "address-data", "a")
                                                 for h, d in cards.items()]).replace(
                    b'xmlns:d="DAV:"', b'xmlns:d="DAV:" xmlns:a="urn:ietf:params:xml:ns:carddav"'))
            else:
                handler.answer(405)
        server = self.serve(behaviour)
        with open(os.path.join(self.home, "config", "Tavio.Ini"), "a") as f:
            f.write(f"AddressBook=http://127.0.0.1:{server.port}/book/\n")
        return server

    def test_cards_outside_the_address_book_are_left_alone(self):
        host = self.other_host()
        for row, href, shown in (
                ("another host", f"http://127.0.0.2:{host.port}/book/bob.vcf", f"127.0.0.2:{host.port}/book/bob.vcf"),
                ("another collection", "/other/bob.vcf", "/other/bob.vcf"),
                ("dot segments", "/book/../bob.vcf", "/bob.vcf"),
                ("the address book without its slash", "/book", None)):
            with self.subTest(row=row):
                self.fresh()
                self.serve_book({"/book/anna.vcf": card("anna", "Anna Smith", "--04-12"),
                                 href: card("bob", "Bob Jones", "1970-05-05")})
                result = self.sync()
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                lines = self.named(result.stdout, ": not in the address book.")
                if shown is None:
                    self.assertEqual(lines, [], result.stdout)
                else:
                    self.assertEqual(len(lines), 1, result.stdout)
                    self.assertTrue(lines[0].startswith("Skipped in the address book: "))
                    self.assertIn(shown, lines[0])
                with open(self.data, "rb") as f:
                    self.assertEqual(sorted(records(f.read())), [ANNA, HERE])
                self.assertEqual(host.requests, [])

    def test_a_card_over_the_bound_is_left_alone(self):
        self.serve_book({"/book/anna.vcf": card("anna", "Anna Smith", "--04-12"),
                         "/book/big.vcf": card("big", "Big Card", "1970-05-05",
                                               "NOTE:" + "x" * (1100 * 1024) + "\r\n")})
        result = self.sync()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("Skipped in the address book: http://127.0.0.1:", result.stdout)
        self.assertIn("/book/big.vcf: larger than 1 MB.", result.stdout)
        with open(self.data, "rb") as f:
            self.assertEqual(sorted(records(f.read())), [ANNA, HERE])


class HostileDiscovery(scripted.ScriptedHome):
    """--sync-setup, where the server's answers name places on another host."""

    def run_setup(self, url, *extra):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
               "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
               "XDG_STATE_HOME": os.path.join(self.home, "state"), "LANG": "en_GB.UTF-8",
               "SYNC_PASSWORD": scripted.PASSWORD, "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent"}
        return subprocess.run([scripted.PROGRAM, "--file", self.data, "--sync-setup", url, "--user", "u",
                               "--password-command", 'printf "%s\\n" "$SYNC_PASSWORD"', *extra],
                              cwd=self.home, env=env, capture_output=True, text=True, timeout=60)

    @staticmethod
    def props(href, inner):
        return (f"<d:response><d:href>{href}</d:href><d:propstat><d:prop>{inner}</d:prop>"
                "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>")

    def serve_places(self, places):
        """Answers a PROPFIND of each path in `places` with its responses."""
        def behaviour(handler, body):
            if handler.command == "PROPFIND" and handler.path in places:
                handler.answer(207, multistatus(places[handler.path]).replace(
                    b'xmlns:d="DAV:"', b'xmlns:d="DAV:" xmlns:a="urn:ietf:params:xml:ns:carddav"'))
            else:
                handler.answer(404)
        server = ScriptedServer(behaviour)
        self.addCleanup(server.stop)
        return server

    def test_places_on_another_host_are_not_followed(self):
        other = ServerAt("127.0.0.2", answer_anything)
        self.addCleanup(other.stop)
        elsewhere = f"http://127.0.0.2:{other.port}"
        calendar_type = "<d:resourcetype><d:collection/><c:calendar/></d:resourcetype>"
        book_type = "<d:resourcetype><d:collection/><a:addressbook/></d:resourcetype>"
        home = self.props("/home/", "<d:resourcetype><d:collection/></d:resourcetype>")
        for row, places, extra, named in (
                ("principal", {"/": [self.props("/", "<d:current-user-principal><d:href>"
                                               f"{elsewhere}/p/</d:href></d:current-user-principal>")]},
                 (), f"{elsewhere}/p/"),
                ("calendar home", {"/": [self.props("/", "<c:calendar-home-set><d:href>"
                                                   f"{elsewhere}/home/</d:href></c:calendar-home-set>")]},
                 (), f"{elsewhere}/home/"),
                ("calendar in the home", {
                    "/": [self.props("/", "<c:calendar-home-set><d:href>/home/</d:href></c:calendar-home-set>")],
                    "/home/": [home, self.props(f"{elsewhere}/home/cal/", calendar_type
                                                + "<d:displayname>Anniversaries</d:displayname>")]},
                 (), f"{elsewhere}/home/cal/"),
                ("the calendar itself", {"/cal/": [self.props(f"{elsewhere}/cal/", calendar_type)]},
                 (), f"{elsewhere}/cal/"),
                ("address book home", {
                    "/cal/": [self.props("/cal/", calendar_type + "<d:current-user-principal><d:href>/p/"
                                         "</d:href></d:current-user-principal>")],
                    "/p/": [self.props("/p/", "<a:addressbook-home-set><d:href>"
                                       f"{elsewhere}/books/</d:href></a:addressbook-home-set>")]},
                 ("--address-book", "Family"), f"{elsewhere}/books/"),
                ("address book in the home", {
                    "/cal/": [self.props("/cal/", calendar_type + "<a:addressbook-home-set><d:href>/books/"
                                         "</d:href></a:addressbook-home-set>")],
                    "/books/": [self.props("/books/", "<d:resourcetype><d:collection/></d:resourcetype>"),
                                self.props(f"{elsewhere}/books/family/", book_type
                                           + "<d:displayname>Family</d:displayname>")]},
                 ("--address-book", "Family"), f"{elsewhere}/books/family/")):
            with self.subTest(row=row):
                server = self.serve_places(places)
                start = "/cal/" if "/cal/" in places else "/"
                result = self.run_setup(f"http://127.0.0.1:{server.port}{start}", *extra)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(named, result.stderr)
                self.assertIn("not followed", result.stderr)
                self.assertNotIn(scripted.PASSWORD, result.stderr)
                self.assertEqual(other.requests, [])
                self.assertFalse(os.path.exists(os.path.join(self.home, "config", "Tavio.Ini")))


if __name__ == "__main__":
    scripted.PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
