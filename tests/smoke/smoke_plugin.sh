#!/bin/bash
# The program on a virtual display with a plug-in module in the user's
# module directory: the module is loaded at start, hears the unload at the
# end, and the program ends cleanly through its close box. Arguments: the
# program, the window probe, the test module, a directory for the output.
set -u
prog=$1 probe=$2 module=$3 out=$4
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || { echo "xvfb-run or xdotool missing"; exit 77; }
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d -t "morvek-plugsmoke-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config" "$work/data/morvek7/modules" "$work/run"
chmod 700 "$work/run" "$work/data/morvek7/modules"
cp "$module" "$work/data/morvek7/modules/"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" XDG_CACHE_HOME="$work/cache"
export TESTMOD_LOG="$out/module.log"
export ASAN_OPTIONS=detect_leaks=0 MORVEK_PROBE="$work/probe.txt"

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -u
prog=$1 probe=$2 out=$3 work=$4 here=$5
. "$here/probe_session.sh"
"$prog" >"$out/program.log" 2>&1 &
pid=$!
win=$(wait_window "^Morvek") || fail "the task window did not appear"
# Started: its state report is answered from the running program.
report started.txt || fail "no state report"
end_program "$win"
exit 0
' plugsmoke "$prog" "$probe" "$out" "$work" "$(cd "$(dirname "$0")" && pwd)" || exit 1

grep -qx "Testmodul 1" "$out/module.log" || { echo "FAIL: the module was not loaded"; cat "$out/module.log"; exit 1; }
[ "$(tail -1 "$out/module.log")" = "Testmodul 2" ] || { echo "FAIL: the module was not unloaded last"; cat "$out/module.log"; exit 1; }
echo "plug-in smoke test passed: $out"
