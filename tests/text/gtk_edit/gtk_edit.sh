#!/bin/bash
# A user sets and edits a text in the real program on a virtual display,
# with real X clicks and keys (xdotool): the text tool is clicked in the
# tool strip, the page clicked, the new text's font and height chosen in
# the attribute dialog, "Bäckerei Müller 2026" typed and the text finished
# with the strip's close tool. The document, saved with Ctrl+S, is read
# back with the program's reader after every step: six objects, undo
# five, redo six. A double click on the text opens the text dialog, whose
# new height is saved; Enter opens it again.
# The strip's cells are found on a screenshot (stripcell), dialog fields
# where the program's state report (MORVEK_PROBE) places them.
# Arguments: the program, the window probe, the strip finder, the document
# reader, the test font writer, a directory for what the test leaves.
set -u
prog=$1 probe=$2 strip=$3 count=$4 font=$5 out=$6
for tool in xvfb-run xdotool xmodmap; do
  if ! command -v $tool >/dev/null; then
    [ "${CI:-}" = true ] && { echo "FAIL: $tool is missing"; exit 1; }
    echo "$tool is missing: skipped"
    exit 77
  fi
done
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d -t "morvek-gtk-edit-XXXXXX")
trap 'rm -rf "$work"' EXIT
fonts="$work/data/morvek7/MorData/Fonts"
mkdir -p "$work/config" "$fonts" "$work/run" "$work/cache" "$work/Schilder"
chmod 700 "$work/run"
"$font" "$fonts" || { echo "FAIL: the test font was not written"; exit 1; }
doc="$work/Schilder/schild.mor"
cp "$(dirname "$0")/../../../data/samples/schild.mor" "$doc" || { echo "FAIL: no sample document"; exit 1; }
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
export XDG_CACHE_HOME="$work/cache" ASAN_OPTIONS=detect_leaks=0 MORVEK_PROBE="$work/probe.txt"

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -u
prog=$1 probe=$2 strip=$3 count=$4 out=$5 doc=$6 keys=$7 work=$8 here=$9
"$keys" || exit 1
pid=0
. "$here/probe_session.sh"
"$prog" "$doc" >"$out/program.log" 2>&1 &
pid=$!
win=$(wait_document "schild") || fail "the document window did not appear"
shot=0
photo() { shot=$((shot + 1)); "$probe" shot "$win" "$out/step$shot-$1.png" || fail "no screenshot"; echo "$out/step$shot-$1.png"; }
# The middle of a strip cell, in window coordinates.
cell() { "$strip" "$(photo strip)" "$1" || fail "no tool strip on the screenshot"; }
click_cell() { taken 1 xdotool mousemove --window "$win" $(cell "$1") click 1 || fail "the click on strip cell $1 was not taken"; }
# Saves with Ctrl+S and reads the file back: "objects N" and one line per
# object.
saved() {
  local inode
  inode=$(stat -c %i "$doc")
  doc_keys ctrl+s
  poll replaced "$doc" "$inode" || fail "Ctrl+S did not save the document"
  "$count" "$doc" >"$out/saved.txt" || fail "the saved document was not read"
  cat "$out/saved.txt" >>"$out/saved-all.txt"
}
replaced() { [ "$(stat -c %i "$1")" != "$2" ]; }
# Gives the document window the keyboard (its title "schild.mor", with a
# star once changed) and sends it the keys "$@".
doc_keys() {
  focus_window "$win" "^schild[.]mor" || fail "the document window does not take the keys"
  xdotool key "$@"
}
expect_objects() {
  saved
  grep -qx "objects $1" "$out/saved.txt" || { cat "$out/saved.txt"; fail "$2: not $1 objects"; }
}
# Waits until dialog $1 is in a report and its window (named $2) is shown;
# answers the window.
dialog() {
  wait_report "dialog-$1.txt" has_dialog $1 || return 1
  wait_window "$2"
}
# Waits until dialog $1 is gone from the report.
gone() { wait_report "gone-$1.txt" lacks_dialog $1; }
# Clicks control $2 of dialog $1 where the last report places it.
press() { click "$1" "$2" || fail "dialog $1 has no control $2 (or the click was not taken)"; }

expect_objects 5 "the sample"

# The text tool (cell 5 of the strip), then a click on the empty page.
click_cell 5
taken 1 xdotool mousemove --window "$win" 300 560 click 1 || fail "the click on the page was not taken"
dlg=$(dialog 153 "^Text$") || fail "a click with the text tool opened no attribute dialog (was the tool chosen?)"
# The dialog shows the first font of the font directory (the test font);
# the height is typed, then OK.
type_into 153 5 "20" || fail "the attribute dialog has no height field"
"$probe" shot "$dlg" "$out/attributes.png"
press 153 25
gone 153 || fail "the attribute dialog did not close"
focus_window "$win" "^schild[.]mor" || fail "the document window does not take the keys"
taken 20 xdotool type --delay 30 "Bäckerei Müller 2026" || fail "the typed text was not taken"
photo typed >/dev/null
# Cell 3 of the text-edit strip closes the editor.
click_cell 3
expect_objects 6 "the finished text"
grep -q " 20.000 Bäckerei Müller 2026$" "$out/saved.txt" || { cat "$out/saved.txt"; fail "the text is not in the document"; }

doc_keys ctrl+z
expect_objects 5 "undo"
doc_keys ctrl+y
expect_objects 6 "redo"

# A double click on the text opens the text dialog; the height typed there
# is the text'"'"'s new height.
taken 2 xdotool mousemove --window "$win" 340 550 click --repeat 2 --delay 120 1 || fail "the double click was not taken"
tdlg=$(dialog 152 "Texteingabe") || fail "a double click on the text opened no dialog"
# The width becomes the computed value ("berechn. Wert"), so that the
# height typed is kept.
press 152 17
type_into 152 5 "30" || fail "the text dialog has no height field"
"$probe" shot "$tdlg" "$out/text-dialog.png"
press 152 25
gone 152 || fail "the text dialog did not close"
photo taller >/dev/null
expect_objects 6 "the changed text"
grep -q " 30.000 Bäckerei Müller 2026$" "$out/saved.txt" || { cat "$out/saved.txt"; fail "the new height was not taken"; }
# Enter opens the dialog of the current object again.
doc_keys Return
tdlg=$(dialog 152 "Texteingabe") || fail "Enter opened no dialog"
press 152 26
gone 152 || fail "the text dialog did not close on Abbrechen"
photo done >/dev/null
kill $pid
wait $pid 2>/dev/null
exit 0
' gtkedit "$prog" "$probe" "$strip" "$count" "$out" "$doc" "$(dirname "$0")/../../support/german_keys.sh" \
  "$work" "$(cd "$(dirname "$0")/../../smoke" && pwd)" || exit 1
echo "gtk edit test passed: $out"
