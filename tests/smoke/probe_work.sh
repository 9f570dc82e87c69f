# The private world of a real-window test, sourced by its script: probe_work
# NAME makes a work directory (removed at exit) with a home, settings,
# data, cache and private runtime directory, the bundled sample as
# $work/schild.mor, and points the program's environment at them, its
# state report (MORVEK_PROBE, SIGUSR1) going to $work/probe.txt.
probe_work() {
  work=$(mktemp -d -t "morvek-smoke-$1-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/home" "$work/config" "$work/data" "$work/run" "$work/cache"
  chmod 700 "$work/run"
  cp "$(dirname "${BASH_SOURCE[0]}")/../../data/samples/schild.mor" "$work/schild.mor" ||
    { echo "FAIL: no sample document"; exit 1; }
  export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" \
         XDG_CACHE_HOME="$work/cache" ASAN_OPTIONS=detect_leaks=0 MORVEK_PROBE="$work/probe.txt"
}
