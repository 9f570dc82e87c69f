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
fail() {
  echo "FAIL: $*"
  "$probe" shot root "$out/failed.png"
  echo "--- program output:"
  cat "$out/program.log"
  kill $pid 2>/dev/null
  exit 1
}
"$prog" "$doc" >"$out/program.log" 2>&1 &
pid=$!
win=""
for i in $(seq 1 750); do
  win=$(xdotool search --onlyvisible --name "schild" 2>/dev/null | head -1)
  [ -n "$win" ] && break
  sleep 0.2
done
[ -n "$win" ] || fail "the document window did not appear"
sleep 3
shot=0
photo() { shot=$((shot + 1)); "$probe" shot "$win" "$out/step$shot-$1.png" || fail "no screenshot"; echo "$out/step$shot-$1.png"; }
# The middle of a strip cell, in window coordinates.
cell() { "$strip" "$(photo strip)" "$1" || fail "no tool strip on the screenshot"; }
click_cell() { xdotool mousemove --window "$win" $(cell "$1") click 1; sleep 1; }
# Saves with Ctrl+S and reads the file back: "objects N" and one line per
# object.
saved() {
  local inode
  inode=$(stat -c %i "$doc")
  xdotool windowfocus --sync "$win" 2>/dev/null
  xdotool key --window "$win" ctrl+s
  for i in $(seq 1 250); do
    [ "$(stat -c %i "$doc")" != "$inode" ] && break
    sleep 0.2
  done
  "$count" "$doc" >"$out/saved.txt" || fail "the saved document was not read"
  cat "$out/saved.txt" >>"$out/saved-all.txt"
}
expect_objects() {
  saved
  grep -qx "objects $1" "$out/saved.txt" || { cat "$out/saved.txt"; fail "$2: not $1 objects"; }
}
# Waits until dialog $1 is in a fresh report and its window (named $2) is
# shown; answers the window.
dialog() {
  local d=""
  for i in $(seq 1 250); do
    report "dialog-$1.txt" && has_dialog $1 && d=$(xdotool search --onlyvisible --name "$2" 2>/dev/null | head -1)
    [ -n "$d" ] && break
    sleep 0.2
  done
  echo "$d"
}
# Waits until dialog $1 is gone from the report.
gone() {
  for i in $(seq 1 250); do
    report "gone-$1.txt" && ! has_dialog $1 && return 0
    sleep 0.2
  done
  return 1
}
# Clicks control $2 of dialog $1 where the last report places it.
press() { click "$1" "$2" || fail "dialog $1 has no control $2"; }
# Field $2 of dialog $1 clicked three times (its text selected), then $3
# typed.
type_into() {
  local line=$(control "$1" "$2")
  [ -n "$line" ] || fail "dialog $1 has no control $2"
  local x=$(echo "$line" | cut -f5) y=$(echo "$line" | cut -f6) w=$(echo "$line" | cut -f7) h=$(echo "$line" | cut -f8)
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click --repeat 3 --delay 80 1
  sleep 0.3
  xdotool type --delay 40 "$3"
}

expect_objects 5 "the sample"

# The text tool (cell 5 of the strip), then a click on the empty page.
click_cell 5
xdotool mousemove --window "$win" 300 560 click 1
dlg=$(dialog 153 "^Text$")
[ -n "$dlg" ] || fail "a click with the text tool opened no attribute dialog (was the tool chosen?)"
# The dialog shows the first font of the font directory (the test font);
# the height is typed, then OK.
type_into 153 5 "20"
"$probe" shot "$dlg" "$out/attributes.png"
press 153 25
gone 153 || fail "the attribute dialog did not close"
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool type --window "$win" --delay 60 "Bäckerei Müller 2026"
sleep 1
photo typed >/dev/null
# Cell 3 of the text-edit strip closes the editor.
click_cell 3
expect_objects 6 "the finished text"
grep -q " 20.000 Bäckerei Müller 2026$" "$out/saved.txt" || { cat "$out/saved.txt"; fail "the text is not in the document"; }

xdotool key --window "$win" ctrl+z
sleep 1
expect_objects 5 "undo"
xdotool key --window "$win" ctrl+y
sleep 1
expect_objects 6 "redo"

# A double click on the text opens the text dialog; the height typed there
# is the text'"'"'s new height.
xdotool mousemove --window "$win" 340 550 click --repeat 2 --delay 120 1
tdlg=$(dialog 152 "Texteingabe")
[ -n "$tdlg" ] || fail "a double click on the text opened no dialog"
# The width becomes the computed value ("berechn. Wert"), so that the
# height typed is kept.
press 152 17
type_into 152 5 "30"
"$probe" shot "$tdlg" "$out/text-dialog.png"
press 152 25
gone 152 || fail "the text dialog did not close"
photo taller >/dev/null
expect_objects 6 "the changed text"
grep -q " 30.000 Bäckerei Müller 2026$" "$out/saved.txt" || { cat "$out/saved.txt"; fail "the new height was not taken"; }
# Enter opens the dialog of the current object again.
xdotool key --window "$win" Return
tdlg=$(dialog 152 "Texteingabe")
[ -n "$tdlg" ] || fail "Enter opened no dialog"
press 152 26
gone 152 || fail "the text dialog did not close on Abbrechen"
photo done >/dev/null
kill $pid
wait $pid 2>/dev/null
exit 0
' gtkedit "$prog" "$probe" "$strip" "$count" "$out" "$doc" "$(dirname "$0")/../../support/german_keys.sh" \
  "$work" "$(cd "$(dirname "$0")/../../smoke" && pwd)" || exit 1
echo "gtk edit test passed: $out"
