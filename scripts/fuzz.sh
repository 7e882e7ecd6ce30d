#!/usr/bin/env bash
# Randomised fuzzing of one target for longer than the test command's fixed smoke run:
#   scripts/fuzz.sh TARGET [SECONDS]      e.g. scripts/fuzz.sh fuzz_netfile 600
# Starts from the target's seed corpus (fuzz/corpus/TARGET) with a seed from the clock. New interesting
# inputs go to fuzz-findings/TARGET/corpus, a failing input to fuzz-findings/TARGET/ (crash-*, timeout-*,
# oom-*); a developer who mends the fault copies that input into fuzz/corpus/TARGET, so the test
# command tries it on every run from then on. Prints executions and coverage at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: scripts/fuzz.sh TARGET [SECONDS]   (targets: fuzz/corpus/*)" >&2
    exit 2
fi
target="$1"
seconds="${2:-600}"
case "$seconds" in ''|*[!0-9]*) echo "fuzz.sh: SECONDS must be a number: $seconds" >&2; exit 2;; esac
if [ ! -x "build-fuzz/fuzz/$target" ]; then
    command -v clang++ >/dev/null || scripts/setup.sh
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORV_FUZZ=ON >/dev/null
    ninja -C build-fuzz "fuzz/$target" || { echo "fuzz.sh: no fuzz target named $target" >&2; exit 2; }
fi
root="$PWD"
out="$root/fuzz-findings/$target"
mkdir -p "$out/corpus"
[ -d "fuzz/corpus/$target" ] && cp -rn "fuzz/corpus/$target/." "$out/corpus/"
run="$(mktemp -d)"
trap 'rm -rf "$run"' EXIT
status=0
# Run inside a scratch folder: some readers open files named by their input.
(cd "$run" && "$root/build-fuzz/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=60 \
    -print_final_stats=1 -artifact_prefix="$out/" "$out/corpus" >"$out/log" 2>&1) || status=$?
grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added)|cov: ' "$out/log" | tail -4
if [ "$status" != 0 ]; then
    echo "fuzz.sh: $target found a failing input (see $out/log):"
    ls "$out" | grep -E '^(crash|timeout|oom|leak|slow-unit)-' | sed "s|^|    fuzz-findings/$target/|"
    exit 1
fi
echo "fuzz.sh: nothing found; new corpus inputs in fuzz-findings/$target/corpus"
