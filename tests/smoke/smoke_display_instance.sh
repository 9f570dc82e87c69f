#!/bin/bash
# Two virtual displays of one user, without XDG_RUNTIME_DIR (the instance
# address then lies in the abstract namespace): the program runs on the
# first; a start with a document on the second opens its own window there
# and keeps running, instead of handing the document to the first.
# Arguments: the program, the window probe, a directory for what the test
# leaves (logs, screenshots).
set -u
prog=$1 probe=$2 out=$3
. "$(dirname "$0")/../support/need_tool.sh"
need_tool xvfb-run xdotool
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d -t "morvek-displays-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config/morvek7" "$work/data" "$work/Schilder"
doc="$work/Schilder/Zweites Display.mor"
cp "$(dirname "$0")/../../data/samples/schild.mor" "$doc" || { echo "FAIL: no sample document"; exit 1; }
unset XDG_RUNTIME_DIR
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export ASAN_OPTIONS=detect_leaks=0

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -u
prog=$1 probe=$2 out=$3 doc=$4 here=$5
log="$out/first.log"
. "$here/probe_session.sh"
"$prog" >"$log" 2>&1 &
pid=$!
win=$(wait_window "^Morvek") || fail "the task window did not appear on the first display"
first=$DISPLAY

# The second display, a virtual one of its own; the start there waited for
# as long as it takes to show its document.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '"'"'
set -u
prog=$1 probe=$2 out=$3 doc=$4 here=$5 first=$6
log="$out/second.log"
. "$here/probe_session.sh"
[ "$DISPLAY" != "$first" ] || fail "the second display is the first ($DISPLAY)"
"$prog" "$doc" >"$log" 2>&1 &
pid=$!
docwin=$(wait_window "Zweites Display") || fail "the start on the second display ($DISPLAY) opened no window there"
shot_drawn "$docwin" "$out/second-display.png" || fail "no screenshot of the document on the second display"
program_alive || fail "the start on the second display ended"
end_program
'"'"' second "$prog" "$probe" "$out" "$doc" "$here" "$first" || fail "the start on the second display did not run on its own"

program_alive || fail "the first instance is gone"
! grep -qF "handed over by a later start" "$log" || fail "the first display received the document of the second"
lacks_window "Zweites Display" || fail "the document of the second display shows on the first"
"$probe" shot root "$out/first-display.png" || fail "no screenshot of the first display"
end_program "$win"
exit 0
' smoke "$prog" "$probe" "$out" "$doc" "$(cd "$(dirname "$0")" && pwd)" || exit 1
echo "display instance test passed: $out"
