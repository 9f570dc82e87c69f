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
pid=0
field() { awk -F"\t" -v k="$1" "\$1==\"document\" { for (i = 2; i < NF; i++) if (\$i == k) { print \$(i + 1); exit } }" "$work/probe.txt"; }
# The middle of the tool cell that holds tool $1.
tool_cell() { awk -F"\t" -v t="$1" "\$1==\"cell\" && \$3==t { print \$4 + \$6 / 2, \$5 + \$7 / 2; exit }" "$work/probe.txt"; }
start() {
  rm -f "$work/probe.txt"
  "$prog" "$work/schild.mor" >>"$out/program.log" 2>&1 &
  pid=$!
  win=$(wait_window "schild") || fail "the document window did not appear"
  sleep 2
  xdotool windowfocus --sync "$win" 2>/dev/null
}

start
report start.txt || fail "no state report"
objects=$(field objects)
# The first vector object (type 3) that is not a group member.
box=$(awk -F"\t" "\$1==\"object\" && \$4==3 && \$18==0 { print \$11, \$12, \$13, \$14; exit }" "$work/probe.txt")
[ -n "$box" ] || fail "no vector object in the sample: $(cat "$work/probe.txt")"
read l t r b <<<"$box"
xdotool mousemove $(((l + r) / 2)) $(((t + b) / 2)) click 1
sleep 0.5
cell=$(tool_cell 50)
[ -n "$cell" ] || fail "no point-editor tool in the tool strip"
xdotool mousemove $cell click 1
sleep 1
report editor.txt
# The editor tool strip (with its loop order tool 58) is shown.
[ -n "$(tool_cell 58)" ] || fail "the point editor did not start: $(grep cell "$work/probe.txt")"
"$probe" shot "$win" "$out/editor.png"

# A selection rectangle around the object loops.
xdotool mousemove $((l - 12)) $((t - 12)) mousedown 1
for s in 1 2 3 4 5 6; do
  xdotool mousemove $((l - 12 + (r - l + 24) * s / 6)) $((t - 12 + (b - t + 24) * s / 6)); sleep 0.05
done
xdotool mouseup 1
sleep 0.5
xdotool key ctrl+c
sleep 0.3
xdotool key ctrl+v
sleep 0.3
"$probe" shot "$win" "$out/pasted.png"
xdotool key alt+i
sleep 0.7
xdotool key a
sleep 1.5
report dissolve.txt
dlg=$(awk -F"\t" "\$1==\"dialog\" { print \$2; exit }" "$work/probe.txt")
[ -n "$dlg" ] || fail "&Auflösen asked for no colour: $(cat "$work/probe.txt")"
"$probe" shot root "$out/colour-dialog.png"
xdotool key Return
sleep 1
report dissolved.txt
grep -q "^dialog	" "$work/probe.txt" && fail "the colour dialog stayed open"
[ "$(field objects)" = "$((objects + 1))" ] || fail "no new object after &Auflösen: $(head -2 "$work/probe.txt")"

cell=$(tool_cell 3)
[ -n "$cell" ] || fail "no leave tool in the editor tool strip"
xdotool mousemove $cell click 1
sleep 1
report left.txt
[ -n "$(tool_cell 50)" ] && [ -z "$(tool_cell 58)" ] || fail "the point editor did not end"
xdotool key ctrl+s
sleep 1.5
report saved.txt
[ "$(field modified)" = "0" ] || fail "the document was not saved: $(head -2 "$work/probe.txt")"
"$probe" close "$win"
for i in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
kill $pid 2>/dev/null
wait $pid 2>/dev/null

# The saved document again.
start
report reopened.txt || fail "no state report after reopening"
[ "$(field objects)" = "$((objects + 1))" ] || fail "the saved document has $(field objects) objects, not $((objects + 1))"
"$probe" close "$win"
for i in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
kill $pid 2>/dev/null
wait $pid 2>/dev/null
exit 0
' "$0" "$prog" "$probe" "$out" "$work" || exit 1
echo "point editor loops smoke test passed: $out"
