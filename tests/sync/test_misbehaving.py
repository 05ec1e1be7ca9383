#!/usr/bin/python3
"""--sync against a scripted server that misbehaves in one way per test: the program fails with
status 1 and one message naming the URL and what went wrong, and the data file holds nothing
that was not received whole. Usage: test_misbehaving.py PROGRAM [unittest arguments]"""

import base64
import http.server
import os
import shutil
import socket
import struct
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from servers import day_number, record, records  # noqa: E402

PROGRAM = None
PASSWORD = "not-the-real-one"

OBJECT = ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:p\r\nBEGIN:VEVENT\r\nUID:a\r\n"
          "DTSTAMP:20240101T000000Z\r\nDTSTART;VALUE=DATE:19800102\r\nRRULE:FREQ=YEARLY\r\n"
          "SUMMARY:From the server\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")


def multistatus(responses, token="t1"):
    return ('<?xml version="1.0"?><d:multistatus xmlns:d="DAV:" '
            'xmlns:c="urn:ietf:params:xml:ns:caldav">' + "".join(responses)
            + f"<d:sync-token>{token}</d:sync-token></d:multistatus>").encode()


def listing():
    return multistatus(['<d:response><d:href>/cal/a.ics</d:href><d:propstat><d:prop>'
                        '<d:getetag>"1"</d:getetag></d:prop>'
                        '<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>'])


def multiget(data=OBJECT):
    escaped = data.replace("&", "&amp;").replace("<", "&lt;")
    return multistatus(['<d:response><d:href>/cal/a.ics</d:href><d:propstat><d:prop>'
                        f'<d:getetag>"1"</d:getetag><c:calendar-data>{escaped}</c:calendar-data>'
                        '</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>'])


class Script(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def handle_any(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0) or 0))
        server = self.server
        server.requests.append((self.command, self.path, dict(self.headers), body))
        server.behaviour(self, body)

    do_GET = do_PUT = do_DELETE = do_REPORT = do_PROPFIND = handle_any


class ScriptedServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, behaviour):
        super().__init__(("127.0.0.1", 0), Script)
        self.behaviour = behaviour
        self.requests = []
        self.thread = threading.Thread(target=self.serve_forever, daemon=True)
        self.thread.start()

    @property
    def port(self):
        return self.server_address[1]

    def stop(self):
        self.shutdown()
        self.server_close()


def well_behaved(handler, body):
    if handler.command == "REPORT" and b"sync-collection" in body:
        handler.answer(207, listing())
    elif handler.command == "REPORT":
        handler.answer(207, multiget())
    elif handler.command == "PUT":
        handler.answer(201, headers=[("ETag", '"2"')])
    else:
        handler.answer(405)


class ScriptedHome(unittest.TestCase):
    """A home of the program's own with one event, synced with a scripted server."""

    def setUp(self):
        self.fresh_home()

    def fresh_home(self):
        self.home = tempfile.mkdtemp(prefix="tavio-misbehaving-")
        self.addCleanup(shutil.rmtree, self.home, True)
        self.data = os.path.join(self.home, "tavio.dat")
        self.original = record("Here", day_number(1990, 3, 3))
        with open(self.data, "wb") as f:
            f.write(self.original)

    def serve(self, behaviour, timeout=2, user_info=""):
        server = ScriptedServer(behaviour)
        self.addCleanup(server.stop)
        os.makedirs(os.path.join(self.home, "config"), exist_ok=True)
        with open(os.path.join(self.home, "config", "Tavio.Ini"), "w") as f:
            f.write(f"[Sync]\nCalendar=http://{user_info}127.0.0.1:{server.port}/cal/\nUser=u\n"
                    'PasswordCommand=printf "%s\\n" "$SYNC_PASSWORD"\n'
                    f"Timeout={timeout}\n")
        self.url = f"http://127.0.0.1:{server.port}/cal/"
        return server

    def environment(self):
        """The program's environment: this home alone, no desktop, the password's variable."""
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
               "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
               "XDG_STATE_HOME": os.path.join(self.home, "state"), "LANG": "en_GB.UTF-8",
               "SYNC_PASSWORD": PASSWORD, "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent"}
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        return env

    def sync(self, *options, timeout=60):
        import subprocess

        return subprocess.run([PROGRAM, "--file", self.data, "--sync", *options], cwd=self.home,
                              env=self.environment(), capture_output=True, text=True,
                              timeout=timeout)

    def assert_failed(self, result, *words):
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertEqual(result.stdout, "")
        self.assertEqual(len(result.stderr.strip().splitlines()), 1, result.stderr)
        for word in words:
            self.assertIn(word, result.stderr)
        self.assertNotIn(PASSWORD, result.stderr)
        with open(self.data, "rb") as f:
            self.assertEqual(f.read(), self.original)

    def write_data(self, *events):
        with open(self.data, "wb") as f:
            f.write(b"".join(record(description, day) for description, day in events))


