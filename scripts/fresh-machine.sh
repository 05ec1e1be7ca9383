#!/usr/bin/env bash
# Tries the README's "Getting started" as a newcomer would: on a fresh minbase Debian 12 made
# with debootstrap in a temporary folder (from the mirror this machine's apt sources name), with
# this checkout's last commit cloned into it, it runs the run command, as root, and waits until the
# main window appears on an Xvfb started here, whose socket is bound into the system. Then it ends
# the program. With --test it also runs the test command there.
# The minbase system is kept as a tarball in /var/cache/anniversaries-fresh-machine/ for a week,
# which saves the debootstrap run; everything else is removed, every mount undone, whatever
# happens.
# Usage: scripts/fresh-machine.sh [--test] [--timeout SECONDS]   (as root; default 1200 s each)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
suite=bookworm
cache=/var/cache/anniversaries-fresh-machine
run_test=no
timeout=1200

while [ $# -gt 0 ]; do
    case $1 in
    --test) run_test=yes ;;
    --timeout)
        timeout=${2:?--timeout needs a number of seconds}
        shift
        ;;
    *)
        echo "usage: $0 [--test] [--timeout SECONDS]" >&2
        exit 2
        ;;
    esac
    shift
done

fail() {
    echo "fresh-machine: $*" >&2
    exit 1
}
[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, chroot and mount): run it with sudo"
for tool in debootstrap Xvfb xdotool git; do
    command -v "$tool" >/dev/null || fail "needs $tool (scripts/install-deps.sh test installs it)"
done
commit=$(git -C "$here" rev-parse HEAD)
if [ -n "$(git -C "$here" status --porcelain --untracked-files=no)" ]; then
    echo "fresh-machine: the checkout has changes that are not committed; checking $commit as committed"
fi

# The Debian entries of this machine's apt sources, one per line: "URI SUITE COMPONENT...",
# from one-line .list files and deb822 .sources files alike.
debian_sources() {
    local file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        awk '$1 == "deb" {
            i = 2
            if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
            line = $i; for (j = i + 1; j <= NF; j++) line = line " " $j
            print line
        }' "$file"
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk 'function flush() {
                if (types ~ /(^| )deb( |$)/ && enabled != "no")
                    for (u = 1; u <= nu; u++) for (s = 1; s <= ns; s++)
                        print uris[u], suites[s], components
                types = ""; enabled = ""; components = ""; nu = 0; ns = 0
            }
            /^[ \t]*#/ { next }
            /^[ \t]*$/ { flush(); next }
            {
                key = tolower($1); sub(/:$/, "", key)
                value = $0; sub(/^[^:]*:[ \t]*/, "", value)
                if (key == "types") types = value
                else if (key == "enabled") enabled = tolower(value)
                else if (key == "uris") nu = split(value, uris, " ")
                else if (key == "suites") ns = split(value, suites, " ")
                else if (key == "components") components = value
            }
            END { flush() }' "$file"
    done
}
sources=$(debian_sources | awk -v suite="$suite" \
    '$2 == suite || $2 == suite "-updates" || $2 == suite "-security"')
mirror=$(awk -v suite="$suite" '$2 == suite { print $1; exit }' <<<"$sources")
[ -n "$mirror" ] || fail "no \"$suite\" entry in /etc/apt/sources.list or /etc/apt/sources.list.d/"

work=$(mktemp -d "${TMPDIR:-/var/tmp}/anniversaries-fresh.XXXXXX")
root=$work/root
mounts=()
xvfb=
started=$SECONDS

