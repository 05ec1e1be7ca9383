"""Runs the real program on a private X server and drives it as a person would.

A Session owns one Xvfb, one fresh directory tree (working directory, HOME, configuration and
runtime directories) and at most one run of the program at a time. Everything it starts is
stopped by process id when the session ends, however it ends. Every wait is a poll with a
deadline, so a slow build (the sanitizer one) only makes the tests slower, never wrong. A
session can also run a weston compositor in its X server and the program on it, on Wayland.
"""

import ctypes
import glob
import os
import re
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

# The date every run starts at; the clock then runs on, so Qt's timers fire.
FAKE_START = "@1997-03-01 12:00:00"

RECORD_SIZE = 264

# Generous: a poll returns as soon as its condition holds, and a loaded machine running the
# sanitizer build may need many seconds for the first window.
DEFAULT_TIMEOUT = float(os.environ.get("E2E_TIMEOUT", "30"))

_PR_SET_PDEATHSIG = 1


# A line of libwayland's WAYLAND_DEBUG trace: "[1234.567]  -> wl_surface@7.commit()".
_WAYLAND_TRACE = re.compile(r"\[ *\d+\.\d+\] ")


class Failure(Exception):
    pass


def _die_with_parent():
    # Should the harness itself be killed outright, its Xvfb and faketime go with it.
    try:
        ctypes.CDLL(None, use_errno=True).prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)
    except OSError:
        pass


def poll(what, condition, timeout=DEFAULT_TIMEOUT, interval=0.05):
    """Returns condition()'s first true value; fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        last = condition()
        if last:
            return last
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


# Windows-1252 as the program reads and writes it (core/events.cpp): Python's codec refuses the
# five bytes the code page leaves undefined, which the program maps to the C1 controls of the
# same value, so every byte has a character and comes back out as itself.
_UNDEFINED_IN_CP1252 = (0x81, 0x8D, 0x8F, 0x90, 0x9D)
CP1252 = "".join(chr(b) if b in _UNDEFINED_IN_CP1252 else bytes([b]).decode("cp1252")
                 for b in range(256))
_CP1252_BYTES = {c: b for b, c in enumerate(CP1252)}


def decode_cp1252(data):
    return "".join(CP1252[b] for b in data)


def encode_cp1252(text):
    """Fails with a Failure naming the first character the data file cannot hold."""
    try:
        return bytes(_CP1252_BYTES[c] for c in text)
    except KeyError as error:
        raise Failure(f"{error.args[0]!r} has no Windows-1252 byte") from None


def record(description, day_number):
    """One data-file record: length byte, 255 text bytes, little-endian double day number."""
    text = encode_cp1252(description)
    assert len(text) <= 255
    return bytes([len(text)]) + text.ljust(255, b"\0") + struct.pack("<d", day_number)


def records(data):
    """The (description, day number) pairs of a data file's bytes; fails on a partial record."""
    if len(data) % RECORD_SIZE:
        raise Failure(f"data file of {len(data)} bytes is no whole number of records")
    result = []
    for offset in range(0, len(data), RECORD_SIZE):
        length = data[offset]
        text = decode_cp1252(data[offset + 1 : offset + 1 + length])
        (day,) = struct.unpack_from("<d", data, offset + 256)
        result.append((text, day))
    return result


def day_number(year, month, day):
    from datetime import date

    return 719163 + (date(year, month, day) - date(1970, 1, 1)).days


def check(condition, message):
    if not condition:
        raise Failure(message)


