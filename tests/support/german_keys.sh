#!/bin/sh
# Gives the German letters, and the dashes a German keyboard has on AltGr
# with the minus key, keys of their own on the display ($DISPLAY).
# xdotool types a letter that the keyboard map lacks by binding it to a
# spare key for a moment; on a loaded machine the program may read the key
# after the binding is gone, and the letter is lost. With keys of their own
# the letters are typed like any other.
. "$(dirname "$0")/need_tool.sh"
need_tool xmodmap
exec xmodmap -e "keycode 93 = adiaeresis Adiaeresis" -e "keycode 97 = odiaeresis Odiaeresis" \
             -e "keycode 103 = udiaeresis Udiaeresis" -e "keycode 120 = ssharp EuroSign" \
             -e "keycode 132 = degree" -e "keycode 149 = endash emdash"
