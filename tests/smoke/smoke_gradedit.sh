#!/bin/bash
# The gradient editor in the real window: the sample whose star runs from
# red (left) to blue (right) is opened under Xvfb, the star selected with a
# click and "Farbverlauf..." chosen in the menu "Manipulieren" with the
# keyboard. Dialog 205 must come up with the bar running from red to blue
# and the preview showing both; the red stop is dragged off the strip (it
# goes with its marker) and OK pressed: the star is then blue all over.
# Opened again, a colour typed into the red, green and blue fields becomes the
# current colour (the swatch shows it) and a right click on the strip adds a
# stop in it; Cancel leaves the star as it was. The places of the editor's
# parts come from the program's state report (MORVEK_PROBE).
# Arguments: the program, the sample generator, the window probe, a
# directory for what the test leaves.
set -u
prog=$1 gen=$2 probe=$3 out=$4
missing=""
for t in xvfb-run xdotool; do command -v $t >/dev/null || missing="$missing $t"; done
/usr/bin/python3 -c "import PIL" 2>/dev/null || missing="$missing python3-pil"
if [ -n "$missing" ]; then
  echo "missing:$missing"
  [ "${CI:-}" = "true" ] && exit 1
  exit 77
fi
rm -rf "$out"
mkdir -p "$out"
. "$(dirname "$0")/probe_work.sh"
probe_work gradedit
(cd "$work" && "$gen" --gradient "$work/verlauf.mor") || { echo "FAIL: the sample was not written"; exit 1; }

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -u
prog=$1 probe=$2 out=$3 work=$4 here=$5
. "$here/probe_session.sh"
colours() { /usr/bin/python3 "$here/shot_colours.py" "$@"; }
# The star in a screenshot: "count left right cx cy" (shot_colours.py).
measure() { colours gradient "$1"; }
# Whether screenshot $1 shows the star running from red to blue ($2 = 1)
# or blue all over ($2 = 0).
star_is() {
  set -- $(measure "$1") "$2"
  [ "$1" -ge 100 ] || return 1
  if [ "$6" = 1 ]; then [ "$2" -gt 60 ] && [ "$3" -lt -60 ]; else [ "$2" -lt -60 ] && [ "$3" -lt -60 ]; fi
}
# Whether the mean colour "r g b" of rectangle $2..$5 of screenshot $1
# meets the awk condition $6.
mean_is() { colours mean "$1" $2 $3 $4 $5 | awk "{r = \$1; g = \$2; b = \$3} END {exit !($6)}"; }
"$prog" "$work/verlauf.mor" >"$out/program.log" 2>&1 &
pid=$!
win=$(wait_document "verlauf") || fail "the document window did not appear"
shot_until "$win" "$out/before.png" star_is "$out/before.png" 1 ||
  fail "no red-to-blue star in the window: $(measure "$out/before.png")"
set -- $(measure "$out/before.png")
eval $(xdotool getwindowgeometry --shell "$win")
click_at $((X + $4)) $((Y + $5)) || fail "the click on the star did not reach the program"
wait_report selected.txt doc_is selected -eq 1 || fail "the click did not select the star"
# Opens the editor on the selected star: "Manipulieren", then the second item
# whose mnemonic is F ("Farbe...", "Farbverlauf...") and Enter; reports it.
open_editor() {
  focus_window "$win" verlauf || fail "the document window does not take the keys"
  xdotool key --window "$win" alt+m
  wait_report "$1-menu.txt" menus_open || fail "Alt+M opened no menu"
  xdotool key f f Return
  wait_report "$1.txt" has_dialog 205 || fail "dialog 205 did not come up"
}
# A part of the editor on the screen: "left top right bottom" of control $1,
# moved inwards by $2 pixels.
part() { control 205 "$1" | awk -F"\t" -v m="$2" "{print \$5 + m, \$6 + m, \$5 + \$7 - m, \$6 + \$8 - m}"; }
# Presses button $1 (named $2) of the editor, which must close it.
press_to_close() {
  click 205 $1 || fail "$2 was not taken"
  wait_report closed.txt lacks_dialog 205 || fail "$2 did not close the editor"
}
open_editor editor
set -- $(part 29 3)
bar_l=$1 bar_t=$2 bar_r=$3 bar_b=$4
# the bar (control 29): red at its left, blue at its right
shot_until root "$out/editor.png" mean_is "$out/editor.png" $bar_l $bar_t $((bar_l + 10)) $bar_b "r > 200 && b < 60" ||
  fail "the bar does not start red: $(colours mean "$out/editor.png" $bar_l $bar_t $((bar_l + 10)) $bar_b)"
