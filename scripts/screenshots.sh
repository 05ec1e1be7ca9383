#!/usr/bin/env bash
# Installs what is missing, builds the program and writes screenshots of its three windows,
# with a small example list, to docs/screenshots/ (or the directory given): as it starts on a
# plain desktop, and in docs/screenshots/dark/, 2x/, de/ and fr/ in a dark theme, at twice the
# pixels, in German and in French; and in docs/screenshots/appstream/ what the software-centre
# metadata shows: at twice the pixels, in the frames openbox draws.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/docs/screenshots}

"$here/scripts/install-deps.sh" test
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" --target anniversaries
python3 "$here/scripts/screenshots.py" "$here/build/app/anniversaries" "$out"
for variant in dark 2x de fr appstream; do
    python3 "$here/scripts/screenshots.py" "$here/build/app/anniversaries" "$out/$variant" "$variant"
done
