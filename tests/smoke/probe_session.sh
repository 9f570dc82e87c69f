# What the real-window tests share once the program runs under Xvfb: sourced
# by their inner shell after it has set `out` (the test's directory, with
# the program's output in program.log), `work` (MORVEK_PROBE writes
# $work/probe.txt) and, once started, `pid` (the program).

# Ends the test with a message and the program's output.
fail() { echo "FAIL: $*"; echo "--- program output:"; cat "$out/program.log"; kill $pid 2>/dev/null; exit 1; }
# The first visible window whose name matches $1, waited for up to 75 s.
wait_window() {
  local w=""
  for i in $(seq 1 375); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.2
  done
  return 1
}
# A fresh state report (SIGUSR1), kept as $out/$1.
report() {
  local seq=$(head -1 "$work/probe.txt" 2>/dev/null)
  kill -USR1 $pid
  for i in $(seq 1 250); do
    [ -f "$work/probe.txt" ] && [ "$(head -1 "$work/probe.txt")" != "$seq" ] && { cp "$work/probe.txt" "$out/$1"; return 0; }
    sleep 0.1
  done
  return 1
}
# The line of control $2 of dialog $1 in the last report.
control() {
  awk -F"\t" -v d="$1" -v c="$2" "\$1==\"dialog\"{inside=(\$2==d)} inside && \$1==\"control\" && \$2==c {print; exit}" "$work/probe.txt"
}
# Clicks the middle of control $2 of dialog $1 as the last report lists it.
click() {
  local line=$(control "$1" "$2")
  [ -n "$line" ] || return 1
  local x=$(echo "$line" | cut -f5) y=$(echo "$line" | cut -f6) w=$(echo "$line" | cut -f7) h=$(echo "$line" | cut -f8)
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
}
enabled() { [ "$(control "$1" "$2" | cut -f9)" = "1" ]; }
has_dialog() { grep -q "^dialog	$1	" "$work/probe.txt"; }
# Closes window $1 through its close box and lets the program end (after
# 10 s it is ended).
end_program() {
  "$probe" close "$1"
  sleep 0.5
  for i in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
  kill $pid 2>/dev/null
  wait $pid 2>/dev/null
}
