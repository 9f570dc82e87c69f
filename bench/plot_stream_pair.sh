#!/bin/sh
# The plot stream of two builds side by side in one session: their
# bench_plot_stream run in turns, each round pinned to one core, and the
# median MB/s of each; then each job once under callgrind (instructions
# per byte of stream, exact and free of the machine's load).
#   bench/plot_stream_pair.sh BEFORE/bench_plot_stream AFTER/bench_plot_stream [rounds] [case]
# case: BM_TenThousandObjects (the default) or BM_MillionSegments.
set -eu
before=${1:?usage: plot_stream_pair.sh before/bench_plot_stream after/bench_plot_stream [rounds] [case]}
after=${2:?usage: plot_stream_pair.sh before/bench_plot_stream after/bench_plot_stream [rounds] [case]}
rounds=${3:-5}
case=${4:-BM_TenThousandObjects}
cpu=${CPU:-0}
out=$(mktemp -d "${TMPDIR:-/tmp}/plot_stream_pair.XXXXXX")
trap 'rm -rf "$out"' EXIT

# One run: its MB/s of stream per CPU second (Google Benchmark's bytes_per_second).
rate() {
    taskset -c "$cpu" "$1" --benchmark_filter="^$case\$" --benchmark_min_time=2 --benchmark_format=json \
        2>/dev/null | sed -n 's/.*"bytes_per_second": *\([0-9.e+]*\).*/\1/p' |
        awk '{ printf "%.1f\n", $1 / 1e6 }'
}
median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

i=0
while [ "$i" -lt "$rounds" ]; do
    rate "$before" >>"$out/before"
    rate "$after" >>"$out/after"
    i=$((i + 1))
done
echo "$case, $rounds rounds in turns on core $cpu (MB/s of CPU time):"
echo "  before: $(tr '\n' ' ' <"$out/before")-> median $(median <"$out/before")"
echo "  after:  $(tr '\n' ' ' <"$out/after")-> median $(median <"$out/after")"

# Instructions of one job per byte of its stream.
for which in before after; do
    eval bench=\$$which
    valgrind --tool=callgrind --collect-atstart=no --toggle-collect='plot_job_run*' \
        --callgrind-out-file="$out/$which.cg" "$bench" --benchmark_filter="^$case\$" \
        --benchmark_min_time=0 --benchmark_format=json >"$out/$which.json" 2>/dev/null
    ir=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$out/$which.cg")
    runs=$(sed -n 's/.*"iterations": *\([0-9]*\).*/\1/p' "$out/$which.json" | head -1)
    bytes=$(sed -n 's/.*"stream_bytes": *\([0-9.e+]*\).*/\1/p' "$out/$which.json" | head -1)
    awk -v w="$which" -v ir="$ir" -v n="$runs" -v b="$bytes" \
        'BEGIN { printf "  %-7s %.1f instructions per byte of stream (%d jobs of %.0f bytes)\n", w ":", ir / (n * b), n, b }'
done
