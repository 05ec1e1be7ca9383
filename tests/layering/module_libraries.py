#!/usr/bin/env python3
"""The shared libraries an ELF file names in its dynamic section (DT_NEEDED), as readelf
reads them: each +NAME must be among them, no -NAME may be. A NAME matches a library whose
file name starts with NAME followed by ".so".

Usage: module_libraries.py FILE [+NAME | -NAME]..."""

import subprocess
import sys


def needed(path):
    dynamic = subprocess.run(["readelf", "--dynamic", "--wide", path], capture_output=True,
                             text=True, check=True).stdout
    libraries = [line.split("[", 1)[1].rstrip("]")
                 for line in (raw.strip() for raw in dynamic.splitlines())
                 if "(NEEDED)" in line and "[" in line]
    if not libraries:
        sys.exit(f"readelf shows no libraries that {path} needs:\n{dynamic}")
    return libraries


def main():
    path, rules = sys.argv[1], sys.argv[2:]
    libraries = needed(path)
    failures = []
    for rule in rules:
        sign, name = rule[0], rule[1:]
        found = [library for library in libraries if library.startswith(name + ".so")]
        if sign == "+" and not found:
            failures.append(f"{path} does not need {name}")
        elif sign == "-" and found:
            failures.append(f"{path} needs {', '.join(found)}")
        elif sign not in "+-":
            sys.exit(f"a rule is +NAME or -NAME, not {rule}")
    if failures:
        sys.exit("\n".join(failures) + "\nit needs: " + " ".join(libraries))


if __name__ == "__main__":
    main()
