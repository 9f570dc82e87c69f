#!/bin/bash
# The gradient editor in the real window: the sample whose star runs from
# red (left) to blue (right) is opened under Xvfb, the star selected with a
# click and "Farbverlauf..." chosen in the menu "Manipulieren" with the
# keyboard. Dialog 205 must come up with the bar running from red to blue
# and the preview showing both; the red stop is dragged off the strip (it
# goes with its marker) and OK pressed: the star is then blue all over.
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
       XDG_CACHE_HOME="$work/cache" ASAN_OPTIONS=detect_leaks=0
(cd "$work" && "$gen" --gradient "$work/verlauf.mor") || { echo "FAIL: the sample was not written"; exit 1; }

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -u
prog=$1 probe=$2 out=$3 work=$4
fail() { echo "FAIL: $*"; echo "--- program output:"; cat "$out/program.log"; kill $pid 2>/dev/null; exit 1; }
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
# Window $1 photographed as $2 again and again (up to 50 s) until the mean
# colour "r g b" of the rectangle $3..$6 meets the awk condition $7; prints
# that mean (the last one when it never does).
shot_until() {
  local m=""
  for i in $(seq 1 100); do
    sleep 0.5
    "$probe" shot "$1" "$2" || return 1
    m=$(mean "$2" $3 $4 $5 $6)
    echo "$m" | awk "{r = \$1; g = \$2; b = \$3} END {exit !($7)}" && break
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
# "Manipulieren", then the second item whose mnemonic is F ("Farbe...",
# "Farbverlauf...") and Enter.
xdotool key --window "$win" alt+m
sleep 0.7
xdotool key f
sleep 0.3
xdotool key f
sleep 0.3
xdotool key Return
dlg=""
for i in $(seq 1 250); do
  dlg=$(xdotool search --onlyvisible --name "^Farbverlauf\$" 2>/dev/null | head -1)
  [ -n "$dlg" ] && break
  sleep 0.2
done
[ -n "$dlg" ] || { "$probe" shot root "$out/nodialog.png"; fail "dialog 205 did not come up"; }
# the bar (control 29: 420..720 x 177..195): red at its left, blue at its
# right, once the dialog has drawn it
set -- $(shot_until "$dlg" "$out/editor.png" 423 180 433 192 "r > 200 && b < 60") ||
  fail "no screenshot of the editor"
[ "$1" -gt 200 ] && [ "$3" -lt 60 ] || fail "the bar does not start red: $*"
set -- $(mean "$out/editor.png" 707 180 717 192)
[ "$3" -gt 200 ] && [ "$1" -lt 60 ] || fail "the bar does not end blue: $*"
set -- $(both "$out/editor.png" 558 39 723 144)
[ "$1" -gt 50 ] && [ "$2" -gt 50 ] || fail "the preview does not show the gradient: red $1 blue $2"
echo "editor: bar red to blue, preview red $1 blue $2"
# the red stop (at 420, in the strip 159..176) dragged down off the strips
xdotool mousemove --window "$dlg" 420 168 mousedown 1
sleep 0.3
for y in 175 190 220 260; do xdotool mousemove --window "$dlg" 420 $y; sleep 0.1; done
xdotool mouseup 1
set -- $(shot_until "$dlg" "$out/dropped.png" 423 180 433 192 "b > 200 && r < 60") ||
  fail "no screenshot after the drop"
[ "$3" -gt 200 ] && [ "$1" -lt 60 ] || fail "the bar is not blue after the red stop went: $*"
# OK (349, 246, 64 x 14 dialog units)
xdotool mousemove --window "$dlg" 571 379 click 1
for i in $(seq 1 125); do
  xdotool search --onlyvisible --name "^Farbverlauf\$" >/dev/null 2>&1 || break
  sleep 0.2
done
xdotool search --onlyvisible --name "^Farbverlauf\$" >/dev/null 2>&1 && fail "OK did not close the editor"
ok=""
for i in $(seq 1 50); do
  sleep 1
  "$probe" shot "$win" "$out/after.png" || fail "no screenshot after OK"
  set -- $(measure "$out/after.png")
  if [ "$1" -ge 100 ] && [ "$2" -lt -60 ] && [ "$3" -lt -60 ]; then ok="$*"; break; fi
done
[ -n "$ok" ] || fail "the star is not blue all over after OK: $(measure "$out/after.png")"
echo "after OK: $ok"
kill -0 $pid 2>/dev/null || fail "the program ended"
"$probe" close "$win"
sleep 0.5
xdotool key Escape 2>/dev/null
for i in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
kill $pid 2>/dev/null
echo "PASS"
' bash "$prog" "$probe" "$out" "$work"
