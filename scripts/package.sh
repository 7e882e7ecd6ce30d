#!/usr/bin/env bash
# Builds the Debian package of torvwinr and quvo (optimised, in build-pkg/) and prints its path.
# With --check, unpacks it into a scratch root and runs the tutorial model of the user guide with the
# installed programs: quvo must find its system modules in the installed tree, the analyzer must give
# the tutorial's verdicts.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-pkg -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORV_TESTS=OFF -DTORV_BENCH=OFF >/dev/null
ninja -C build-pkg >/dev/null
(cd build-pkg && rm -f ./*.deb && cpack -G DEB >/dev/null)
deb="$(ls "$PWD"/build-pkg/*.deb)"
echo "$deb"
[ "${1:-}" = "--check" ] || exit 0

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"
dpkg-deb -I "$deb" | grep -E "Package|Version|Depends"
dpkg -x "$deb" "$root"
for f in usr/bin/torvwinr usr/bin/quvo usr/share/quvo/sysmod/serv_ve.xml usr/share/man/man1/quvo.1 \
         usr/share/man/man1/torvwinr.1 usr/share/doc/torv/guide/tutorial.md; do
    [ -e "$root/$f" ] || { echo "package check: $f is missing"; exit 1; }
done
cp -r "$root/usr/share/doc/torv/examples/tank" "$scratch/tank"
mkdir -p "$scratch/tank/torv"
cd "$scratch/tank"
fail() { echo "package check: $1"; exit 1; }
"$root/usr/bin/quvo" --version
"$root/usr/bin/torvwinr" --version
# Outputs are taken whole before they are searched: "grep -q" would end a pipe early (pipefail).
out="$("$root/usr/bin/quvo" build tank.xml)"
grep -q "^Ready" <<<"$out" || fail "quvo build of the tutorial model"
# A basic module alone is checked in its test environment, which needs the installed system modules.
out="$("$root/usr/bin/quvo" build src/plant/tank.xml)"
grep -q "^Ready" <<<"$out" || fail "system modules not found"
out="$("$root/usr/bin/quvo" explore tank.xml --untimed --on-the-fly plant.tank.overflow)"
grep -q "^Found states: 5" <<<"$out" || fail "quvo explore --untimed"
# The untimed run removed the arc times of the timed build: build again for the analyzer.
"$root/usr/bin/quvo" build tank.xml >/dev/null
out="$(cd torv && "$root/usr/bin/torvwinr" -nowindow <../check.in 2>/dev/null)"
grep -q "AG NOT p6... =false" <<<"$out" || fail "torvwinr untimed verdict"
out="$(cd torv && "$root/usr/bin/torvwinr" -timed -nowindow <../check.in 2>/dev/null)"
grep -q "AG NOT p6... =true" <<<"$out" || fail "torvwinr timed verdict"
echo "package check: the installed programs run the tutorial model"
