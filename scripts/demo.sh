#!/usr/bin/env bash
# Installs, builds and runs the analyzer on the bundled example net with its command file.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
root="$PWD"
work="$(mktemp -d)"
cp examples/mutex.pnt examples/mutex.in "$work/"
cd "$work"
echo "== torvwinr < mutex.in (in $work)"
"$root/build/analyzer/torvwinr" -nowindow mutex.pnt < mutex.in
echo "== session report"
cat SESSION.sna 2>/dev/null || cat mutex.sna
