#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, and only those missing.
# Usage: scripts/install-deps.sh [run|test]
set -euo pipefail

# qt6-wayland lets the program run natively in a Wayland session; qt6-tools-dev and
# qt6-l10n-tools build the translations, qt6-translations-l10n holds Qt's own; libqt6svg6 draws
# the windows' icon when the program is built.
runtime=(g++ cmake ninja-build pkgconf qt6-base-dev libical-dev libicu-dev fonts-liberation2
    qt6-wayland qt6-tools-dev qt6-l10n-tools qt6-translations-l10n qtkeychain-qt6-dev libqt6svg6)
# dpkg-dev (dpkg-shlibdeps) and file make and check the Debian package; bc is for bench/. The
# sync tests start Radicale and Xandikos, a phone (python3-caldav, requests), a certificate
# (openssl) and a keyring (gnome-keyring); curl is the benchmark's floor. debootstrap makes the
# fresh system scripts/fresh-machine.sh tries the run command on; openbox frames the windows in
# the software-centre screenshots.
testing=(xvfb xdotool xclip faketime x11-utils imagemagick clang libclang-rt-14-dev python3 libx11-dev
    dpkg-dev file lintian appstream desktop-file-utils weston bc qt6-base-private-dev qt6ct
    dbus-daemon python3-dbus python3-gi
    radicale xandikos python3-caldav python3-requests python3-passlib openssl curl
    gnome-keyring libsecret-tools debootstrap openbox)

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
