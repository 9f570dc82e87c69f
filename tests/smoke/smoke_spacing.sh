#!/bin/bash
# The spacing-table editor in the real program: the bundled sample opened
# with an own font in the user's font directory, "&Bearbeiten" ->
# "&Spatiotabelle ändern..." through the menu's access keys (Alt+B, S) with
# nothing selected, the font choice dialog listing the fonts the build
# made beside the program's own, the font named there and confirmed, the
# editor window in front of the document window with the keyboard,
# photographed and its sample checked for letters (PIL) and its layout
# checked (every button inside the window, no part covering another), End
# pressed in the spacing field, the editor's own menu bar used, the window
# closed through its close box and the question to save answered with Return: the font file
# then holds the pair "K" "e" at 127.
# Arguments: the program, the window probe, a directory for what the test
# leaves.
set -u
prog=$1 probe=$2 out=$3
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
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d -t "morvek-smoke-spacing-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config" "$work/data/morvek7/MorData/Fonts" "$work/run" "$work/cache"
chmod 700 "$work/run"
cp "$src/data/samples/schild.mor" "$work/schild.mor" || { echo "FAIL: no sample document"; exit 1; }
cp "$src/tests/data/fonts/PLOT.FNT" "$work/data/morvek7/MorData/Fonts/PLOT.FNT" || { echo "FAIL: no test font"; exit 1; }
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" \
       XDG_CACHE_HOME="$work/cache" ASAN_OPTIONS=detect_leaks=0 MORVEK_PROBE="$work/probe.txt"

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -u
prog=$1 probe=$2 out=$3 work=$4 src=$5
. "$src/tests/smoke/probe_session.sh"
"$prog" "$work/schild.mor" >>"$out/program.log" 2>&1 &
pid=$!
win=$(wait_document "schild") || fail "the document window did not appear"
xdotool key alt+b
wait_report menu.txt menus_open || fail "Alt+B opened no menu"
xdotool key s
dlg=$(wait_window "Spatiotabelle") || fail "the menu showed no font choice dialog"
lists_plot() { grep -q "^entry	4	[0-9]*	PLOT$" "$work/probe.txt"; }
wait_report choice.txt lists_plot || fail "the font choice dialog does not list PLOT"
"$probe" shot root "$out/choice.png"
# The fonts the build made, beside the program in the build tree, joined
# the user directory at this first start.
for f in NIMBUSSANS NIMBUSSANSB; do
  grep -q "^entry	4	[0-9]*	$f$" "$work/probe.txt" || fail "the font choice dialog does not list the shipped $f"
done
# The font by its name (the shipped fonts are listed beside it): typed
# into the name field, which selects it in the list.
name=$(awk -F"\t" "\$1==\"control\" && \$2==13 { print \$5 + \$7 / 2, \$6 + \$8 / 2; exit }" "$work/probe.txt")
[ -n "$name" ] || fail "the font choice dialog has no name field"
ok=$(awk -F"\t" "\$1==\"control\" && \$2==1 { print \$5 + \$7 / 2, \$6 + \$8 / 2; exit }" "$work/probe.txt")
taken 3 xdotool mousemove $name click --repeat 3 1 || fail "the name field did not take the clicks"
type_text PLOT || fail "the name field did not take PLOT"
names_plot() { awk -F"\t" "\$1==\"control\" && \$2==13 && \$4==\"PLOT\" {found = 1} END {exit !found}" "$work/probe.txt"; }
wait_report named.txt names_plot || fail "the name field does not read PLOT"
click_at $ok || fail "OK was not taken"
ed=$(wait_window "PLOT") || fail "no spacing editor window: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr "\n" "|")"
shows_editor() { grep -q "^editor	" "$work/probe.txt"; }
wait_report editor.txt shows_editor || fail "the spacing editor is not in the state report"
# It stands in front of the document window it was opened from, with the
# keyboard, once the program has caught up (it went behind the document).
report front.txt || fail "no state report with the editor open"
"$probe" above "$ed" "$win" || fail "the spacing editor stands behind the document window"
focus_on "^PLOT" || fail "the keyboard is not in the spacing editor: $(grep "^focus" "$work/probe.txt")"
shot_drawn root "$out/editor.png" || fail "no screenshot of the editor"
eval $(xdotool getwindowgeometry --shell "$ed")
echo "$X $Y $WIDTH $HEIGHT" >"$out/editor-geometry.txt"
# The layout as the display shows it: buttons inside the window, nothing
# covering anything else (labels, fields, buttons, scroll bars, sample).
/usr/bin/python3 "$src/tests/smoke/spacing_layout.py" "$out/editor.txt" >"$out/layout.txt" ||
  fail "the editor is not laid out cleanly: $(cat "$out/layout.txt")"
/usr/bin/python3 - "$out/editor.png" $X $Y $WIDTH $HEIGHT <<PYEOF || fail "the editor shows no letters in its sample"
import sys
from PIL import Image
img = Image.open(sys.argv[1]).convert("L")
x, y, w, h = map(int, sys.argv[2:6])
# The sample: below the grid and the fields, left of the buttons.
box = (x + 10, y + h - int(h * 0.35), x + w - 130, y + h - 10)
area = img.crop(box)
px = list(area.getdata())
dark = sum(1 for p in px if p < 60)
light = sum(1 for p in px if p > 200)
print("sample", box, "dark", dark, "light", light)
sys.exit(0 if dark > 200 and light > 200 else 1)
PYEOF
focus_window "$ed" || fail "the spacing editor does not take the keys"
taken 1 xdotool key End || fail "the spacing editor did not take End"
"$probe" shot root "$out/after-end.png"
# The editor'"'"'s own menu bar reaches the program'"'"'s commands: the same menu
# item asks for a font again; Escape cancels.
xdotool key alt+b
wait_report menu2.txt menus_open || fail "Alt+B opened no menu in the editor"
xdotool key s
again=$(wait_window "Spatiotabelle") || fail "the editor'"'"'s menu bar does not reach the commands"
focus_window "$again" || fail "the font choice dialog does not take the keys"
xdotool key Escape
wait_gone "Spatiotabelle" || fail "Escape did not close the font choice dialog"
xdotool windowactivate --sync "$ed" 2>/dev/null || xdotool windowfocus --sync "$ed" 2>/dev/null
# "Fertig": the lowest button, 10 pixels from the right edge.
click_at $((X + WIDTH - 60)) $((Y + HEIGHT - 15)) || fail "Fertig was not taken"
asks() { grep -q "^message.*speichern" "$work/probe.txt" && boxes_open; }
wait_report asked.txt asks || fail "closing the changed table asked nothing"
"$probe" shot root "$out/question.png"
xdotool key Return
wait_report answered.txt no_boxes || fail "the question did not close at Return"
stop_program
exit 0
' smoke "$prog" "$probe" "$out" "$work" "$src" || exit 1
font="$work/data/morvek7/MorData/Fonts/PLOT.FNT"
cp "$font" "$out/PLOT.FNT"
entry=$(/usr/bin/python3 - "$font" <<'PYEOF'
import struct, sys
d = open(sys.argv[1], "rb").read()
n = struct.unpack_from("<h", d, 6)[0]
k = struct.unpack_from("<I", d, 12)[0]
print(struct.unpack_from("<b", d, k + (ord("K") - 32) * n + (ord("e") - 32))[0])
PYEOF
)
[ "$entry" = "127" ] || { echo "FAIL: the pair K e holds $entry after End and saving"; exit 1; }
echo "spacing smoke test passed: $out"
