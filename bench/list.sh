#!/usr/bin/env bash
# `anniversaries --list --days 30` as a whole process, at 1,000 and 100,000 events, next to two
# floors timed in the same rounds: a Qt Core program that prints one line (bench/print_line.cpp)
# and reading the data file (cat). Records in list order, as the program saves them, dates from
# 1970 to 2029; about one event in twelve is listed.
# Usage: bench/list.sh [rounds]   (default 41; medians are reported)
# Builds into build-bench (Release).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-41}
build="$here/build-bench"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVIO_TESTS=ON >/dev/null
cmake --build "$build" --target anniversaries print_line time_runs >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" LANG=en_GB.UTF-8 LC_ALL=
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
mkdir -p "$HOME" "$XDG_CONFIG_HOME"

python3 - "$work" <<'PY'
import random, struct, sys
rng = random.Random(1997)
def name(i):
    letters = ""
    for _ in range(6):
        i, digit = divmod(i, 26)
        letters = chr(ord("a") + digit) + letters
    return "event " + letters
for count in (1000, 100000):
    with open(f"{sys.argv[1]}/events-{count}.dat", "wb") as f:
        for i in range(count):
            text = name(i).encode("cp1252")
            day = 719163 + rng.randrange(365 * 60)
            f.write(bytes([len(text)]) + text.ljust(255, b"~") + struct.pack("<d", day))
PY

printf '%-8s %8s %12s %10s %10s %12s %12s\n' events lines "listing ms" "Qt Core ms" "read ms" \
    "/ Qt Core" "/ (Qt+read)"
for count in 1000 100000; do
    data="$work/events-$count.dat"
    lines=$("$build/app/anniversaries" --list --days 30 --file "$data" | wc -l)
    mapfile -t medians < <("$build/bench/time_runs" "$rounds" \
        "$build/app/anniversaries --list --days 30 --file $data" \
        "$build/bench/print_line" "cat $data" | cut -d' ' -f1)
    printf '%-8s %8s %12.2f %10.2f %10.2f %12.2f %12.2f\n' "$count" "$lines" "${medians[0]}" \
        "${medians[1]}" "${medians[2]}" "$(echo "${medians[0]} / ${medians[1]}" | bc -l)" \
        "$(echo "${medians[0]} / (${medians[1]} + ${medians[2]})" | bc -l)"
done
