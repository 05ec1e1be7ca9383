#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, and only those missing.
# Usage: scripts/install-deps.sh [run|test]
set -euo pipefail

runtime=(g++ cmake ninja-build qt6-base-dev fonts-liberation2)
testing=(xvfb xdotool xclip faketime x11-utils imagemagick clang libclang-rt-14-dev python3 libx11-dev
    desktop-file-utils dbus-daemon python3-dbus python3-gi)

wanted=("${runtime[@]}")
if [ "${1:-run}" = test ]; then
    wanted+=("${testing[@]}")
fi

missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
