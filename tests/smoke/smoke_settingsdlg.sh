#!/bin/bash
# The settings dialogs in the real program: on the bundled sample everything
# is selected (Ctrl+A) and "K&ontur..." chosen from the "Manipulieren" menu
# with the keyboard; the contour dialog 204 must be listed by the state
# report (MORVEK_PROBE, SIGUSR1), greys its distances when "zusätzliche
# Kontur" is clicked off and closes with "Abbrechen". Then "Export..."
# (Ctrl+Shift+E) with a name ending in ".png": the output quality dialog
# 150 must show its slider and close with OK. Arguments: the program, the
# window probe, a directory for what the test leaves.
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
probe_work settings

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -u
prog=$1 probe=$2 out=$3 work=$4
. "$(dirname "$0")/probe_session.sh"

"$prog" "$work/schild.mor" >"$out/program.log" 2>&1 &
pid=$!
win=$(wait_document "schild") || fail "the document window did not appear"
xdotool key --window "$win" ctrl+a
wait_report selected.txt doc_is selected -ge 1 || fail "Ctrl+A selected nothing"
xdotool key --window "$win" alt+m
wait_report menu.txt menus_open || fail "Alt+M opened no menu"
xdotool key o
dlg=$(wait_window "^Kontur$") || fail "K&ontur... opened no dialog"
wait_report contour.txt has_dialog 204 || fail "dialog 204 is not in the report: $(cat "$work/probe.txt")"
"$probe" shot "$dlg" "$out/contour-dialog.png"
if enabled 204 10; then
  # Make "zusätzliche Kontur" on, then off: the distances follow it.
  click 204 10 || fail "zusätzliche Kontur did not take the click"
  report contour-1.txt || fail "no state report"
  on_now=$(enabled 204 4 && echo 1 || echo 0)
  click 204 10 || fail "zusätzliche Kontur did not take the click"
  report contour-2.txt || fail "no state report"
  off_now=$(enabled 204 4 && echo 1 || echo 0)
  [ "$on_now" != "$off_now" ] || fail "the distance edits do not follow zusätzliche Kontur"
fi
click 204 2 || fail "no Abbrechen"
wait_report contour-closed.txt lacks_dialog 204 || fail "dialog 204 did not close"

focus_window "$win" schild || fail "the document window does not take the keys"
xdotool key --window "$win" ctrl+shift+e
save=$(wait_window "Export") || fail "Export... opened no save dialog"
focus_window "$save" || fail "the save dialog does not take the keys"
type_over "$work/bild.png" || fail "the save dialog did not take the name typed"
xdotool key Return
q=$(wait_window "Ausgabequalit") || fail "no output quality dialog after a PNG name"
wait_report quality.txt has_dialog 150 || fail "dialog 150 is not in the report"
control 150 1074 | grep -q . || fail "no slider 1074"
"$probe" shot "$q" "$out/quality-dialog.png"
click 150 1 || fail "no OK"
wait_report quality-closed.txt lacks_dialog 150 || fail "dialog 150 did not close"
stop_program
exit 0
' "$0" "$prog" "$probe" "$out" "$work" || exit 1
echo "settings dialogs smoke test passed: $out"
