#!/usr/bin/env python3
"""The program as a person uses it, on a real X server, at 1 March 1997.

Usage: scenarios.py PROGRAM SCENARIO, or scenarios.py --list for their names. Each scenario gets
a fresh X server, working directory and configuration directory, and ends by quitting with
Alt+Q. The Wayland one runs the program on weston, in that X server.
"""

import os
import signal
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import Failure, check, day_number, poll, record, records, rgb_pixels, run  # noqa: E402

FALLBACK_CAPTION = "Anniversary Reminder"
SETUP = "Anniversary Setup"


def quit_program(s):
    s.key("alt+q")
    code = s.wait_exit()
    check(code == 0, f"the program ended with status {code}" + s.output())


def open_setup(s):
    s.key("alt+s")
    return s.wait_dialog(SETUP)


def close_setup(s, main, button):
    s.key(button)
    s.wait_gone(s.setup)
    s.focus(main)


def click_design(s, win, x, y, design_width, design_height):
    """Clicks at a point given in the window's design pixels, scaled to its real size."""
    width, height = s.geometry(win)
    s.click(win, x * width // design_width, y * height // design_height)


def fill_setup_field(s, x, y, text):
    # Clicked rather than tabbed to: a refused Add leaves the focus wherever the mnemonic put it.
    click_design(s, s.setup, x, y, 408, 394)
    s.key("ctrl+a")
    s.type(text)


def fill_date_box(s, text):
    fill_setup_field(s, 327, 117, text)


def fill_description(s, text):
    fill_setup_field(s, 144, 38, text)


def dismiss(s, box, key="alt+o"):
    s.key(key)
    s.wait_gone(box)
    s.focus(s.setup)


def first_run(s):
    """Without data or settings files: period 0, no error, and nothing is written."""
    main = s.start()
    s.wait_caption(main, FALLBACK_CAPTION)
    quit_program(s)
    check(s.snapshot() == {}, f"files written on a run without changes: {list(s.snapshot())}")


def window_icon(s):
    """The windows carry the program's icon (_NET_WM_ICON), which a desktop shows for them."""
    main = s.start()
    s.wait_caption(main, FALLBACK_CAPTION)
    s.setup = open_setup(s)
    for win in (main, s.setup):
        out = subprocess.run(["xprop", "-display", s.display, "-id", str(win), "_NET_WM_ICON"],
                             capture_output=True, text=True, env=s._env()).stdout
        check("_NET_WM_ICON(CARDINAL) =" in out and "Icon (" in out,
              f"window {win} has no icon: {out[:200]!r}")
    close_setup(s, main, "alt+c")
    quit_program(s)


def typical_road(s):
    """Setup, a description, a date picked on the month grid, Add Item, OK: both files saved."""
    main = s.start()
    s.wait_caption(main, FALLBACK_CAPTION)
    s.setup = open_setup(s)

    s.type("Wedding day")
    s.key("Tab", "ctrl+a")  # into the period field
    s.type("30")
    s.key("Tab", "Tab", "space")  # past the date box, onto "..."
    # The calendar starts at the date box's date, today; its caption is the picked date.
    calendar = s.wait_dialog(r"01/03/1997")
    # The grid has the focus. Its month buttons follow it in tab order: "< Y", "< M", "Today",
    # "M >"; three presses of "M >" reach June, keeping the day of the month.
    s.key("Tab", "Tab", "Tab", "Tab")
    for month in ("04", "05", "06"):
        s.key("space")
        s.wait_caption(calendar, f"01/{month}/1997")
    s.key("shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab")
    # 1 June 1997 is a Sunday, in the first column: two weeks down and one day back is the 14th.
    s.key("Down", "Down", "Left")
    s.wait_caption(calendar, "14/06/1997")
    s.key("alt+o")
    s.wait_gone(calendar)
    s.focus(s.setup)

    s.key("alt+a")
    close_setup(s, main, "alt+o")
    s.wait_caption(main, "Anniversaries: 30 days ahead")

    with open(s.data_path(), "rb") as f:
        data = f.read()
    check(len(data) == 264, f"tavio.dat holds {len(data)} bytes, not one 264-byte record")
    check(data[0] == 11, f"length byte {data[0]}, not 11")
    check(records(data) == [("Wedding day", day_number(1997, 6, 14))],
          f"tavio.dat holds {records(data)}")
    check(day_number(1997, 6, 14) == 729189, "day numbering")
    with open(s.ini_path(), encoding="latin-1") as f:
        ini = f.read().splitlines()
    check("[Settings]" in ini and "ScanPeriod=30" in ini[ini.index("[Settings]"):],
          f"Tavio.Ini holds {ini}")
    quit_program(s)


def reminder_click(s):
    """A click on a listed event shows its distance, and the period caption comes back."""
    s.write_data(record("Anna's birthday", day_number(1960, 3, 4))
                 + record("Holiday", day_number(1990, 8, 1)))
    s.write_ini("[Settings]\nScanPeriod=14\n")
    main = s.start()
    s.wait_caption(main, "Anniversaries: 14 days ahead")
    # Only the birthday is due, so it is the first row of the list: the list starts 10 design
    # pixels down and its rows are 16 high.
    click_design(s, main, 60, 20, 330, 156)
    s.wait_caption(main, "3 days to event")
    # The one-shot timer puts the caption back about a second later.
    s.wait_caption(main, "Anniversaries: 14 days ahead", timeout=5)
    quit_program(s)


def unfocused_window_loads(s):
    """A window the desktop never focuses (here no window manager does) loads all the same."""
    s.write_data(record("Anna's birthday", day_number(1960, 3, 4)))
    s.write_ini("[Settings]\nScanPeriod=14\n")
    main = s.start(focus=False)
    s.wait_caption(main, "Anniversaries: 14 days ahead")
    check(s.focused() not in s.windows(), "the program's window got the focus by itself")
    s.focus(main)
    quit_program(s)


def changed_before_the_load_shows(s):
    """A data file and period changed after the program started, before its window loads, show
    as they are when it loads, not as the program read them meanwhile."""
    s.write_data(record("Anna's birthday", day_number(1960, 3, 4)))
    s.write_ini("[Settings]\nScanPeriod=14\n")
    # Unfocused, the window loads a second after it shows: the changes come well before.
    main = s.start(focus=False)
    s.write_data(record("Ben's birthday", day_number(1960, 3, 5)))
    s.write_ini("[Settings]\nScanPeriod=7\n")
    s.wait_caption(main, "Anniversaries: 7 days ahead")
    # The first row, Ben's birthday four days ahead; Anna's was three.
    click_design(s, main, 60, 20, 330, 156)
    s.wait_caption(main, "4 days to event")
    quit_program(s)


def import_in_a_terminal_shows(s):
    """An import run in a terminal while the window is open shows in its list at once."""
    s.write_data(record("Holiday", day_number(1990, 8, 1)))
    s.write_ini("[Settings]\nScanPeriod=365\n")
    contacts = os.path.join(s.work, "contacts.vcf")
    with open(contacts, "wb") as f:
        f.write(b"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna\r\nBDAY:1960-03-04\r\nEND:VCARD\r\n")
    main = s.start()
    s.wait_caption(main, "Anniversaries: 365 days ahead")
    check(s.run_program("--import", contacts) == 0, "--import failed" + s.output())

    # Anna's birthday, three days ahead, comes first now: the list starts 10 design pixels down
    # and its rows are 16 high. Clicked until the reload has reached the list.
    def first_row_is_annas():
        click_design(s, main, 60, 20, 330, 156)
        try:
            s.wait_caption(main, "3 days to event", timeout=1)
        except Failure:
            return False
        return True

    poll("Anna's birthday first in the list", first_row_is_annas)
    s.wait_caption(main, "Anniversaries: 365 days ahead", timeout=5)
    quit_program(s)


def cancel_keeps_everything(s):
    """Edits cancelled in the setup dialog change neither the list nor the files."""
    s.write_data(record("Anna's birthday", day_number(1960, 3, 4)))
    s.write_ini("[Settings]\nScanPeriod=14\n")
    before = s.snapshot()
    main = s.start()
    s.wait_caption(main, "Anniversaries: 14 days ahead")

    s.setup = open_setup(s)
    s.type("Silver wedding")
    # Clicked: a mnemonic presses its button only after a short animation, and the Tab that
    # follows would then leave the button before the click puts the focus back in the input.
    click_design(s, s.setup, 337, 155, 408, 394)  # Add Item
    s.key("Tab", "ctrl+a")
    s.type("99")
    close_setup(s, main, "alt+c")
    check(s.caption(main) == "Anniversaries: 14 days ahead",
          f"caption after Cancel: {s.caption(main)!r}")

    # The list still holds the one due event, as its first row. The caption that comes back
    # states the period the field holds now, though it was neither saved nor scanned with.
    click_design(s, main, 60, 20, 330, 156)
    s.wait_caption(main, "3 days to event")
    s.wait_caption(main, "Anniversaries: 99 days ahead", timeout=5)
    quit_program(s)
    check(s.snapshot() == before, "files changed by a cancelled setup")


def input_messages(s):
    """An invalid date and an empty description are answered by their messages."""
    main = s.start()
    s.wait_caption(main, FALLBACK_CAPTION)
    s.setup = open_setup(s)

    # The date is checked first: with an empty description too, only the date warning shows.
    fill_date_box(s, "31/04/1997")
    s.key("alt+a")
    box, text = s.message("Warning")
    check("Invalid Date. Please Re-input Date String" in text.splitlines(),
          f"warning box says {text!r}")
    dismiss(s, box)

    fill_date_box(s, "14/06/1997")
    fill_description(s, " ?! ")  # nothing but characters that are trimmed
    s.key("alt+a")
    box, text = s.message("Information")
    check("There is no item to add!" in text.splitlines(), f"information box says {text!r}")
    dismiss(s, box)

    close_setup(s, main, "alt+o")
    check(s.caption(main) == FALLBACK_CAPTION, f"caption {s.caption(main)!r}")
    quit_program(s)
    check(s.snapshot() == {}, f"files written after refused input: {list(s.snapshot())}")


def corrupt_data_file(s):
    """A data file shorter than a record: the standard error report, and the program goes on."""
    s.write_data(bytes(range(100)))
    main = s.start()
    box, text = s.message("Anniversaries")
    check("Read beyond end of file." in text.splitlines(), f"error report says {text!r}")
    s.key("Return")
    s.wait_gone(box)
    s.focus(main)
    # The load was abandoned before the scan, so the caption was never replaced.
    check(s.caption(main) == "Anniversaries", f"caption {s.caption(main)!r}")

    # Still answering: the setup dialog opens and closes.
    s.setup = open_setup(s)
    close_setup(s, main, "alt+c")
    quit_program(s)
    with open(s.data_path(), "rb") as f:
        check(f.read() == bytes(range(100)), "the corrupt data file was changed")


def file_size_limit(s):
    """A save past the file-size limit says "Disk full" and keeps the old file; nothing dies."""
    old = b"".join(record(f"Event {i}", day_number(1960, 1, 1 + i % 28)) for i in range(100))
    s.write_data(old)
    main = s.start(file_size_limit=20000)
    check(s.ignores(signal.SIGXFSZ), "the program does not ignore SIGXFSZ")
    s.setup = open_setup(s)
    s.type("One more")
    fill_date_box(s, "14/06/1997")
    s.key("alt+a")
    s.key("alt+o")
    box, text = s.message("Anniversaries")
    check("Disk full." in text.splitlines(), f"error report says {text!r}")
    dismiss(s, box, "Return")
    check(s.running(), "the program ended on the failed save" + s.output())
    check(s.setup in s.windows(), "the setup dialog closed on the failed save")
    with open(s.data_path(), "rb") as f:
        check(f.read() == old, "tavio.dat changed by the failed save")
    check(os.listdir(s.work) == ["tavio.dat"], f"files left behind: {os.listdir(s.work)}")
    close_setup(s, main, "alt+c")
    quit_program(s)


def clock_out_of_range(s):
    """A clock past the year 9999 is reported, not a crash; the program stays usable."""
    s.write_data(record("Anna's birthday", day_number(1960, 3, 4)))
    s.write_ini("[Settings]\nScanPeriod=14\n")
    s.start(clock="+7980y")
    box, text = s.message("Anniversaries")
    check("Invalid argument to date encode." in text.splitlines(), f"error report says {text!r}")
    s.key("Return")
    s.wait_gone(box)
    check(s.running(), "the program ended" + s.output())
    s.focus(s.main)
    # The setup dialog shows today's date on opening: it reports, and opens all the same.
    s.key("alt+s")
    box, text = s.message("Anniversaries")
    check("Invalid argument to date encode." in text.splitlines(), f"setup reports {text!r}")
    s.key("Return")
    s.wait_gone(box)
    s.setup = s.wait_dialog(SETUP)
    close_setup(s, s.main, "alt+c")
    quit_program(s)


def maroon_pixels(png):
    """How many pixels of a screenshot are the main list's maroon text, or nearly."""
    _, _, data = rgb_pixels(png)
    return sum(1 for i in range(0, len(data), 3)
               if data[i] >= 0x70 and data[i + 1] <= 0x30 and data[i + 2] <= 0x30)


def wayland_smoke(s):
    """Natively on Wayland: the files are loaded on activation, the due events listed in order,
    and Alt+Q quits. The screenshot is kept in $E2E_ARTIFACTS when that is set."""
    s.write_data(record("Anna's birthday", day_number(1960, 3, 4))
                 + record("Holiday", day_number(1990, 8, 1))
                 + record("Wedding day", day_number(1985, 3, 10)))
    s.write_ini("[Settings]\nScanPeriod=14\n")
    before = s.snapshot()
    weston = s.start_weston()
    empty = os.path.join(s.root, "empty.png")
    weston.screenshot(empty)
    check(maroon_pixels(empty) == 0, "maroon on weston's screen before the program started")

    s.start_wayland()
    # The scanned caption: the window became active and the load ran.
    poll("the caption 'Anniversaries: 14 days ahead'",
         lambda: s.running() and "Anniversaries: 14 days ahead" in s.wayland_captions())
    check(s.windows() == [], "the program opened an X window")

    # The list has the keyboard focus; the first arrow key selects the first entry, and each
    # selected entry tells its distance. A third entry (the holiday, not due) would be reached
    # by the third Down, and Up would then go back to the second.
    s.key("Down")
    s.key("Down")
    s.key("Down")
    s.key("Up")
    expected = ["3 days to event", "9 days to event", "3 days to event"]

    def distances():
        if not s.running():
            raise Failure("the program ended" + s.output())
        shown = [c for c in s.wayland_captions() if c.endswith("days to event")]
        return shown if len(shown) >= len(expected) else None

    shown = poll("three captions of a distance", distances)
    check(shown == expected, f"distances shown {shown}, not {expected}")

    shot = os.path.join(s.root, "wayland.png")

    # The second entry, not selected, is drawn in maroon, once the compositor has the frame.
    def maroon_on_screen():
        weston.screenshot(shot)
        return maroon_pixels(shot) > 20

    poll("a maroon entry on the screenshot", maroon_on_screen)
    artifacts = os.environ.get("E2E_ARTIFACTS")
    if artifacts:
        os.makedirs(artifacts, exist_ok=True)
        shutil.copy(shot, os.path.join(artifacts, "wayland-main-window.png"))

    quit_program(s)
    check(s.snapshot() == before, "files changed by a run without changes")


SCENARIOS = {
    "first_run": first_run,
    "window_icon": window_icon,
    "typical_road": typical_road,
    "reminder_click": reminder_click,
    "unfocused_window_loads": unfocused_window_loads,
    "changed_before_the_load_shows": changed_before_the_load_shows,
    "import_in_a_terminal_shows": import_in_a_terminal_shows,
    "cancel_keeps_everything": cancel_keeps_everything,
    "input_messages": input_messages,
    "corrupt_data_file": corrupt_data_file,
    "file_size_limit": file_size_limit,
    "clock_out_of_range": clock_out_of_range,
    "wayland_smoke": wayland_smoke,
}

if __name__ == "__main__":
    run(SCENARIOS)
