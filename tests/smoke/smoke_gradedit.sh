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
for t in xvfb-run xdotool pngtopnm pnmtoplainpnm; do command -v $t >/dev/null || missing="$missing $t"; done
/usr/bin/python3 -c "import PIL" 2>/dev/null || missing="$missing python3-pil"
if [ -n "$missing" ]; then
  echo "missing:$missing"
  [ "${CI:-}" = "true" ] && exit 1
  exit 77
fi
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d -t "morvek-smoke-gradedit-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config" "$work/data" "$work/run" "$work/cache"
chmod 700 "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" \
       XDG_CACHE_HOME="$work/cache" ASAN_OPTIONS=detect_leaks=0 MORVEK_PROBE="$work/probe.txt"
(cd "$work" && "$gen" --gradient "$work/verlauf.mor") || { echo "FAIL: the sample was not written"; exit 1; }

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -u
prog=$1 probe=$2 out=$3 work=$4 here=$5
pid=0
. "$here/probe_session.sh"
# The star in a screenshot: "count left right cx cy" as in the gradient
# smoke test (red minus blue of the leftmost and rightmost fifth).
measure() {
  /usr/bin/python3 - "$1" <<PY
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("RGB")
w, h = im.size
px = im.load()
hit = {}
for y in range(h):
    for x in range(w):
        r, g, b = px[x, y]
        if g < 40 and 200 <= r + b <= 300 and (r > 60 or b > 60):
            hit[(x, y)] = r - b
pts = [(x, y, d) for (x, y), d in hit.items() if (x + 1, y) in hit and (x, y + 1) in hit]
if len(pts) < 100:
    print(len(pts), 0, 0, 0, 0); sys.exit()
x0 = min(p[0] for p in pts); x1 = max(p[0] for p in pts)
fifth = (x1 - x0) / 5.0
left = [p[2] for p in pts if p[0] <= x0 + fifth]
right = [p[2] for p in pts if p[0] >= x1 - fifth]
cx = sum(p[0] for p in pts) // len(pts); cy = sum(p[1] for p in pts) // len(pts)
print(len(pts), sum(left) // len(left), sum(right) // len(right), cx, cy)
PY
}
# Mean colour of a rectangle of a screenshot: "r g b".
mean() {
  /usr/bin/python3 - "$@" <<PY
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("RGB")
x0, y0, x1, y1 = map(int, sys.argv[2:6])
px = [im.getpixel((x, y)) for x in range(x0, x1) for y in range(y0, y1)]
print(*[sum(p[i] for p in px) // len(px) for i in range(3)])
PY
}
# The screen photographed as $1 again and again (up to 50 s) until the mean
# colour "r g b" of the rectangle $2..$5 meets the awk condition $6; prints
# that mean (the last one when it never does).
shot_until() {
  local m=""
  for i in $(seq 1 100); do
    "$probe" shot root "$1" || return 1
    m=$(mean "$1" $2 $3 $4 $5)
    echo "$m" | awk "{r = \$1; g = \$2; b = \$3} END {exit !($6)}" && break
    sleep 0.5
  done
  echo "$m"
}
# Whether a rectangle holds reddish and bluish pixels: "red blue".
both() {
  /usr/bin/python3 - "$@" <<PY
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("RGB")
x0, y0, x1, y1 = map(int, sys.argv[2:6])
red = blue = 0
for x in range(x0, x1):
    for y in range(y0, y1):
        r, g, b = im.getpixel((x, y))
        red += r > 180 and b < 80 and g < 80
        blue += b > 180 and r < 80 and g < 80
print(red, blue)
PY
}
"$prog" "$work/verlauf.mor" >"$out/program.log" 2>&1 &
pid=$!
win=""
for i in $(seq 1 750); do
  win=$(xdotool search --onlyvisible --name "verlauf" 2>/dev/null | head -1)
  [ -n "$win" ] && break
  sleep 0.2
done
[ -n "$win" ] || fail "the document window did not appear"
found=""
for i in $(seq 1 100); do
  sleep 1
  "$probe" shot "$win" "$out/before.png" || fail "no screenshot"
  set -- $(measure "$out/before.png")
  if [ "$1" -ge 100 ] && [ "$2" -gt 60 ] && [ "$3" -lt -60 ]; then found="$*"; break; fi
done
[ -n "$found" ] || fail "no red-to-blue star in the window: $(measure "$out/before.png")"
set -- $found
cx=$4 cy=$5
eval $(xdotool getwindowgeometry --shell "$win")
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool mousemove $((X + cx)) $((Y + cy)) click 1
sleep 1
# Opens the editor on the selected star: "Manipulieren", then the second item
# whose mnemonic is F ("Farbe...", "Farbverlauf...") and Enter; reports it.
open_editor() {
  xdotool windowfocus --sync "$win" 2>/dev/null
  xdotool key --window "$win" alt+m
  sleep 0.7
  xdotool key f
  sleep 0.3
  xdotool key f
  sleep 0.3
  xdotool key Return
  # (The dialog is waited for in the state report: a window of that name
  # may be on the screen before it.)
  for i in $(seq 1 500); do
    report "$1.txt" && has_dialog 205 && break
    sleep 0.2
  done
  has_dialog 205 || { "$probe" shot root "$out/nodialog.png"; fail "dialog 205 did not come up"; }
  sleep 1
}
# A part of the editor on the screen: "left top right bottom" of control $1,
# moved inwards by $2 pixels.
part() { control 205 "$1" | awk -F"\t" -v m="$2" "{print \$5 + m, \$6 + m, \$5 + \$7 - m, \$6 + \$8 - m}"; }
# The middle of control $1 as "x y".
middle() { control 205 "$1" | awk -F"\t" "{print \$5 + int(\$7 / 2), \$6 + int(\$8 / 2)}"; }
# Presses button $1 (named $2) of the editor, which must close it.
press_to_close() {
  xdotool mousemove $(middle $1) click 1
  for i in $(seq 1 125); do
    xdotool search --onlyvisible --name "^Farbverlauf\$" >/dev/null 2>&1 || return 0
    sleep 0.2
  done
  fail "$2 did not close the editor"
}
open_editor editor
set -- $(part 29 3)
bar_l=$1 bar_t=$2 bar_r=$3 bar_b=$4
# the bar (control 29): red at its left, blue at its right
set -- $(shot_until "$out/editor.png" $bar_l $bar_t $((bar_l + 10)) $bar_b "r > 200 && b < 60") ||
  fail "no screenshot of the editor"
[ "$1" -gt 200 ] && [ "$3" -lt 60 ] || fail "the bar does not start red: $*"
set -- $(mean "$out/editor.png" $((bar_r - 10)) $bar_t $bar_r $bar_b)
[ "$3" -gt 200 ] && [ "$1" -lt 60 ] || fail "the bar does not end blue: $*"
set -- $(both "$out/editor.png" $(part 11 2))
[ "$1" -gt 50 ] && [ "$2" -gt 50 ] || fail "the preview does not show the gradient: red $1 blue $2"
echo "editor: bar red to blue, preview red $1 blue $2"
# the red stop (at the left end of the strip) dragged down off the strips
set -- $(part 12 0)
sx=$1 sy=$(( ($2 + $4) / 2 ))
xdotool mousemove $sx $sy mousedown 1
sleep 0.3
for dy in 8 25 55 95; do xdotool mousemove $sx $((sy + dy)); sleep 0.1; done
xdotool mouseup 1
set -- $(shot_until "$out/dropped.png" $bar_l $bar_t $((bar_l + 10)) $bar_b "b > 200 && r < 60") ||
  fail "no screenshot after the drop"
[ "$3" -gt 200 ] && [ "$1" -lt 60 ] || fail "the bar is not blue after the red stop went: $*"
press_to_close 1 "OK"
ok=""
for i in $(seq 1 50); do
  sleep 1
  "$probe" shot "$win" "$out/after.png" || fail "no screenshot after OK"
  set -- $(measure "$out/after.png")
  if [ "$1" -ge 100 ] && [ "$2" -lt -60 ] && [ "$3" -lt -60 ]; then ok="$*"; break; fi
done
[ -n "$ok" ] || fail "the star is not blue all over after OK: $(measure "$out/after.png")"
echo "after OK: $ok"
# Again: 255, 204, 0 typed into the red, green and blue fields (706-708).
open_editor typed
for f in "706 255" "707 204" "708 0"; do
  set -- $f
  xdotool mousemove $(middle $1) click 1
  sleep 0.2
  xdotool key ctrl+a
  xdotool type --delay 60 "$2"
  xdotool key Tab
  sleep 0.3
done
set -- $(shot_until "$out/typed.png" $(part 709 3) "r > 230 && g > 180 && g < 225 && b < 30") ||
  fail "no screenshot after typing"
[ "$1" -gt 230 ] && [ "$2" -gt 180 ] && [ "$2" -lt 225 ] && [ "$3" -lt 30 ] ||
  fail "the swatch does not show the typed colour #FFCC00: $*"
# a right click on the strip at three quarters adds a stop in that colour,
# before the blue one: the bar now starts yellow
set -- $(part 12 0)
xdotool mousemove $(( $1 + ($3 - $1) * 3 / 4 )) $(( ($2 + $4) / 2 )) click 3
set -- $(shot_until "$out/added.png" $bar_l $bar_t $((bar_l + 10)) $bar_b "r > 230 && g > 180 && g < 225 && b < 30") ||
  fail "no screenshot after the right click"
[ "$1" -gt 230 ] && [ "$2" -gt 180 ] && [ "$2" -lt 225 ] && [ "$3" -lt 30 ] ||
  fail "the bar does not start with the added yellow stop: $*"
set -- $(mean "$out/added.png" $((bar_r - 6)) $bar_t $bar_r $bar_b)
[ "$3" -gt 200 ] && [ "$1" -lt 60 ] || fail "the bar does not end blue after the added stop: $*"
echo "typed colour: swatch and added stop #FFCC00"
press_to_close 2 "Abbrechen"
sleep 1
"$probe" shot "$win" "$out/cancelled.png" || fail "no screenshot after Abbrechen"
set -- $(measure "$out/cancelled.png")
[ "$1" -ge 100 ] && [ "$2" -lt -60 ] && [ "$3" -lt -60 ] || fail "Abbrechen changed the star: $*"
kill -0 $pid 2>/dev/null || fail "the program ended"
"$probe" close "$win"
sleep 0.5
xdotool key Escape 2>/dev/null
for i in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
kill $pid 2>/dev/null
echo "PASS"
' bash "$prog" "$probe" "$out" "$work" "$(cd "$(dirname "$0")" && pwd)"
