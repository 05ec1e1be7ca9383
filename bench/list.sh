#!/usr/bin/env bash
# `anniversaries --list --days 30` as a whole process, at 1,000 to 1,000,000 events, next to the
# floors timed in the same rounds: a Qt Core program that prints one line (bench/print_line.cpp),
# the same after opening the collation that a listing's order needs (bench/print_collated.cpp),
# reading and decoding every record of the file (bench/read_records.cpp), and cat. Records in
# list order, as the program saves them, and (from 100,000 on) the same records shuffled, as a
# file not written by the program may hold them; dates from 1970 to 2029, so about one event in
# twelve is listed.
# Usage: bench/list.sh [rounds]   (default 41; medians are reported, the ratios are the medians
#                                  of the ratios within each round)
# Builds into build-bench (Release).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-41}
build="$here/build-bench"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target anniversaries print_line print_collated read_records time_runs >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" LANG=en_GB.UTF-8 LC_ALL=
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
mkdir -p "$HOME" "$XDG_CONFIG_HOME"

for count in 1000 100000 1000000; do
    python3 "$here/bench/make_data.py" events "$count" "$work/events-$count-list.dat"
    if [ "$count" -ge 100000 ]; then
        python3 "$here/bench/make_data.py" events "$count" "$work/events-$count-random.dat" random
    fi
done
# The half gigabyte just written would otherwise go to disk during the first rows' rounds.
sync

printf '%-8s %-7s %7s %11s %11s %11s %10s %13s %13s %13s\n' events order lines "listing ms" \
    "Qt Core ms" "read+dec ms" "/ Qt Core" "/ read+dec" "/ (Qt+read)" "/ collated"
for data in "$work"/events-1000-list.dat "$work"/events-100000-list.dat \
    "$work"/events-100000-random.dat "$work"/events-1000000-list.dat \
    "$work"/events-1000000-random.dat; do
    name=$(basename "$data" .dat)
    count=$(echo "$name" | cut -d- -f2)
    order=$(echo "$name" | cut -d- -f3)
    lines=$("$build/app/anniversaries" --list --days 30 --file "$data" | wc -l)
    mapfile -t rows < <("$build/bench/time_runs" "$rounds" \
        "$build/app/anniversaries --list --days 30 --file $data" \
        "$build/bench/print_line" "$build/bench/read_records $data" "cat $data" \
        "$build/bench/print_collated")
    read -r listing _ _ _ <<<"${rows[0]}"
    read -r qt _ qtRatio _ <<<"${rows[1]}"
    read -r decode _ decodeRatio _ <<<"${rows[2]}"
    read -r cat _ _ _ <<<"${rows[3]}"
    read -r _ _ collatedRatio _ <<<"${rows[4]}"
    printf '%-8s %-7s %7s %11.2f %11.2f %11.2f %10.2f %13.2f %13.2f %13.2f\n' "$count" "$order" \
        "$lines" "$listing" "$qt" "$decode" "$(echo "1 / $qtRatio" | bc -l)" \
        "$(echo "1 / $decodeRatio" | bc -l)" "$(echo "$listing / ($qt + $cat)" | bc -l)" \
        "$(echo "1 / $collatedRatio" | bc -l)"
done
