#!/bin/bash
# A placed EPS object made in the real program: "EPS-Objekt..." at the end
# of "Manipulieren" is chosen with the keyboard on the bundled sample, the
# placement dialog asks for the file at once (the file chooser takes the
# path typed into its location field), the position is typed and
# confirmed; the state report (MORVEK_PROBE, SIGUSR1) must list a new
# object of type 7 at the position with the size of the file's box (72 x
# 144 points: 25.4 x 50.8 mm). The window is photographed; saved, the
# program ends cleanly. Arguments: the program, the window probe, a directory for
# the output.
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
work=$(mktemp -d -t "morvek-smoke-eps-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config" "$work/data" "$work/run" "$work/cache" "$work/Grafik"
chmod 700 "$work/run"
cp "$(dirname "$0")/../../data/samples/schild.mor" "$work/schild.mor" || { echo "FAIL: no sample document"; exit 1; }
printf '%%!PS-Adobe-3.0 EPSF-3.0\n%%%%BoundingBox: 0 0 72 144\n%%%%EndComments\n0 setgray 0 0 moveto 72 0 lineto 72 144 lineto 0 144 lineto closepath fill\n%%%%EOF\n' \
  > "$work/Grafik/Logo.eps"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" \
       XDG_CACHE_HOME="$work/cache" ASAN_OPTIONS=detect_leaks=0 MORVEK_PROBE="$work/probe.txt"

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
# The placement dialog opens and asks for the file at once.
chooser=$(wait_window "ffnen") || { report nochooser.txt; fail "EPS-Objekt... asked for no file: $(grep ^dialog "$work/probe.txt")"; }
# Return once the chooser has taken the typed path as its file (type_path
# waits for its accept button): a Return before that goes nowhere.
type_path "$chooser" "$work/Grafik/Logo.eps"
xdotool key Return
wait_report dialog.txt placing || fail "no placement dialog after the file"
type_into 143 7 20 || fail "no x field"
type_into 143 8 30 || fail "no y field"
typed() { [ "$(control_number 143 7)" = 20 ] && [ "$(control_number 143 8)" = 30 ]; }
wait_report typed.txt typed || fail "the fields do not hold 20 and 30: $(grep "^control	[78]	" "$work/probe.txt")"
"$probe" shot root "$out/placement-dialog.png"
xdotool key Return
wait_report closed.txt lacks_dialog 143 || fail "the placement dialog did not close"
# The object takes its place once it has been drawn.
placed() { grep -q "^object	[0-9]*	type	7	mm	80.800	20.000	30.000	45.400	" "$work/probe.txt"; }
wait_report after.txt placed || fail "the object is not 25.4 x 50.8 mm at 20, 30: $(grep "type	7" "$work/probe.txt")"
after=$(plugin_objects)
[ "$after" -eq $((before + 1)) ] || fail "no new EPS object ($before before, $after after)"
"$probe" shot "$win" "$out/document.png"
# Saved, the program ends through its close box with the object kept.
focus_window "$win" schild || fail "the document window does not take the keys"
xdotool key --window "$win" ctrl+s
wait_report saved.txt doc_is modified = 0 || fail "the document was not saved: $(head -3 "$work/probe.txt")"
end_program
exit 0
' "$0" "$prog" "$probe" "$out" "$work" || exit 1
echo "EPS object smoke test passed: $out"
