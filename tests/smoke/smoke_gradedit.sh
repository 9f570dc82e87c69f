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
# The measures "$2..." of screenshot $1 (shot_colours.py), kept in $seen a
# line each; line $1 of them.
colours() { local png=$1; shift; seen=$(/usr/bin/python3 "$here/shot_colours.py" "$png" "$@"); }
line() { echo "$seen" | sed -n "$1p"; }
# Whether screenshot $1 shows the star running from red to blue ($2 = 1)
# or blue all over ($2 = 0); $seen is "count left right cx cy".
star_is() {
  colours "$1" gradient
  set -- $seen "$2"
  [ "$1" -ge 100 ] || return 1
  if [ "$6" = 1 ]; then [ "$2" -gt 60 ] && [ "$3" -lt -60 ]; else [ "$2" -lt -60 ] && [ "$3" -lt -60 ]; fi
}
# Whether the colour "r g b" is red, blue, or the yellow #FFCC00.
red() { [ "$1" -gt 200 ] && [ "$3" -lt 60 ]; }
blue() { [ "$3" -gt 200 ] && [ "$1" -lt 60 ]; }
yellow() { [ "$1" -gt 230 ] && [ "$2" -gt 180 ] && [ "$2" -lt 225 ] && [ "$3" -lt 30 ]; }
"$prog" "$work/verlauf.mor" >"$out/program.log" 2>&1 &
pid=$!
win=$(wait_document "verlauf") || fail "the document window did not appear"
shot_until "$win" "$out/before.png" star_is "$out/before.png" 1 || fail "no red-to-blue star in the window: $seen"
set -- $seen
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
# The bar (control 29) red at its left, blue at its right; the preview
# (control 11, drawn a moment after the dialog) red and blue.
set -- $(part 29 3)
bar_start="$1 $2 $(($1 + 10)) $4" bar_end="$(($3 - 10)) $2 $3 $4" bar_last="$(($3 - 6)) $2 $3 $4"
preview=$(part 11 2)
editor_shows() {
  colours "$out/editor.png" mean $bar_start mean $bar_end both $preview
  red $(line 1) && blue $(line 2) && { set -- $(line 3); [ "$1" -gt 50 ] && [ "$2" -gt 50 ]; }
}
shot_until root "$out/editor.png" editor_shows ||
  fail "the editor does not show the gradient: bar start, bar end, preview red and blue: $(echo $seen)"
echo "editor: bar red to blue, preview red and blue $(line 3)"
# the red stop (at the left end of the strip) dragged down off the strips
set -- $(part 12 0)
sx=$1 sy=$(( ($2 + $4) / 2 ))
drag $sx $sy $sx $((sy + 95)) 4 || fail "the drag was not taken"
bar_blue() { colours "$out/dropped.png" mean $bar_start && blue $seen; }
shot_until root "$out/dropped.png" bar_blue || fail "the bar is not blue after the red stop went: $seen"
press_to_close 1 "OK"
shot_until "$win" "$out/after.png" star_is "$out/after.png" 0 || fail "the star is not blue all over after OK: $seen"
echo "after OK: $seen"
# Again: 255, 204, 0 typed into the red, green and blue fields (706-708).
open_editor typed
for f in "706 255" "707 204" "708 0"; do
  set -- $f
  type_into 205 $1 "$2" || fail "field $1 did not take $2"
  xdotool key Tab
done
typed_is() { [ "$(control_text 205 706)" = 255 ] && [ "$(control_text 205 707)" = 204 ] && [ "$(control_text 205 708)" = 0 ]; }
wait_report typed.txt typed_is || fail "the fields do not hold 255, 204, 0: $(grep "^control	70[678]	" "$work/probe.txt")"
swatch=$(part 709 3)
swatch_yellow() { colours "$out/typed.png" mean $swatch && yellow $seen; }
shot_until root "$out/typed.png" swatch_yellow || fail "the swatch does not show the typed colour #FFCC00: $seen"
# a right click on the strip at three quarters adds a stop in that colour,
# before the blue one: the bar now starts yellow and still ends blue
set -- $(part 12 0)
taken 1 xdotool mousemove $(( $1 + ($3 - $1) * 3 / 4 )) $(( ($2 + $4) / 2 )) click 3 || fail "the right click was not taken"
bar_yellow_blue() { colours "$out/added.png" mean $bar_start mean $bar_last && yellow $(line 1) && blue $(line 2); }
shot_until root "$out/added.png" bar_yellow_blue ||
  fail "the bar does not run from the added yellow stop to blue: $(echo $seen)"
echo "typed colour: swatch and added stop #FFCC00"
press_to_close 2 "Abbrechen"
shot_until "$win" "$out/cancelled.png" star_is "$out/cancelled.png" 0 || fail "Abbrechen changed the star: $seen"
program_alive || fail "the program ended"
stop_program
echo "PASS"
' bash "$prog" "$probe" "$out" "$work" "$(cd "$(dirname "$0")" && pwd)"
