#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it in the current directory,
# where it keeps its data file.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

"$here/scripts/install-deps.sh" run
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" --target anniversaries
exec "$here/build/app/anniversaries"
