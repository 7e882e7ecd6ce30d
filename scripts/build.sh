#!/usr/bin/env bash
# Optimised build of the two programs into build/ (build/analyzer/torvwinr, build/verifier/quvo/quvo).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORV_TESTS=OFF -DTORV_BENCH=OFF >/dev/null
ninja -C build torvwinr quvo
