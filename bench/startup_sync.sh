#!/usr/bin/env bash
# Start-up time of `anniversaries` to its first list under Xvfb (as bench/startup.sh times it)
# with 2,000 events: without a calendar server account, and with one whose server is reachable
# (Radicale on loopback), unreachable (nothing listens on the port) or hanging (accepts and never
# answers). Needs what bench/startup.sh needs, and radicale.
# Usage: bench/startup_sync.sh [runs-per-case]   (default 15; medians are reported)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-15}
build="$here/build-bench"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVIO_TESTS=ON >/dev/null
cmake --build "$build" --target anniversaries anniversaries-windows startup_probe >/dev/null
probe="$build/bench/startup_probe"

work=$(mktemp -d)
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() { for _ in $(seq 200); do python3 -c "import socket; socket.create_connection(('127.0.0.1',$1),0.2)" 2>/dev/null && return; sleep 0.05; done; echo "no server on $1" >&2; exit 1; }

# Radicale, taking any password: the figures are about the window, not the server's checks.
radicale_port=$(free_port)
mkdir -p "$work/radicale"
printf '[server]\nhosts = 127.0.0.1:%s\n[auth]\ntype = none\n[storage]\nfilesystem_folder = %s\n[logging]\nlevel = warning\n' \
    "$radicale_port" "$work/radicale" >"$work/radicale.conf"
/usr/bin/python3 -m radicale --config "$work/radicale.conf" >/dev/null 2>&1 &
pids+=($!)
wait_port "$radicale_port"
curl -s -o /dev/null -X MKCOL "http://127.0.0.1:$radicale_port/alice/" -u alice:x
curl -s -o /dev/null -X MKCALENDAR "http://127.0.0.1:$radicale_port/alice/anniversaries/" -u alice:x

# A server that takes the connection and never says a word.
hanging_port=$(free_port)
python3 - "$hanging_port" <<'PY' &
import socket, sys, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(64)
held = []
while True:
    held.append(s.accept()[0])
PY
pids+=($!)
wait_port "$hanging_port"
unreachable_port=$(free_port)

export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
export XDG_STATE_HOME="$work/state" LANG=en_GB.UTF-8 LC_ALL= QT_QPA_PLATFORM=xcb
export BENCH_PASSWORD=x
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$XDG_STATE_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
caption="Anniversaries: 365 days ahead"

python3 "$here/bench/make_data.py" events 2000 "$work/tavio.dat"

settings() { # calendar URL, or nothing for no account
    printf '[Settings]\nScanPeriod=365\n' >"$XDG_CONFIG_HOME/Tavio.Ini"
    if [ -n "$1" ]; then
        printf '[Sync]\nCalendar=%s\nUser=alice\nPasswordCommand=printf %%s "$BENCH_PASSWORD"\n' "$1" \
            >>"$XDG_CONFIG_HOME/Tavio.Ini"
    fi
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A url=(
    [none]=""
    [reachable]="http://127.0.0.1:$radicale_port/alice/anniversaries/"
    [unreachable]="http://127.0.0.1:$unreachable_port/alice/anniversaries/"
    [hanging]="http://127.0.0.1:$hanging_port/alice/anniversaries/"
)
cases=(none reachable unreachable hanging)
cd "$work"
for c in "${cases[@]}"; do : >"$work/$c"; done
settings "" && "$probe" "$caption" "$build/app/anniversaries" >/dev/null # warm the caches once
for _ in $(seq "$runs"); do # alternating, so drift hits all alike
    for c in "${cases[@]}"; do
        # A fresh copy each run: a reachable sync writes the events up and keeps a state.
        cp "$work/tavio.dat" "$work/run.dat"
        rm -rf "$XDG_STATE_HOME/anniversaries"
        settings "${url[$c]}"
        "$probe" "$caption" "$build/app/anniversaries" --file "$work/run.dat" >>"$work/$c"
    done
done
printf '%-12s %12s %7s\n' account "program ms" ratio
none=$(median <"$work/none")
for c in "${cases[@]}"; do
    m=$(median <"$work/$c")
    printf '%-12s %12.1f %7.2f\n' "$c" "$m" "$(echo "$m / $none" | bc -l)"
done
