#!/usr/bin/python3
"""`anniversaries --sync` against Radicale on loopback, next to the same requests made by curl
over one kept-alive connection: the first sync of N events up (one listing, N PUTs), of N down
(one listing, N/250 calendar-multigets), a sync with nothing changed (one request) and one with
a single change made by another device (a listing and one multiget).
Usage: bench/sync.py BUILD-DIR [N-UP] [N-DOWN]   (defaults 2,000 and 10,000: Radicale takes
longer for each PUT the fuller the calendar, about 70 ms at 3,000, so that 10,000 up takes it
most of an hour, for curl as for the program). The password goes to curl on stdin."""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "sync"))
from servers import Phone, Program, Radicale, day_number  # noqa: E402

BATCH = 250  # the program's calendar-multiget batch


def timed(command, **kwargs):
    started = time.perf_counter()
    result = subprocess.run(command, capture_output=True, **kwargs)
    elapsed = time.perf_counter() - started
    if result.returncode != 0:
        raise RuntimeError(f"{command[0]} failed: {result.stderr[-2000:]}")
    return elapsed, result


def curl(server, entries):
    """One curl process running `entries` (each a list of config lines) on one connection."""
    config = [f'user = "{server.user}:{server.password}"', "silent", "output = /dev/null"]
    for i, entry in enumerate(entries):
        if i:
            config.append("next")
            config += [f'user = "{server.user}:{server.password}"', "silent", "output = /dev/null"]
        config += entry
    return timed(["curl", "--config", "-"], input="\n".join(config).encode())[0]


def sync_token_body(token=""):
    return ('<?xml version="1.0" encoding="UTF-8"?><D:sync-collection xmlns:D="DAV:">'
            f"<D:sync-token>{token}</D:sync-token><D:sync-level>1</D:sync-level>"
            "<D:prop><D:getetag/></D:prop></D:sync-collection>")


def multiget_body(paths):
    return ('<?xml version="1.0" encoding="UTF-8"?><C:calendar-multiget xmlns:D="DAV:" '
            'xmlns:C="urn:ietf:params:xml:ns:caldav"><D:prop><D:getetag/><C:calendar-data/>'
            "</D:prop>" + "".join(f"<D:href>{p}</D:href>" for p in paths)
            + "</C:calendar-multiget>")


def report(url, body_file):
    return [f'url = "{url}"', 'request = "REPORT"', 'header = "Depth: 1"',
            'header = "Content-Type: application/xml; charset=utf-8"', f'data-binary = "@{body_file}"']


def object_text(uid, description, start="19800102"):
    return ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Anniversaries//Anniversaries//EN\r\n"
            f"BEGIN:VEVENT\r\nUID:{uid}\r\nDTSTAMP:20240101T000000Z\r\nDTSTART;VALUE=DATE:{start}\r\n"
            "DTEND;VALUE=DATE:19800103\r\nRRULE:FREQ=YEARLY\r\n"
            f"SUMMARY:{description}\r\nTRANSP:TRANSPARENT\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
            f"TRIGGER:PT9H\r\nDESCRIPTION:{description}\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")


def kept_token(program):
    """The sync token the program kept after its last sync."""
    from urllib.parse import unquote

    with open(program.state_files()[0]) as f:
        tokens = [line.split("\t", 1)[1].strip() for line in f if line.startswith("token\t")]
    return unquote(tokens[-1])


def calendar_of(program):
    return [l.split("=", 1)[1] for l in program.settings().splitlines() if l.startswith("Calendar=")][0]


def bench_up(program_path, work, count):
    events = [(f"Event {i:05}", day_number(1940 + i % 80, 1 + i % 12, 1 + i % 28)) for i in range(count)]
    with Radicale() as server:
        up = Program(program_path, server, os.path.join(work, "up"))
        up.write_events(events)
        assert up.setup().returncode == 0
        calendar = calendar_of(up)
        program_up = timed([program_path, "--file", up.data, "--sync"], cwd=up.home, env=up.env())[0]
        assert len(Phone(server, calendar).hrefs()) == count
        # The same requests by curl, into a calendar of its own on the same server.
        other = calendar.rstrip("/") + "-curl/"
        subprocess.run(["curl", "-s", "-o", "/dev/null", "-X", "MKCALENDAR", "--config", "-", other],
                       input=f'user = "{server.user}:{server.password}"'.encode(), check=True)
        objects = os.path.join(work, "objects")
        os.makedirs(objects)
        sync_body = os.path.join(work, "sync.xml")
        with open(sync_body, "w") as f:
            f.write(sync_token_body())
        entries = [report(other, sync_body)]
        for i, (description, _) in enumerate(events):
            path = os.path.join(objects, f"{i}.ics")
            with open(path, "w") as f:
                f.write(object_text(i, description))
            entries.append([f'url = "{other}{i}.ics"', f'upload-file = "{path}"',
                            'header = "If-None-Match: *"', 'header = "Expect:"',
                            'header = "Content-Type: text/calendar; charset=utf-8"'])
        curl_up = curl(server, entries)
    return (f"first sync, {count:,} up", program_up, curl_up)


