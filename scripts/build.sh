#!/usr/bin/env bash
# Optimised build into build/ (the programs land in build/analyzer and build/verifier).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C build
