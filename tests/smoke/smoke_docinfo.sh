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
win=$(wait_document "schild") || fail "the document window did not appear"
xdotool key --window "$win" alt+d
wait_report menu.txt menus_open || fail "Alt+D opened no menu"
xdotool key m
dlg=$(wait_window "Dokument Info") || fail "Doku~ment Info... opened no dialog"
wait_report docinfo.txt has_dialog 203 || fail "dialog 203 is not in the report: $(cat "$work/probe.txt")"
"$probe" shot "$dlg" "$out/docinfo-dialog.png"
grep -q "^control	1021	.*	[0-9]" "$work/probe.txt" || fail "no page height in the dialog"

click 203 1024 || fail "no radio button Bildschirm"
reads_anzeigen() { [ "$(control_text 203 1)" = Anzeigen ]; }
wait_report docinfo-screen.txt reads_anzeigen || fail "the output button does not read Anzeigen"
click 203 1 || fail "no output button"
wait_report list.txt has_dialog 202 || fail "the list window did not open"
"$probe" shot root "$out/list-window.png"
click 202 1 || fail "no Schliessen in the list window"
wait_report after-list.txt lacks_dialog 202 || fail "the list window did not close"

click 203 1025 || fail "no radio button Datei"
click 203 1 || fail "no output button"
save=$(wait_window "Sichern als") || fail "no save dialog"
focus_window "$save" || fail "the save dialog does not take the keys"
type_over "$work/auftrag" || fail "the save dialog did not take the name typed"
xdotool key Return
qif_written() { [ -s "$work/auftrag.QIF" ] && tail -c 6 "$work/auftrag.QIF" | od -c | grep -q "E   n   d   :  \\\\r  \\\\n"; }
poll qif_written || fail "no file $work/auftrag.QIF ending with End: CR LF: $(ls "$work")"
cp "$work/auftrag.QIF" "$out/"
head -c 9 "$work/auftrag.QIF" | grep -q "DocInfo: " || fail "the file does not start with DocInfo"
wait_report after-save.txt lacks_window "Sichern als" || fail "the save dialog stayed open"
click 203 2 || fail "no Schliessen"
wait_report closed.txt lacks_dialog 203 || fail "dialog 203 did not close"
stop_program
exit 0
' "$0" "$prog" "$probe" "$out" "$work" || exit 1
echo "document info smoke test passed: $out"