def bench_down(program_path, work, count):
    rows = []
    with Radicale() as server:
        down = Program(program_path, server, os.path.join(work, "down"))
        down.write_events([])
        assert down.setup().returncode == 0
        calendar = calendar_of(down)
        # Filled on disk, as Radicale keeps a collection: PUTs would take Radicale minutes.
        folder = os.path.join(server.folder, "collections", "collection-root", server.user,
                              calendar.rstrip("/").rsplit("/", 1)[1])
        for i in range(count):
            with open(os.path.join(folder, f"o{i}.ics"), "w") as f:
                f.write(object_text(f"o{i}", f"Event {i:05}",
                                    f"{1940 + i % 80}{1 + i % 12:02}{1 + i % 28:02}"))
        sync_body = os.path.join(work, "sync.xml")
        with open(sync_body, "w") as f:
            f.write(sync_token_body())
        hrefs = Phone(server, calendar).hrefs()
        entries = [report(calendar, sync_body)]
        for n in range(0, len(hrefs), BATCH):
            body = os.path.join(work, f"multiget-{n}.xml")
            with open(body, "w") as f:
                f.write(multiget_body(hrefs[n:n + BATCH]))
            entries.append(report(calendar, body))
        # Radicale builds its caches and sync history at the first reading; neither side pays it.
        curl(server, entries)
        program_down = timed([program_path, "--file", down.data, "--sync"], cwd=down.home, env=down.env())[0]
        assert len(down.events()) == count, len(down.events())
        curl_down = curl(server, entries)
        rows.append((f"first sync, {count:,} down", program_down, curl_down))

        # Nothing changed: one request, the delta from the kept sync token; the floor is that
        # request plus starting the program.
        starts, nothing, one = [], [], []
        for _ in range(9):
            token_body = os.path.join(work, "token.xml")
            with open(token_body, "w") as f:
                f.write(sync_token_body(kept_token(down)))
            nothing.append(timed([program_path, "--file", down.data, "--sync"], cwd=down.home, env=down.env())[0])
            starts.append(timed([program_path, "--version"])[0])
            one.append(curl(server, [report(calendar, token_body)]))
        rows.append((f"nothing changed ({count:,})", statistics.median(nothing),
                     statistics.median(one) + statistics.median(starts)))

        # One change by another device: a listing and one multiget.
        phone = Phone(server, calendar)
        changes, floors = [], []
        for round in range(7):
            href = hrefs[round]
            text = phone.session.get(phone.absolute(href)).text
            token_body = os.path.join(work, "token.xml")
            with open(token_body, "w") as f:
                f.write(sync_token_body(kept_token(down)))
            phone.put(href.rsplit("/", 1)[1], text.replace("SUMMARY:", f"SUMMARY:Changed {round} ", 1))
            changes.append(timed([program_path, "--file", down.data, "--sync"], cwd=down.home, env=down.env())[0])
            body = os.path.join(work, "one.xml")
            with open(body, "w") as f:
                f.write(multiget_body([href]))
            floors.append(curl(server, [report(calendar, token_body), report(calendar, body)]))
        rows.append((f"one change there ({count:,})", statistics.median(changes),
                     statistics.median(floors) + statistics.median(starts)))
    return rows


def main():
    build = os.path.abspath(sys.argv[1])
    up_count = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    down_count = int(sys.argv[3]) if len(sys.argv) > 3 else 10000
    program_path = os.path.join(build, "app", "anniversaries")
    work = tempfile.mkdtemp(prefix="tavio-sync-bench-")
    try:
        rows = [bench_up(program_path, work, up_count)] if up_count else []
        rows += bench_down(program_path, work, down_count)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{'case':<32} {'program s':>10} {'curl s':>10} {'ratio':>7}")
    for name, program_time, floor in rows:
        print(f"{name:<32} {program_time:>10.3f} {floor:>10.3f} {program_time / floor:>7.2f}")


if __name__ == "__main__":
    main()
