#!/bin/bash
# "Automatisch anordnen" in the real program: the bundled sample opened,
# everything selected (Ctrl+A), F9 pressed in the window. The state report
# (MORVEK_PROBE, SIGUSR1) must show one more undo step, the document
# modified, and the objects' frames moved onto the page, pairwise apart.
# Arguments: the program, the window probe, a directory for what the test
# leaves.
set -u
prog=$1 probe=$2 out=$3
missing=""
for t in xvfb-run xdotool python3; do command -v $t >/dev/null || missing="$missing $t"; done
if [ -n "$missing" ]; then
  echo "missing:$missing"
  [ "${CI:-}" = "true" ] && exit 1
  exit 77
fi
rm -rf "$out"
mkdir -p "$out"
. "$(dirname "$0")/probe_work.sh"
probe_work arrange

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -u
prog=$1 probe=$2 out=$3 work=$4
. "$(dirname "$0")/probe_session.sh"
"$prog" "$work/schild.mor" >"$out/program.log" 2>&1 &
pid=$!
win=$(wait_document "schild") || fail "the document window did not appear"
xdotool key --window "$win" ctrl+a
wait_report before.txt doc_is selected -ge 2 || fail "fewer than two objects selected: $(cat "$work/probe.txt")"
undo_before=$(doc_value undo)
xdotool key --window "$win" F9
wait_report after.txt doc_is undo -gt "$undo_before" || fail "F9 made no undo step: $(cat "$work/probe.txt")"
[ "$(doc_value modified)" = 1 ] || fail "the document is not marked modified"
"$probe" shot "$win" "$out/arranged.png"
python3 - "$out/before.txt" "$out/after.txt" <<PY || fail "the arrangement is not sound"
import sys
def frames(path):
    out = []
    for line in open(path, encoding="utf-8", errors="replace"):
        f = line.rstrip("\n").split("\t")
        if f[0] == "object" and f[17] == "0":
            top, left, bottom, right = map(float, f[5:9])
            out.append((left, bottom, right, top, f[15] == "1"))
    return out
before, after = frames(sys.argv[1]), frames(sys.argv[2])
assert before != after, "nothing moved"
sel = [a for a in after if a[4]]
assert min(a[1] for a in sel) > -0.01, "an object lies below the page"
assert min(a[0] for a in sel) > -0.01, "an object lies left of the page"
for i in range(len(sel)):
    for j in range(i + 1, len(sel)):
        a, b = sel[i], sel[j]
        apart = a[2] <= b[0] + 0.01 or b[2] <= a[0] + 0.01 or a[3] <= b[1] + 0.01 or b[3] <= a[1] + 0.01
        assert apart, "objects %d and %d overlap: %r %r" % (i, j, a, b)
print("arranged", len(sel), "objects")
PY
stop_program
exit 0
' "$0" "$prog" "$probe" "$out" "$work" || exit 1
echo "arrangement smoke test passed: $out"