class Misbehaving(ScriptedHome):
    def test_well_behaved_server_for_comparison(self):
        server = self.serve(well_behaved)
        result = self.sync()
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.data, "rb") as f:
            self.assertEqual(sorted(records(f.read())),
                             [("From the server", day_number(1980, 1, 2)), ("Here", day_number(1990, 3, 3))])
        puts = [r for r in server.requests if r[0] == "PUT"]
        self.assertEqual(len(puts), 1)
        self.assertEqual(puts[0][2].get("If-None-Match"), "*")

    def test_user_information_an_older_build_stored_is_neither_sent_nor_printed(self):
        server = self.serve(well_behaved, user_info="u:LEAKED@")
        result = self.sync()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(f" with http://127.0.0.1:{server.port}/cal/.", result.stdout)
        self.assertNotIn("LEAKED", result.stdout + result.stderr)
        basic = "Basic " + base64.b64encode(f"u:{PASSWORD}".encode()).decode()
        self.assertTrue(server.requests)
        for _, path, headers, _ in server.requests:
            self.assertNotIn("LEAKED", path)
            self.assertEqual(headers.get("Authorization"), basic)

    def test_data_file_cut_short_is_named(self):
        self.original += b"x" * 100
        with open(self.data, "wb") as f:
            f.write(self.original)
        self.serve(well_behaved)
        result = self.sync()
        self.assert_failed(result)
        self.assertEqual(result.stderr, f"anniversaries: {self.data}: Read beyond end of file.\n")

    def test_record_that_cannot_be_written_is_named(self):
        with open(os.path.join(self.home, "state"), "w") as f:
            f.write("in the way of the state folder")
        self.serve(well_behaved)
        result = self.sync()
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
        self.assertTrue(result.stderr.startswith(
            f"anniversaries: {os.path.join(self.home, 'state', 'anniversaries')}"), result.stderr)

    def test_nothing_changed_costs_one_request(self):
        with open(self.data, "wb"):
            pass
        self.original = b""
        server = self.serve(well_behaved)
        self.assertEqual(self.sync().returncode, 0)
        for _ in range(2):
            before = len(server.requests)
            result = self.sync()
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn("Here: 0 added, 0 changed, 0 removed.", result.stdout)
            made = server.requests[before:]
            self.assertEqual([(r[0], r[1]) for r in made], [("REPORT", "/cal/")])
            self.assertIn(b"<D:sync-token>t1</D:sync-token>", made[0][3])
            self.assertTrue(made[0][2].get("Authorization", "").startswith("Basic "))

    def test_refused_password(self):
        server = self.serve(lambda h, b: h.answer(401, headers=[("WWW-Authenticate", 'Basic realm="x"')]))
        self.assert_failed(self.sync(), f"http://127.0.0.1:{server.port}/cal/", "HTTP 401")

    def test_server_error(self):
        server = self.serve(lambda h, b: h.answer(500, b"oops"))
        self.assert_failed(self.sync(), f"127.0.0.1:{server.port}/cal/", "HTTP 500")

    def test_precondition_failed_is_never_overwritten(self):
        def behaviour(handler, body):
            if handler.command == "PUT":
                handler.answer(412)
            else:
                well_behaved(handler, body)
        server = self.serve(behaviour)
        result = self.sync()
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("kept changing", result.stderr)
        puts = [r for r in server.requests if r[0] == "PUT"]
        self.assertTrue(puts)
        self.assertTrue(all(r[2].get("If-None-Match") == "*" for r in puts))
        # What came down complete is kept; nothing is lost or doubled.
        with open(self.data, "rb") as f:
            self.assertEqual(sorted(records(f.read())),
                             [("From the server", day_number(1980, 1, 2)), ("Here", day_number(1990, 3, 3))])

    def test_precondition_failed_once_decides_again(self):
        failed = []

        def behaviour(handler, body):
            if handler.command == "PUT" and not failed:
                failed.append(1)
                handler.answer(412)
            else:
                well_behaved(handler, body)
        server = self.serve(behaviour)
        result = self.sync()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(len([r for r in server.requests if r[0] == "PUT"]), 2)

    def test_connection_reset_mid_response(self):
        def behaviour(handler, body):
            if handler.command == "REPORT" and b"multiget" in body:
                whole = multiget()
                handler.send_response(207)
                handler.send_header("Content-Length", str(len(whole)))
                handler.end_headers()
                handler.wfile.write(whole[: len(whole) // 2])
                handler.wfile.flush()
                handler.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                handler.connection.close()
                handler.close_connection = True
            else:
                well_behaved(handler, body)
        server = self.serve(behaviour)
        self.assert_failed(self.sync(), f"127.0.0.1:{server.port}/cal/")

    def test_slow_server_times_out(self):
        def behaviour(handler, body):
            time.sleep(8)
            well_behaved(handler, body)
        self.serve(behaviour)
        started = time.monotonic()
        result = self.sync()
        self.assertLess(time.monotonic() - started, 7)
        self.assert_failed(result, "no answer within 2 seconds")

    def test_oversized_response(self):
        def behaviour(handler, body):
            if handler.command == "REPORT" and b"sync-collection" in body:
                size = 65 * 1024 * 1024
                handler.send_response(207)
                handler.send_header("Content-Length", str(size))
                handler.end_headers()
                chunk = b" " * (1024 * 1024)
                try:
                    for _ in range(65):
                        handler.wfile.write(chunk)
                except OSError:
                    pass
            else:
                well_behaved(handler, body)
        self.serve(behaviour)
        self.assert_failed(self.sync(), "more than 64 MB")

    def test_oversized_object_is_left_alone(self):
        def behaviour(handler, body):
            if handler.command == "REPORT" and b"multiget" in body:
                big = OBJECT.replace("SUMMARY:From the server", "DESCRIPTION:" + "x" * (1100 * 1024))
                handler.answer(207, multiget(big))
            else:
                well_behaved(handler, body)
        self.serve(behaviour)
        result = self.sync()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("larger than 1 MB", result.stdout)

    def test_malformed_xml(self):
        server = self.serve(lambda h, b: h.answer(207, b"<d:multistatus xmlns:d='DAV:'><d:response><d:href>"))
        self.assert_failed(self.sync(), f"127.0.0.1:{server.port}/cal/", "malformed XML")

    def test_malformed_icalendar_is_reported_and_left_alone(self):
        def behaviour(handler, body):
            if handler.command == "REPORT" and b"multiget" in body:
                handler.answer(207, multiget("BEGIN:VCALENDAR\r\nthis is not\r\n"))
            else:
                well_behaved(handler, body)
        self.serve(behaviour)
        result = self.sync()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("a.ics: not readable as iCalendar", result.stdout)

    def storing(self, token=("t1",)):
        """A server that keeps what is put, starting with OBJECT as /cal/a.ics; while
        `lose[0]` holds, it takes each PUT and drops the connection without answering. Its
        listings carry the sync token `token[0]`."""
        objects = {"/cal/a.ics": ('"1"', OBJECT)}
        lose = [False]

        def response(href, etag, data=None):
            prop = f"<d:getetag>{etag}</d:getetag>"
            if data is not None:
                prop += ("<c:calendar-data>" + data.replace("&", "&amp;").replace("<", "&lt;")
                         + "</c:calendar-data>")
            return (f"<d:response><d:href>{href}</d:href><d:propstat><d:prop>{prop}</d:prop>"
                    "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>")

        def behaviour(handler, body):
            if handler.command == "PUT":
                etag = f'"{len(handler.server.requests) + 1}"'
                objects[handler.path] = (etag, body.decode())
                if lose[0]:
                    handler.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                                  struct.pack("ii", 1, 0))
                    handler.connection.close()
                    handler.close_connection = True
                    return
                handler.answer(201, headers=[("ETag", etag)])
            elif handler.command == "DELETE":
                objects.pop(handler.path, None)
                handler.answer(204)
            elif handler.command == "REPORT" and b"sync-collection" in body:
                handler.answer(207, multistatus([response(h, e) for h, (e, _) in objects.items()],
                                                token[0]))
            elif handler.command == "REPORT":
                asked = body.decode()
                handler.answer(207, multistatus(
                    [response(h, e, d) for h, (e, d) in objects.items() if h in asked], token[0]))
            else:
                handler.answer(405)
        return self.serve(behaviour), objects, lose

    def test_new_object_taken_but_its_answer_lost(self):
        """The server takes a new object and the connection drops before it answers; the event
        is then removed here. The next sync knows the object for the one it sent, and removes
        it there too, rather than bringing the event back as one made elsewhere."""
        server, objects, lose = self.storing()
        lose[0] = True
        self.assertEqual(self.sync().returncode, 1)
        sent = [h for h in objects if h != "/cal/a.ics"]
        self.assertEqual(len(sent), 1)
        lose[0] = False
        self.write_data(("From the server", day_number(1980, 1, 2)))
        result = self.sync()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(("DELETE", sent[0]), [(r[0], r[1]) for r in server.requests])
        self.assertEqual(list(objects), ["/cal/a.ics"])
        with open(self.data, "rb") as f:
            self.assertEqual(records(f.read()), [("From the server", day_number(1980, 1, 2))])

    def test_change_taken_but_its_answer_lost(self):
        """The same for a change: taken by the server, its answer lost, and the event then
        removed here. The next sync removes it there, without a conflict."""
        server, objects, lose = self.storing()
        self.assertEqual(self.sync().returncode, 0)
        here = ("Here", day_number(1990, 3, 3))
        self.write_data(here, ("Changed here", day_number(1980, 1, 2)))
        lose[0] = True
        self.assertEqual(self.sync().returncode, 1)
        self.assertIn("SUMMARY:Changed here", objects["/cal/a.ics"][1])
        lose[0] = False
        self.write_data(here)
        result = self.sync()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("onflict", result.stdout)
        self.assertIn(("DELETE", "/cal/a.ics"), [(r[0], r[1]) for r in server.requests])
        self.assertNotIn("/cal/a.ics", objects)
        with open(self.data, "rb") as f:
            self.assertEqual(records(f.read()), [here])

    def test_a_listing_that_empties_removes_nothing(self):
        """The listing after a sync holds none of its objects, under a new sync token (a calendar
        made anew): nothing is removed here or sent there until the user says which it is."""
        token = ["t1"]
        server, objects, _ = self.storing(token)
        self.write_data(*[(f"Here {i}", day_number(1990, 3, 1 + i)) for i in range(6)])
        self.assertEqual(self.sync().returncode, 0)
        self.assertEqual(len(objects), 7)
        with open(self.data, "rb") as f:
            self.original = f.read()
        objects.clear()
        token[0] = "t2"
        before = len(server.requests)
        result = self.sync()
        self.assert_failed(result, f"http://127.0.0.1:{server.port}/cal/", "7 of the 7 events",
                           "--sync --allow-mass-removal")
        self.assertEqual([r[0] for r in server.requests[before:] if r[0] in ("PUT", "DELETE")], [])
        # Asked again, it is a calendar made anew: everything here goes up again, once each.
        before = len(server.requests)
        result = self.sync()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("There: 7 added, 0 changed, 0 removed.", result.stdout)
        puts = [r for r in server.requests[before:] if r[0] == "PUT"]
        self.assertEqual(len(puts), 7)
        self.assertTrue(all(r[2].get("If-None-Match") == "*" for r in puts))
        self.assertEqual(len(objects), 7)
        with open(self.data, "rb") as f:
            self.assertEqual(f.read(), self.original)

    def test_how_many_gone_at_once_is_held_back(self):
        # (events synced, gone from the server at once, held back)
        for synced, gone, held in ((10, 5, False), (10, 6, True), (4, 3, False), (1, 1, True),
                                   (7, 7, True)):
            with self.subTest(synced=synced, gone=gone):
                self.fresh_home()
                server, objects, _ = self.storing()
                objects.clear()
                self.write_data(*[(f"Event {i}", day_number(1980, 1, 1 + i)) for i in range(synced)])
                self.assertEqual(self.sync().returncode, 0)
                self.assertEqual(len(objects), synced)
                with open(self.data, "rb") as f:
                    self.original = f.read()
                for href in sorted(objects)[:gone]:
                    del objects[href]
                before = len(server.requests)
                result = self.sync()
                if held:
                    self.assert_failed(result, f"{gone} of the {synced} events")
                    self.assertEqual(
                        [r[0] for r in server.requests[before:] if r[0] in ("PUT", "DELETE")], [])
                    result = self.sync("--allow-mass-removal")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(f"Here: 0 added, 0 changed, {gone} removed.", result.stdout)
                with open(self.data, "rb") as f:
                    self.assertEqual(len(records(f.read())), synced - gone)
                self.assertEqual(len(objects), synced - gone)

    def test_change_here_waits_for_an_object_changed_after_the_listing(self):
        """The object changes there between the listing and the read of its text that a change
        here is applied to: nothing is put over what was not seen; the sync decides again and,
        changed on both sides, keeps both."""
        server, objects, lose = self.storing()
        self.assertEqual(self.sync().returncode, 0)
        here = ("Here", day_number(1990, 3, 3))
        self.write_data(here, ("Changed here", day_number(1980, 1, 2)))
        stored = server.behaviour
        changed = []

        def behaviour(handler, body):
            if handler.command == "REPORT" and b"multiget" in body and not changed:
                changed.append(len(server.requests))
                objects["/cal/a.ics"] = ('"99"', OBJECT.replace("From the server", "Changed there"))
            stored(handler, body)
        server.behaviour = behaviour
        result = self.sync()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(changed)
        self.assertNotIn(("PUT", "/cal/a.ics"), [(r[0], r[1]) for r in server.requests])
        self.assertIn("SUMMARY:Changed there", objects["/cal/a.ics"][1])
        self.assertIn("onflict", result.stdout)
        with open(self.data, "rb") as f:
            self.assertEqual(sorted(records(f.read())), sorted(
                [here, ("Changed here", day_number(1980, 1, 2)), ("Changed there", day_number(1980, 1, 2))]))

    def test_redirect_to_another_host_is_not_followed(self):
        other = ScriptedServer(well_behaved)
        self.addCleanup(other.stop)
        location = f"http://localhost:{other.port}/cal/"
        self.serve(lambda h, b: h.answer(301, headers=[("Location", location)]))
        self.assert_failed(self.sync(), "another host")
        self.assertEqual(other.requests, [])


class Usage(unittest.TestCase):
    def test_usage_errors_exit_with_status_2(self):
        import subprocess

        home = tempfile.mkdtemp(prefix="tavio-usage-")
        self.addCleanup(shutil.rmtree, home, True)
        env = {"PATH": "/usr/bin:/bin", "HOME": home, "XDG_CONFIG_HOME": home + "/config",
               "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent"}
        command = ["--password-command", "echo x"]
        # What each message must say; a URL's user information is never among it.
        without_user = ("--user", "http://127.0.0.1:9/cal/")
        for arguments, words in (
                (["--sync-setup", "https://dav.example/"], ()),
                (["--user", "u"], ()),
                (["--sync-setup", "off", "--user", "u"], ()),
                (["--sync-setup", "https://dav.example/", "--user", "u",
                  "--trust-certificate", "AB:CD"], ()),
                (["--sync", "--user", "u"], ()),
                (["--sync"], ()),
                (["--allow-mass-removal"], ()),
                (["--list", "--allow-mass-removal"], ()),
                (["--sync-setup", "http://alice:SECRET@127.0.0.1:9/cal/", "--user", "alice",
                  *command], without_user),
                (["--sync-setup", "http://alice:SECRET@127.0.0.1:9/cal/", "--user", "alice"],
                 without_user),
                (["--sync-setup", "http://alice@127.0.0.1:9/cal/", "--user", "alice", *command],
                 without_user),
                (["--sync-setup", "http://:SECRET@127.0.0.1:9/cal/", "--user", "alice",
                  *command], without_user),
                (["--sync-setup", "alice:SECRET@127.0.0.1:9/cal/", "--user", "alice", *command],
                 ("--user", "127.0.0.1:9/cal/")),
                (["--sync-setup", "https://127.0.0.1:9/", "--user", "alice", "--calendar",
                  "https://alice:SECRET@127.0.0.1:9/cal/", *command],
                 ("--user", "https://127.0.0.1:9/cal/")),
                (["--sync-setup", "https://127.0.0.1:9/", "--user", "alice", "--address-book",
                  "http://alice:SECRET@127.0.0.1:9/book/", *command],
                 ("--user", "http://127.0.0.1:9/book/")),
                (["--sync-setup", "", "--user", "alice", *command], ()),
                (["--sync-setup", "ftp://127.0.0.1/cal/", "--user", "alice", *command],
                 ("ftp://127.0.0.1/cal/",)),
                (["--sync-setup", "webcal://127.0.0.1/cal.ics", "--user", "alice", *command],
                 ("webcal://127.0.0.1/cal.ics",)),
                (["--sync-setup", "file:///tmp/cal/", "--user", "alice", *command],
                 ("file:///tmp/cal/",))):
            with self.subTest(arguments=arguments):
                result = subprocess.run([PROGRAM, *arguments], cwd=home, env=env,
                                        capture_output=True, text=True, timeout=30)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                for word in words:
                    self.assertIn(word, result.stderr)
                self.assertNotIn("SECRET", result.stderr)
                ini = os.path.join(home, "config", "Tavio.Ini")
                if os.path.exists(ini):
                    with open(ini) as f:
                        self.assertNotIn("Calendar=", f.read())

if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
