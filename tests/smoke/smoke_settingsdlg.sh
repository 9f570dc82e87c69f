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
win=$(wait_window "schild") || fail "the document window did not appear"
sleep 2
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key --window "$win" ctrl+a
sleep 0.5
xdotool key --window "$win" alt+m
sleep 0.7
xdotool key o
dlg=$(wait_window "^Kontur$") || fail "K&ontur... opened no dialog"
sleep 0.7
report contour.txt || fail "no state report"
has_dialog 204 || fail "dialog 204 is not in the report: $(cat "$work/probe.txt")"
"$probe" shot "$dlg" "$out/contour-dialog.png"
if enabled 204 10; then
  # Make "zusätzliche Kontur" on, then off: the distances follow it.
  click 204 10; sleep 0.4; report contour-1.txt
  on_now=$(enabled 204 4 && echo 1 || echo 0)
  click 204 10; sleep 0.4; report contour-2.txt
  off_now=$(enabled 204 4 && echo 1 || echo 0)
  [ "$on_now" != "$off_now" ] || fail "the distance edits do not follow zusätzliche Kontur"
fi
click 204 2 || fail "no Abbrechen"
sleep 0.5
report contour-closed.txt
has_dialog 204 && fail "dialog 204 did not close"

xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key --window "$win" ctrl+shift+e
save=$(wait_window "Export") || fail "Export... opened no save dialog"
sleep 0.7
xdotool key ctrl+a
xdotool type --delay 15 "$work/bild.png"
sleep 0.3
xdotool key Return
q=$(wait_window "Ausgabequalit") || fail "no output quality dialog after a PNG name"
sleep 0.5
report quality.txt || fail "no state report"
has_dialog 150 || fail "dialog 150 is not in the report"
control 150 1074 | grep -q . || fail "no slider 1074"
"$probe" shot "$q" "$out/quality-dialog.png"
click 150 1 || fail "no OK"
sleep 1
report quality-closed.txt
has_dialog 150 && fail "dialog 150 did not close"
end_program "$win"
exit 0
' "$0" "$prog" "$probe" "$out" "$work" || exit 1
echo "settings dialogs smoke test passed: $out"
