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
for t in xvfb-run xdotool pngtopnm pnmtoplainpnm python3; do command -v $t >/dev/null || missing="$missing $t"; done
if [ -n "$missing" ]; then
  echo "missing:$missing"
  [ "${CI:-}" = "true" ] && exit 1
  exit 77
fi
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d -t "morvek-smoke-grad-XXXXXX")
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
# The gradient in a screenshot: pixels of the red-purple-blue run (green
# low, red plus blue about 255) in areas; prints "count left right cx cy" with the
# mean red minus blue of the leftmost and the rightmost fifth, and the
# centre of those pixels.
measure() {
  pngtopnm "$1" | pnmtoplainpnm | python3 -c "
import sys
t = sys.stdin.read().split()
w, h = int(t[1]), int(t[2])
v = list(map(int, t[4:]))
hit = {}
for y in range(h):
    row = y * w * 3
    for x in range(w):
        r, g, b = v[row + 3 * x], v[row + 3 * x + 1], v[row + 3 * x + 2]
        if g < 40 and 200 <= r + b <= 300 and (r > 60 or b > 60):
            hit[(x, y)] = r - b
# The grid dots stand alone: an area has its right and lower neighbours.
pts = [(x, y, d) for (x, y), d in hit.items() if (x + 1, y) in hit and (x, y + 1) in hit]
if len(pts) < 100:
    print(len(pts), 0, 0, 0, 0); sys.exit()
x0 = min(p[0] for p in pts); x1 = max(p[0] for p in pts)
fifth = (x1 - x0) / 5.0
left = [p[2] for p in pts if p[0] <= x0 + fifth]
right = [p[2] for p in pts if p[0] >= x1 - fifth]
cx = sum(p[0] for p in pts) // len(pts); cy = sum(p[1] for p in pts) // len(pts)
print(len(pts), sum(left) // len(left), sum(right) // len(right), cx, cy)
"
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
  "$probe" shot "$win" "$out/gradient.png" || fail "no screenshot"
  set -- $(measure "$out/gradient.png")
  if [ "$1" -ge 100 ] && [ "$2" -gt 60 ] && [ "$3" -lt -60 ]; then found="$*"; break; fi
done
[ -n "$found" ] || fail "no red-to-blue gradient in the window: $(measure "$out/gradient.png")"
echo "gradient: $found"
set -- $found
count=$1 cx=$4 cy=$5
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key --window "$win" ctrl+r
sleep 2
"$probe" shot "$win" "$out/redrawn.png" || fail "no screenshot after the redraw"
set -- $(measure "$out/redrawn.png")
[ "$1" -ge $((count * 9 / 10)) ] && [ "$1" -le $((count * 11 / 10)) ] && [ "$2" -gt 60 ] && [ "$3" -lt -60 ] ||
  fail "the redrawn window differs: $* (before: $found)"
echo "redrawn: $*"
# The star selected with a click, the menu opened with the keyboard.
eval $(xdotool getwindowgeometry --shell "$win")
xdotool mousemove $((X + cx)) $((Y + cy)) click 1
sleep 1
xdotool key --window "$win" alt+m
sleep 1
"$probe" shot root "$out/menu.png" || fail "no screenshot of the menu"
xdotool key Escape
sleep 0.5
kill -0 $pid 2>/dev/null || fail "the program ended"
"$probe" close "$win"
for i in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
kill $pid 2>/dev/null
echo "PASS"
' bash "$prog" "$probe" "$out" "$work"
