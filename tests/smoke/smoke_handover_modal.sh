#!/bin/bash
# A later start while the program shows a modal box: the first instance is
# handed a damaged document, whose message box stays open; a third start
# with a good document must still be acknowledged within its 5 seconds, and
# that document opens once the box is closed, not before. Arguments: the
# program, the window probe, a directory for what the test leaves.
set -u
prog=$1 probe=$2 out=$3
. "$(dirname "$0")/../support/need_tool.sh"
need_tool xvfb-run xdotool
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d -t "morvek-smoke-modal-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config" "$work/data" "$work/run" "$work/Schilder"
chmod 700 "$work/run"
bad="$work/Schilder/kaputt.mor"
good="$work/Schilder/schild.mor"
printf 'Dies ist kein Dokument, nur Text.\n' >"$bad"
cp "$(dirname "$0")/../../data/samples/schild.mor" "$good" || { echo "FAIL: no sample document"; exit 1; }
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" XDG_CACHE_HOME="$work/cache"
export ASAN_OPTIONS=detect_leaks=0

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -u
prog=$1 probe=$2 out=$3 bad=$4 good=$5
fail() { echo "FAIL: $*"; echo "--- program output:"; cat "$out/first.log"; kill $pid 2>/dev/null; exit 1; }
visible() { xdotool search --onlyvisible --class morvek7 2>/dev/null | sort; }
"$prog" >"$out/first.log" 2>&1 &
pid=$!
win=""
for i in $(seq 1 750); do
  win=$(xdotool search --onlyvisible --name "^Morvek" 2>/dev/null | head -1)
  [ -n "$win" ] && break
  sleep 0.2
done
[ -n "$win" ] || fail "the task window did not appear"
sleep 1
before=$(visible)

# The damaged document: its start ends at once, the first shows a box.
timeout 20 "$prog" "$bad" >"$out/second.log" 2>&1 || fail "the second start ended with $?"
# The box is the new window titled as a message box: the about box of the start
# may come up late on a busy machine and go when the box takes the keys.
box=""
for i in $(seq 1 500); do
  box=$(comm -12 <(comm -13 <(echo "$before") <(visible)) <(xdotool search --onlyvisible --name "^Hinweis\$" 2>/dev/null | sort) | head -1)
  [ -n "$box" ] && break
  sleep 0.2
done
[ -n "$box" ] || { "$probe" shot root "$out/no-box.png"; fail "no message box for the damaged document"; }
"$probe" shot root "$out/box.png"

# A later start while the box is open: acknowledged within its 5 seconds.
t0=$(date +%s%N)
"$prog" "$good" >"$out/third.log" 2>&1
rc=$?
ms=$(( ($(date +%s%N) - t0) / 1000000 ))
echo "third start ended after ${ms} ms (exit $rc)"
[ $rc -eq 0 ] || fail "the third start ended with $rc"
# Not acknowledged within its 5 seconds, the start says so (how long the
# start itself took depends on the machine, not on the program).
grep -q "did not take" "$out/third.log" && fail "the third start was not acknowledged: $(cat "$out/third.log")"
sleep 1
grep -qF "handed over by a later start: $good" "$out/first.log" && fail "the document opened while the box was open"
xdotool search --onlyvisible --name "schild" >/dev/null 2>&1 && fail "a document window opened while the box was open"

# The box closed: the waiting document opens.
# (its OK button has the focus: Return presses it)
xdotool windowfocus --sync "$box" 2>/dev/null
xdotool key --window "$box" Return || fail "cannot answer the message box"
docwin=""
for i in $(seq 1 500); do
  docwin=$(xdotool search --onlyvisible --name "schild" 2>/dev/null | head -1)
  [ -n "$docwin" ] && break
  sleep 0.2
done
[ -n "$docwin" ] || { "$probe" shot root "$out/no-document.png"; fail "the waiting document did not open after the box"; }
grep -qF "handed over by a later start: $good" "$out/first.log" || fail "the first did not report the document"
kill $pid 2>/dev/null
wait $pid 2>/dev/null
exit 0
' smoke "$prog" "$probe" "$out" "$bad" "$good" || exit 1
echo "smoke test passed: $out"
