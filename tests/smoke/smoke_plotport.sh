#!/bin/bash
# The plotter and its port chosen in the real program with the keyboard,
# and a job plotted into a file: "Datei -> Plotter-Einstellung..." (Alt+D,
# G), the first plotter of the list (a language-1 HPGL cutter, Home),
# "Schnittstelle..." (Alt+S), "Datei" (Alt+D), the file's path typed, OK
# twice (Return); then Ctrl+P and a click on "Plotten" in the plot window.
# The file must hold the whole job, readable by hp2xx. On the way the
# general settings dialog (Alt+B, I) stores the unit inch. Then a file typed
# into the chooser of "Datei senden..." is sent to the same port. Arguments: the
# program, the window probe, a directory for what the test leaves.
set -u
prog=$1 probe=$2 out=$3
missing=""
for t in xvfb-run xdotool hp2xx; do command -v $t >/dev/null || missing="$missing $t"; done
if [ -n "$missing" ]; then
  echo "missing:$missing"
  [ "${CI:-}" = "true" ] && exit 1
  exit 77
fi
rm -rf "$out"
mkdir -p "$out"
. "$(dirname "$0")/probe_work.sh"
probe_work plot

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -u
prog=$1 probe=$2 out=$3 work=$4
job="$work/auftrag.plt"
ini="$work/config/morvek7/MORVEK7.INI"
. "$(dirname "$0")/probe_session.sh"
"$prog" "$work/schild.mor" >"$out/program.log" 2>&1 &
pid=$!
win=$(wait_document "schild") || fail "the document window did not appear"
xdotool key --window "$win" alt+d
wait_report menu.txt menus_open || fail "Alt+D opened no menu"
xdotool key g
sel=$(wait_window "Plotterauswahl") || fail "Plotter-Einstellung... opened no plotter selection"
focus_window "$sel" || fail "the plotter selection does not take the keys"
taken 1 xdotool key Home || fail "the plotter selection did not take Home"
"$probe" shot "$sel" "$out/plotter-selection.png"
xdotool key alt+s
port=$(wait_window "Einstellung Schnittstelle") || fail "Schnittstelle... opened no port dialog"
focus_window "$port" || fail "the port dialog does not take the keys"
taken 2 xdotool key alt+d || fail "the port dialog did not take Alt+D"
type_text "$job" || fail "the port dialog did not take the file typed"
names_job() { grep -q "^control	.*	$job	" "$work/probe.txt"; }
wait_report port.txt names_job || fail "the port dialog does not show the file typed"
"$probe" shot "$port" "$out/port-dialog.png"
xdotool key Return
wait_gone "Einstellung Schnittstelle" || fail "the port dialog did not close at Return"
focus_window "$sel" || fail "the plotter selection does not take the keys again"
xdotool key Return
wait_gone "Plotterauswahl" || fail "the plotter selection did not close at Return"
grep -a -q "^AKT_PLOTTER_ID=100" "$ini" || fail "the first plotter was not saved: $(cat "$ini")"
grep -a -q "^PORTTYPE=3" "$ini" || fail "the file port was not saved"
grep -a -q "^NETQUEUE=$job" "$ini" || fail "the file was not saved as the port"

# "Bearbeiten -> Einstellungen...": the unit set to inch and confirmed with
# Return is in the settings file at once.
focus_window "$win" schild || fail "the document window does not take the keys"
xdotool key --window "$win" alt+b
wait_report menu2.txt menus_open || fail "Alt+B opened no menu"
xdotool key i
gen=$(wait_window "^Einstellungen$") || fail "Einstellungen... opened no settings dialog"
focus_window "$gen" || fail "the settings dialog does not take the keys"
taken 2 xdotool key alt+i || fail "the settings dialog did not take Alt+I"
"$probe" shot "$gen" "$out/settings-dialog.png"
xdotool key Return
wait_gone "^Einstellungen$" || fail "the settings dialog did not close at Return"
grep -a -q "^UNIT=1" "$ini" || fail "the unit inch was not saved: $(grep -a ^UNIT "$ini")"

