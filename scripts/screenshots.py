#!/usr/bin/env python3
"""Screenshots of the three windows with a small example list, for the README.

Usage: screenshots.py PROGRAM OUTPUT-DIRECTORY [VARIANT]. Runs the program on a private Xvfb at
1 March 1997, the date the example list is made for, and writes main-window.png,
setup-dialog.png and calendar-dialog.png. VARIANT is one of:
  (none)  British English, the desktop's default light colours, 96 DPI
  dark    a dark theme, as a user sets it: Qt's qt6ct platform theme with its "darker" colours
  2x      twice the pixels, as on a 192 DPI screen (QT_SCALE_FACTOR=2)
  de      German (LANG=de_DE.UTF-8), with its date order
  fr      French (LANG=fr_FR.UTF-8)
  appstream  what a software centre shows (the package's metadata names them): twice the pixels,
          each window in its frame with the title bar, drawn by openbox with its title at twice
          its size too
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import Session, day_number, poll, record  # noqa: E402

EVENTS = [
    ("Mum's birthday", day_number(1941, 3, 4)),
    ("Wedding day", day_number(1972, 3, 11)),
    ("Anna's birthday", day_number(1990, 3, 18)),
    ("Grandad's birthday", day_number(1915, 3, 27)),
    ("Silver wedding of Tom and Kate", day_number(1972, 6, 14)),
    ("Christmas party", day_number(1996, 12, 20)),
]

# What each language's windows say, and the keys that reach them.
ENGLISH = {
    "caption": "Anniversaries: 30 days ahead",
    "distance": "3 days to event",
    "setup": "Anniversary Setup",
    "date": "14/06/1997",
    "open_setup": "alt+s",
    "cancel": "alt+c",
    "quit": "alt+q",
}
GERMAN = {
    "caption": "Jahrestage: 30 Tage im Voraus",
    "distance": "3 Tage bis zum Ereignis",
    "setup": "Jahrestage einrichten",
    "date": "14.06.1997",
    "open_setup": "alt+e",
    "cancel": "alt+a",
    "quit": "alt+b",
}

FRENCH = {
    "caption": "Anniversaires\u00a0: 30 jours à venir",
    "distance": "Dans 3 jours",
    "setup": "Configuration des anniversaires",
    "date": "14/06/1997",
    "open_setup": "alt+c",
    "cancel": "alt+a",
    "quit": "alt+q",
}

QT6CT_DARK = """[Appearance]
color_scheme_path=/usr/share/qt6ct/colors/darker.conf
custom_palette=true
style=Fusion
"""

VARIANTS = {
    "": ({}, ENGLISH),
    "dark": ({"QT_QPA_PLATFORMTHEME": "qt6ct"}, ENGLISH),
    "2x": ({"QT_SCALE_FACTOR": "2"}, ENGLISH),
    "de": ({"LANG": "de_DE.UTF-8"}, GERMAN),
    "fr": ({"LANG": "fr_FR.UTF-8"}, FRENCH),
    "appstream": ({"QT_SCALE_FACTOR": "2"}, ENGLISH),
}

# Variants that show each window in its frame, as a desktop does.
FRAMED = {"appstream"}

# openbox's own configuration for the framed shots: its Clearlooks look, the title in the
# windows' font at twice openbox's usual size, and a close button beside it.
OPENBOX_RC = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <theme>
    <name>Clearlooks</name>
    <titleLayout>NLC</titleLayout>
    <font place="ActiveWindow"><name>Liberation Sans</name><size>16</size><weight>bold</weight></font>
    <font place="InactiveWindow"><name>Liberation Sans</name><size>16</size><weight>bold</weight></font>
  </theme>
  <desktops><number>1</number></desktops>
</openbox_config>
"""


def grab(session, win, path, framed=False):
    # Without a window manager the window's own pixels: there is no frame or title bar then.
    frame = ["-frame"] if framed else []
    subprocess.run(["import", "-display", session.display, *frame, "-window", str(win), path],
                   check=True, env=session._env())
    print("wrote", path)


def start_openbox(session):
    """openbox on the session's display, until the session ends; returns its process."""
    rc = os.path.join(session.root, "openbox-rc.xml")
    with open(rc, "w") as f:
        f.write(OPENBOX_RC)
    process = subprocess.Popen(["openbox", "--config-file", rc], env=session._env(),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # It is ready once it owns the screen's window manager selection.
    poll("openbox to manage the screen",
         lambda: subprocess.run(["xprop", "-display", session.display, "-root",
                                 "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True,
                                env=session._env()).stdout.count("window id") > 0)
    return process


def main():
    program, out = sys.argv[1], os.path.abspath(sys.argv[2])
    variant = sys.argv[3] if len(sys.argv) > 3 else ""
    env, texts = VARIANTS[variant]
    framed = variant in FRAMED
    os.makedirs(out, exist_ok=True)
    with Session(program, env) as s:
        window_manager = start_openbox(s) if framed else None
        if variant == "dark":
            os.makedirs(os.path.join(s.config, "qt6ct"))
            with open(os.path.join(s.config, "qt6ct", "qt6ct.conf"), "w") as f:
                f.write(QT6CT_DARK)
        s.write_data(b"".join(record(text, day) for text, day in EVENTS))
        s.write_ini("[Settings]\nScanPeriod=30\n")
        main_window = s.start()
        s.wait_caption(main_window, texts["caption"])
        # Select the first entry, then let its caption come back, so the shot shows a selection.
        width, height = s.geometry(main_window)
        s.click(main_window, width * 60 // 330, height * 20 // 156)
        s.wait_caption(main_window, texts["distance"])
        s.wait_caption(main_window, texts["caption"])
        grab(s, main_window, os.path.join(out, "main-window.png"), framed)

        s.key(texts["open_setup"])
        setup = s.wait_dialog(texts["setup"])
        s.type("Silver wedding")
        s.key("Tab", "Tab", "ctrl+a")
        s.type(texts["date"])
        grab(s, setup, os.path.join(out, "setup-dialog.png"), framed)

        s.key("Tab", "space")
        calendar = s.wait_dialog(texts["date"].replace(".", r"\."))
        grab(s, calendar, os.path.join(out, "calendar-dialog.png"), framed)
        s.key(texts["cancel"])
        s.wait_gone(calendar)
        s.focus(setup)
        s.key(texts["cancel"])
        s.wait_gone(setup)
        s.focus(main_window)
        s.key(texts["quit"])
        s.wait_exit()
        if window_manager:
            window_manager.terminate()
            window_manager.wait()


if __name__ == "__main__":
    main()
