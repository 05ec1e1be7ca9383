#!/usr/bin/env bash
# `anniversaries --background` with 100,000 events (records in list order, dates from 1970 to
# 2029, warning period 14, so about 4% of them are candidates of a check), on a private session
# bus with the tests' stand-in notification server, next to bench/idle_dbus.cpp:
# - idle resident memory (VmRSS) of both, after the reminder's first check has told;
# - the CPU time of one check that tells, from /proc/PID/schedstat around it (the clock is faked
#   to a minute before the notification time, so the start's own check tells nothing);
# - the wake-ups of every thread of both while idle (voluntary and involuntary context
#   switches, from /proc/PID/task/*/status) over MINUTES minutes.
# Usage: bench/background.sh [minutes]   (default 10). Builds into build-bench (Release).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-10}
build="$here/build-bench"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVIO_TESTS=ON >/dev/null
cmake --build "$build" -j 6 --target anniversaries anniversaries-background idle_dbus >/dev/null

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
export LANG=en_GB.UTF-8 LC_ALL= TZ=UTC
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
printf '[Settings]\nScanPeriod=14\n[Notify]\nTime=10:00\n' > "$XDG_CONFIG_HOME/Tavio.Ini"

python3 - "$work" <<'PY'
import random, struct, sys
rng = random.Random(1997)
with open(f"{sys.argv[1]}/events.dat", "wb") as f:
    for i in range(100000):
        text = f"event {i:06d}".encode("cp1252")
        day = 719163 + rng.randrange(365 * 60)
        f.write(bytes([len(text)]) + text.ljust(255, b"~") + struct.pack("<d", day))
PY

bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
pids+=("$(sed -n 2p <<<"$bus")")
mkfifo "$work/server-in"
/usr/bin/python3 "$here/tests/e2e/fake_notifications.py" "$DBUS_SESSION_BUS_ADDRESS" \
    <"$work/server-in" >"$work/server.log" &
pids+=($!)
exec 3>"$work/server-in"
until grep -q ready "$work/server.log"; do sleep 0.1; done

# A minute before the notification time and 50 seconds on, so the check that tells comes soon.
echo "@2027-03-01 09:59:50" > "$work/clock"
faketime=$(ls /usr/lib/*/faketime/libfaketime.so.1 | head -1)
LD_PRELOAD=$faketime FAKETIME_TIMESTAMP_FILE="$work/clock" FAKETIME_NO_CACHE=1 \
    "$build/app/anniversaries" --background --file "$work/events.dat" &
reminder=$!
pids+=($reminder)
"$build/bench/idle_dbus" &
floor=$!
pids+=($floor)

cpu_ns() { cut -d' ' -f1 "/proc/$1/schedstat"; }
rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }
wakeups() {
    cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ { n += $2 } END { print n }'
}

sleep 3
before=$(cpu_ns "$reminder")
until grep -q '"Notify"' "$work/server.log"; do sleep 0.1; done
sleep 1
after=$(cpu_ns "$reminder")
sleep 2
printf 'one check that tells, CPU: %.1f ms\n' "$(echo "($after - $before) / 1000000" | bc -l)"
printf 'idle RSS: reminder %d kB, idle_dbus %d kB, ratio %.2f\n' "$(rss_kb "$reminder")" \
    "$(rss_kb "$floor")" "$(echo "$(rss_kb "$reminder") / $(rss_kb "$floor")" | bc -l)"

# Idle: the day is told, so every later check only reads the settings and the state file.
w0=$(wakeups "$reminder")
f0=$(wakeups "$floor")
c0=$(cpu_ns "$reminder")
sleep $((minutes * 60))
w1=$(wakeups "$reminder")
f1=$(wakeups "$floor")
c1=$(cpu_ns "$reminder")
printf 'wake-ups in %d idle minutes: reminder %d, idle_dbus %d\n' "$minutes" \
    "$((w1 - w0))" "$((f1 - f0))"
printf 'CPU of those idle minutes: %.2f ms\n' "$(echo "($c1 - $c0) / 1000000" | bc -l)"
printf 'idle RSS after them: reminder %d kB\n' "$(rss_kb "$reminder")"
