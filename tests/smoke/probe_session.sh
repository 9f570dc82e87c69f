# What the real-window tests share once the program runs under Xvfb: sourced
# by their inner shell after it has set `out` (the test's directory),
# `work` (MORVEK_PROBE writes $work/probe.txt) and, once started, `pid`
# (the program); `log` names the program's output ($out/program.log
# unless set before).
#
# A test never waits a fixed time: it waits for the state the next step
# needs, a window on the display, a state report (MORVEK_PROBE + SIGUSR1,
# ui/probe.h) that shows it, or a file. Every wait here polls and gives up
# after $patience seconds, long enough for a machine running many tests at
# once; a passing run waits only as long as the program needs.
patience=90
log=${log:-$out/program.log}
pid=${pid:-0}

# Ends the test with a message, a photograph of the screen and the
# program's output.
fail() {
  echo "FAIL: $*"
  [ -n "${probe:-}" ] && "$probe" shot root "$out/failure.png" 2>/dev/null
  if [ "$pid" != 0 ] && ! program_alive; then
    wait $pid 2>/dev/null
    echo "(the program had ended, status $?)"
    pid=0
  fi
  echo "--- program output:"
  cat "$log" 2>/dev/null
  stop_program
  exit 1
}

# Whether the program this shell started ($pid) still runs. Its number
# alone does not tell: on a busy machine the numbers come round again
# within minutes, and a signal meant for it could reach another program.
program_alive() {
  local st
  [ "$pid" != 0 ] && read -r -a st <"/proc/$pid/stat" 2>/dev/null && [ "${st[3]}" = "$$" ] && [ "${st[2]}" != Z ]
}
program_ended() { ! program_alive; }
# Ends the program (when it still runs).
stop_program() {
  [ "$pid" = 0 ] && return 0
  program_alive && kill $pid 2>/dev/null
  wait $pid 2>/dev/null
  pid=0
}

# Runs "$@" until it succeeds: 1 when it has not after $patience seconds
# (or the program ended meanwhile). Between two tries it rests 50 ms on a
# pipe that never brings anything (a pause that starts no process: on a
# loaded machine starting one takes longer than the pause).
exec {poll_rest}<> <(:)
poll() {
  local end=$((SECONDS + patience))
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    [ "$pid" = 0 ] || program_alive || "$@" || return 1
    read -r -t 0.05 -u $poll_rest
  done
  return 0
}

# The first visible window whose name matches $1 (a regular expression):
# its id, waited for.
window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
shows_window() { [ -n "$(window_named "$1")" ]; }
lacks_window() { [ -z "$(window_named "$1")" ]; }
# The id is the one the wait found: a second search may come at a moment
# the display cannot answer it (a window of the program's coming or going).
found_window() { found_id=$(window_named "$1"); [ -n "$found_id" ]; }
wait_window() { poll found_window "$1" && echo "$found_id"; }
# Waits until no visible window's name matches $1.
wait_gone() { poll lacks_window "$1"; }

