#!/usr/bin/env bash
# Installs, builds with AddressSanitizer and UndefinedBehaviorSanitizer, smoke-runs every fuzz target
# and runs every test. Deterministic: the same inputs and seeds on every run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs="$(nproc)"

# Fuzz targets: each on its seed corpus plus a fixed number of generated inputs from a fixed seed, so
# that every run tries the same inputs (randomised, longer fuzzing: scripts/fuzz.sh).
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORV_FUZZ=ON >/dev/null
ninja -C build-fuzz -j "$jobs"
root="$PWD"
for f in build-fuzz/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    name="$(basename "$f")"
    work="$(mktemp -d)"
    mkdir -p "$work/corpus" "$work/run"
    [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$work/corpus/"
    echo "fuzz smoke: $name"
    # Run inside a scratch folder: some readers open files named by their input.
    (cd "$work/run" && "$root/$f" -seed=1 -runs="${FUZZ_RUNS:-4000}" -rss_limit_mb=2048 -timeout=120 \
        -artifact_prefix="$work/" "$work/corpus" >"$work/log" 2>&1) \
        || { tail -50 "$work/log"; ls "$work"; exit 1; }
    rm -rf "$work"
done

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTORV_SANITIZE=ON >/dev/null
ninja -C build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

# The bridge's threaded runs (worker, STOP, "Next step", the run guard) under ThreadSanitizer: only
# the bridge tests and what they link, without the windows.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTORV_TSAN=ON -DTORV_GUI=OFF -DTORV_BENCH=OFF >/dev/null
ninja -C build-tsan -j "$jobs" bridge_tests torvwinr
TSAN_OPTIONS="halt_on_error=1" build-tsan/tests/bridge/bridge_tests --gtest_filter='InProcess.*:BridgeScripts.*'
# The state graph on several threads (explorer threads and the numbering walk) under the same.
ninja -C build-tsan -j "$jobs" analyzer_threads_tests
TSAN_OPTIONS="halt_on_error=1" build-tsan/tests/analyzer/analyzer_threads_tests

# Soak run of the analyzer: random command scripts against random nets with SIGINT/SIGTERM at random
# moments (SOAK_COUNT=1000 for a long run, SOAK_SEED for other scripts).
build-asan/tests/analyzer/analyzer_soak --count "${SOAK_COUNT:-50}" --seed "${SOAK_SEED:-1}"

# The Debian package: built optimised, unpacked into a scratch root, and the user guide's tutorial
# model run with the installed programs.
scripts/package.sh --check
