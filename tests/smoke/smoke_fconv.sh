#!/bin/bash
# The font converter on a virtual display, once in each of its languages:
# its main dialog found by the language's caption and photographed with the
# screen, then closed through its close box, which ends the program. Then
# once more on a folder with a Grafitronic logo: "add all" clicked, the
# conversion started with Ctrl+S, and the logo must appear in the main
# program's logos directory.
# Arguments: the program, the window probe, a directory for what the test
# leaves (logs, screenshots).
set -u
prog=$1 probe=$2 out=$3
. "$(dirname "$0")/../support/need_tool.sh"
need_tool xvfb-run xdotool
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

for lang in 0 1 2 3; do
  printf '[Morvek-FontConverter]\nLanguage=%d\nSourceDir=%s/\n' "$lang" "$source_dir" > "$ini"
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -u
  prog=$1 probe=$2 out=$3 lang=$4 caption=$5
  log="$out/lang-$lang.log"
  fail() { echo "FAIL (language $lang): $*"; echo "--- program output:"; cat "$log"; kill $pid 2>/dev/null; exit 1; }
  "$prog" >"$log" 2>&1 &
  pid=$!
  win=""
  for i in $(seq 1 1500); do
    win=$(xdotool search --onlyvisible --name "^$caption\$" 2>/dev/null | head -1)
    [ -n "$win" ] && break
    sleep 0.2
  done
  [ -n "$win" ] || fail "the main dialog \"$caption\" did not appear"
  xdotool search --onlyvisible --name "^Morvek Converter\$" >/dev/null 2>&1 || fail "the task window is not shown"
  sleep 1
  "$probe" shot "$win" "$out/main-dialog-$lang.png" || fail "no screenshot of the dialog"
  "$probe" shot root "$out/screen-$lang.png" || fail "no screenshot of the screen"
  [ -s "$out/main-dialog-$lang.png" ] || fail "empty screenshot"
  "$probe" close "$win" || fail "cannot send the close request"
  for i in $(seq 1 1500); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.2
  done
  kill -0 $pid 2>/dev/null && fail "the program did not end after its main dialog was closed"
  wait $pid
  rc=$?
  [ $rc -eq 0 ] || fail "the program ended with $rc"
  exit 0
  ' smoke "$prog" "$probe" "$out" "$lang" "${captions[$lang]}" || exit 1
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
fail() { echo "FAIL (conversion): $*"; echo "--- program output:"; cat "$log"; kill $pid 2>/dev/null; exit 1; }
"$prog" >"$log" 2>&1 &
pid=$!
win=""
for i in $(seq 1 1500); do
  win=$(xdotool search --onlyvisible --name "^Font Converter\$" 2>/dev/null | head -1)
  [ -n "$win" ] && break
  sleep 0.2
done
[ -n "$win" ] || fail "the main dialog did not appear"
task=$(xdotool search --onlyvisible --name "^Morvek Converter\$" 2>/dev/null | head -1)
[ -n "$task" ] || fail "the task window is not shown"
sleep 1
# "add all" (button 5) where the dialog'"'"'s layout puts it on the screen.
xdotool mousemove $("$src/tests/support/dialog_place.sh" "$src/fontconv/fconv_en.res" 1130 button 5 "$win") click 1
sleep 0.5
xdotool windowfocus --sync "$task" 2>/dev/null
xdotool key --window "$task" ctrl+s
for i in $(seq 1 750); do [ -s "$target" ] && break; sleep 0.2; done
[ -s "$target" ] || fail "the converted logo $target was not written"
[ "$(head -c 4 "$target")" = "ssQQ" ] || fail "the converted logo has no logo header"
"$probe" shot "$win" "$out/converted.png" || fail "no screenshot after the conversion"
"$probe" close "$win" || fail "cannot send the close request"
for i in $(seq 1 1500); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
kill -0 $pid 2>/dev/null && fail "the program did not end after its main dialog was closed"
wait $pid
' smoke "$prog" "$probe" "$out" "$target" "$(cd "$(dirname "$0")/../.." && pwd)" || exit 1
echo "converter smoke test passed: $out"