# A fresh state report (SIGUSR1), kept as $out/$1 (and in $work/probe.txt,
# which the questions below read). The program writes it once it has
# handled the input sent before the ask and painted what that changed
# ("settled 1"); a report it had to write while still busy ("settled 0")
# is asked for again.
report() { poll settled_report "$1"; }
settled_report() {
  # emptied: the program renames its new report over the file
  : >"$work/probe.txt"
  program_alive && program_listening && kill -USR1 $pid 2>/dev/null || return 1
  poll report_written || return 1
  printf "%s\n" "${report_lines[@]}" >"$out/$1"
  ! report_line settled || [ "$report_line" != 0 ]
}
# Whether the program has set up its state report (it catches SIGUSR1):
# until then the signal that asks for one would end it.
program_listening() {
  local caught
  caught=$(awk '$1 == "SigCgt:" {print $2}' /proc/$pid/status 2>/dev/null) || return 1
  [ -n "$caught" ] && [ $(( 0x$caught >> 9 & 1 )) = 1 ]
}
report_written() { mapfile -t report_lines <"$work/probe.txt" && [ ${#report_lines[@]} -gt 0 ]; }
# Finds the first line of the last report that starts with word $1: its
# second word in $report_line; 1 when there is none.
report_line() {
  local l
  for l in "${report_lines[@]}"; do
    [ "${l%%	*}" = "$1" ] || continue
    l=${l#*	}
    report_line=${l%%	*}
    return 0
  done
  return 1
}
# Asks for reports (each kept as $out/$1) until the question "$2..." holds
# for one; 1 when none does within $patience seconds.
wait_report() { poll report_holds "$@"; }
report_holds() { local name=$1; shift; report "$name" && "$@"; }

# Questions to the last report.
# The value of key $1 in the document line ("objects", "selected",
# "modified", "undo", "tool", ...).
doc_value() { awk -F"\t" -v k="$1" '$1=="document" {for (i = 2; i < NF; i++) if ($i == k) {print $(i + 1); exit}}' "$work/probe.txt"; }
# Whether that value compares with $3 as test(1)'s operator $2 says.
doc_is() { local v=$(doc_value "$1"); [ -n "$v" ] && [ "$v" "$2" "$3" ]; }
# Whether the program took at least $1 input events (key presses, button
# presses, wheel turns) in all.
took() { report_line input && [ "$report_line" -ge "$1" ]; }
# Whether the program's window holding the keyboard focus has a title
# matching $1.
focus_on() { awk -F"\t" -v t="$1" '$1=="focus" && $2 ~ t {found = 1} END {exit !found}' "$work/probe.txt"; }
menus_open() { grep -q "^menus	1" "$work/probe.txt"; }
menus_closed() { grep -q "^menus	0" "$work/probe.txt"; }
has_dialog() { grep -q "^dialog	$1	" "$work/probe.txt"; }
lacks_dialog() { ! has_dialog "$1"; }
# Whether a file chooser is open (one titled to match $1 when given).
shows_chooser() { awk -F"\t" -v t="${1:-.}" '$1=="chooser" && $2 ~ t {found = 1} END {exit !found}' "$work/probe.txt"; }
lacks_chooser() { ! shows_chooser; }
# Whether the open file chooser's accept button takes a press.
chooser_accepts() { awk -F"\t" '$1=="chooser" && $7=="1" {found = 1} END {exit !found}' "$work/probe.txt"; }
# Whether the open file chooser takes a file named $1 (its last part) and
# its accept button a press.
chooser_takes() {
  awk -F"\t" -v n="$1" '$1=="chooser" && $7=="1" {k = split($11, p, "/"); if (p[k] == n) found = 1}
    END {exit !found}' "$work/probe.txt"
}
# Whether GTK's list of completions under the chooser's location field is shown.
chooser_completing() { awk -F"\t" '$1=="chooser" && $12=="1" {found = 1} END {exit !found}' "$work/probe.txt"; }
# Whether the chooser's state (its accept button, location, file and
# completions) has held for a second over the reports taken since
# rest_state was unset: GTK opens and fills its completions on timers of
# its own, which the program's catching up does not cover.
chooser_rests() {
  local state now
  state=$(awk -F"\t" '$1=="chooser" {print $7 "|" $10 "|" $11 "|" $12}' "$work/probe.txt")
  now=$(date +%s%N)
  if [ "${rest_state-none}" != "$state" ]; then
    rest_state=$state
    rest_since=$now
    return 1
  fi
  [ $(((now - rest_since) / 1000000)) -ge 1000 ]
}
chooser_at_rest() { unset rest_state; wait_report path.txt chooser_rests; }
# Whether the placement dialog (143) is shown, its file chosen.
placing() { has_dialog 143 && lacks_chooser; }
# Whether a message box open now or shown before says something matching $1.
has_message() { grep -q "^message	.*$1" "$work/probe.txt"; }
boxes_open() { grep -q "^boxes	[1-9]" "$work/probe.txt"; }
no_boxes() { grep -q "^boxes	0" "$work/probe.txt"; }
# The value of key $2 in the line of the document window titled $1.
window_value() { awk -F"\t" -v t="$1" -v k="$2" '$1=="window" && $2 ~ t {for (i = 3; i < NF; i++) if ($i == k) {print $(i + 1); exit}}' "$work/probe.txt"; }
# The line of control $2 of dialog $1 in the last report.
control() {
  awk -F"\t" -v d="$1" -v c="$2" '$1=="dialog" {inside = ($2 == d)} inside && $1=="control" && $2==c {print; exit}' "$work/probe.txt"
}
# Its text, the number it shows, and whether it is enabled.
control_text() { control "$1" "$2" | cut -f4; }
control_number() { control_text "$1" "$2" | awk '{print $1 + 0}'; }
enabled() { [ "$(control "$1" "$2" | cut -f9)" = "1" ]; }
# The middle of control $2 of dialog $1 as "x y".
control_middle() { control "$1" "$2" | awk -F"\t" '{print $5 + int($7 / 2), $6 + int($8 / 2)}'; }
# The middle of the tool strip cell that holds tool $1, as "x y".
tool_cell() { awk -F"\t" -v t="$1" '$1=="cell" && $3==t {print $4 + int($6 / 2), $5 + int($7 / 2); exit}' "$work/probe.txt"; }

# Input that the program must take before the test goes on: runs "$2..."
# (xdotool sending at least $1 key presses, button presses or wheel turns)
# and waits for a report that counts them, which then shows what they did.
# 1 when they were not taken (they went to no window of the program).
taken() {
  local n=$1
  shift
  report input.txt && report_line input || return 1
  local want=$((report_line + n))
  "$@" || return 1
  wait_report input.txt took $want
}
# Clicks x $1, y $2 on the screen and waits until the program took the click.
click_at() { taken 1 xdotool mousemove "$1" "$2" click 1; }
# Moves the pointer to x $1, y $2 and waits until the program took the
# move (moves sent before the program reads the last one are merged into
# one, and a drag needs the steps between).
move_to() {
  [ "$(xdotool getmouselocation | cut -d" " -f1,2)" = "x:$1 y:$2" ] && return 0
  report move.txt && report_line moves || return 1
  local want=$((report_line + 1))
  xdotool mousemove "$1" "$2" || return 1
  wait_report move.txt moved $want
}
moved() { report_line moves && [ "$report_line" -ge "$1" ]; }
# Drags with the left button from x $1, y $2 to x $3, y $4 in $5 steps (8
# when not given), each taken by the program.
drag() {
  local x0=$1 y0=$2 x1=$3 y1=$4 n=${5:-8} s
  xdotool mousemove $x0 $y0
  taken 1 xdotool mousedown 1 || return 1
  for ((s = 1; s <= n; s++)); do
    move_to $((x0 + (x1 - x0) * s / n)) $((y0 + (y1 - y0) * s / n)) || return 1
  done
  xdotool mouseup 1
}
# Clicks the middle of control $2 of dialog $1 as the last report lists it.
click() {
  local at=$(control_middle "$1" "$2")
  [ -n "$at" ] || return 1
  click_at $at
}
# Types the text $1 where the keyboard is and waits until the program took
# every key of it (a key that follows at once may be lost: a file
# chooser's location field took the typed path but not the Return after
# it).
type_text() {
  local LC_ALL=C.UTF-8
  taken ${#1} xdotool type --delay 15 "$1"
}
# The same over all the text of the field (Ctrl+A first).
type_over() {
  local LC_ALL=C.UTF-8
  taken $((${#1} + 2)) xdotool key ctrl+a type --delay 15 "$1"
}
# Types $3 over the text of control $2 of dialog $1 (clicked where the
# last report places it).
type_into() {
  click "$1" "$2" || return 1
  type_over "$3"
}
# Gives window $1 the keyboard and waits until the program says it holds
# it (its title matches $2, the window's own name when not given): keys
# sent before that would go elsewhere.
focus_window() {
  xdotool windowfocus --sync "$1" 2>/dev/null
  wait_report focus.txt focus_on "${2:-^$(xdotool getwindowname "$1" | sed 's/[][\\.*^$+?(){}|]/\\&/g')\$}"
}
# Gives window $1 the keyboard and sends it the keys "$2...".
keys_to() {
  focus_window "$1" || fail "window $(xdotool getwindowname "$1") does not take the keys"
  shift
  xdotool key "$@"
}
# Types the path $2 into the location field of the file chooser $1
# (opened with Ctrl+L) and waits until the chooser takes the typed file and
# its accept button a press: GTK's open dialog keeps it disabled until the
# chooser has taken a file, for a typed path a moment after the last key,
# and a Return that comes before goes nowhere (the chooser stays open with
# the path typed). GTK's list of completions, which a Return may answer
# with one of its rows, is closed by Right.
type_path() {
  focus_window "$1" || fail "the file chooser does not take the keys"
  taken 2 xdotool key ctrl+l || fail "the file chooser did not take Ctrl+L"
  type_text "$2" || fail "the file chooser did not take the path typed"
  wait_report path.txt chooser_takes "${2##*/}" || fail "the file chooser does not take the path typed as its file"
  chooser_at_rest || fail "the file chooser does not come to rest"
  if chooser_takes "${2##*/}" && chooser_completing; then
    taken 1 xdotool key Right || fail "the file chooser did not take Right"
    chooser_at_rest || fail "the file chooser does not come to rest"
  fi
  path_as_typed "${2##*/}" || fail "the file chooser does not hold the path as typed"
}
path_as_typed() { chooser_takes "$1" && ! chooser_completing; }
# Waits until the document window titled $1 (a regular expression) is the
# current one and painted, with the keyboard: the program is ready for
# keys and clicks there. Prints the window's id.
wait_document() {
  local w
  w=$(wait_window "$1") || return 1
  wait_report ready.txt painted "$1" || return 1
  focus_window "$w" "$1" || return 1
  echo "$w"
}
painted() { [ "$(window_value "$1" current)" = 1 ] && [ "$(window_value "$1" paints)" -ge 1 ] 2>/dev/null; }

# Closes window $1 (the task window when not given) through its close
# box: the program must end, and with status 0.
end_program() {
  local w=${1:-$(window_named "^Morvek")} rc
  [ -n "$w" ] || fail "no task window to close"
  "$probe" close "$w" || fail "cannot send the close request"
  poll program_ended || fail "the program did not end after its close box"
  wait $pid
  rc=$?
  pid=0
  [ $rc -eq 0 ] || fail "the program ended with $rc"
}

# Photographs window $1 ("root": the screen) into $2 until "$3..." (which
# reads $2) holds; 1 when it does not within $patience seconds.
shot_until() { local win=$1 png=$2; shift 2; poll shot_holds "$win" "$png" "$@"; }
shot_holds() { "$probe" shot "$1" "$2" || return 1; shift 2; "$@"; }
# Photographs window $1 into $2 until the picture shows the window drawn
# (more than its empty background).
shot_drawn() { poll "$probe" shot-drawn "$1" "$2"; }