class Session:
    def __init__(self, program, env=None):
        """env: variables for the program's environment that replace the session's own
        (another LANG, say); the end-to-end tests run in British English."""
        self.program = os.path.abspath(program)
        self.extra_env = dict(env or {})
        self.root = tempfile.mkdtemp(prefix="anniversaries-e2e-")
        self.work = os.path.join(self.root, "work")
        self.home = os.path.join(self.root, "home")
        self.config = os.path.join(self.root, "config")
        self.runtime = os.path.join(self.root, "runtime")
        for path in (self.work, self.home, self.config):
            os.mkdir(path)
        os.mkdir(self.runtime, 0o700)
        self.xvfb = None
        self.weston = None
        # faketime, which runs the program; or on Wayland the program itself, faketime preloaded.
        self.faketime = None
        self.pid = None
        self.main = None
        self.display = None

    # --- lifetime -------------------------------------------------------------------------

    def __enter__(self):
        try:
            self._start_xvfb()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _start_xvfb(self):
        # -displayfd lets the server pick a free display itself: no race with other test runs.
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            preexec_fn=_die_with_parent)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        os.set_blocking(read_end, False)
        while not number.endswith(b"\n"):
            if self.xvfb.poll() is not None:
                raise Failure("Xvfb ended at start: " + self.xvfb.stderr.read().decode(errors="replace"))
            if time.monotonic() > deadline:
                raise Failure("Xvfb announced no display")
            try:
                chunk = os.read(read_end, 16)
                number += chunk
            except BlockingIOError:
                time.sleep(0.05)
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        poll("xdpyinfo to answer on " + self.display,
             lambda: subprocess.run(["xdpyinfo", "-display", self.display],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    env=self._env()).returncode == 0)

    def close(self):
        # The program first, by its own id: faketime need not pass a signal on to it.
        if self.pid and _alive(self.pid):
            os.kill(self.pid, signal.SIGKILL)
        for process in (self.faketime, self.weston and self.weston.process, self.xvfb):
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.faketime = self.weston = self.xvfb = self.pid = None
        for name in ("log", "weston_log"):
            if getattr(self, name, None):
                getattr(self, name).close()
        shutil.rmtree(self.root, ignore_errors=True)

    def _env(self):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "DISPLAY": self.display or "",
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config,
            "XDG_RUNTIME_DIR": self.runtime,
            "LANG": "en_GB.UTF-8",
            "TZ": "UTC",
        }
        env.update(self.extra_env)
        env["FONTCONFIG_FILE"] = self._fontconfig_file()
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        # faketime preloads its library ahead of the sanitizer runtime; ASan would refuse to
        # start for that alone. And on a real X server libxkbcommon-x11 reads atom names with
        # strndup(name, length), names that carry no terminating zero: legal, but what strict
        # string checks report, before the program's own code has run.
        asan = env.get("ASAN_OPTIONS", "")
        env["ASAN_OPTIONS"] = ((asan + ":" if asan else "")
                               + "verify_asan_link_order=0:strict_string_checks=0")
        lsan = env.get("LSAN_OPTIONS", "")
        env["LSAN_OPTIONS"] = (lsan + ":" if lsan else "") + "suppressions=" + os.path.join(
            os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
        return env

    def _fontconfig_file(self):
        """A font cache of the tests' own (the build's, from ctest; run by hand, one beside the
        program): fontconfig writes to the first cache folder it may, for root the machine's,
        and the program under a faked clock sees every font folder as changed and would rewrite
        that cache with times that make it stale for every other program on the machine."""
        given = os.environ.get("FONTCONFIG_FILE")
        if given:
            return given
        folder = os.path.join(os.path.dirname(self.program), "e2e-fontconfig")
        os.makedirs(os.path.join(folder, "cache"), exist_ok=True)
        path = os.path.join(folder, "fonts.conf")
        if not os.path.exists(path):
            handle, written = tempfile.mkstemp(dir=folder, suffix=".conf")  # runs side by side
            with os.fdopen(handle, "w") as conf:
                conf.write('<?xml version="1.0"?>\n'
                           '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
                           "<fontconfig>\n"
                           f"  <cachedir>{os.path.join(folder, 'cache')}</cachedir>\n"
                           '  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>\n'
                           "</fontconfig>\n")
            os.replace(written, path)
        return path

    # --- files ----------------------------------------------------------------------------

    def data_path(self):
        return os.path.join(self.work, "tavio.dat")

    def ini_path(self):
        return os.path.join(self.config, "Tavio.Ini")

    def write_data(self, data):
        with open(self.data_path(), "wb") as f:
            f.write(data)

    def write_ini(self, text):
        with open(self.ini_path(), "w", newline="") as f:
            f.write(text)

    def snapshot(self):
        """Every file of the working and configuration directories, with its bytes and mtime."""
        result = {}
        for top in (self.work, self.config):
            for folder, _, names in os.walk(top):
                for name in names:
                    path = os.path.join(folder, name)
                    with open(path, "rb") as f:
                        result[path] = (f.read(), os.stat(path).st_mtime_ns)
        return result

    # --- the program ----------------------------------------------------------------------

    def start(self, file_size_limit=None, clock=FAKE_START, focus=True):
        """Starts the program at the fixed date; returns its main window once it has focus.

        file_size_limit, in bytes, is the RLIMIT_FSIZE the program starts with; clock, a
        faketime time string, the time it starts at instead of the fixed date; focus False
        returns the window once it shows, unfocused, as a desktop that does not focus new
        windows leaves it.
        """
        self.log = open(os.path.join(self.root, "program.log"), "wb")

        def prepare():
            _die_with_parent()
            if file_size_limit is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))

        # faketime's library preloaded into the program itself: the faketime wrapper names its
        # shared memory by its process id and, with many tests at once, now and then refuses to
        # start ("sem_open: File exists").
        env = self._env()
        env.update(LD_PRELOAD=libfaketime(), FAKETIME=clock)
        self.faketime = subprocess.Popen(
            [self.program], cwd=self.work, env=env, stdin=subprocess.DEVNULL, stdout=self.log,
            stderr=subprocess.STDOUT, preexec_fn=prepare)
        self.pid = self.faketime.pid
        self.main = self.wait_window("the main window", lambda win: True)
        if focus:
            self.focus(self.main)
        return self.main

    def run_program(self, *args):
        """Runs the program once more beside the running one, as from a terminal (no display),
        in the same working and configuration directories; returns its exit status."""
        env = self._env()
        del env["DISPLAY"]
        return subprocess.run([self.program, *args], cwd=self.work, env=env,
                              stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
                              timeout=DEFAULT_TIMEOUT, preexec_fn=_die_with_parent).returncode

    def start_wayland(self):
        """Starts the program at the fixed date as a native Wayland client of the session's
        weston, with no X display to fall back to; returns once it is running.

        libwayland traces every request the program makes (WAYLAND_DEBUG), which is how a test
        reads the window's caption here: no tool can ask a Wayland compositor for another
        client's window titles."""
        check(self.weston is not None, "start_wayland needs start_weston first")
        env = self._env()
        del env["DISPLAY"]
        env.update(WAYLAND_DISPLAY=Weston.SOCKET, QT_QPA_PLATFORM="wayland",
                   WAYLAND_DEBUG="client", LD_PRELOAD=libfaketime(), FAKETIME=FAKE_START)
        # Whole stacks for the leak reports, so that lsan.supp can tell the libraries' own.
        env["ASAN_OPTIONS"] += ":fast_unwind_on_malloc=0"
        self.log = open(os.path.join(self.root, "program.log"), "wb")
        # The preloaded library keeps the program's own process id, unlike the faketime wrapper.
        self.faketime = subprocess.Popen(
            [self.program], cwd=self.work, env=env, stdin=subprocess.DEVNULL, stdout=self.log,
            stderr=subprocess.STDOUT, preexec_fn=_die_with_parent)
        self.pid = self.faketime.pid

    def wayland_captions(self):
        """Every caption the program has given its Wayland windows so far, in order."""
        with open(os.path.join(self.root, "program.log"), "rb") as f:
            trace = f.read().decode(errors="replace")
        return re.findall(r'-> xdg_toplevel@\d+\.set_title\("(.*)"\)$', trace, re.M)

    def start_weston(self):
        self.weston = Weston(self)
        return self.weston

    def output(self):
        """What the program wrote to stdout and stderr so far, for failure messages."""
        try:
            with open(os.path.join(self.root, "program.log"), "rb") as f:
                text = f.read().decode(errors="replace")
        except OSError:
            return ""
        # libwayland's trace of a Wayland run would bury the program's own words.
        lines = text.splitlines(keepends=True)
        kept = [line for line in lines if not _WAYLAND_TRACE.match(line)]
        if len(kept) < len(lines):
            kept.append(f"({len(lines) - len(kept)} lines of Wayland trace left out)\n")
        text = "".join(kept)
        return "\n--- program output ---\n" + text if text else ""

    def ignores(self, signum):
        """Whether the program ignores the signal, as its /proc status tells."""
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith("SigIgn:"):
                    return bool(int(line.split()[1], 16) >> (signum - 1) & 1)
        raise Failure("no SigIgn line in the program's status")

    def running(self):
        return self.pid is not None and _alive(self.pid) and self.faketime.poll() is None

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        """Waits for the program to end; returns its exit status (through faketime)."""
        try:
            code = self.faketime.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end") from None
        self.pid = None
        return code

    # --- X ------------------------------------------------------------------------------

    def xdotool(self, *args, check_rc=True):
        result = subprocess.run(["xdotool", *map(str, args)], env=self._env(),
                                capture_output=True, text=True, timeout=DEFAULT_TIMEOUT)
        if check_rc and result.returncode != 0:
            raise Failure(f"xdotool {' '.join(map(str, args))} failed: {result.stderr.strip()}")
        return result.stdout.strip()

    def windows(self):
        """The program's visible top-level windows."""
        if not self.running():
            raise Failure("the program is no longer running" + self.output())
        out = self.xdotool("search", "--onlyvisible", "--pid", self.pid, check_rc=False)
        return [int(w) for w in out.split()]

    def caption(self, win):
        return self.xdotool("getwindowname", win, check_rc=False)

    def wait_window(self, what, accept, timeout=DEFAULT_TIMEOUT):
        """The first visible window of the program for which accept(window) holds."""
        def found():
            for win in self.windows():
                if accept(win):
                    return win
            return None
        return poll(what, found, timeout)

    def wait_dialog(self, title, timeout=DEFAULT_TIMEOUT):
        """The program's window other than the main one that holds the keyboard focus, once it is captioned title (a
        regular expression).

        A dialog takes the focus when it opens, so waiting for the focus keeps keys from reaching
        the window below while the new one is still being mapped; and it tells apart a box and
        the main window that share a caption."""
        pattern = re.compile(title)

        def found():
            win = self.focused()
            if win == self.main or win not in self.windows():
                return None
            return win if pattern.fullmatch(self.caption(win)) else None

        return poll(f"the focus in a window captioned {title!r}", found, timeout)

    def wait_gone(self, win, timeout=DEFAULT_TIMEOUT):
        poll(f"window {win} to close", lambda: win not in self.windows(), timeout)

    def focused(self):
        out = self.xdotool("getwindowfocus", check_rc=False)
        return int(out) if out.isdigit() else None

    def focus(self, win):
        """Gives win the keyboard focus, as a window manager would on a click or when the window
        above it closes; without one no window of the program gets it by itself."""
        # --sync returns once the focus is there. A dialog that the program opens on activation
        # may take the focus at once, before xdotool looks: the focus in any of the program's
        # windows will do.
        self.xdotool("windowfocus", "--sync", win, check_rc=False)
        poll(f"the focus in window {win}", lambda: self.focused() in self.windows())

    def wait_caption(self, win, expected, timeout=DEFAULT_TIMEOUT):
        seen = []

        def matches():
            caption = self.caption(win)
            if not seen or seen[-1] != caption:
                seen.append(caption)
            return caption == expected

        try:
            poll(f"caption {expected!r}", matches, timeout)
        except Failure as failure:
            raise Failure(f"{failure}; captions seen: {seen}") from None

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", *keys)

    def type(self, text):
        self.xdotool("type", "--clearmodifiers", "--delay", "20", text)

    def click(self, win, x, y):
        """A left click at window-relative pixel (x, y)."""
        # One xdotool run keeps the move and the click in order. No --sync: it would wait for a
        # motion that never comes when the pointer is already there.
        self.xdotool("mousemove", "--window", win, x, y, "click", "1")

    def geometry(self, win):
        out = self.xdotool("getwindowgeometry", "--shell", win)
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def clipboard(self):
        result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self._env(),
                                capture_output=True, timeout=DEFAULT_TIMEOUT)
        return result.stdout.decode(errors="replace") if result.returncode == 0 else ""

    def message(self, title):
        """Waits for a message box captioned title and returns its text, read with Ctrl+C."""
        box = self.wait_dialog(re.escape(title))
        self.key("ctrl+c")
        text = poll(f"the {title!r} box's text on the clipboard",
                    lambda: self.clipboard() if title in self.clipboard() else None)
        return box, text


