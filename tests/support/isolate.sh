#!/bin/bash
# Runs one test entry in directories of its own: a fresh, empty temporary
# directory, home and XDG directories made under ROOT for this run of the
# entry alone, so that nothing a test leaves behind (or finds left behind
# by an earlier run, another test or the user) can change its outcome.
#
# usage: isolate.sh ROOT COMMAND [ARG...]
#
# MORVEK_TEST_ROOT, when set, takes the place of ROOT (the CI run gives
# every run a root of its own). The directories of a passed or skipped
# entry are removed; those of a failed one are kept for a look and named
# on standard error.
#
# What an entry keeps for a look after it ran (screenshots, the program's
# state reports and output) goes to its output folder, named in the command
# as an argument "@out@/NAME": that becomes ROOT/out/NAME, made if missing.
# So two runs with roots of their own (the loaded run's side by side) never
# write into one folder, nor read each other's reports and pictures.
set -u
root=${MORVEK_TEST_ROOT:-$1}
shift
mkdir -p "$root" || exit 1
# Short names: the runtime directory holds the program's instance socket,
# whose path must fit a socket address.
dir=$(mktemp -d "$root/XXXXXX") || exit 1
mkdir -m 700 "$dir/tmp" "$dir/home" "$dir/run" || exit 1
export TMPDIR="$dir/tmp" TEST_TMPDIR="$dir/tmp" HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" \
       XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state"
# The caller's desktop (its display, session bus and settings) is not the
# test's: a test that needs a display starts its own.
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY DBUS_SESSION_BUS_ADDRESS
# Without a session bus GTK would try to start one for its settings store
# and its accessibility bridge: settings stay in memory, no bridge.
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
# The tests' own xvfb-run (bin/xvfb-run): a display number of its own even
# when tests of two builds start servers at the same moment.
PATH="$(cd "$(dirname "$0")" && pwd)/bin:$PATH"
export PATH

out_root="$root/out"
args=()
for a in "$@"; do
  case $a in
    @out@/*)
      a="$out_root/${a#@out@/}"
      mkdir -p "$a" || exit 1
      ;;
  esac
  args+=("$a")
done

"${args[@]}" &
child=$!
# ctest ends an entry that runs over its time with a signal: pass it on.
trap 'kill -TERM "$child" 2>/dev/null' TERM INT HUP
wait "$child"
rc=$?
# A signal interrupts the first wait; the child's own status follows.
while kill -0 "$child" 2>/dev/null; do wait "$child"; rc=$?; done

if [ "$rc" -eq 0 ] || [ "$rc" -eq 77 ]; then
  chmod -R u+w "$dir" 2>/dev/null
  rm -rf "$dir"
else
  echo "isolate.sh: the test's directories are kept in $dir" >&2
fi
exit "$rc"
