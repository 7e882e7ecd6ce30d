#!/usr/bin/env bash
# Builds the benchmarks optimised and runs each on moderate sizes; docs/performance.md has the full
# figures and the sizes they were measured at.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORV_TESTS=OFF >/dev/null
ninja -C build-rel
out="$(mktemp -d)"
run() { echo "== $*"; "$@"; }
run build-rel/bench/engine/netread/bench_netread --runs 3
for n in "philosophers 12" "cphilosophers 10" "pool 1" "clients 60" "guarded 10" "ring 12" "pipeline 8" "timed 12"; do
    # shellcheck disable=SC2086
    run build-rel/bench/engine/stategraph/bench_stategraph $n S "$out"
done
for b in build-rel/bench/engine/*/bench_* build-rel/bench/*/bench_*; do
    case "$b" in */bench_netread|*/bench_stategraph) continue ;; esac
    # bench_netdir takes a folder of nets: the ones just generated.
    case "$b" in */bench_netdir) run "$b" "$out" S --timeout 60; continue ;; esac
    [ -x "$b" ] && echo "(more: $b, see docs/performance.md for its arguments)"
done
run build-rel/bench/model/bench_model_build --benchmark_filter='BM_BuildRing/(500|1000|2000)$'
