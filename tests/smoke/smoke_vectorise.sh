#!/bin/bash
# "~Vectorisieren" in the real program: the File menu opened with the
# keyboard on the bundled sample (Alt+D, V), the bitmap chosen in the file
# chooser (Ctrl+L, the path), dialog 1001 "Vectorisieren" confirmed with
# Return, the point-data dialog given a position; the state report must then
# list one more object, of point data, as large as the bitmap. The bitmap
# is a 24-bit BMP of a disc and a bar written here. Arguments: the program,
# the window probe, a directory for what the test leaves.
set -u
prog=$1 probe=$2 out=$3
missing=""
for t in xvfb-run xdotool python3; do command -v $t >/dev/null || missing="$missing $t"; done
if [ -n "$missing" ]; then
  echo "missing:$missing"
  [ "${CI:-}" = "true" ] && exit 1
  exit 77
fi
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d -t "morvek-smoke-vec-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config/morvek7" "$work/data" "$work/run" "$work/cache" "$work/Bilder"
chmod 700 "$work/run"
cp "$(dirname "$0")/../../data/samples/schild.mor" "$work/schild.mor" || { echo "FAIL: no sample document"; exit 1; }
# Point data is the remembered choice of the file chooser.
printf '[Morvek]\r\nVector_ImportType=1\r\n' >"$work/config/morvek7/MORVEK7.INI"
/usr/bin/python3 - "$work/Bilder/logo.bmp" <<'PYEOF' || { echo "FAIL: no bitmap"; exit 1; }
import struct, sys
w, h = 160, 100
row = (w * 3 + 3) // 4 * 4
pix = bytearray()
for y in range(h):            # bottom row first
    line = bytearray()
    for x in range(w):
        dark = (x - 50) ** 2 + (y - 50) ** 2 < 35 ** 2 or (100 <= x < 145 and 20 <= y < 80)
        line += b"\x00\x00\x00" if dark else b"\xff\xff\xff"
    pix += line + b"\x00" * (row - len(line))
head = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pix), 11811, 11811, 0, 0)
open(sys.argv[1], "wb").write(b"BM" + struct.pack("<IHHI", 14 + 40 + len(pix), 0, 0, 54) + head + pix)
PYEOF
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" \
       XDG_CACHE_HOME="$work/cache" ASAN_OPTIONS=detect_leaks=0 MORVEK_PROBE="$work/probe.txt"

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -u
prog=$1 probe=$2 out=$3 work=$4
. "$(dirname "$0")/probe_session.sh"

"$prog" "$work/schild.mor" >"$out/program.log" 2>&1 &
pid=$!
win=$(wait_document "schild") || fail "the document window did not appear"
cp "$work/probe.txt" "$out/before.txt"
before=$(doc_value objects)

xdotool key --window "$win" alt+d
wait_report menu.txt menus_open || fail "Alt+D opened no menu"
xdotool key v
chooser=$(wait_window "^Bilddatei auswählen$") || fail "~Vectorisieren opened no file chooser"
shot_drawn "$chooser" "$out/chooser.png" || fail "the file chooser is not drawn"
type_path "$chooser" "$work/Bilder/logo.bmp"
xdotool key Return
dlg=$(wait_window "^Vectorisieren$") || fail "dialog 1001 did not appear"
wait_report dialog.txt has_dialog 1001 || fail "dialog 1001 is not in the report"
"$probe" shot "$dlg" "$out/vectorise-dialog.png"
grep -q "^control	4	[0-9]*	 *20	" "$work/probe.txt" || fail "the minimum loop size does not read 20"
keys_to "$dlg" Return
pd=$(wait_window "^Punktdaten$") || fail "the point-data dialog did not appear"
wait_report point-data.txt has_dialog 143 || fail "the point-data dialog is not in the report"
"$probe" shot "$pd" "$out/point-data.png"
keys_to "$pd" Return
wait_gone "^Punktdaten$" || fail "the point-data dialog stayed open"
taken 1 xdotool mousemove --window "$win" 400 400 click 1 || fail "the click in the window was not taken"
wait_report after.txt doc_is objects = "$((before + 1))" || fail "objects before $before, after $(doc_value objects)"
# The fixed box of the traced layer: 160 x 100 pixels at 300 dpi.
awk -F"\t" "function near(a, b) {return a - b < 0.01 && b - a < 0.01}
  \$1==\"object\" && \$4==3 && near(\$6 - \$8, 8.467) && near(\$9 - \$7, 13.547) {found=1} END {exit !found}" \
  "$work/probe.txt" || fail "no point-data object of 13.547 x 8.467 mm in the report"
"$probe" shot "$win" "$out/document.png"
stop_program
exit 0
' "$0" "$prog" "$probe" "$out" "$work" || exit 1
echo "vectorise smoke test passed: $out"