def libfaketime():
    found = sorted(glob.glob("/usr/lib/*/faketime/libfaketime.so.1"))
    check(found, "no libfaketime.so.1 (Debian package faketime)")
    return found[0]


class Weston:
    """A weston compositor on a Wayland socket of its own, drawn into the session's X server.

    Its X11 backend rather than the headless one: weston's headless backend has no seat, so no
    window there ever gets the keyboard focus or becomes active, and the program loads its files
    on its first activation. Through the X11 backend the keys xdotool sends to weston's X window
    reach the Wayland window that has the focus, as from a keyboard."""

    SOCKET = "anniversaries-e2e"

    def __init__(self, session, width=800, height=600):
        self.session = session
        session.weston_log = open(os.path.join(session.root, "weston.log"), "wb")
        # --no-config: no weston.ini of the machine's changes what the test sees. --debug lets
        # weston-screenshooter in.
        self.process = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--use-pixman", f"--width={width}",
             f"--height={height}", f"--socket={self.SOCKET}", "--idle-time=0", "--debug",
             "--no-config"],
            cwd=session.root, env=session._env(), stdin=subprocess.DEVNULL,
            stdout=session.weston_log, stderr=subprocess.STDOUT, preexec_fn=_die_with_parent)
        socket = os.path.join(session.runtime, self.SOCKET)

        def ready():
            if self.process.poll() is not None:
                raise Failure(f"weston ended with {self.process.returncode}" + self.output())
            return os.path.exists(socket) and self.window()

        self.x_window = poll("weston's socket and X window", ready)
        # Without a window manager nothing gives weston's window the keyboard by itself.
        session.xdotool("windowfocus", "--sync", self.x_window)

    def window(self):
        out = self.session.xdotool("search", "--class", "Weston", check_rc=False)
        return int(out.split()[0]) if out else None

    def output(self):
        with open(os.path.join(self.session.root, "weston.log"), "rb") as f:
            return "\n--- weston's output ---\n" + f.read().decode(errors="replace")

    def screenshot(self, path):
        """Saves what weston shows as a PNG file at path."""
        folder = tempfile.mkdtemp(dir=self.session.root)
        env = self.session._env()
        env["WAYLAND_DISPLAY"] = self.SOCKET
        result = subprocess.run(["weston-screenshooter"], cwd=folder, env=env,
                                capture_output=True, text=True, timeout=DEFAULT_TIMEOUT)
        shots = glob.glob(os.path.join(folder, "wayland-screenshot-*.png"))
        check(result.returncode == 0 and len(shots) == 1,
              f"weston-screenshooter ended with {result.returncode}, wrote {shots}: "
              f"{result.stderr.strip()}")
        shutil.move(shots[0], path)


