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
objects() { grep -m1 "^document	" "$work/probe.txt" | cut -f4; }
focus() { xdotool windowfocus --sync "$win" 2>/dev/null; sleep 0.2; }

"$prog" "$work/schild.mor" >"$out/program.log" 2>&1 &
pid=$!
win=$(wait_window "schild") || fail "the document window did not appear"
sleep 2
report before.txt || fail "no state report"
n=$(objects)
[ "$n" -gt 0 ] || fail "the sample has no objects"

# Copy: the program offers its own target on the desktop clipboard.
focus
xdotool key --window "$win" ctrl+a
sleep 0.3
xdotool key --window "$win" ctrl+c
sleep 0.5
targets=$(xclip -o -selection clipboard -t TARGETS 2>/dev/null)
echo "$targets" > "$out/targets.txt"
echo "$targets" | grep -q "application/x-morvek7-MOR1" || fail "no MOR1 target on the clipboard: $targets"
xclip -o -selection clipboard -t application/x-morvek7-MOR1 > "$work/mor1.bin" 2>/dev/null
[ $(stat -c %s "$work/mor1.bin") -ge 1010 ] || fail "the MOR1 data are shorter than one block"

# Paste: the copies follow the pointer and a click drops them.
focus
xdotool key --window "$win" ctrl+v
sleep 0.5
eval $(xdotool getwindowgeometry --shell "$win")
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
sleep 0.3
xdotool mousemove $((X + WIDTH / 2 + 30)) $((Y + HEIGHT / 2 + 20))
sleep 0.3
xdotool click 1
sleep 0.7
report pasted.txt || fail "no report after the paste"
[ "$(objects)" -eq $((2 * n)) ] || fail "the paste did not double the $n objects: $(objects)"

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
xclip -i -selection clipboard -t application/x-morvek7-MOR1 "$work/lie.bin"
sleep 0.5
focus
xdotool key --window "$win" ctrl+v
sleep 1
report lie.txt || fail "no report after the lying paste"
grep -q "^dialog	9053	" "$work/probe.txt" || fail "the lying data were not refused with a message"
[ "$(objects)" -eq $((2 * n)) ] || fail "the lying data changed the document"
for i in 1 2 3 4 5; do
  box=$(xdotool search --onlyvisible --name "Hinweis" 2>/dev/null | head -1)
  [ -z "$box" ] && break
  xdotool windowfocus --sync "$box" 2>/dev/null
  xdotool key --window "$box" Return
  sleep 0.5
done
report answered.txt || fail "no report after the message"
grep -q "^dialog	9053	" "$work/probe.txt" && fail "the message did not close"

# Text of another program opens the text dialog with that text.
printf "Gr\xc3\xbc\xc3\x9fe aus Xclip" | xclip -i -selection clipboard
sleep 0.5
focus
xdotool key --window "$win" ctrl+v
sleep 1
report textpaste.txt
dlg=$(wait_window "Texteingabe") || fail "pasted text opened no text dialog"
sleep 0.5
report text.txt || fail "no report with the text dialog"
"$probe" shot "$dlg" "$out/text-dialog.png"
grep -a -q "Xclip" "$work/probe.txt" || fail "the text dialog does not show the pasted text"
xdotool key Escape
sleep 0.5
kill $pid
wait $pid 2>/dev/null
echo "clipboard smoke passed"
' "$0" "$prog" "$probe" "$out" "$work"
