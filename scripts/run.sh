#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it in your home directory, as a menu
# entry does, so it keeps its data file (tavio.dat) there and never in the checkout. Options are
# handed to the program.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

"$here/scripts/install-deps.sh" run
# The tests and benchmarks are built only when what they need is there (TAVIO_TESTS=AUTO), so
# this works before and without scripts/install-deps.sh test.
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" --target anniversaries
home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
cd "$home"
exec "$here/build/app/anniversaries" "$@"
