#!/usr/bin/env python3
"""Screenshots of the three windows with a small example list, for the README.

Usage: screenshots.py PROGRAM OUTPUT-DIRECTORY. Runs the program on a private Xvfb at
1 March 1997, the date the example list is made for, and writes main-window.png,
setup-dialog.png and calendar-dialog.png.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import Session, day_number, record  # noqa: E402

EVENTS = [
    ("Mum's birthday", day_number(1941, 3, 4)),
    ("Wedding day", day_number(1972, 3, 11)),
    ("Anna's birthday", day_number(1990, 3, 18)),
    ("Grandad's birthday", day_number(1915, 3, 27)),
    ("Silver wedding of Tom and Kate", day_number(1972, 6, 14)),
    ("Christmas party", day_number(1996, 12, 20)),
]


def grab(session, win, path):
    # The window's own pixels: no window manager runs, so there is no frame or title bar.
    subprocess.run(["import", "-display", session.display, "-window", str(win), path],
                   check=True, env=session._env())
    print("wrote", path)


def main():
    program, out = sys.argv[1], os.path.abspath(sys.argv[2])
    os.makedirs(out, exist_ok=True)
    with Session(program) as s:
        s.write_data(b"".join(record(text, day) for text, day in EVENTS))
        s.write_ini("[Settings]\nScanPeriod=30\n")
        main_window = s.start()
        s.wait_caption(main_window, "Anniversaries: 30 days ahead")
        # Select the first entry, then let its caption come back, so the shot shows a selection.
        width, height = s.geometry(main_window)
        s.click(main_window, width * 60 // 330, height * 20 // 156)
        s.wait_caption(main_window, "3 days to event")
        s.wait_caption(main_window, "Anniversaries: 30 days ahead")
        grab(s, main_window, os.path.join(out, "main-window.png"))

        s.key("alt+s")
        setup = s.wait_dialog("Anniversary Setup")
        s.type("Silver wedding")
        s.key("Tab", "Tab", "ctrl+a")
        s.type("14/06/1997")
        grab(s, setup, os.path.join(out, "setup-dialog.png"))

        s.key("Tab", "space")
        calendar = s.wait_dialog("14/06/1997")
        grab(s, calendar, os.path.join(out, "calendar-dialog.png"))
        s.key("alt+c")
        s.wait_gone(calendar)
        s.focus(setup)
        s.key("alt+c")
        s.wait_gone(setup)
        s.focus(main_window)
        s.key("alt+q")
        s.wait_exit()


if __name__ == "__main__":
    main()
