#!/bin/bash
# torvwinr with its status window under a real X server (run inside xvfb-run): Stop (SIGINT, as the
# button) during a long "StateGraph" ends that command and the next one runs; the end of standard
# input leaves the program up; Exit (SIGTERM, as the button) ends it with the session closed.
torvwinr="$1"
dir=$(mktemp -d "${TMPDIR:-/tmp}/torv_window_XXXXXX") || exit 1
trap 'exec 3>&- 2>/dev/null; [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
cd "$dir" || exit 1
[ -n "$DISPLAY" ] || { echo "no X display"; exit 1; }
unset QT_QPA_PLATFORM

# 24 independent two-place cycles: 2^24 states under single steps.
{
  echo "P   M   PRE,POST  NET 1:cycles"
  for i in $(seq 1 24); do
    a=$((2 * i - 1)); b=$((2 * i))
    echo "  $a 1    $b , $a"
    echo "  $b 0    $a , $b"
  done
  printf '@\n@\n@\n'
} > cycles.pnt

mkfifo in.fifo
"$torvwinr" -single < in.fifo > out.txt 2> err.txt &
pid=$!
exec 3> in.fifo

# Waits until the output holds a line (at most 60 s).
waitfor() {
  for _ in $(seq 1 600); do
    grep -qx -- "$1" out.txt && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "no line \"$1\""; cat out.txt err.txt; exit 1
}

printf 'ReadNet\ncycles.pnt\nPreAnalyse\nStateGraph\n' >&3
waitfor "debug: StateGraph"
kill -INT "$pid"
waitfor "info: Stop"
printf '# next\n' >&3
waitfor "debug: # next"
exec 3>&-
# Input has ended without "Quit": the program stays up with its window.
sleep 0.5
kill -0 "$pid" 2>/dev/null || { echo "ended at the end of input"; cat out.txt err.txt; exit 1; }
grep -q "info: Exit" out.txt && { echo "Exit without a request"; cat out.txt; exit 1; }
kill -TERM "$pid"
wait "$pid"
rc=$?
pid=
[ "$rc" -eq 0 ] || { echo "exit status $rc"; cat out.txt err.txt; exit 1; }
expected='debug: ReadNet
debug: cycles.pnt
debug: PreAnalyse
result: conflicts=true
result: bound=true
debug: StateGraph
info: Stop
debug: # next
info: Exit
info: Quit'
[ "$(cat out.txt)" = "$expected" ] || { echo "output:"; cat out.txt; echo "expected:"; echo "$expected"; exit 1; }
grep -q "End of Analyser session." SESSION.sna || { echo "session report not closed"; exit 1; }
echo ok
