#!/bin/bash
# A gradient-filled object in the real window: the sample whose star is
# filled from red (left) to blue (right), opened in the program under Xvfb.
# The star must show the gradient, red on its left and blue on its right;
# redrawn with Ctrl+R ("Neu zeichnen") it must look the same (the two
# exclusive-or passes cancel outside the object every time). The star is
# then clicked (selected) and the menu "Manipulieren" opened with the
# keyboard; the screen is photographed. Arguments: the program, the sample
# generator, the window probe, a directory for what the test leaves.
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
probe_work grad
(cd "$work" && "$gen" --gradient "$work/verlauf.mor") || { echo "FAIL: the sample was not written"; exit 1; }

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -u
prog=$1 probe=$2 out=$3 work=$4 here=$5
. "$here/probe_session.sh"
# Whether screenshot $1 shows the red-to-blue gradient in at least $2 and
# at most $3 pixels; what it shows is kept in $seen as "count left right
# cx cy" (shot_colours.py).
shows_gradient() {
  seen=$(/usr/bin/python3 "$here/shot_colours.py" "$1" gradient)
  set -- $seen "$2" "$3"
  [ "$1" -ge 100 ] && [ "$1" -ge "$6" ] && [ "$1" -le "$7" ] && [ "$2" -gt 60 ] && [ "$3" -lt -60 ]
}
"$prog" "$work/verlauf.mor" >"$out/program.log" 2>&1 &
pid=$!
win=$(wait_document "verlauf") || fail "the document window did not appear"
shot_until "$win" "$out/gradient.png" shows_gradient "$out/gradient.png" 100 100000000 ||
  fail "no red-to-blue gradient in the window: $seen"
found=$seen
echo "gradient: $found"
set -- $found
count=$1 cx=$4 cy=$5
# Ctrl+R redraws the window: one paint more, which looks the same.
paints=$(window_value verlauf paints)
xdotool key --window "$win" ctrl+r
more_paints() { [ "$(window_value verlauf paints)" -gt "$paints" ]; }
wait_report redrawn.txt more_paints || fail "Ctrl+R did not redraw the window"
"$probe" shot "$win" "$out/redrawn.png" || fail "no screenshot after the redraw"
shows_gradient "$out/redrawn.png" $((count * 9 / 10)) $((count * 11 / 10)) ||
  fail "the redrawn window differs: $seen (before: $found)"
echo "redrawn: $seen"
# The star selected with a click, the menu opened with the keyboard.
eval $(xdotool getwindowgeometry --shell "$win")
click_at $((X + cx)) $((Y + cy)) || fail "the click on the star did not reach the program"
wait_report selected.txt doc_is selected -eq 1 || fail "the click did not select the star"
xdotool key --window "$win" alt+m
wait_report menu.txt menus_open || fail "Alt+M opened no menu"
"$probe" shot root "$out/menu.png" || fail "no screenshot of the menu"
xdotool key Escape
wait_report closed.txt menus_closed || fail "Escape did not close the menu"
program_alive || fail "the program ended"
end_program
echo "PASS"
' bash "$prog" "$probe" "$out" "$work" "$(cd "$(dirname "$0")" && pwd)"