focus_window "$win" schild || fail "the document window does not take the keys"
xdotool key --window "$win" ctrl+p
pw=$(wait_window "01 HPGL") || fail "Ctrl+P opened no plot window"
shot_drawn "$pw" "$out/plot-window.png" || fail "the plot window is not drawn"
# "Plotten": the item of that name in the side panel of the plot window,
# where the state report places it.
report plot-window.txt || fail "no state report of the plot window"
plotten=$(awk -F"\t" "\$1==\"panel\" {inside = (\$2 ~ /01 HPGL/)} inside && \$1==\"item\" && \$5 ~ /^ *Plotten *$/ {print \$6 + int(\$8 / 2), \$7 + int(\$9 / 2); exit}" "$work/probe.txt")
[ -n "$plotten" ] || fail "the plot window has no item Plotten: $(grep "^item" "$work/probe.txt")"
click_at $plotten || fail "the click on Plotten was not taken"
job_whole() { [ -s "$job" ] && tail -c 7 "$job" | grep -q "PU;SP0;"; }
poll job_whole || fail "Plotten wrote no whole job into $job: $(tail -c 40 "$job" 2>/dev/null)"
cp "$job" "$out/job.plt"
head -c 3 "$job" | grep -q "IN;" || fail "the job does not start with the init string: $(head -c 40 "$job")"
hp2xx -q -t -m hpgl -f "$out/job-normalised.hpgl" "$job" </dev/null >/dev/null 2>&1 || fail "hp2xx cannot read the job"
grep -q "PD" "$out/job-normalised.hpgl" || fail "hp2xx finds no pen-down path in the job"

# "Datei -> Datei senden...", "Setzen": the chooser (filter *.SPO) takes a
# path typed with "~" whatever the filter, and says why when the path names
# no file (it closed, and nothing was taken or said); "Start" sends the
# file to the plotter'"'"'s port, the file the job went to.
mkdir -p "$HOME/docs"
printf "IN;SP1;PU0,0;PD400,0,400,400,0,400,0,0;PU;SP0;" >"$HOME/docs/quad.plt"
focus_window "$win" schild || fail "the document window does not take the keys"
xdotool key --window "$win" alt+d
wait_report menu3.txt menus_open || fail "Alt+D opened no menu"
xdotool key d Return
wait_report send.txt has_dialog 160 || fail "Datei senden... opened no dialog"
click 160 7 || fail "Setzen was not taken"
wait_report chooser.txt shows_chooser "^Öffnen" || fail "Setzen opened no file chooser"
chooser=$(window_named "^Öffnen$")
type_path "$chooser" "~/docs/fehlt.plt"
xdotool key Return
says_missing() { boxes_open && has_message "fehlt.plt.*nicht gefunden"; }
wait_report missing.txt says_missing || fail "a typed path of no file was taken without a word"
"$probe" shot root "$out/send-missing.png"
xdotool key Return
still_choosing() { no_boxes && shows_chooser "^Öffnen"; }
wait_report missing-told.txt still_choosing || fail "the chooser did not stay open after the note"
type_path "$chooser" "~/docs/quad.plt"
xdotool key Return
takes_quad() { lacks_chooser && [ "$(control_text 160 1)" = quad.plt ]; }
wait_report chosen.txt takes_quad || fail "the chooser did not take ~/docs/quad.plt: $(control_text 160 1)"
click 160 5 || fail "Start was not taken"
sent() { cmp -s "$job" "$HOME/docs/quad.plt"; }
poll sent || fail "the file was not sent to the port: $(head -c 60 "$job")"
stop_program
exit 0
' "$0" "$prog" "$probe" "$out" "$work" || exit 1
echo "plot port smoke test passed: $out"
