#!/bin/bash
# Letters of own fonts in the real program: the bundled sample's vector
# object in the point editor, "D&igitalisieren" -> "Buc&hstabe schreiben..."
# through the menu's access keys (Alt+I, H), the letter dialog given a new
# font's name and confirmed, the questions (new font, width of the space)
# answered with Return; the new .FNT font exists afterwards and reads as a
# font of 146 glyphs. Then "&Buchstabe lesen..." (Alt+I, B) shows the same
# dialog as "Buchstabe lesen...".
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
probe_work letter

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -u
prog=$1 probe=$2 out=$3 work=$4
. "$(dirname "$0")/probe_session.sh"
"$prog" "$work/schild.mor" >>"$out/program.log" 2>&1 &
pid=$!
win=$(wait_document "schild") || fail "the document window did not appear"
box=$(awk -F"\t" "\$1==\"object\" && \$4==3 && \$18==0 { print \$11, \$12, \$13, \$14; exit }" "$work/probe.txt")
[ -n "$box" ] || fail "no vector object in the sample"
read l t r b <<<"$box"
click_at $(((l + r) / 2)) $(((t + b) / 2)) || fail "the click on the object was not taken"
wait_report selected.txt doc_is selected -ge 1 || fail "the click selected nothing"
cell=$(tool_cell 50)
[ -n "$cell" ] || fail "no point-editor tool in the tool strip"
click_at $cell || fail "the click on the point-editor tool was not taken"
in_editor() { [ -n "$(tool_cell 58)" ]; }
wait_report editor.txt in_editor || fail "the point editor did not start"
xdotool key alt+i
wait_report menu.txt menus_open || fail "Alt+I opened no menu"
xdotool key h
dlg=$(wait_window "Buchstaben schreiben") || fail "Buchstabe schreiben showed no letter dialog"
wait_report letter.txt has_dialog 170 || fail "the letter dialog is not in the report"
"$probe" shot root "$out/letter-dialog.png"
focus_window "$dlg" || fail "the letter dialog does not take the keys"
type_over EIGEN || fail "the letter dialog did not take the name typed"
xdotool key Return
# The new font and the width of the space are asked (dialog 142): both
# answered with Return (Ja).
asked=""
new_question() { has_dialog 142 && [ "$(control_text 142 4)" != "$asked" ]; }
for q in 1 2; do
  wait_report "question-$q.txt" new_question || fail "question $q was not asked: $(grep "^dialog" "$work/probe.txt")"
  asked=$(control_text 142 4)
  echo "question $q: $asked"
  box=$(wait_window "^Frage$") || fail "question $q is not on the screen"
  focus_window "$box" || fail "question $q does not take the keys"
  xdotool key Return
done
wait_report written.txt lacks_dialog 142 || fail "a third question: $(control_text 142 4)"
font_written() { [ -n "$(find "$work" -name "EIGEN.FNT")" ]; }
poll font_written || fail "no EIGEN.FNT was written: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr "\n" "|")"
font=$(find "$work" -name "EIGEN.FNT" | head -1)
cp "$font" "$out/EIGEN.FNT"
count=$(od -An -tu2 -j6 -N2 "$font" | tr -d " ")
[ "$count" = "146" ] || fail "the new font has $count glyphs"
xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win" 2>/dev/null
# Two menus answer Alt+I here, so the menu of the point editor is clicked.
xdotool key Escape
taken 1 xdotool mousemove --window "$win" 190 12 click 1 || fail "the click on the menu bar was not taken"
wait_report menu2.txt menus_open || fail "the click opened no menu"
"$probe" shot root "$out/menu.png"
# Symbol lesen, Symbol schreiben, Buchstabe lesen (the items above are off).
xdotool key Down Down Down Return
rd=$(wait_window "Buchst") || fail "Buchstabe lesen showed no letter dialog: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr "\n" "|")"
wait_report read.txt has_dialog 170 || fail "the letter dialog is not in the report"
"$probe" shot root "$out/read-dialog.png"
echo "read dialog: $(xdotool getwindowname $rd)"
stop_program
exit 0
' "$0" "$prog" "$probe" "$out" "$work" || exit 1
echo "letter smoke test passed: $out"
