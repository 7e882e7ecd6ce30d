#!/usr/bin/env bash
# Installs the packages this project builds, tests and benchmarks with (Debian 12).
set -euo pipefail
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
    g++ cmake ninja-build clang libclang-rt-14-dev \
    googletest libgtest-dev libgmock-dev libbenchmark-dev \
    libpugixml-dev hyperfine \
    qt6-base-dev qt6-svg-dev libgl-dev libgraphviz-dev xvfb xauth >/dev/null
