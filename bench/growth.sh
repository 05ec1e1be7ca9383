#!/usr/bin/env bash
# How the cost of the terminal modes grows with the number of events: `--list --days 30` (file in
# list order and in random order), `--export` and `--import --dry-run`, each as a whole process
# at several sizes, then the least-squares fit time = constant + per event * events.
# With BASELINE=/path/to/anniversaries (an earlier build) each case also runs that program in the
# same rounds and gives the ratio of the two, round by round (median).
# Usage: bench/growth.sh [rounds]   (default 11)
# Builds into build-bench (Release).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-11}
build="$here/build-bench"
baseline=${BASELINE:-}

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target anniversaries time_runs >/dev/null
program="$build/app/anniversaries"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" LANG=en_GB.UTF-8 LC_ALL=
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
mkdir -p "$HOME" "$XDG_CONFIG_HOME"

# Data files in list and in random order, and contact cards (bench/make_data.py).
for count in 1000 10000 100000 1000000; do
    python3 "$here/bench/make_data.py" events "$count" "$work/events-$count-list.dat"
    python3 "$here/bench/make_data.py" events "$count" "$work/events-$count-random.dat" random
done
for count in 1000 10000 100000; do
    python3 "$here/bench/make_data.py" cards "$count" "$work/cards-$count.vcf"
done

# case: name, sizes, command with @N@ for the size
cases=(
    "list-list|1000 10000 100000 1000000|--list --days 30 --file $work/events-@N@-list.dat"
    "list-random|1000 10000 100000 1000000|--list --days 30 --file $work/events-@N@-random.dat"
    "export|1000 10000 100000 1000000|--file $work/events-@N@-list.dat --export $work/out.ics"
    "import|1000 10000 100000|--file $work/empty.dat --import $work/cards-@N@.vcf --dry-run"
)

printf '%-12s %8s %10s %10s' case events "ms" "peak MiB"
[ -n "$baseline" ] && printf ' %12s %10s %8s' "baseline ms" "base MiB" "/ base"
printf '\n'
for entry in "${cases[@]}"; do
    IFS='|' read -r name sizes command <<<"$entry"
    xs=() ys=()
    for n in $sizes; do
        args=${command//@N@/$n}
        commands=("$program $args")
        # The earlier build needed 7 KB an event to export: a million would not fit.
        if [ -n "$baseline" ] && ! { [ "$name" = export ] && [ "$n" -ge 1000000 ]; }; then
            commands+=("$baseline $args")
        fi
        mapfile -t rows < <("$build/bench/time_runs" "$rounds" "${commands[@]}")
        read -r ms _ _ peak <<<"${rows[0]}"
        printf '%-12s %8s %10.1f %10.1f' "$name" "$n" "$ms" "$(echo "$peak / 1024" | bc -l)"
        if [ "${#rows[@]}" -gt 1 ]; then
            read -r bms _ ratio bpeak <<<"${rows[1]}"
            printf ' %12.1f %10.1f %8.2f' "$bms" "$(echo "$bpeak / 1024" | bc -l)" \
                "$(echo "1 / $ratio" | bc -l)"
        fi
        printf '\n'
        xs+=("$n") ys+=("$ms")
    done
    python3 - "${xs[*]}" "${ys[*]}" "$name" <<'PY'
import sys
xs = [float(v) for v in sys.argv[1].split()]
ys = [float(v) for v in sys.argv[2].split()]
# Weighted by 1/time^2, so that each size counts by its relative error: the small sizes fix
# the constant, the large ones the cost per event.
w = [1 / (y * y) for y in ys]
sw, sx, sy = sum(w), sum(wi * x for wi, x in zip(w, xs)), sum(wi * y for wi, y in zip(w, ys))
sxx = sum(wi * x * x for wi, x in zip(w, xs))
sxy = sum(wi * x * y for wi, x, y in zip(w, xs, ys))
slope = (sw * sxy - sx * sy) / (sw * sxx - sx * sx)
constant = (sy - slope * sx) / sw
worst = max(abs(constant + slope * x - y) / y for x, y in zip(xs, ys))
print(f"{sys.argv[3]:<12} fit: {constant:.2f} ms + {slope * 1000:.4f} us per event "
      f"(largest miss {worst:.0%})")
PY
done
