#!/bin/sh
# Where a control of a resource dialog lies on the screen, for programs
# that give no state report: its rectangle in dialog units, scaled to the
# size the dialog's window has on the screen, with or without a window
# manager. Prints "x y" of its middle. Needs xwininfo (x11-utils).
#   dialog_place.sh RESOURCE-FILE DIALOG-ID KIND CONTROL-ID WINDOW
res=$1 dialog=$2 kind=$3 id=$4 win=$5
set -- $(awk -v d="$dialog" -v k="$kind" -v i="$id" '
  $1 == "dialog" && $2 == d { found = 1; size = $6 " " $7; next }
  found && $1 == "dialog" { exit }
  found && $1 == k && $2 == i { print size, $3, $4, $5, $6; exit }' "$res")
[ $# -eq 6 ] || { echo "dialog_place.sh: no $kind $id in dialog $dialog of $res" >&2; exit 1; }
dw=$1 dh=$2 bx=$3 by=$4 bw=$5 bh=$6
# Where the window's own area lies on the screen (under a window manager
# xdotool counts its frame twice).
set -- $(xwininfo -id "$win" | awk -F: '/Absolute upper-left X/ {x = $2} /Absolute upper-left Y/ {y = $2}
  /^ *Width/ {w = $2} /^ *Height/ {h = $2} END {print x, y, w, h}')
[ $# -eq 4 ] || { echo "dialog_place.sh: no window $win" >&2; exit 1; }
X=$1 Y=$2 WIDTH=$3 HEIGHT=$4
echo $((X + (bx * 2 + bw) * WIDTH / (2 * dw))) $((Y + (by * 2 + bh) * HEIGHT / (2 * dh)))
