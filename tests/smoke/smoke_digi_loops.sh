#!/bin/bash
# The point editor in the real program: the bundled sample's vector object
# clicked and the point-editor tool chosen, a selection rectangle dragged
# over its loops, Ctrl+C and Ctrl+V, "D&igitalisieren" -> "&Auflösen"
# through the menu's access keys (Alt+I, A) with the colour dialog
# confirmed, the editor left through its tool strip, the document saved
# with Ctrl+S; the saved document, opened again, has one more object.
# State comes from the program's report (MORVEK_PROBE, SIGUSR1).
# Arguments: the program, the window probe, a directory for what the test
# leaves.
set -u
prog=$1 probe=$2 out=$3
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
start() {
  "$prog" "$work/schild.mor" >>"$out/program.log" 2>&1 &
  pid=$!
  win=$(wait_document "schild") || fail "the document window did not appear"
}

start
cp "$work/probe.txt" "$out/start.txt"
objects=$(doc_value objects)
# The first vector object (type 3) that is not a group member.
box=$(awk -F"\t" "\$1==\"object\" && \$4==3 && \$18==0 { print \$11, \$12, \$13, \$14; exit }" "$work/probe.txt")
[ -n "$box" ] || fail "no vector object in the sample: $(cat "$work/probe.txt")"
read l t r b <<<"$box"
click_at $(((l + r) / 2)) $(((t + b) / 2)) || fail "the click on the object was not taken"
wait_report selected.txt doc_is selected -ge 1 || fail "the click selected nothing"
cell=$(tool_cell 50)
[ -n "$cell" ] || fail "no point-editor tool in the tool strip"
click_at $cell || fail "the click on the point-editor tool was not taken"
# The editor tool strip (with its loop order tool 58) is shown.
in_editor() { [ -n "$(tool_cell 58)" ]; }
wait_report editor.txt in_editor || fail "the point editor did not start: $(grep cell "$work/probe.txt")"
"$probe" shot "$win" "$out/editor.png"

# A selection rectangle around the object loops; copied and pasted.
drag $((l - 12)) $((t - 12)) $((r + 12)) $((b + 12)) 6 || fail "the selection drag was not taken"
taken 4 xdotool key ctrl+c ctrl+v || fail "Ctrl+C and Ctrl+V were not taken"
"$probe" shot "$win" "$out/pasted.png"
xdotool key alt+i
wait_report menu.txt menus_open || fail "Alt+I opened no menu"
xdotool key a
some_dialog() { grep -q "^dialog	" "$work/probe.txt"; }
wait_report dissolve.txt some_dialog || fail "&Auflösen asked for no colour: $(cat "$work/probe.txt")"
dlg=$(awk -F"\t" "\$1==\"dialog\" { print \$2; exit }" "$work/probe.txt")
"$probe" shot root "$out/colour-dialog.png"
xdotool key Return
no_dialog() { ! some_dialog; }
wait_report dissolved.txt no_dialog || fail "the colour dialog stayed open"
[ "$(doc_value objects)" = "$((objects + 1))" ] || fail "no new object after &Auflösen: $(head -2 "$work/probe.txt")"

cell=$(tool_cell 3)
[ -n "$cell" ] || fail "no leave tool in the editor tool strip"
click_at $cell || fail "the click on the leave tool was not taken"
left_editor() { [ -n "$(tool_cell 50)" ] && [ -z "$(tool_cell 58)" ]; }
wait_report left.txt left_editor || fail "the point editor did not end"
xdotool key ctrl+s
wait_report saved.txt doc_is modified = 0 || fail "the document was not saved: $(head -2 "$work/probe.txt")"
stop_program

# The saved document again.
start
cp "$work/probe.txt" "$out/reopened.txt"
[ "$(doc_value objects)" = "$((objects + 1))" ] || fail "the saved document has $(doc_value objects) objects, not $((objects + 1))"
stop_program
exit 0
' "$0" "$prog" "$probe" "$out" "$work" || exit 1
echo "point editor loops smoke test passed: $out"
