#!/bin/sh
# Instructions per byte of file of one open of a bench document of 10000
# or 31000 objects (7.7 or 24 MB): runs bench_docfile's BM_DocfileOpenOnce
# under callgrind, which counts only the open (the bench toggles
# collection around it).
#   bench/docfile_callgrind.sh build/release/bench/bench_docfile 31000 [profile]
# With a third argument the profile is kept there for callgrind_annotate.
set -eu
bench=${1:?usage: docfile_callgrind.sh path/to/bench_docfile objects [profile]}
objects=${2:-31000}
out=$(mktemp -d "${TMPDIR:-/tmp}/docfile_callgrind.XXXXXX")
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/cg.out" \
    "$bench" --benchmark_filter="BM_DocfileOpenOnce/$objects/" --benchmark_format=json \
    >"$out/bench.json" 2>"$out/valgrind.log"
ir=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$out/cg.out")
bytes=$(sed -n 's/.*"bytes": *\([0-9.e+]*\).*/\1/p' "$out/bench.json" | head -1)
echo "instructions $ir bytes $bytes"
awk -v ir="$ir" -v b="$bytes" 'BEGIN { printf "instructions per byte %.1f\n", ir / b }'
if [ $# -ge 3 ]; then cp "$out/cg.out" "$3"; fi
