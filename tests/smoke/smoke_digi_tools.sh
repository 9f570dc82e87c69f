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
# Clicks the tool strip cell of tool $1 as the last report lists it.
cell() {
  local at=$(tool_cell "$1")
  [ -n "$at" ] || return 1
  click_at $at
}
# The screen pixel of a page position in millimetres (from the page line).
px() { awk -v mm="$1" -v a="$2" -v b="$3" -v len="$4" -v up="$5" "BEGIN {v = up ? b - mm * (b - a) / len : a + mm * (b - a) / len; printf \"%d\", v + 0.5}"; }
to_x() { px "$1" "$(field page 5)" "$(field page 7)" "$(field page 2)" 0; }
to_y() { px "$1" "$(field page 6)" "$(field page 8)" "$(field page 3)" 1; }

"$prog" "$work/schild.mor" >"$out/program.log" 2>&1 &
pid=$!
win=$(wait_document "schild") || fail "the document window did not appear"
cp "$work/probe.txt" "$out/start.txt"
objects=$(doc_value objects)
cell 50 || fail "no point editor cell in the tool strip"
in_editor() { [ -n "$(tool_cell 5)" ]; }
wait_report editor.txt in_editor || fail "the tool strip shows no CAD tool: $(cat "$work/probe.txt")"
cell 5 || fail "the click on the CAD tool was not taken"
wait_report cad.txt doc_is tool = 5 || fail "the CAD tool is not current"
# A drag of 60 by 25 mm with Shift: a square of 60 mm.
x0=$(to_x 250) y0=$(to_y 150) x1=$(to_x 310) y1=$(to_y 175)
taken 1 xdotool keydown shift || fail "Shift was not taken"
drag $x0 $y0 $x1 $y1 || fail "the drag of the shape was not taken"
xdotool keyup shift
wait_report shape.txt doc_is undo = 1 || fail "the shape is not one step of the editor: $(grep ^document "$work/probe.txt")"
# Its points selected with a rubber band of the selection tool.
cell 1 || fail "no selection tool"
drag $(to_x 235) $(to_y 225) $(to_x 325) $(to_y 135) || fail "the rubber band was not taken"
"$probe" shot "$win" "$out/selected.png"
xdotool key alt+i
wait_report menu.txt menus_open || fail "Alt+I opened no menu"
xdotool key c
dlg=$(wait_window "Ecken runden") || fail "E&cken runden... opened no dialog"
wait_report dialog.txt has_dialog 201 || fail "dialog 201 is not in the report"
xdotool key Return
wait_report rounded.txt lacks_dialog 201 || fail "the dialog did not close"
[ "$(doc_value undo)" = "2" ] || fail "the rounding is not one step of the editor"
"$probe" shot "$win" "$out/rounded.png"
cell 3 || fail "no cell to leave the editor"
wait_report left.txt doc_is objects = "$((objects + 1))" || fail "no new object after leaving: $(grep ^document "$work/probe.txt")"
xdotool key ctrl+s
wait_report saved.txt doc_is modified = 0 || fail "the document was not saved"
stop_program
exit 0
' "$0" "$prog" "$probe" "$out" "$work" || exit 1
cp "$work/schild.mor" "$out/saved.mor"
DIGI_SAVED_DOCUMENT="$work/schild.mor" ASAN_OPTIONS=detect_leaks=0 "$reader" || { echo "FAIL: the saved document"; exit 1; }
echo "point editor tools smoke test passed: $out"
