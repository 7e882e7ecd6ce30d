#!/bin/sh
# `quvo explore` and Ctrl-C: SIGINT stops the generation as the STOP button does; what was found is
# still printed, the graph is marked incomplete and the exit status is 1.
# Usage: explore_interrupt.sh QUVO
set -u
quvo="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/torv"
# Thirty independent switches: 2^30 states, far more than any run makes before the signal comes.
{
    echo '<?xml version="1.0"?>'
    echo '<FBType Name="switches"><SNS>'
    i=1
    while [ $i -le 30 ]; do
        echo "<place Name=\"off$i\" LocNum=\"$((2 * i - 1))\" Mark=\"1\" Capacity=\"1\" Clock=\"0\"/>"
        echo "<place Name=\"on$i\" LocNum=\"$((2 * i))\" Mark=\"0\" Capacity=\"1\" Clock=\"0\"/>"
        echo "<trans Name=\"up$i\" LocNum=\"$((2 * i - 1))\"/><trans Name=\"down$i\" LocNum=\"$((2 * i))\"/>"
        echo "<arc StartPoint=\"off$i\" EndPoint=\"up$i\"/><arc StartPoint=\"up$i\" EndPoint=\"on$i\"/>"
        echo "<arc StartPoint=\"on$i\" EndPoint=\"down$i\"/><arc StartPoint=\"down$i\" EndPoint=\"off$i\"/>"
        i=$((i + 1))
    done
    echo '</SNS></FBType>'
} >"$dir/switches.xml"
cd "$dir" || exit 1
# A background command of a script starts with SIGINT ignored; the run needs it as a terminal gives it.
env --default-signal=INT "$quvo" explore switches.xml --untimed >out.txt 2>err.txt &
pid=$!
n=0
until grep -q "The model checking is in progress" out.txt; do
    sleep 0.1
    n=$((n + 1))
    if [ $n -ge 1200 ]; then
        kill -9 $pid
        echo "the generation never started"
        cat out.txt err.txt
        exit 1
    fi
done
sleep 0.5
kill -INT $pid
wait $pid
rc=$?
fail() {
    echo "$1"
    cat out.txt err.txt
    exit 1
}
[ $rc -eq 1 ] || fail "exit status $rc, expected 1"
grep -q "^Interrupted: the reachability graph is incomplete$" out.txt || fail "no interruption line"
grep -q "^RG1: [0-9]* states, [0-9]* arcs (incomplete)$" out.txt || fail "no summary of the incomplete graph"
grep -q "^Unexpanded: " out.txt || fail "no unexpanded states listed"
echo "interrupted run ended cleanly"
