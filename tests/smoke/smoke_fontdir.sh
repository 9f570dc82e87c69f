#!/bin/bash
# The user's directories in the real program on a virtual display, with a
# fresh home: the first start makes the default font and symbol
# directories (mode 0700) and writes them into the settings file; a font
# directory then set by hand in the settings file survives the end of the
# next run and the one after. Arguments: the program, the window probe, a
# directory for what the test leaves.
set -u
prog=$1 probe=$2 out=$3
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  [ "${CI:-}" = true ] && { echo "FAIL: xvfb-run or xdotool missing"; exit 1; }
  echo "xvfb-run or xdotool missing"; exit 77
fi
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d -t "morvek-smoke-fontdir-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config" "$work/run"
chmod 700 "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/run" XDG_CACHE_HOME="$work/cache" ASAN_OPTIONS=detect_leaks=0 MORVEK_PROBE="$work/probe.txt"
here=$(cd "$(dirname "$0")" && pwd)
ini="$XDG_CONFIG_HOME/morvek7/MORVEK7.INI"
data="$XDG_DATA_HOME/morvek7/MorData"

# One run: started without a document, closed through the close box of
# its task window.
run() {
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -u
  prog=$1 probe=$2 log=$3 out=$4 work=$5 here=$6
  . "$here/probe_session.sh"
  "$prog" >"$log" 2>&1 &
  pid=$!
  win=$(wait_window "^Morvek") || fail "the task window did not appear"
  # Started: its state report is answered from the running program.
  report "$(basename "$log" .log)-started.txt" || fail "no state report"
  end_program "$win"
  ' run "$prog" "$probe" "$1" "$out" "$work" "$here" || exit 1
}
key() { grep -a "^$1=" "$ini" | head -1 | cut -d= -f2-; }
fail() { echo "FAIL: $*"; [ -f "$ini" ] && cp "$ini" "$out/"; exit 1; }

run "$out/first.log"
[ -s "$ini" ] || fail "no settings file at $ini"
for d in "$data/Fonts" "$data/Logos"; do
  [ -d "$d" ] || fail "$d was not made"
  [ "$(stat -c %a "$d")" = 700 ] || fail "$d has mode $(stat -c %a "$d")"
done
[ "$(key FONTDIR)" = "$data/Fonts" ] || fail "FONTDIR is '$(key FONTDIR)'"

# The user names another font directory in the settings file.
mine="$work/Meine Schriften"
mkdir -p "$mine"
sed -i "s|^FONTDIR=.*|FONTDIR=$mine|" "$ini"
for n in second third; do
  run "$out/$n.log"
  [ "$(key FONTDIR)" = "$mine" ] || fail "after the $n run FONTDIR is '$(key FONTDIR)'"
  key FONTPATH_1 | grep -qF ",$mine" || fail "after the $n run the first font directory is '$(key FONTPATH_1)'"
done
cp "$ini" "$out/"
echo "font directory smoke test passed: $out"
