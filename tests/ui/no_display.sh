#!/bin/sh
# quvo without a command and without a display: one line naming the missing display, status 2; the
# windowless commands still run.
quvo=$1
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$quvo" 2>&1)
rc=$?
echo "$out"
[ "$rc" -eq 2 ] || { echo "status $rc, expected 2"; exit 1; }
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || { echo "expected one line"; exit 1; }
printf '%s\n' "$out" | grep -q "no display" || { echo "the line does not name the display"; exit 1; }
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$quvo" --help 2>&1) || { echo "--help failed"; exit 1; }
printf '%s\n' "$out" | grep -q "quvo build MODEL" || { echo "--help without the usage"; exit 1; }
