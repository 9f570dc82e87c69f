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
pid=0
tool_cell() { awk -F"\t" -v t="$1" "\$1==\"cell\" && \$3==t { print \$4 + \$6 / 2, \$5 + \$7 / 2; exit }" "$work/probe.txt"; }
rm -f "$work/probe.txt"
"$prog" "$work/schild.mor" >>"$out/program.log" 2>&1 &
pid=$!
win=$(wait_window "schild") || fail "the document window did not appear"
sleep 2
xdotool windowfocus --sync "$win" 2>/dev/null
report start.txt || fail "no state report"
box=$(awk -F"\t" "\$1==\"object\" && \$4==3 && \$18==0 { print \$11, \$12, \$13, \$14; exit }" "$work/probe.txt")
[ -n "$box" ] || fail "no vector object in the sample"
read l t r b <<<"$box"
xdotool mousemove $(((l + r) / 2)) $(((t + b) / 2)) click 1
sleep 0.5
cell=$(tool_cell 50)
[ -n "$cell" ] || fail "no point-editor tool in the tool strip"
xdotool mousemove $cell click 1
sleep 1
xdotool key alt+i
sleep 0.7
xdotool key h
dlg=$(wait_window "Buchstaben schreiben") || fail "Buchstabe schreiben showed no letter dialog"
sleep 0.5
"$probe" shot root "$out/letter-dialog.png"
xdotool windowfocus --sync "$dlg" 2>/dev/null
xdotool key ctrl+a
xdotool type --delay 50 "EIGEN"
sleep 0.3
xdotool key Return
sleep 1
xdotool key Return
sleep 1
xdotool key Return
sleep 1.5
font=$(find "$work" -name "EIGEN.FNT" | head -1)
[ -n "$font" ] || fail "no EIGEN.FNT was written: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr "\n" "|")"
cp "$font" "$out/EIGEN.FNT"
count=$(od -An -tu2 -j6 -N2 "$font" | tr -d " ")
[ "$count" = "146" ] || fail "the new font has $count glyphs"
xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win" 2>/dev/null
sleep 0.5
# Two menus answer Alt+I here, so the menu of the point editor is clicked.
xdotool key Escape
xdotool mousemove --window "$win" 190 12 click 1
sleep 0.7
"$probe" shot root "$out/menu.png"
# Symbol lesen, Symbol schreiben, Buchstabe lesen (the items above are off).
xdotool key Down Down Down Return
rd=$(wait_window "Buchst") || fail "Buchstabe lesen showed no letter dialog: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr "\n" "|")"
"$probe" shot root "$out/read-dialog.png"
echo "read dialog: $(xdotool getwindowname $rd)"
xdotool key Escape
sleep 0.5
kill $pid 2>/dev/null
wait $pid 2>/dev/null
exit 0
' "$0" "$prog" "$probe" "$out" "$work" || exit 1
echo "letter smoke test passed: $out"