# Ends whatever still runs inside the system, undoes the mounts (newest first) and removes the
# folder, but only once nothing is mounted below it any more.
cleanup() {
    local status=$? pid target
    set +e
    for pid in /proc/[0-9]*; do
        [ "$(readlink "$pid/root" 2>/dev/null)" = "$root" ] && kill -KILL "${pid#/proc/}" 2>/dev/null
    done
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        target=${mounts[i]}
        umount "$target" 2>/dev/null || umount --lazy "$target" ||
            echo "fresh-machine: could not unmount $target" >&2
    done
    if awk -v root="$root" 'index($2, root) == 1 { found = 1 } END { exit !found }' /proc/self/mounts; then
        echo "fresh-machine: something is still mounted below $root; left it in place" >&2
        [ "$status" -eq 0 ] && status=1
    else
        rm -rf --one-file-system "$work"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

mount_in() { # type-or-bind source target [options]
    local kind=$1 source=$2 target=$root$3
    shift 3
    if [ "$kind" = bind ]; then
        mount --bind "$@" "$source" "$target"
    else
        mount -t "$kind" "$@" "$source" "$target"
    fi
    mounts+=("$target")
}

phase() { echo "== $* ($((SECONDS - started)) s)"; }

# The minbase system, from the cache when there is a recent one.
mkdir -p "$cache"
tarball=$cache/minbase-$suite-$(printf '%s' "$mirror" | md5sum | cut -c1-12).tar
if [ -f "$tarball" ] && [ -z "$(find "$tarball" -mtime +7)" ]; then
    phase "Unpacking the cached minbase $suite ($tarball)"
    mkdir "$root"
    tar -C "$root" -xf "$tarball"
else
    phase "Making a minbase $suite from $mirror"
    debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
        { tail -20 "$work/debootstrap.log" >&2; fail "debootstrap failed"; }
    tar -C "$root" -cf "$tarball.part" . && mv "$tarball.part" "$tarball"
fi

# As an installed system has them: this machine's Debian sources (the archive's keys come with
# the system) and its name servers.
rm -f "$root/etc/apt/sources.list"
awk '{ print "deb " $0 }' <<<"$sources" >"$root/etc/apt/sources.list.d/debian.list"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"

mount_in proc proc /proc
mount_in sysfs sysfs /sys
mount_in tmpfs tmpfs /dev/shm -o mode=1777
mount_in devpts devpts /dev/pts -o newinstance,ptmxmode=0666,mode=0620,gid=5
mount_in bind "$root/dev/pts/ptmx" /dev/ptmx
mkdir -p "$root/tmp/.X11-unix"
chmod 1777 "$root/tmp" "$root/tmp/.X11-unix"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
display=$(cat "$work/display")
[ -n "$display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
touch "$root/tmp/.X11-unix/X$display"
mount_in bind "/tmp/.X11-unix/X$display" "/tmp/.X11-unix/X$display"

phase "Cloning $commit"
checkout=/root/anniversaries
git clone --quiet "$here" "$root$checkout"
git -C "$root$checkout" checkout --quiet --detach "$commit"

# A login's environment and nothing of this one.
in_system() {
    chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        TERM=dumb DISPLAY=":$display" "$@"
}

phase "bash scripts/run.sh"
run_started=$SECONDS
in_system bash -c "cd $checkout && exec bash scripts/run.sh" >"$work/run.log" 2>&1 &
runner=$!
window=
# The main window is titled "Anniversaries" until it is first activated, which under an Xvfb with
# no window manager comes a moment after it shows, and then by its reminders: "Anniversary
# Reminder" on a first start, whose period is 0. Either may be the one seen.
while [ $((SECONDS - run_started)) -lt "$timeout" ]; do
    window=$(DISPLAY=":$display" xdotool search --onlyvisible --name '^Anniversar' 2>/dev/null | head -1) || true
    [ -n "$window" ] && break
    if ! kill -0 "$runner" 2>/dev/null; then
        tail -30 "$work/run.log" >&2
        fail "the run command ended without a window"
    fi
    sleep 1
done
if [ -z "$window" ]; then
    tail -30 "$work/run.log" >&2
    fail "no window within $timeout s"
fi
caption=$(DISPLAY=":$display" xdotool getwindowname "$window")
pid=$(DISPLAY=":$display" xdotool getwindowpid "$window")
echo "The window \"$caption\" appeared after $((SECONDS - run_started)) s"
[ "$(readlink "/proc/$pid/root")" = "$root" ] || fail "the window is not the fresh system's program"
directory=$(readlink "/proc/$pid/cwd")
[ "$directory" = "$root/root" ] || fail "the program runs in ${directory#"$root"}, not in the home directory"
kill -TERM "$pid"
wait "$runner" 2>/dev/null || true
[ ! -e "$root$checkout/tavio.dat" ] || fail "the run command left tavio.dat in the checkout"
echo "The run command works ($(du -sm --exclude=proc --exclude=sys --exclude=dev "$root" | cut -f1) MB in the system)"

if [ "$run_test" = yes ]; then
    phase "bash scripts/test.sh"
    test_started=$SECONDS
    in_system bash -c "cd $checkout && exec bash scripts/test.sh" >"$work/test.log" 2>&1 ||
        { tail -60 "$work/test.log" >&2; fail "the test command failed"; }
    grep -E 'tests passed|Total Test time' "$work/test.log" || true
    echo "The test command passed in $((SECONDS - test_started)) s ($(du -sm --exclude=proc --exclude=sys --exclude=dev "$root" | cut -f1) MB in the system)"
fi
phase "Done"
