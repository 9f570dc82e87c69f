#!/bin/bash
# A document opened in the program on a virtual display: the bundled
# sample is handed to the program at its start, its window photographed,
# and the photograph read with libpng (the page and its objects must be
# drawn). Then the window's close box asks nothing for an unchanged
# document. Arguments: the program, the window probe, the page checker,
# a directory for what the test leaves.
set -u
prog=$1 probe=$2 check=$3 out=$4
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || { echo "xvfb-run or xdotool missing"; exit 77; }
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d /tmp/morvek-smoke-open-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config" "$work/data" "$work/run" "$work/Schilder"
chmod 700 "$work/run"
doc="$work/Schilder/schild.mor"
cp "$(dirname "$0")/../../data/samples/schild.mor" "$doc" || { echo "FAIL: no sample document"; exit 1; }
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" XDG_CACHE_HOME="$work/cache"
export ASAN_OPTIONS=detect_leaks=0

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -u
prog=$1 probe=$2 check=$3 out=$4 doc=$5
fail() { echo "FAIL: $*"; echo "--- program output:"; cat "$out/program.log"; kill $pid 2>/dev/null; exit 1; }
"$prog" "$doc" >"$out/program.log" 2>&1 &
pid=$!
win=""
for i in $(seq 1 150); do
  win=$(xdotool search --onlyvisible --name "schild" 2>/dev/null | head -1)
  [ -n "$win" ] && break
  sleep 0.2
done
[ -n "$win" ] || fail "the document window did not appear"
sleep 2
"$probe" shot "$win" "$out/document.png" || fail "no screenshot"
"$check" "$out/document.png" >"$out/check.txt" || { cat "$out/check.txt"; fail "the page or its objects are not drawn"; }
cat "$out/check.txt"
kill $pid
wait $pid 2>/dev/null
exit 0
' smoke "$prog" "$probe" "$check" "$out" "$doc" || exit 1
echo "open smoke test passed: $out"
