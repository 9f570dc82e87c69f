#!/bin/bash
# The colour-table popup in the real program: a colour table made the
# most recent one in the settings, the sample opened, its star selected,
# and the colour bar's whole-table button clicked: popup 206 must appear
# over the bar with the colour under the pointer named, and a click on its
# first swatch must close it. Arguments: the program, the window probe, a
# directory for what the test leaves.
set -u
prog=$1 probe=$2 out=$3
missing=""
for t in xvfb-run xdotool; do command -v $t >/dev/null || missing="$missing $t"; done
if [ -n "$missing" ]; then
  echo "missing:$missing"
  [ "${CI:-}" = "true" ] && exit 1
  exit 77
fi
rm -rf "$out"
mkdir -p "$out"
. "$(dirname "$0")/probe_work.sh"
probe_work ctab
printf 'Drei\r\n3\r\nDunkel,0,0,0,90\r\nHellrot,0,60,60,0\r\nRot,0,100,100,0\r\n' >"$work/drei.ctb"

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -u
prog=$1 probe=$2 out=$3 work=$4
. "$(dirname "$0")/probe_session.sh"
# A first start writes the settings; the table becomes the recent one.
"$prog" "$work/schild.mor" >"$out/program.log" 2>&1 &
pid=$!
win=$(wait_document "schild") || fail "the document window did not appear"
"$probe" close "$win"
wait_gone "schild" || fail "the document window did not close"
end_program
# The recent tables are keys of the main section ("[Morvek]").
ini=$(grep -rl "^\[Morvek\]" "$work/config" 2>/dev/null | head -1)
[ -n "$ini" ] || fail "no settings file: $(find "$work/config" -type f | head)"
python3 - "$ini" "$work/drei.ctb" <<PY || fail "the settings file could not be changed"
import sys
path, table = sys.argv[1], sys.argv[2]
text = open(path, "rb").read().decode("cp1252")
eol = "\r\n" if "\r\n" in text else "\n"
lines = [l for l in text.split(eol) if not l.startswith("MRU_CTAB_")]
at = lines.index("[Morvek]") + 1
lines.insert(at, "MRU_CTAB_0=" + table)
open(path, "wb").write(eol.join(lines).encode("cp1252"))
PY

"$prog" "$work/schild.mor" >>"$out/program.log" 2>&1 &
pid=$!
win=$(wait_document "schild") || fail "the document window did not appear again"
cp "$work/probe.txt" "$out/panels.txt"
line=$(awk -F"\t" "\$1==\"item\" && \$2==1024 {print; exit}" "$work/probe.txt")
[ -n "$line" ] || fail "no whole-table button in the report"
x=$(echo "$line" | cut -f6) y=$(echo "$line" | cut -f7) w=$(echo "$line" | cut -f8) h=$(echo "$line" | cut -f9)
click_at $((x + w / 2)) $((y + h / 2)) || fail "the click on the whole-table button was not taken"
wait_report popup.txt has_dialog 206 || fail "the popup did not open: $(cat "$work/probe.txt")"
text=$(awk -F"\t" "\$1==\"control\" && \$2==333 {print; exit}" "$work/probe.txt")
[ -n "$text" ] || fail "the popup has no name field"
tx=$(echo "$text" | cut -f5) ty=$(echo "$text" | cut -f6)
# The first swatch: 5 pixels in, 40 down from the popup corner; the name
# field lies 5 pixels in and about 7 down.
sx=$((tx + 12)) sy=$((ty - 7 + 40 + 12))
xdotool mousemove $sx $sy
names_dunkel() { grep -q "^control	333	[0-9]*	Dunkel:CMYK	" "$work/probe.txt"; }
wait_report named.txt names_dunkel || fail "the colour under the pointer is not named: $(grep "^control	333" "$work/probe.txt")"
"$probe" shot root "$out/popup.png"
click_at $sx $sy || fail "the click on the swatch was not taken"
wait_report after.txt lacks_dialog 206 || fail "a click on a swatch did not close the popup"
program_alive || fail "the program ended"
stop_program
echo "PASS"
' "$0" "$prog" "$probe" "$out" "$work"
