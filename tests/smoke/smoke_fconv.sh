#!/bin/bash
# The font converter on a virtual display, once in each of its languages:
# its main dialog found by the language's caption and photographed with the
# screen, then closed through its close box, which ends the program. Then
# once more on a folder with a Grafitronic logo: "add all" clicked, the
# conversion started with Ctrl+S, and the logo must appear in the main
# program's logos directory, and a note in front say that it finished.
# Arguments: the program, the window probe, a directory for what the test
# leaves (logs, screenshots).
set -u
prog=$1 probe=$2 out=$3
. "$(dirname "$0")/../support/need_tool.sh"
need_tool xvfb-run xdotool xwininfo
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d -t "morfconv-smoke-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config/morvek7" "$work/data" "$work/run" "$work/Schriften"
chmod 700 "$work/run"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" XDG_CACHE_HOME="$work/cache"
export ASAN_OPTIONS=detect_leaks=0
source_dir=/usr/share/fonts/type1/urw-base35
[ -d "$source_dir" ] || source_dir="$work/Schriften"
ini="$work/config/morvek7/MORVEK5.INI"
captions=("Font Converter" "Font-Konverter" "Convertisseur de polices" "Font-converter")
here=$(cd "$(dirname "$0")" && pwd)

for lang in 0 1 2 3; do
  printf '[Morvek-FontConverter]\nLanguage=%d\nSourceDir=%s/\n' "$lang" "$source_dir" > "$ini"
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -u
  prog=$1 probe=$2 out=$3 lang=$4 caption=$5 here=$6
  log="$out/lang-$lang.log"
  . "$here/probe_session.sh"
  fail_lang() { fail "(language $lang) $*"; }
  "$prog" >"$log" 2>&1 &
  pid=$!
  win=$(wait_window "^$caption\$") || fail_lang "the main dialog \"$caption\" did not appear"
  wait_window "^Morvek Converter\$" >/dev/null || fail_lang "the task window is not shown"
  shot_drawn "$win" "$out/main-dialog-$lang.png" || fail_lang "no screenshot of the dialog drawn"
  "$probe" shot root "$out/screen-$lang.png" || fail_lang "no screenshot of the screen"
  end_program "$win"
  exit 0
  ' smoke "$prog" "$probe" "$out" "$lang" "${captions[$lang]}" "$here" || exit 1
  grep -q "^Language=$lang" "$ini" || { echo "FAIL: language $lang is not in the settings file"; cat "$ini"; exit 1; }
done
cp "$ini" "$out/"

# A Grafitronic logo: signature, one object of one polyline (a triangle).
mkdir -p "$work/Quellen"
/usr/bin/python3 - "$work/Quellen/DREIECK.GRF" <<'PY'
import struct, sys
head = bytes([1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 1]) + bytes(80) + struct.pack('<h', 1) + bytes(30)
pts = [(0, 0), (40, 0), (20, 30), (0, 0)]
body = struct.pack('<hhh', 1, 4, len(pts)) + b''.join(struct.pack('<ff', x, y) for x, y in pts)
open(sys.argv[1], 'wb').write(head + body)
PY
printf '[Morvek-FontConverter]\nLanguage=0\nSourceDir=%s/\n' "$work/Quellen" > "$ini"
target="$work/data/morvek7/MorData/Logos/DREIECK.LGO"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -u
prog=$1 probe=$2 out=$3 target=$4 src=$5
log="$out/convert.log"
. "$src/tests/smoke/probe_session.sh"
"$prog" >"$log" 2>&1 &
pid=$!
win=$(wait_window "^Font Converter\$") || fail "(conversion) the main dialog did not appear"
task=$(wait_window "^Morvek Converter\$") || fail "(conversion) the task window is not shown"
# The dialog laid out and drawn before it is clicked.
shot_drawn "$win" "$out/before-conversion.png" || fail "(conversion) the main dialog is not drawn"
# "add all" (button 5) where the dialog'"'"'s layout puts it on the screen;
# Ctrl+S reaches the program after the click.
xdotool mousemove $("$src/tests/support/dialog_place.sh" "$src/fontconv/fconv_en.res" 1130 button 5 "$win") click 1
xdotool windowfocus --sync "$task" 2>/dev/null
xdotool key --window "$task" ctrl+s
logo_written() { [ -s "$target" ] && [ "$(head -c 4 "$target")" = "ssQQ" ]; }
poll logo_written || fail "(conversion) no converted logo with a logo header at $target"
# The end is said, in a box in front of the converter'"'"'s dialog.
box=$(wait_window "^MorFconv$") || fail "(conversion) nothing said that the conversion finished"
"$probe" above "$box" "$win" || fail "(conversion) the note of the end stands behind the converter'"'"'s dialog"
"$probe" shot root "$out/finished.png"
xdotool windowfocus --sync "$box" 2>/dev/null
xdotool key --window "$box" Return
wait_gone "^MorFconv$" || fail "(conversion) the note of the end did not close at Return"
"$probe" shot "$win" "$out/converted.png" || fail "(conversion) no screenshot after the conversion"
end_program "$win"
' smoke "$prog" "$probe" "$out" "$target" "$(cd "$(dirname "$0")/../.." && pwd)" || exit 1
echo "converter smoke test passed: $out"
