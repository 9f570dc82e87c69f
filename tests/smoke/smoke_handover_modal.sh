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
export ASAN_OPTIONS=detect_leaks=0 MORVEK_PROBE="$work/probe.txt"

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -u
prog=$1 probe=$2 out=$3 bad=$4 good=$5 work=$6 here=$7
log="$out/first.log"
. "$here/probe_session.sh"
"$prog" >"$out/first.log" 2>&1 &
pid=$!
wait_window "^Morvek" >/dev/null || fail "the task window did not appear"
report started.txt || fail "no state report"

# The damaged document: its start ends at once, the first shows a box.
timeout 20 "$prog" "$bad" >"$out/second.log" 2>&1 || fail "the second start ended with $?"
wait_report box.txt has_dialog 9053 || { "$probe" shot root "$out/no-box.png"; fail "no message box for the damaged document"; }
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
# The program has taken the hand-over (it acknowledged it) and is idle
# under the box: the document must not be open yet.
report waiting.txt || fail "no state report with the box open"
has_dialog 9053 || fail "the box closed by itself"
grep -qF "handed over by a later start: $good" "$out/first.log" && fail "the document opened while the box was open"
xdotool search --onlyvisible --name "schild" >/dev/null 2>&1 && fail "a document window opened while the box was open"

# The box closed: the waiting document opens.
click 9053 1 || fail "cannot answer the message box"
docwin=$(wait_window "schild") || { "$probe" shot root "$out/no-document.png"; fail "the waiting document did not open after the box"; }
handed() { grep -qF "handed over by a later start: $good" "$out/first.log"; }
poll handed || fail "the first did not report the document"
stop_program
exit 0
' smoke "$prog" "$probe" "$out" "$bad" "$good" "$work" "$(cd "$(dirname "$0")" && pwd)" || exit 1
echo "smoke test passed: $out"
