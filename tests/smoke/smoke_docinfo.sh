#!/bin/bash
# "Doku~ment Info..." in the real program: the File menu opened with the
# keyboard on the bundled sample (Alt+D, M), dialog 203 found through the
# state report (MORVEK_PROBE, SIGUSR1), the list window shown ("Bildschirm",
# "Ausgabe") and closed, then the file output: "Datei", "Ausgabe", the
# path typed into the save dialog; the .QIF file must hold the inventory
# with CR LF lines. Arguments: the program, the window probe, a directory
# for what the test leaves.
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
probe_work docinfo

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -u
prog=$1 probe=$2 out=$3 work=$4
. "$(dirname "$0")/probe_session.sh"

"$prog" "$work/schild.mor" >"$out/program.log" 2>&1 &
pid=$!
win=$(wait_window "schild") || fail "the document window did not appear"
sleep 2
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key --window "$win" alt+d
sleep 0.7
xdotool key m
dlg=$(wait_window "Dokument Info") || fail "Doku~ment Info... opened no dialog"
sleep 0.5
"$probe" shot "$dlg" "$out/docinfo-dialog.png"
report docinfo.txt || fail "no state report"
has_dialog 203 || fail "dialog 203 is not in the report: $(cat "$work/probe.txt")"
grep -q "^control	1021	.*	[0-9]" "$work/probe.txt" || fail "no page height in the dialog"

click 203 1024 || fail "no radio button Bildschirm"
sleep 0.3
report docinfo-screen.txt
grep -q "^control	1	[0-9]*	Anzeigen	" "$work/probe.txt" || fail "the output button does not read Anzeigen"
click 203 1 || fail "no output button"
sleep 1
report list.txt
has_dialog 202 || fail "the list window did not open"
"$probe" shot root "$out/list-window.png"
click 202 1 || fail "no Schliessen in the list window"
sleep 0.5
report after-list.txt
has_dialog 202 && fail "the list window did not close"

click 203 1025 || fail "no radio button Datei"
sleep 0.3
click 203 1 || fail "no output button"
save=$(wait_window "Sichern als") || fail "no save dialog"
sleep 0.7
xdotool key ctrl+a
xdotool type --delay 15 "$work/auftrag"
sleep 0.3
xdotool key Return
for i in $(seq 1 250); do [ -s "$work/auftrag.QIF" ] && break; sleep 0.2; done
[ -s "$work/auftrag.QIF" ] || fail "no file $work/auftrag.QIF: $(ls "$work")"
cp "$work/auftrag.QIF" "$out/"
head -c 9 "$work/auftrag.QIF" | grep -q "DocInfo: " || fail "the file does not start with DocInfo"
tail -c 6 "$work/auftrag.QIF" | od -c | grep -q "E   n   d   :  \\\\r  \\\\n" || fail "the file does not end with End: CR LF"
report after-save.txt
click 203 2 || fail "no Schliessen"
sleep 0.5
report closed.txt
has_dialog 203 && fail "dialog 203 did not close"
"$probe" close "$win"
for i in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
kill $pid 2>/dev/null
wait $pid 2>/dev/null
exit 0
' "$0" "$prog" "$probe" "$out" "$work" || exit 1
echo "document info smoke test passed: $out"
