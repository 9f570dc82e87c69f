#!/bin/sh
# Where a control of a resource dialog lies on the screen, for programs
# that give no state report: its rectangle in dialog units, scaled to the
# size the dialog's window has on the screen. Prints "x y" of its middle.
#   dialog_place.sh RESOURCE-FILE DIALOG-ID KIND CONTROL-ID WINDOW
res=$1 dialog=$2 kind=$3 id=$4 win=$5
set -- $(awk -v d="$dialog" -v k="$kind" -v i="$id" '
  $1 == "dialog" && $2 == d { found = 1; size = $6 " " $7; next }
  found && $1 == "dialog" { exit }
  found && $1 == k && $2 == i { print size, $3, $4, $5, $6; exit }' "$res")
[ $# -eq 6 ] || { echo "dialog_place.sh: no $kind $id in dialog $dialog of $res" >&2; exit 1; }
dw=$1 dh=$2 bx=$3 by=$4 bw=$5 bh=$6
eval "$(xdotool getwindowgeometry --shell "$win")"
echo $((X + (bx * 2 + bw) * WIDTH / (2 * dw))) $((Y + (by * 2 + bh) * HEIGHT / (2 * dh)))
