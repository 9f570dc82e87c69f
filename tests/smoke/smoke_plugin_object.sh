#!/bin/bash
# A plug-in object made in the real program: the test module in the user's
# module directory adds "Testobjekt..." at the end of "Manipulieren"; the
# item is chosen with the keyboard on the bundled sample (Alt+M, Up,
# Return), the placement dialog's position typed and confirmed, and the
# state report (MORVEK_PROBE, SIGUSR1) must list a new object of type 7
# where it was placed; saved, the program then ends cleanly through its
# close box and the module hears its unload last. Arguments: the program, the window probe, the test module, a
# directory for the output.
set -u
prog=$1 probe=$2 module=$3 out=$4
missing=""
for t in xvfb-run xdotool; do command -v $t >/dev/null || missing="$missing $t"; done
if [ -n "$missing" ]; then
  echo "missing:$missing"
  [ "${CI:-}" = "true" ] && exit 1
  exit 77
fi
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d -t "morvek-smoke-plugobj-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config" "$work/data/morvek7/modules" "$work/run" "$work/cache"
chmod 700 "$work/run" "$work/data/morvek7/modules"
cp "$module" "$work/data/morvek7/modules/"
cp "$(dirname "$0")/../../data/samples/schild.mor" "$work/schild.mor" || { echo "FAIL: no sample document"; exit 1; }
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" \
       XDG_CACHE_HOME="$work/cache" ASAN_OPTIONS=detect_leaks=0 MORVEK_PROBE="$work/probe.txt" \
       TESTMOD_LOG="$out/module.log"

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -u
prog=$1 probe=$2 out=$3 work=$4
. "$(dirname "$0")/probe_session.sh"
plugin_objects() { grep -c "^object	[0-9]*	type	7	" "$work/probe.txt"; }

"$prog" "$work/schild.mor" >"$out/program.log" 2>&1 &
pid=$!
win=$(wait_document "schild") || fail "the document window did not appear"
cp "$work/probe.txt" "$out/before.txt"
before=$(plugin_objects)
xdotool key --window "$win" alt+m
wait_report menu.txt menus_open || fail "Alt+M opened no menu"
xdotool key Up Return
wait_report dialog.txt has_dialog 143 || fail "Testobjekt... opened no placement dialog: $(cat "$out/module.log")"
type_into 143 7 20 || fail "no x field"
type_into 143 8 30 || fail "no y field"
typed() { [ "$(control_number 143 7)" = 20 ] && [ "$(control_number 143 8)" = 30 ]; }
wait_report typed.txt typed || fail "the fields do not hold 20 and 30: $(grep "^control	[78]	" "$work/probe.txt")"
"$probe" shot root "$out/placement-dialog.png"
xdotool key Return
wait_report closed.txt lacks_dialog 143 || fail "the placement dialog did not close"
# The object takes its place once the module has drawn it.
placed() { grep -q "^object	[0-9]*	type	7	mm	[0-9.]*	20.000	30.000	" "$work/probe.txt"; }
wait_report after.txt placed || fail "the object is not at 20, 30: $(grep "type	7" "$work/probe.txt")"
after=$(plugin_objects)
[ "$after" -eq $((before + 1)) ] || fail "no new plug-in object ($before before, $after after): $(cat "$work/probe.txt")"
grep -qx "Testmodul created" "$out/module.log" || fail "the module did not hear of its object"
grep -qx "Testmodul filter" "$out/module.log" || fail "the module got no bitmap file filter from the host"
# Saved, the program ends through its close box with the object still
# there: its module goes after the document.
focus_window "$win" schild || fail "the document window does not take the keys"
xdotool key --window "$win" ctrl+s
wait_report saved.txt doc_is modified = 0 || fail "the document was not saved: $(head -3 "$work/probe.txt")"
end_program
[ "$(tail -1 "$out/module.log")" = "Testmodul 2" ] || fail "the module was not unloaded last: $(cat "$out/module.log")"
exit 0
' "$0" "$prog" "$probe" "$out" "$work" || exit 1
echo "plug-in object smoke test passed: $out"
