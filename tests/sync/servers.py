"""Calendar servers on loopback for the sync tests, each in a temporary folder of its own and
stopped after; a phone that writes to them as another device would; the program run as a user
would run it, with a home of its own."""

import os
import secrets
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

import requests

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import day_number, record, records  # noqa: E402,F401

PYTHON = "/usr/bin/python3"  # Debian's, which has radicale, caldav and passlib


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port, process, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise RuntimeError(f"the server ended with status {process.returncode}")
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.2):
                return
        except OSError:
            time.sleep(0.05)
    raise RuntimeError(f"no server on port {port}")


class Server:
    """One server process; `url` is what a user gives --sync-setup, `user`/`password` its account."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="tavio-dav-")
        self.port = free_port()
        self.user = "alice"
        self.password = secrets.token_urlsafe(12)
        self.process = None
        self.scheme = "http"

    @property
    def url(self):
        return f"{self.scheme}://127.0.0.1:{self.port}/"

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()


class Radicale(Server):
    name = "radicale"
    checks_passwords = True

    def __init__(self, certificate=None):
        super().__init__()
        self.certificate = certificate  # (cert file, key file) for https

    def start(self):
        from passlib.hash import apr_md5_crypt

        users = os.path.join(self.folder, "users")
        with open(users, "w") as f:
            # A hash, never the password itself.
            f.write(f"{self.user}:{apr_md5_crypt.hash(self.password)}\n")
        config = os.path.join(self.folder, "config")
        ssl = ""
        if self.certificate:
            self.scheme = "https"
            ssl = f"ssl = True\ncertificate = {self.certificate[0]}\nkey = {self.certificate[1]}\n"
        with open(config, "w") as f:
            f.write(
                f"[server]\nhosts = 127.0.0.1:{self.port}\n{ssl}"
                f"[auth]\ntype = htpasswd\nhtpasswd_filename = {users}\n"
                "htpasswd_encryption = md5\ndelay = 0\n"
                f"[storage]\nfilesystem_folder = {self.folder}/collections\n"
                "[logging]\nlevel = warning\n"
            )
        with open(os.path.join(self.folder, "log"), "w") as log:
            self.process = subprocess.Popen(
                [PYTHON, "-m", "radicale", "--config", config],
                stdout=subprocess.DEVNULL, stderr=log)
        wait_for_port(self.port, self.process)

    def restart(self):
        self.process.terminate()
        self.process.wait(10)
        self.port = free_port()
        self.start()


class Xandikos(Server):
    name = "xandikos"
    checks_passwords = False

    def start(self):
        with open(os.path.join(self.folder, "log"), "w") as log:
            self.process = subprocess.Popen(
                ["xandikos", "--defaults", "-d", os.path.join(self.folder, "data"),
                 "-l", "127.0.0.1", "-p", str(self.port)],
                stdout=subprocess.DEVNULL, stderr=log)
        wait_for_port(self.port, self.process)


class Phone:
    """Another device on the same account, writing plain CalDAV requests."""

    def __init__(self, server, calendar_url):
        self.server = server
        self.calendar = calendar_url
        self.session = requests.Session()
        self.session.auth = (server.user, server.password)
        self.session.verify = False

    def put(self, name, text):
        r = self.session.put(self.calendar + name, data=text.encode("utf-8"),
                             headers={"Content-Type": "text/calendar; charset=utf-8"})
        assert r.status_code in (201, 204), (r.status_code, r.text)
        return r

    def put_yearly(self, name, summary, start, uid=None, rule="FREQ=YEARLY", extra=""):
        uid = uid or name
        self.put(name, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\n"
                 f"BEGIN:VEVENT\r\nUID:{uid}\r\nDTSTAMP:20240101T000000Z\r\n"
                 f"DTSTART;VALUE=DATE:{start}\r\nRRULE:{rule}\r\nSUMMARY:{summary}\r\n{extra}"
                 "END:VEVENT\r\nEND:VCALENDAR\r\n")

    def delete(self, href):
        r = self.session.delete(self.absolute(href))
        assert r.status_code in (200, 204), r.status_code

    def absolute(self, href):
        if href.startswith("http"):
            return href
        return f"{self.server.scheme}://127.0.0.1:{self.server.port}{href}"

    def objects(self):
        """{href: text} of every object in the calendar: one PROPFIND, then a GET each."""
        import xml.etree.ElementTree as ET

        r = self.session.request("PROPFIND", self.calendar,
                                 data='<propfind xmlns="DAV:"><prop><getetag/></prop></propfind>'.encode(),
                                 headers={"Depth": "1", "Content-Type": "application/xml"})
        assert r.status_code == 207, r.status_code
        result = {}
        for href in ET.fromstring(r.content).iter("{DAV:}href"):
            url = self.absolute(href.text)
            if url.rstrip("/") == self.calendar.rstrip("/"):
                continue
            got = self.session.get(url)
            assert got.status_code == 200, got.status_code
            result[url] = got.content.decode("utf-8")
        return result

    def hrefs(self):
        """The paths of the calendar's objects, from one PROPFIND."""
        import xml.etree.ElementTree as ET

        r = self.session.request("PROPFIND", self.calendar,
                                 data=b'<propfind xmlns="DAV:"><prop><getetag/></prop></propfind>',
                                 headers={"Depth": "1", "Content-Type": "application/xml"})
        paths = [h.text for h in ET.fromstring(r.content).iter("{DAV:}href")]
        return sorted(p for p in paths if not p.endswith("/"))

    @staticmethod
    def summary_of(text):
        for line in text.replace("\r\n ", "").splitlines():
            if line.startswith("SUMMARY"):
                return line.split(":", 1)[1]
        return ""

    def events(self):
        """Sorted (summary, DTSTART text, year-unknown marker) of the yearly events."""
        result = []
        for text in self.objects().values():
            start = ""
            summary = self.summary_of(text)
            marker = "X-ANNIVERSARIES-YEAR-UNKNOWN:TRUE" in text
            for line in text.replace("\r\n ", "").splitlines():
                if line.startswith("DTSTART"):
                    start = line.split(":", 1)[1]
            result.append((summary, start, marker))
        return sorted(result)


