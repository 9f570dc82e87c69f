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
export ASAN_OPTIONS=detect_leaks=0 MORVEK_PROBE="$work/probe.txt"

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -u
prog=$1 probe=$2 check=$3 out=$4 doc=$5 work=$6 here=$7
. "$here/probe_session.sh"
"$prog" "$doc" >"$out/program.log" 2>&1 &
pid=$!
win=$(wait_document "schild") || fail "the document window did not appear"
# Photographed until the page and its objects show. Every object of the
# sample inks its own box (mm, its colour): the sign frame (blue, which
# places the millimetres on the screen), the two texts (blue), the star
# (yellow), the plate of the group (blue) and its label (white on the
# plate).
boxes="40,200,480,250:1E4B8C 40,104,240,157:1E4B8C 530,200,570,240:F0C800 380,40,560,90:1E4B8C 395,55,540,75:FFFFFF"
page_drawn() { "$check" "$out/document.png" --frame 1E4B8C 10,10,590,290 $boxes >"$out/check.txt"; }
shot_until "$win" "$out/document.png" page_drawn || { cat "$out/check.txt"; fail "the page or one of its objects is not drawn"; }
cat "$out/check.txt"

# Saving through the menu accelerator replaces the file safely: a new file
# renamed over the old one (a new inode), which the reader still takes.
inode=$(stat -c %i "$doc")
xdotool key --window "$win" ctrl+s
replaced() { [ "$(stat -c %i "$doc")" != "$inode" ]; }
poll replaced || fail "Ctrl+S did not save the document"
wait_report saved.txt doc_is modified = 0 || fail "the saved document is still marked modified"
ls "$(dirname "$doc")" >"$out/after-save.txt"
[ "$(ls -A "$(dirname "$doc")" | wc -l)" -eq 1 ] || fail "the save left files behind: $(cat "$out/after-save.txt")"
cp "$doc" "$(dirname "$doc")/zweites.mor"

# The open dialog (the desktop chooser with its preview): a name typed
# into its location field opens a second document.
xdotool key --window "$win" ctrl+o
dlg=$(wait_window "ffnen") || fail "the open dialog did not appear"
shot_drawn "$dlg" "$out/open-dialog.png" || fail "no screenshot of the open dialog drawn"
type_path "$dlg" "$(dirname "$doc")/zweites.mor"
xdotool key Return
wait_window "zweites" >/dev/null || fail "the chosen document did not open"
stop_program
exit 0
' smoke "$prog" "$probe" "$check" "$out" "$doc" "$work" "$(cd "$(dirname "$0")" && pwd)" || exit 1
echo "open smoke test passed: $out"
