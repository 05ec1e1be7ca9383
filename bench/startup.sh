#!/usr/bin/env bash
# Start-up time of `anniversaries` under Xvfb, from spawning it until its main window shows the
# scanned caption, against a bare Qt window timed the same way (and one that also shows text), with
# 0, 2,000 and 100,000 events. Needs xvfb, x11-utils, libx11-dev and bc (scripts/install-deps.sh
# test).
# Usage: bench/startup.sh [runs-per-case]   (default 15; medians are reported)
# Builds into build-bench (Release). Keep faketime out of it: it slows start-up by itself.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-15}
build="$here/build-bench"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVIO_TESTS=ON >/dev/null
cmake --build "$build" --target anniversaries minimal_window startup_probe >/dev/null
probe="$build/bench/startup_probe"

work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done

export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
export LANG=en_GB.UTF-8 LC_ALL= QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Every event due within the period, so the whole list is scanned, sorted and shown.
printf '[Settings]\nScanPeriod=365\n' >"$XDG_CONFIG_HOME/Tavio.Ini"
caption="Anniversaries: 365 days ahead"

# 264-byte records: length byte, 255 text bytes, little-endian double day number. In list order,
# as the program saves them: fixed-width lower-case names sort the same under any collation.
make_data() { # count file
    python3 - "$1" "$2" <<'PY'
import random, struct, sys
count, path = int(sys.argv[1]), sys.argv[2]
rng = random.Random(1997)
def name(i):
    letters = ""
    for _ in range(6):
        i, digit = divmod(i, 26)
        letters = chr(ord("a") + digit) + letters
    return "event " + letters
with open(path, "wb") as f:
    for i in range(count):
        text = name(i).encode("cp1252")
        day = 719163 + rng.randrange(365 * 60)  # 1970 to 2029, so every one falls due in a year
        f.write(bytes([len(text)]) + text.ljust(255, b"~") + struct.pack("<d", day))
PY
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-8s %12s %12s %12s %7s %7s\n' events "minimal ms" "+text ms" "program ms" ratio "ratio+t"
for count in 0 2000 100000; do
    dir="$work/events-$count"
    mkdir -p "$dir"
    [ "$count" -gt 0 ] && make_data "$count" "$dir/tavio.dat"
    : >"$work/minimal" && : >"$work/text" && : >"$work/program"
    cd "$dir"
    "$probe" ready "$build/bench/minimal_window" >/dev/null # warm the caches once
    "$probe" "$caption" "$build/app/anniversaries" >/dev/null
    for _ in $(seq "$runs"); do # alternating, so drift hits both alike
        "$probe" ready "$build/bench/minimal_window" >>"$work/minimal"
        "$probe" ready "$build/bench/minimal_window" --text >>"$work/text"
        "$probe" "$caption" "$build/app/anniversaries" >>"$work/program"
    done
    cd "$here"
    minimal=$(median <"$work/minimal")
    text=$(median <"$work/text")
    program=$(median <"$work/program")
    printf '%-8s %12.1f %12.1f %12.1f %7.2f %7.2f\n' "$count" "$minimal" "$text" "$program" \
        "$(echo "$program / $minimal" | bc -l)" "$(echo "$program / $text" | bc -l)"
done
