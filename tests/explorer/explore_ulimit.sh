#!/bin/sh
# `quvo explore` under an address-space limit: a model whose graph needs far more memory than the
# limit allows. The run must end with "Memory exhausted!" and an incomplete graph, exit status 1,
# never an abort (134) or a kill.
quvo="$1"
dir=$(mktemp -d "${TMPDIR:-/tmp}/quvo_ulimit_XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/torv"
cat > "$dir/pool.xml" <<'XML'
<?xml version="1.0"?>
<FBType Name="pool">
<SNS>
<place Name="pool" LocNum="1" Mark="50000000" Capacity="0" Clock="0"/>
<place Name="out" LocNum="2" Mark="0" Capacity="0" Clock="0"/>
<trans Name="take" LocNum="1"/>
<trans Name="give" LocNum="2"/>
<arc StartPoint="pool" EndPoint="take"/>
<arc StartPoint="take" EndPoint="out"/>
<arc StartPoint="out" EndPoint="give"/>
<arc StartPoint="give" EndPoint="pool"/>
</SNS>
</FBType>
XML
cd "$dir" || exit 1
(ulimit -v 400000 && "$quvo" explore pool.xml --untimed > out.txt 2> err.txt)
rc=$?
if [ "$rc" -ne 1 ]; then
  echo "exit status $rc, expected 1"; cat out.txt err.txt; exit 1
fi
grep -q "Memory exhausted!" out.txt err.txt || { echo "no Memory exhausted! message"; cat out.txt err.txt; exit 1; }
grep -q "^RG1: .*(incomplete)" out.txt || { echo "graph not reported incomplete"; cat out.txt err.txt; exit 1; }
exit 0
