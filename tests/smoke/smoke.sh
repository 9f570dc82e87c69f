#!/bin/bash
# The program on a virtual display. Arguments: the program, the window
# probe, a directory for what the test leaves (log, screenshot).
set -u
prog=$1 probe=$2 out=$3
. "$(dirname "$0")/../support/need_tool.sh"
need_tool xvfb-run xdotool
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d -t "morvek-smoke-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config" "$work/data" "$work/run" "$work/Meine Schilder"
chmod 700 "$work/run"
doc="$work/Meine Schilder/Bäckerei Müller.mor"
# A real document (the bundled sample): the first instance opens what it
# is handed, and an empty file would stop it at the reader's message.
cp "$(dirname "$0")/../../data/samples/schild.mor" "$doc" || { echo "FAIL: no sample document"; exit 1; }
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" XDG_CACHE_HOME="$work/cache"
# The first plotter of the shipped descriptions writes into a file: the
# plot window asks no device for its media.
mkdir -p "$XDG_CONFIG_HOME/morvek7"
printf '[Schneideplotter 01 HPGL]\nPORTTYPE=3\nNETQUEUE=%s\n' "$work/plotter.plt" >"$XDG_CONFIG_HOME/morvek7/MORVEK7.INI"
# The toolkit's and the desktop libraries' caches live as long as the
# process; the leak check belongs to the test suites.
export ASAN_OPTIONS=detect_leaks=0

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -u
prog=$1 probe=$2 out=$3 doc=$4 here=$5
log="$out/first.log"
. "$here/probe_session.sh"
"$prog" >"$out/first.log" 2>&1 &
pid=$!
win=$(wait_window "^Morvek") || fail "the task window did not appear"
shot_drawn "$win" "$out/task-window.png" || fail "no screenshot of the task window drawn"
"$probe" shot root "$out/screen.png" || fail "no screenshot of the screen"

# A second start with a document: it hands the path over and ends.
timeout 20 "$prog" "$doc" >"$out/second.log" 2>&1
rc=$?
[ $rc -eq 0 ] || fail "the second start ended with $rc"
program_alive || fail "the first instance is gone"
handed() { grep -qF "handed over by a later start: $doc" "$out/first.log"; }
poll handed || fail "the first did not receive the document"

# The plot window on the document (Control+P in its window): photographed
# and closed through its close box.
docwin=$(wait_window "Bäckerei Müller") || fail "the document window did not appear"
xdotool windowactivate --sync "$docwin" 2>/dev/null || xdotool windowfocus --sync "$docwin" 2>/dev/null
xdotool key --window "$docwin" ctrl+p
plotwin=$(wait_window " --> ") || { "$probe" shot root "$out/no-plot-window.png"; fail "the plot window did not appear"; }
shot_drawn "$plotwin" "$out/plot-window.png" || fail "no screenshot of the plot window drawn"
"$probe" close "$plotwin" || fail "cannot close the plot window"
wait_gone " --> " || fail "the plot window stayed open"

# The close box.
end_program "$win"
exit 0
' smoke "$prog" "$probe" "$out" "$doc" "$(cd "$(dirname "$0")" && pwd)" || exit 1

ini="$XDG_CONFIG_HOME/morvek7/MORVEK7.INI"
[ -s "$ini" ] || { echo "FAIL: no settings file written at $ini"; exit 1; }
grep -q "FENSTER_POS_LINKS" "$ini" || { echo "FAIL: the window placement is not in the settings file"; cat "$ini"; exit 1; }
# The shipped plotter descriptions were read: the first plotter became the
# current one and its section was written (a missing file would have shown
# a message box and kept the program from closing).
grep -q "^AKT_PLOTTER_NAME=Schneideplotter 01 HPGL" "$ini" || { echo "FAIL: no plotter was chosen"; cat "$ini"; exit 1; }
grep -q "^\[Schneideplotter 01 HPGL\]" "$ini" || { echo "FAIL: the plotter's section is missing"; cat "$ini"; exit 1; }
cp "$ini" "$out/"
echo "smoke test passed: $out"
