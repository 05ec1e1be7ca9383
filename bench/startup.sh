#!/usr/bin/env bash
# Start-up time of `anniversaries` under Xvfb, from spawning it until its main window shows the
# scanned caption, against a bare Qt window timed the same way (and one that also shows text), with
# 0, 2,000 and 100,000 events (and 100,000 in random order, as a file not written by the program
# may hold them). Needs xvfb, x11-utils, libx11-dev and bc (scripts/install-deps.sh
# test).
# Usage: bench/startup.sh [runs-per-case]   (default 15; medians are reported; "paired+t" is the
#                                            median of each round's ratio to the text window,
#                                            which drift between rounds moves less)
#        BASELINE=/path/to/anniversaries bench/startup.sh ...   also times another build of the
#        program (an earlier commit's, say) in the same rounds and gives the ratio to it
# Builds into build-bench (Release). Keep faketime out of it: it slows start-up by itself.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-15}
build="$here/build-bench"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVIO_TESTS=ON >/dev/null
cmake --build "$build" --target anniversaries minimal_window startup_probe >/dev/null
probe="$build/bench/startup_probe"

work=$(mktemp -d)
# A server of its own for each case, so that one case's server going away cannot end the run.
# Xvfb picks a free display itself and writes its number once it is ready: other builds on this
# machine run X servers of their own.
xvfb=
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
start_server() {
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    exec {displayfd}<> <(:)
    Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    read -r -t 30 number <&"$displayfd"
    exec {displayfd}<&-
    export DISPLAY=:$number
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
}

# A font cache of the benchmark's own, looked in first: the machine's own cache is rewritten by
# any process that finds it stale (a test under a faked clock makes it look stale to everyone
# else), and a start that finds it stale reads every font file again, which costs more than the
# whole start-up of a window.
mkdir -p "$work/fontcache"
cat >"$work/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <cachedir>$work/fontcache</cachedir>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
</fontconfig>
CONF
export FONTCONFIG_FILE="$work/fonts.conf"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
export LANG=en_GB.UTF-8 LC_ALL= QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Every event due within the period, so the whole list is scanned, sorted and shown.
printf '[Settings]\nScanPeriod=365\n' >"$XDG_CONFIG_HOME/Tavio.Ini"
caption="Anniversaries: 365 days ahead"

# The data files of bench/make_data.py, in list order or shuffled.
make_data() { # count file [random]
    python3 "$here/bench/make_data.py" events "$1" "$2" ${3:+"$3"}
}

# One timed start; should the X server have gone (another build on the machine may end X servers
# it did not start), a new one is started and the run made again.
timed() {
    local ms
    if ms=$("$probe" "$@" 2>/dev/null); then
        echo "$ms"
        return
    fi
    start_server
    "$probe" "$@"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

baseline=${BASELINE:-}
printf '%-15s %12s %12s %12s %7s %7s %8s' events "minimal ms" "+text ms" "program ms" ratio "ratio+t" \
    "paired+t"
[ -n "$baseline" ] && printf ' %12s %7s' "baseline ms" "/ base"
printf '\n'
for case in 0 2000 100000 100000-random; do
    count=${case%-random}
    dir="$work/events-$case"
    mkdir -p "$dir"
    if [ "$count" -gt 0 ]; then
        make_data "$count" "$dir/tavio.dat" "$([ "$case" != "$count" ] && echo random)"
    fi
    start_server
    : >"$work/minimal" && : >"$work/text" && : >"$work/program" && : >"$work/baseline"
    cd "$dir"
    timed ready "$build/bench/minimal_window" >/dev/null # warm the caches once
    timed "$caption" "$build/app/anniversaries" >/dev/null
    # In turn, so that drift hits all alike, and each round starting one further on, so that each
    # takes each place in a round as often: the one that follows another starts on caches that one
    # has just filled.
    starts=(minimal text program)
    [ -n "$baseline" ] && starts+=(baseline)
    for round in $(seq "$runs"); do
        for step in $(seq 0 $((${#starts[@]} - 1))); do
            case ${starts[$(((round + step) % ${#starts[@]}))]} in
            minimal) timed ready "$build/bench/minimal_window" >>"$work/minimal" ;;
            text) timed ready "$build/bench/minimal_window" --text >>"$work/text" ;;
            program) timed "$caption" "$build/app/anniversaries" >>"$work/program" ;;
            baseline) timed "$caption" "$baseline" >>"$work/baseline" ;;
            esac
        done
    done
    cd "$here"
    paired=$(paste "$work/program" "$work/text" | awk '{ print $1 / $2 }' | median)
    minimal=$(median <"$work/minimal")
    text=$(median <"$work/text")
    program=$(median <"$work/program")
    printf '%-15s %12.1f %12.1f %12.1f %7.2f %7.2f %8.2f' "$case" "$minimal" "$text" "$program" \
        "$(echo "$program / $minimal" | bc -l)" "$(echo "$program / $text" | bc -l)" "$paired"
    if [ -n "$baseline" ]; then
        base=$(median <"$work/baseline")
        printf ' %12.1f %7.2f' "$base" "$(echo "$program / $base" | bc -l)"
    fi
    printf '\n'
done
