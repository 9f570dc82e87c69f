#!/bin/bash
# The private clipboard in the real program with the desktop's clipboard:
# the sample's objects selected (Ctrl+A) and copied (Ctrl+C) are offered to
# other programs under the program's own target (read with xclip), pasted
# again (Ctrl+V) and dropped with a click; text another program put on the
# clipboard (xclip -i) opens the text dialog with that text; "MOR1" data
# with a lying run count (xclip -t) paste nothing and say so. Arguments: the
# program, the window probe, a directory for what the test leaves.
set -u
prog=$1 probe=$2 out=$3
missing=""
for t in xvfb-run xdotool xclip; do command -v $t >/dev/null || missing="$missing $t"; done
if [ -n "$missing" ]; then
  echo "missing:$missing"
  [ "${CI:-}" = "true" ] && exit 1
  exit 77
fi
rm -rf "$out"
mkdir -p "$out"
. "$(dirname "$0")/probe_work.sh"
probe_work clip

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -u
prog=$1 probe=$2 out=$3 work=$4
. "$(dirname "$0")/probe_session.sh"
"$prog" "$work/schild.mor" >"$out/program.log" 2>&1 &
pid=$!
win=$(wait_document "schild") || fail "the document window did not appear"
n=$(doc_value objects)
[ "$n" -gt 0 ] || fail "the sample has no objects"

# Copy: the program offers its own target on the desktop clipboard.
# (the members of a group are selected with it)
top=$(grep -cP "^object\t.*\tmember\t0(\t|$)" "$work/probe.txt")
xdotool key --window "$win" ctrl+a
wait_report selected.txt doc_is selected -eq "$top" || fail "Ctrl+A did not select the $top objects outside groups"
offered() { xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -q "application/x-morvek7-MOR1"; }
taken 2 xdotool key --window "$win" ctrl+c || fail "Ctrl+C was not taken"
poll offered || fail "no MOR1 target on the clipboard: $(xclip -o -selection clipboard -t TARGETS 2>&1)"
xclip -o -selection clipboard -t TARGETS >"$out/targets.txt" 2>/dev/null
xclip -o -selection clipboard -t application/x-morvek7-MOR1 > "$work/mor1.bin" 2>/dev/null
[ $(stat -c %s "$work/mor1.bin") -ge 1010 ] || fail "the MOR1 data are shorter than one block"

# Paste: the copies follow the pointer and a click drops them.
taken 2 xdotool key --window "$win" ctrl+v || fail "Ctrl+V was not taken"
eval $(xdotool getwindowgeometry --shell "$win")
move_to $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) || fail "the pointer move was not taken"
move_to $((X + WIDTH / 2 + 30)) $((Y + HEIGHT / 2 + 20)) || fail "the pointer move was not taken"
click_at $((X + WIDTH / 2 + 30)) $((Y + HEIGHT / 2 + 20)) || fail "the click that drops the copies was not taken"
wait_report pasted.txt doc_is objects -eq $((2 * n)) || fail "the paste did not double the $n objects: $(doc_value objects)"

# Data that lie: the first text block says it holds 100000 runs.
python3 - "$work/mor1.bin" "$work/lie.bin" <<PY
import sys, struct
b = bytearray(open(sys.argv[1], "rb").read())
at = 0
while at + 16 <= len(b):
    size, skip, depth, kind = struct.unpack_from("<iiii", b, at)
    if kind == 1:
        struct.pack_into("<i", b, at + 781, 100000)
        break
    at += size + skip
else:
    sys.exit("no text block")
open(sys.argv[2], "wb").write(b)
PY
# xclip serves the data in the background until another owner comes.
xclip -i -selection clipboard -t application/x-morvek7-MOR1 "$work/lie.bin"
lie_offered() { xclip -o -selection clipboard -t application/x-morvek7-MOR1 2>/dev/null | cmp -s - "$work/lie.bin"; }
poll lie_offered || fail "xclip does not offer the lying data"
focus_window "$win" schild || fail "the document window does not take the keys"
xdotool key --window "$win" ctrl+v
wait_report lie.txt has_dialog 9053 || fail "the lying data were not refused with a message"
[ "$(doc_value objects)" -eq $((2 * n)) ] || fail "the lying data changed the document"
for i in 1 2 3 4 5; do
  has_dialog 9053 || break
  click 9053 1 || fail "the message did not take the click on OK"
  report answered.txt || fail "no state report"
done
has_dialog 9053 && fail "the message did not close"

# Text of another program opens the text dialog with that text.
printf "Gr\xc3\xbc\xc3\x9fe aus Xclip" | xclip -i -selection clipboard
text_offered() { [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$(printf "Gr\xc3\xbc\xc3\x9fe aus Xclip")" ]; }
poll text_offered || fail "xclip does not offer the text"
focus_window "$win" schild || fail "the document window does not take the keys"
xdotool key --window "$win" ctrl+v
dlg=$(wait_window "Texteingabe") || fail "pasted text opened no text dialog"
shows_text() { grep -a -q "Xclip" "$work/probe.txt"; }
wait_report text.txt shows_text || fail "the text dialog does not show the pasted text"
"$probe" shot "$dlg" "$out/text-dialog.png"
xdotool key Escape
stop_program
echo "clipboard smoke passed"
' "$0" "$prog" "$probe" "$out" "$work"