def rgb_pixels(png):
    """(width, height, bytes of 8-bit RGB triples) of a PNG file, read by ImageMagick."""
    size = subprocess.run(["identify", "-format", "%w %h", png], capture_output=True, text=True,
                          check=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    data = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], capture_output=True,
                          check=True).stdout
    check(len(data) == width * height * 3, f"{png}: {len(data)} bytes for {width}x{height}")
    return width, height, data


def _alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A zombie is gone for our purposes.
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False
    return True


def run(scenarios, session_class=Session):
    """Runs the named scenario from argv: `SCRIPT PROGRAM SCENARIO`; exit status 0 on success.

    `SCRIPT --list` prints the scenarios' names, one a line: the build makes a test of each."""
    if sys.argv[1:] == ["--list"]:
        print("\n".join(scenarios))
        return
    if len(sys.argv) != 3 or sys.argv[2] not in scenarios:
        sys.exit(f"usage: {sys.argv[0]} PROGRAM {{{','.join(scenarios)}}} | --list")
    program, name = sys.argv[1], sys.argv[2]

    # CTest ends a test that overruns with a signal; clean up on the way out all the same.
    def stop(signum, frame):
        raise SystemExit(f"stopped by signal {signum}")

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, stop)

    with session_class(program) as session:
        try:
            scenarios[name](session)
        except Failure as failure:
            print(f"FAIL {name}: {failure}{session.output()}", file=sys.stderr)
            sys.exit(1)
    print(f"PASS {name}")
