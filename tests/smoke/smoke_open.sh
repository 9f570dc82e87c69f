#!/bin/bash
# A document opened in the program on a virtual display: the bundled
# sample is handed to the program at its start, its window photographed,
# and the photograph read with libpng (the page and its objects must be
# drawn). Then Ctrl+S saves it safely, and the open dialog opens a
# second document whose name is typed into it. Arguments: the program, the window probe, the page checker,
# a directory for what the test leaves.
set -u
prog=$1 probe=$2 check=$3 out=$4
. "$(dirname "$0")/../support/need_tool.sh"
need_tool xvfb-run xdotool
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d -t "morvek-smoke-open-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config" "$work/data" "$work/run" "$work/Schilder"
chmod 700 "$work/run"
doc="$work/Schilder/schild.mor"
cp "$(dirname "$0")/../../data/samples/schild.mor" "$doc" || { echo "FAIL: no sample document"; exit 1; }
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" XDG_CACHE_HOME="$work/cache"
export ASAN_OPTIONS=detect_leaks=0

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -u
prog=$1 probe=$2 check=$3 out=$4 doc=$5
fail() { echo "FAIL: $*"; echo "--- program output:"; cat "$out/program.log"; kill $pid 2>/dev/null; exit 1; }
"$prog" "$doc" >"$out/program.log" 2>&1 &
pid=$!
win=""
for i in $(seq 1 750); do
  win=$(xdotool search --onlyvisible --name "schild" 2>/dev/null | head -1)
  [ -n "$win" ] && break
  sleep 0.2
done
[ -n "$win" ] || fail "the document window did not appear"
# A loaded machine may take a while to paint: photograph until the page
# and its objects show, for up to 20 seconds. Every object of the sample
# inks its own box (mm, its colour): the sign frame (blue, which places
# the millimetres on the screen), the two texts (blue), the star (yellow),
# the plate of the group (blue) and its label (white on the plate).
boxes="40,200,480,250:1E4B8C 40,104,240,157:1E4B8C 530,200,570,240:F0C800 380,40,560,90:1E4B8C 395,55,540,75:FFFFFF"
drawn=0
for i in $(seq 1 100); do
  sleep 1
  "$probe" shot "$win" "$out/document.png" || fail "no screenshot"
  if "$check" "$out/document.png" --frame 1E4B8C 10,10,590,290 $boxes >"$out/check.txt"; then drawn=1; break; fi
done
[ $drawn -eq 1 ] || { cat "$out/check.txt"; fail "the page or one of its objects is not drawn"; }
cat "$out/check.txt"

# Saving through the menu accelerator replaces the file safely: a new file
# renamed over the old one (a new inode), which the reader still takes.
inode=$(stat -c %i "$doc")
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key --window "$win" ctrl+s
for i in $(seq 1 250); do
  [ "$(stat -c %i "$doc")" != "$inode" ] && break
  sleep 0.2
done
[ "$(stat -c %i "$doc")" != "$inode" ] || fail "Ctrl+S did not save the document"
ls "$(dirname "$doc")" >"$out/after-save.txt"
[ "$(ls -A "$(dirname "$doc")" | wc -l)" -eq 1 ] || fail "the save left files behind: $(cat "$out/after-save.txt")"
cp "$doc" "$(dirname "$doc")/zweites.mor"

# The open dialog (the desktop chooser with its preview): a name typed
# into its location field opens a second document.
xdotool key --window "$win" ctrl+o
dlg=""
for i in $(seq 1 250); do
  dlg=$(xdotool search --onlyvisible --name "ffnen" 2>/dev/null | head -1)
  [ -n "$dlg" ] && break
  sleep 0.2
done
[ -n "$dlg" ] || fail "the open dialog did not appear"
sleep 1
"$probe" shot "$dlg" "$out/open-dialog.png" || fail "no screenshot of the open dialog"
xdotool windowfocus --sync "$dlg" 2>/dev/null
xdotool key --window "$dlg" ctrl+l
sleep 1
xdotool type --window "$dlg" --delay 20 "$(dirname "$doc")/zweites.mor"
sleep 1
xdotool key --window "$dlg" Return
second=""
for i in $(seq 1 750); do
  second=$(xdotool search --onlyvisible --name "zweites" 2>/dev/null | head -1)
  [ -n "$second" ] && break
  sleep 0.2
done
[ -n "$second" ] || fail "the chosen document did not open"
kill $pid
wait $pid 2>/dev/null
exit 0
' smoke "$prog" "$probe" "$check" "$out" "$doc" || exit 1
echo "open smoke test passed: $out"