class Program:
    """The program as one user runs it: its own home, settings, state and data file."""

    def __init__(self, binary, server, folder=None):
        self.binary = binary
        self.server = server
        self.home = folder or tempfile.mkdtemp(prefix="tavio-home-")
        os.makedirs(self.home, exist_ok=True)
        self.data = os.path.join(self.home, "tavio.dat")

    def env(self, **extra):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "XDG_STATE_HOME": os.path.join(self.home, "state"),
            "XDG_RUNTIME_DIR": self.runtime(),
            "LANG": "en_GB.UTF-8",
            "TZ": "UTC",
            "SYNC_PASSWORD": self.server.password,
            # No desktop here unless a test gives one.
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent",
        }
        # The sanitizer build's settings reach the program as the suite's own would, with whole
        # stacks for the leak reports so that lsan.supp can tell the system libraries' own.
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "fast_unwind_on_malloc=0"]))
        env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"), "suppressions=" + os.path.join(
            os.path.dirname(os.path.abspath(__file__)), "lsan.supp")]))
        env.update(extra)
        return env

    def runtime(self):
        path = os.path.join(self.home, "runtime")
        os.makedirs(path, mode=0o700, exist_ok=True)
        return path

    def run(self, *args, stdin=None, timeout=120, env=None):
        return subprocess.run([self.binary, "--file", self.data, *args], cwd=self.home,
                              input=stdin, capture_output=True, text=True, timeout=timeout,
                              env=env or self.env())

    def setup(self, *extra, url=None):
        return self.run("--sync-setup", url or self.server.url, "--user", self.server.user,
                        "--password-command", 'printf "%s\\n" "$SYNC_PASSWORD"', *extra)

    def sync(self):
        return self.run("--sync")

    def write_events(self, events):
        with open(self.data, "wb") as f:
            for description, day in events:
                f.write(record(description, day))

    def events(self):
        if not os.path.exists(self.data):
            return []
        with open(self.data, "rb") as f:
            return sorted(records(f.read()))

    def settings_path(self):
        return os.path.join(self.home, "config", "Tavio.Ini")

    def settings(self):
        if not os.path.exists(self.settings_path()):
            return ""
        with open(self.settings_path()) as f:
            return f.read()

    def state_files(self):
        folder = os.path.join(self.home, "state", "anniversaries")
        return [os.path.join(folder, n) for n in os.listdir(folder)] if os.path.isdir(folder) else []