set -- $(colours mean "$out/editor.png" $((bar_r - 10)) $bar_t $bar_r $bar_b)
[ "$3" -gt 200 ] && [ "$1" -lt 60 ] || fail "the bar does not end blue: $*"
# The preview is drawn a moment after the dialog (a timer of the editor).
preview_both() { set -- $(colours both "$out/editor.png" $(part 11 2)); [ "$1" -gt 50 ] && [ "$2" -gt 50 ]; }
shot_until root "$out/editor.png" preview_both ||
  fail "the preview does not show the gradient: red and blue $(colours both "$out/editor.png" $(part 11 2))"
echo "editor: bar red to blue, preview red and blue $(colours both "$out/editor.png" $(part 11 2))"
# the red stop (at the left end of the strip) dragged down off the strips
set -- $(part 12 0)
sx=$1 sy=$(( ($2 + $4) / 2 ))
taken 2 xdotool mousemove $sx $sy mousedown 1 mousemove $sx $((sy + 8)) mousemove $sx $((sy + 25)) \
  mousemove $sx $((sy + 55)) mousemove $sx $((sy + 95)) mouseup 1 || fail "the drag was not taken"
shot_until root "$out/dropped.png" mean_is "$out/dropped.png" $bar_l $bar_t $((bar_l + 10)) $bar_b "b > 200 && r < 60" ||
  fail "the bar is not blue after the red stop went: $(colours mean "$out/dropped.png" $bar_l $bar_t $((bar_l + 10)) $bar_b)"
press_to_close 1 "OK"
shot_until "$win" "$out/after.png" star_is "$out/after.png" 0 ||
  fail "the star is not blue all over after OK: $(measure "$out/after.png")"
echo "after OK: $(measure "$out/after.png")"
# Again: 255, 204, 0 typed into the red, green and blue fields (706-708).
open_editor typed
for f in "706 255" "707 204" "708 0"; do
  set -- $f
  click 205 $1 || fail "field $1 was not taken"
  xdotool key ctrl+a type "$2"
  xdotool key Tab
done
typed_is() { [ "$(control_text 205 706)" = 255 ] && [ "$(control_text 205 707)" = 204 ] && [ "$(control_text 205 708)" = 0 ]; }
wait_report typed.txt typed_is || fail "the fields do not hold 255, 204, 0: $(grep "^control	70[678]	" "$work/probe.txt")"
swatch=$(part 709 3)
shot_until root "$out/typed.png" mean_is "$out/typed.png" $swatch "r > 230 && g > 180 && g < 225 && b < 30" ||
  fail "the swatch does not show the typed colour #FFCC00: $(colours mean "$out/typed.png" $swatch)"
# a right click on the strip at three quarters adds a stop in that colour,
# before the blue one: the bar now starts yellow
set -- $(part 12 0)
taken 2 xdotool mousemove $(( $1 + ($3 - $1) * 3 / 4 )) $(( ($2 + $4) / 2 )) click 3 || fail "the right click was not taken"
shot_until root "$out/added.png" mean_is "$out/added.png" $bar_l $bar_t $((bar_l + 10)) $bar_b "r > 230 && g > 180 && g < 225 && b < 30" ||
  fail "the bar does not start with the added yellow stop: $(colours mean "$out/added.png" $bar_l $bar_t $((bar_l + 10)) $bar_b)"
set -- $(colours mean "$out/added.png" $((bar_r - 6)) $bar_t $bar_r $bar_b)
[ "$3" -gt 200 ] && [ "$1" -lt 60 ] || fail "the bar does not end blue after the added stop: $*"
echo "typed colour: swatch and added stop #FFCC00"
press_to_close 2 "Abbrechen"
shot_until "$win" "$out/cancelled.png" star_is "$out/cancelled.png" 0 ||
  fail "Abbrechen changed the star: $(measure "$out/cancelled.png")"
kill -0 $pid 2>/dev/null || fail "the program ended"
kill $pid
wait $pid 2>/dev/null
echo "PASS"
' bash "$prog" "$probe" "$out" "$work" "$(cd "$(dirname "$0")" && pwd)"
