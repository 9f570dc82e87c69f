#!/bin/bash
# The plotter and its port chosen in the real program with the keyboard,
# and a job plotted into a file: "Datei -> Plotter-Einstellung..." (Alt+D,
# G), the first plotter of the list (a language-1 HPGL cutter, Home),
# "Schnittstelle..." (Alt+S), "Datei" (Alt+D), the file's path typed, OK
# twice (Return); then Ctrl+P and a click on "Plotten" in the plot window.
# The file must hold the whole job, readable by hp2xx. On the way the
# general settings dialog (Alt+B, I) stores the unit inch. Arguments: the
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
work=$(mktemp -d -t "morvek-smoke-plot-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config" "$work/data" "$work/run" "$work/cache"
chmod 700 "$work/run"
cp "$(dirname "$0")/../../data/samples/schild.mor" "$work/schild.mor" || { echo "FAIL: no sample document"; exit 1; }
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" \
       XDG_CACHE_HOME="$work/cache" ASAN_OPTIONS=detect_leaks=0

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -u
prog=$1 probe=$2 out=$3 work=$4
job="$work/auftrag.plt"
ini="$work/config/morvek7/MORVEK7.INI"
fail() { echo "FAIL: $*"; echo "--- program output:"; cat "$out/program.log"; kill $pid 2>/dev/null; exit 1; }
# The id of the visible window whose name matches, waiting up to 15 s.
wait_window() {
  local w=""
  for i in $(seq 1 375); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.2
  done
  return 1
}
wait_gone() {
  for i in $(seq 1 375); do
    [ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ] && return 0
    sleep 0.2
  done
  return 1
}
"$prog" "$work/schild.mor" >"$out/program.log" 2>&1 &
pid=$!
win=$(wait_window "schild") || fail "the document window did not appear"
sleep 2
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key --window "$win" alt+d
sleep 0.7
xdotool key g
sel=$(wait_window "Plotterauswahl") || fail "Plotter-Einstellung... opened no plotter selection"
sleep 0.5
xdotool key Home
sleep 0.3
"$probe" shot "$sel" "$out/plotter-selection.png"
xdotool key alt+s
port=$(wait_window "Einstellung Schnittstelle") || fail "Schnittstelle... opened no port dialog"
sleep 0.5
xdotool key alt+d
sleep 0.3
xdotool type --delay 15 "$job"
sleep 0.3
"$probe" shot "$port" "$out/port-dialog.png"
xdotool key Return
wait_gone "Einstellung Schnittstelle" || fail "the port dialog did not close at Return"
sleep 0.3
xdotool key Return
wait_gone "Plotterauswahl" || fail "the plotter selection did not close at Return"
grep -a -q "^AKT_PLOTTER_ID=100" "$ini" || fail "the first plotter was not saved: $(cat "$ini")"
grep -a -q "^PORTTYPE=3" "$ini" || fail "the file port was not saved"
grep -a -q "^NETQUEUE=$job" "$ini" || fail "the file was not saved as the port"

# "Bearbeiten -> Einstellungen...": the unit set to inch and confirmed with
# Return is in the settings file at once.
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key --window "$win" alt+b
sleep 0.7
xdotool key i
gen=$(wait_window "^Einstellungen$") || fail "Einstellungen... opened no settings dialog"
sleep 0.5
xdotool key alt+i
sleep 0.3
"$probe" shot "$gen" "$out/settings-dialog.png"
xdotool key Return
wait_gone "^Einstellungen$" || fail "the settings dialog did not close at Return"
grep -a -q "^UNIT=1" "$ini" || fail "the unit inch was not saved: $(grep -a ^UNIT "$ini")"

xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key --window "$win" ctrl+p
pw=$(wait_window "01 HPGL") || fail "Ctrl+P opened no plot window"
sleep 2
"$probe" shot "$pw" "$out/plot-window.png"
# "Plotten" is the tall button of the side panel, 186 pixels from the
# window'"'"'s right edge and 483 below its top (the layout of the shipped
# resources on this display).
eval $(xdotool getwindowgeometry --shell "$pw")
xdotool mousemove $((X + WIDTH - 186)) $((Y + 483)) click 1
for i in $(seq 1 375); do
  [ -s "$job" ] && tail -c 7 "$job" | grep -q "PU;SP0;" && break
  sleep 0.2
done
[ -s "$job" ] || fail "Plotten wrote nothing into $job"
cp "$job" "$out/job.plt"
head -c 3 "$job" | grep -q "IN;" || fail "the job does not start with the init string: $(head -c 40 "$job")"
tail -c 7 "$job" | grep -q "PU;SP0;" || fail "the job does not end with the end string: $(tail -c 40 "$job")"
hp2xx -q -t -m hpgl -f "$out/job-normalised.hpgl" "$job" </dev/null >/dev/null 2>&1 || fail "hp2xx cannot read the job"
grep -q "PD" "$out/job-normalised.hpgl" || fail "hp2xx finds no pen-down path in the job"
kill $pid
wait $pid 2>/dev/null
exit 0
' smoke "$prog" "$probe" "$out" "$work" || exit 1
echo "plot port smoke test passed: $out"
