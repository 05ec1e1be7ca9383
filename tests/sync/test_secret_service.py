#!/usr/bin/python3
"""--sync-setup without --password-command: the password read from standard input goes to the
desktop's Secret Service (gnome-keyring on a private session bus, unlocked from standard input),
never to a file; --sync reads it there; --sync-setup off removes it. Without a Secret Service
the setup refuses, naming --password-command. Usage: test_secret_service.py PROGRAM"""

import os
import secrets
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from servers import Program, Radicale, day_number  # noqa: E402

PROGRAM = None


class Desktop:
    """A session bus and an unlocked keyring of its own."""

    def __init__(self, home):
        self.home = home
        self.runtime = os.path.join(home, "runtime")
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                                     f"--address=unix:dir={self.runtime}"],
                                    stdout=subprocess.PIPE, text=True)
        self.address = self.bus.stdout.readline().strip()
        self.env = {"PATH": "/usr/bin:/bin", "HOME": home, "XDG_RUNTIME_DIR": self.runtime,
                    "XDG_DATA_HOME": os.path.join(home, "data"),
                    "DBUS_SESSION_BUS_ADDRESS": self.address}
        self.keyring = subprocess.Popen(
            ["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env=self.env)
        self.keyring.stdin.write(secrets.token_urlsafe(8).encode())
        self.keyring.stdin.close()
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            names = subprocess.run(["dbus-send", "--session", "--print-reply",
                                    "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus.ListNames"], capture_output=True,
                                   text=True, env=self.env).stdout
            if "org.freedesktop.secrets" in names:
                return
            time.sleep(0.1)
        raise RuntimeError("no Secret Service on the private bus")

    def holds_password(self):
        """Whether the keyring holds an item of the program's (its text is not shown: it has
        the secret)."""
        found = subprocess.run(["secret-tool", "search", "--all", "server",
                                "Anniversaries calendar sync"], capture_output=True, text=True,
                               env=self.env)
        return "label = Anniversaries calendar sync" in found.stdout

    def stop(self):
        for process in (self.keyring, self.bus):
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


class SecretService(unittest.TestCase):
    def setUp(self):
        self.server = Radicale()
        self.server.start()
        self.addCleanup(self.server.stop)
        self.device = Program(PROGRAM, self.server)
        self.addCleanup(shutil.rmtree, self.device.home, True)
        self.device.write_events([("Ann", day_number(1980, 1, 2))])

    def setup_from_stdin(self, env):
        return self.device.run("--sync-setup", self.server.url, "--user", self.server.user,
                               stdin=self.server.password + "\n", env=env)

    def test_password_kept_in_the_keyring(self):
        desktop = Desktop(self.device.home)
        self.addCleanup(desktop.stop)
        env = self.device.env(DBUS_SESSION_BUS_ADDRESS=desktop.address,
                              XDG_RUNTIME_DIR=desktop.runtime, SYNC_PASSWORD="")
        result = self.setup_from_stdin(env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("PasswordCommand", self.device.settings())
        # The password is in no file of the user's but the keyring's own.
        for folder, _, files in os.walk(self.device.home):
            if "keyrings" in folder:
                continue
            for name in files:
                path = os.path.join(folder, name)
                if os.path.isfile(path):
                    with open(path, "rb") as f:
                        self.assertNotIn(self.server.password.encode(), f.read(), path)
        self.assertTrue(desktop.holds_password())
        synced = self.device.run("--sync", env=env)
        self.assertEqual(synced.returncode, 0, synced.stderr)
        self.assertIn("There: 1 added", synced.stdout)
        off = self.device.run("--sync-setup", "off", env=env)
        self.assertEqual(off.returncode, 0, off.stderr)
        self.assertFalse(desktop.holds_password())

    def test_url_holding_the_password_keeps_it_nowhere(self):
        desktop = Desktop(self.device.home)
        self.addCleanup(desktop.stop)
        env = self.device.env(DBUS_SESSION_BUS_ADDRESS=desktop.address,
                              XDG_RUNTIME_DIR=desktop.runtime, SYNC_PASSWORD="")
        url = self.server.url.replace("://", f"://{self.server.user}:{self.server.password}@", 1)
        result = self.device.run("--sync-setup", url, "--user", self.server.user,
                                 stdin=self.server.password + "\n", env=env)
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn("--user", result.stderr)
        self.assertNotIn(self.server.password, result.stdout + result.stderr)
        self.assertNotIn("Calendar=", self.device.settings())
        self.assertFalse(desktop.holds_password())

    def test_without_secret_service_setup_names_the_command(self):
        result = self.setup_from_stdin(self.device.env())
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn("--password-command", result.stderr)
        self.assertNotIn("Calendar=", self.device.settings())
        self.assertNotIn(self.server.password, result.stderr + result.stdout)
        # Refused before the server was asked anything: no calendar was made there.
        self.assertFalse(os.path.exists(os.path.join(
            self.server.folder, "collections", "collection-root", self.server.user)))


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
