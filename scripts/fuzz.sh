#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz and runs all of them at once, each for a bounded time, starting from a copy of its
# seed corpus in tests/fuzz/corpus/. A crash, sanitizer report, broken property, leak, timeout
# or running out of memory fails the run; the input that did it is kept in
# build-fuzz/artifacts/<target>/ and can be replayed with build-fuzz/tests/fuzz/<target> <file>.
# Usage: scripts/fuzz.sh [seconds-per-target]   (default 30)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
build="$here/build-fuzz"
targets=(fuzz_text_to_date fuzz_load_list fuzz_load_period fuzz_read_integer fuzz_vcard
    fuzz_dav_responses)

# Run on its own, the script needs clang and libFuzzer, which only the test set installs.
"$here/scripts/install-deps.sh" test

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DTAVIO_FUZZ=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"

# The targets write a file per input, and the saves flush it to disk: memory is far quicker.
base=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
work=$(mktemp -d "$base/tavio-fuzz.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LANG=en_GB.UTF-8 LC_ALL= TZ=UTC TMPDIR="$work"

echo "== Fuzzing ${#targets[@]} targets for ${seconds} s each"
for target in "${targets[@]}"; do
    mkdir -p "$work/$target" "$build/artifacts/$target"
    # What the vCard samples must give lies beside them, for tst_vcardsamples; not seeds.
    find "$here/tests/fuzz/corpus/$target" -maxdepth 1 -type f ! -name '*.expected' \
        -exec cp {} "$work/$target/" \;
    "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$target/" \
        "$work/$target" >"$work/$target.log" 2>&1 &
    pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    log="$work/$target.log"
    if wait "${pids[$i]}"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
        echo "$target: ${runs:-?} inputs, ${speed:-?} exec/s, no finding"
    else
        failed=1
        echo "$target: FAILED, last lines of its log:"
        tail -n 60 "$log"
    fi
done
pids=()
exit $failed
