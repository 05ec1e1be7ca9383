#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite twice: in a normal build
# and in one with AddressSanitizer and UndefinedBehaviorSanitizer. Either failing fails the run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$here/scripts/install-deps.sh" test

run_suite() { # build-directory cmake-arguments...
    local dir=$1
    shift
    cmake -S "$here" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" --parallel "$jobs"
    ctest --test-dir "$dir" --output-on-failure --parallel "$jobs"
}

echo "== Normal build"
run_suite "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVIO_TESTS=ON

echo "== Sanitizer build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite "$here/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DTAVIO_SANITIZE=ON -DTAVIO_TESTS=ON

# Last, every reader of outside input meets hostile inputs under the sanitizers, 30 s each.
"$here/scripts/fuzz.sh" 30
