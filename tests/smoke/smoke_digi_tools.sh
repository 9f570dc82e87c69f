#!/bin/bash
# The point editor's tools in the real program: on the bundled sample, the
# editor is entered from the tool strip (a new object), the CAD tool is
# chosen and a rectangle dragged with Shift held (a square), the selection
# tool rubber-bands its corners, "D&igitalisieren" -> "E&cken runden..." is
# chosen with the menu's access keys (Alt+I, C) and the dialog confirmed
# with Enter; the editor is left through its tool strip, the document saved
# with Ctrl+S, and the saved file read back by the program's own reader
# (the square's four corners rounded). Arguments: the program, the window
# probe, the reader, a directory for what the test leaves.
set -u
prog=$1 probe=$2 reader=$3 out=$4
missing=""
for t in xvfb-run xdotool; do command -v $t >/dev/null || missing="$missing $t"; done
if [ -n "$missing" ]; then
  echo "missing:$missing"
  [ "${CI:-}" = "true" ] && exit 1
  exit 77
fi
rm -rf "$out"
mkdir -p "$out"
. "$(dirname "$0")/probe_work.sh"
probe_work digi

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -u
prog=$1 probe=$2 out=$3 work=$4
. "$(dirname "$0")/probe_session.sh"
field() { awk -F"\t" -v k="$1" -v n="$2" "\$1==k {print \$n; exit}" "$work/probe.txt"; }
doc_value() { awk -F"\t" -v k="$1" "\$1==\"document\" {for (i = 2; i < NF; ++i) if (\$i == k) {print \$(i + 1); exit}}" "$work/probe.txt"; }
# Clicks the tool strip cell of tool $1 as the last report lists it.
cell() {
  local line=$(awk -F"\t" -v t="$1" "\$1==\"cell\" && \$3==t {print; exit}" "$work/probe.txt")
  [ -n "$line" ] || return 1
  local x=$(echo "$line" | cut -f4) y=$(echo "$line" | cut -f5) s=$(echo "$line" | cut -f6)
  xdotool mousemove $((x + s / 2)) $((y + s / 2)) click 1
}
# The screen pixel of a page position in millimetres (from the page line).
px() { awk -v mm="$1" -v a="$2" -v b="$3" -v len="$4" -v up="$5" "BEGIN {v = up ? b - mm * (b - a) / len : a + mm * (b - a) / len; printf \"%d\", v + 0.5}"; }
to_x() { px "$1" "$(field page 5)" "$(field page 7)" "$(field page 2)" 0; }
to_y() { px "$1" "$(field page 6)" "$(field page 8)" "$(field page 3)" 1; }
# A drag in steps, each given time to arrive.
drag() {
  local x0=$1 y0=$2 x1=$3 y1=$4
  xdotool mousemove $x0 $y0
  sleep 0.2
  xdotool mousedown 1
  for s in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((x0 + (x1 - x0) * s / 8)) $((y0 + (y1 - y0) * s / 8))
    sleep 0.1
  done
  sleep 0.2
  xdotool mouseup 1
}

"$prog" "$work/schild.mor" >"$out/program.log" 2>&1 &
pid=$!
win=$(wait_window "schild") || fail "the document window did not appear"
sleep 2
xdotool windowfocus --sync "$win" 2>/dev/null
report start.txt || fail "no state report"
objects=$(doc_value objects)
cell 50 || fail "no point editor cell in the tool strip"
sleep 1.5
report editor.txt
cell 5 || fail "the tool strip shows no CAD tool: $(cat "$work/probe.txt")"
sleep 0.5
report cad.txt
[ "$(doc_value tool)" = "5" ] || fail "the CAD tool is not current"
# A drag of 60 by 25 mm with Shift: a square of 60 mm.
x0=$(to_x 250) y0=$(to_y 150) x1=$(to_x 310) y1=$(to_y 175)
xdotool keydown shift
drag $x0 $y0 $x1 $y1
xdotool keyup shift
sleep 0.5
report shape.txt
[ "$(doc_value undo)" = "1" ] || fail "the shape is not one step of the editor: $(grep ^document "$work/probe.txt")"
# Its points selected with a rubber band of the selection tool.
cell 1 || fail "no selection tool"
sleep 0.3
drag $(to_x 235) $(to_y 225) $(to_x 325) $(to_y 135)
sleep 0.5
"$probe" shot "$win" "$out/selected.png"
xdotool key alt+i
sleep 0.7
xdotool key c
dlg=$(wait_window "Ecken runden") || fail "E&cken runden... opened no dialog"
sleep 0.5
report dialog.txt
grep -q "^dialog	201	" "$work/probe.txt" || fail "dialog 201 is not in the report"
xdotool key Return
sleep 1
report rounded.txt
grep -q "^dialog	201	" "$work/probe.txt" && fail "the dialog did not close"
[ "$(doc_value undo)" = "2" ] || fail "the rounding is not one step of the editor"
"$probe" shot "$win" "$out/rounded.png"
cell 3 || fail "no cell to leave the editor"
sleep 1
report left.txt
[ "$(doc_value objects)" = "$((objects + 1))" ] || fail "no new object after leaving: $(grep ^document "$work/probe.txt")"
xdotool key ctrl+s
for i in $(seq 1 250); do
  report saved.txt
  [ "$(doc_value modified)" = "0" ] && break
  sleep 0.2
done
[ "$(doc_value modified)" = "0" ] || fail "the document was not saved"
"$probe" close "$win"
for i in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
kill $pid 2>/dev/null
wait $pid 2>/dev/null
exit 0
' "$0" "$prog" "$probe" "$out" "$work" || exit 1
cp "$work/schild.mor" "$out/saved.mor"
DIGI_SAVED_DOCUMENT="$work/schild.mor" ASAN_OPTIONS=detect_leaks=0 "$reader" || { echo "FAIL: the saved document"; exit 1; }
echo "point editor tools smoke test passed: $out"
