#!/usr/bin/python3
"""--sync-setup and --sync over HTTPS to Radicale with a self-signed certificate made here:
refused with its fingerprint, accepted once pinned, refused again, as a change, when the certificate changes.
Usage: test_tls.py PROGRAM [unittest arguments]"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from servers import Program, Radicale, day_number  # noqa: E402

PROGRAM = None


def make_certificate(folder, name):
    cert, key = os.path.join(folder, name + ".pem"), os.path.join(folder, name + ".key")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", key, "-out", cert], check=True, capture_output=True)
    out = subprocess.run(["openssl", "x509", "-in", cert, "-noout", "-fingerprint", "-sha256"],
                         check=True, capture_output=True, text=True).stdout
    return cert, key, out.strip().split("=", 1)[1]


class Tls(unittest.TestCase):
    def test_self_signed_certificate_is_pinned_and_a_changed_one_refused(self):
        folder = tempfile.mkdtemp(prefix="tavio-tls-")
        self.addCleanup(shutil.rmtree, folder, True)
        cert, key, fingerprint = make_certificate(folder, "first")
        server = Radicale(certificate=(cert, key))
        server.start()
        self.addCleanup(server.stop)
        device = Program(PROGRAM, server)
        self.addCleanup(shutil.rmtree, device.home, True)
        device.write_events([("Ann", day_number(1980, 1, 2))])

        refused = device.setup()
        self.assertEqual(refused.returncode, 1, refused.stderr)
        self.assertIn(fingerprint, refused.stderr)
        self.assertIn(f"https://127.0.0.1:{server.port}/", refused.stderr)
        self.assertNotIn("Calendar=", device.settings())

        pinned = device.setup("--trust-certificate", fingerprint.replace(":", "").lower())
        self.assertEqual(pinned.returncode, 0, pinned.stderr)
        self.assertRegex(device.settings(), r"(?m)^TrustedCertificate=")
        synced = device.sync()
        self.assertEqual(synced.returncode, 0, synced.stderr)
        self.assertIn("There: 1 added", synced.stdout)

        cert2, key2, fingerprint2 = make_certificate(folder, "second")
        server.certificate = (cert2, key2)
        server.process.terminate()
        server.process.wait(10)
        server.start()
        with open(device.data, "rb") as f:
            before = f.read()
        again = device.sync()
        self.assertEqual(again.returncode, 1, again.stderr)
        # Said as a change, both fingerprints named, not as a certificate never trusted.
        self.assertIn("differs from the one trusted", again.stderr)
        self.assertIn(fingerprint, again.stderr)
        self.assertIn(fingerprint2, again.stderr)
        with open(device.data, "rb") as f:
            self.assertEqual(f.read(), before)

    def test_plain_http_elsewhere_is_refused(self):
        home = tempfile.mkdtemp(prefix="tavio-tls-")
        self.addCleanup(shutil.rmtree, home, True)
        result = subprocess.run([PROGRAM, "--sync-setup", "http://example.org/dav/", "--user", "u",
                                 "--password-command", "echo x"], cwd=home, capture_output=True,
                                text=True, env={"HOME": home, "XDG_CONFIG_HOME": home + "/c",
                                                "PATH": "/usr/bin:/bin"})
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("http://example.org/dav/", result.stderr)
        self.assertIn("https://", result.stderr)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
