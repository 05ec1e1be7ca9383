#!/usr/bin/env python3
"""The benchmarks' inputs, the same for every script.

make_data.py events COUNT PATH [random]
    COUNT 264-byte records (length byte, 255 text bytes, little-endian double day number) named
    "event aaaaaa", "event aaaaab", ...: in list order, as the program saves them (fixed-width
    lower-case names sort the same under any collation), or the same records shuffled, as a file
    not written by the program may hold them. Dates from 1970 to 2029, so that every event falls
    due within a year and about one in twelve within 30 days.
make_data.py cards COUNT PATH
    COUNT vCards with a birthday each, names that repeat in case and accents as an address
    book's do.
"""
import random
import struct
import sys


def name(i):
    letters = ""
    for _ in range(6):
        i, digit = divmod(i, 26)
        letters = chr(ord("a") + digit) + letters
    return "event " + letters


def events(count, path, shuffled):
    rng = random.Random(1997)
    records = []
    for i in range(count):
        text = name(i).encode("cp1252")
        day = 719163 + rng.randrange(365 * 60)
        records.append(bytes([len(text)]) + text.ljust(255, b"~") + struct.pack("<d", day))
    if shuffled:
        rng.shuffle(records)
    with open(path, "wb") as f:
        f.write(b"".join(records))


def cards(count, path):
    rng = random.Random(1997)
    first = ["Anna", "\u00c9mile", "emile", "Zo\u00eb", "J\u00fcrgen", "Fran\u00e7oise", "li", "Olu"]
    with open(path, "w", encoding="utf-8", newline="\r\n") as f:
        for i in range(count):
            full = f"{rng.choice(first)} {name(i)[6:].capitalize()}"
            f.write(f"BEGIN:VCARD\nVERSION:3.0\nFN:{full}\nN:{full.split()[1]};{full.split()[0]};;;\n"
                    f"BDAY:{rng.randrange(1940, 2020)}-{rng.randrange(1, 13):02d}-"
                    f"{rng.randrange(1, 29):02d}\nEND:VCARD\n")


if __name__ == "__main__":
    kind, count, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    if kind == "events":
        events(count, path, len(sys.argv) > 4 and sys.argv[4] == "random")
    elif kind == "cards":
        cards(count, path)
    else:
        sys.exit(f"make_data.py: unknown kind {kind!r}")
