#!/bin/bash
# The about box in the real program: "I&nfo..." from the "Hilfe" menu of a
# document window, with the keyboard. The box (dialog 9050, listed by the
# state report: MORVEK_PROBE, SIGUSR1) draws its picture, bitmap 1000, into
# its picture frame 200 ms after it appears: the screen there must show the
# bitmap's pixels. A click on the picture closes the box. Arguments: the program, the window
# probe, the about bitmap, a directory for what the test leaves.
set -u
prog=$1 probe=$2 picture=$3 out=$4
. "$(dirname "$0")/../support/need_tool.sh"
need_tool xvfb-run xdotool
if ! /usr/bin/python3 -c "import PIL" 2>/dev/null; then
  echo "missing: python3-pil"
  [ "${CI:-}" = "true" ] && exit 1
  exit 77
fi
rm -rf "$out"
mkdir -p "$out"
. "$(dirname "$0")/probe_work.sh"
probe_work about

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -u
prog=$1 probe=$2 picture=$3 out=$4 work=$5
. "$(dirname "$0")/probe_session.sh"

"$prog" "$work/schild.mor" >"$out/program.log" 2>&1 &
pid=$!
win=$(wait_document "schild") || fail "the document window did not appear"
has_dialog 9050 && fail "the about box is open with a document on the command line"
xdotool key --window "$win" alt+h
wait_report menu.txt menus_open || fail "Alt+H opened no menu"
xdotool key n
wait_report about.txt has_dialog 9050 || fail "I&nfo... opened no about box"
line=$(control 9050 1)
[ -n "$line" ] || fail "the about box has no picture frame"
x=$(echo "$line" | cut -f5) y=$(echo "$line" | cut -f6) w=$(echo "$line" | cut -f7) h=$(echo "$line" | cut -f8)
# The picture comes 200 ms after the box: photographed until it shows.
shows_picture() {
  /usr/bin/python3 - "$out/screen.png" "$picture" $x $y $w $h <<PY
import sys
from PIL import Image
shot = Image.open(sys.argv[1]).convert("RGB")
want = Image.open(sys.argv[2]).convert("RGB")
x, y, w, h = (int(v) for v in sys.argv[3:7])
want = want.resize((w, h), Image.NEAREST)
same = total = 0
for j in range(0, h, 2):
    for i in range(0, w, 2):
        a, b = shot.getpixel((x + i, y + j)), want.getpixel((i, j))
        total += 1
        same += all(abs(p - q) <= 8 for p, q in zip(a, b))
print("frame %dx%d at %d,%d: %d of %d pixels as the picture" % (w, h, x, y, same, total))
sys.exit(0 if same >= 0.97 * total else 1)
PY
}
shot_until root "$out/screen.png" shows_picture >"$out/picture.txt" || fail "the frame does not show the about picture: $(tail -1 "$out/picture.txt")"
tail -1 "$out/picture.txt"
click_at $((x + w / 2)) $((y + h / 2)) || fail "the click on the picture was not taken"
wait_report closed.txt lacks_dialog 9050 || fail "a click on the picture did not close the about box"
end_program
exit 0
' "$0" "$prog" "$probe" "$picture" "$out" "$work" || exit 1
echo "about box smoke test passed: $out"
