#!/bin/sh
# Runs a real-window test on a virtual display of its own, with the German
# letters on keys of their own (german_keys.sh). Without xvfb-run the test
# is skipped (exit 77), but fails under CI=true.
here=$(dirname "$0")
. "$here/need_tool.sh"
need_tool xvfb-run
exec xvfb-run -a -s '-screen 0 1280x1024x24' sh -c '"$0" && exec "$@"' "$here/german_keys.sh" "$@"
