#!/bin/bash
# The installation as a packager makes it and as a user meets it. The build
# tree is installed with DESTDIR and the prefix /usr into a staging root:
# nothing lands outside it (an empty HOME stays empty), every file of the
# build's data directory is there, the desktop entries and the AppStream
# metainfo pass desktop-file-validate and appstreamcli, the icons are
# there in 48 pixels and scalable, and no cache of the desktop's is among
# the files. Installed into a prefix of its own, the caches are renewed
# there and xdg-mime names the program's entry for documents. Then, from
# another working directory with a fresh HOME, on a virtual display: a
# document whose path holds blanks and umlauts is opened through the
# entry as the file manager does (gio launch), a second one while the
# program runs, which hands it over; the plotter selection lists the
# shipped descriptions, a plot to a file port arrives, and the spacing
# editor offers the shipped fonts. Last the installed converter converts a
# Type 1 font, says that it finished and ends with 0.
# Arguments: the build tree, the window probe, the source tree, a
# directory for what the test leaves.
set -u
build=$1 probe=$2 src=$3 out=$4
. "$src/tests/support/need_tool.sh"
need_tool cmake xvfb-run xdotool xwininfo desktop-file-validate appstreamcli xdg-mime gio file
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/morvek-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# ---------------------------------------------------------------- install
stage="$work/stage"
mkdir -p "$work/install-home"
env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME HOME="$work/install-home" DESTDIR="$stage" \
  cmake --install "$build" --prefix /usr >"$out/install.log" 2>&1 || fail "cmake --install: $(cat "$out/install.log")"
[ "$(ls -A "$stage")" = usr ] || fail "written beside the prefix: $(ls -A "$stage")"
[ -z "$(ls -A "$work/install-home")" ] || fail "written into HOME: $(ls -A "$work/install-home")"
grep -q "^CMake Warning" "$out/install.log" && fail "the install warned: $(cat "$out/install.log")"
usr="$stage/usr"
(cd "$stage" && find . | sort) >"$out/installed.txt"

for p in morvek7 morfconv morvek7-thumbnailer; do
  [ -x "$usr/bin/$p" ] || fail "no program $p"
done
# The data directory holds what the build tree's holds, file for file.
data="$build/data/share/morvek7"
(cd "$data" && find -L . -type f | sort) >"$out/data-build.txt"
(cd "$usr/share/morvek7" && find . -type f | sort) >"$out/data-installed.txt"
cmp -s "$out/data-build.txt" "$out/data-installed.txt" ||
  fail "the installed data differ: $(diff "$out/data-build.txt" "$out/data-installed.txt")"
for f in $(cat "$out/data-build.txt"); do
  cmp -s "$data/$f" "$usr/share/morvek7/$f" || fail "$f differs from the build's"
done
for f in plotter.def Fonts/PLOT.FNT samples/schild.mor; do
  grep -qx "./$f" "$out/data-installed.txt" || fail "no $f among the data"
done
[ "$(head -c 4 "$usr/share/morvek7/Fonts/PLOT.FNT")" = ffQQ ] || fail "PLOT.FNT is no font of the converter"

# ---------------------------------------------------------------- desktop files
apps="$usr/share/applications"
for e in morvek7 morfconv; do
  desktop-file-validate "$apps/$e.desktop" >"$out/validate-$e.txt" 2>&1 || fail "$e.desktop: $(cat "$out/validate-$e.txt")"
  grep -v ": hint: " "$out/validate-$e.txt" | grep -q . && fail "$e.desktop: $(cat "$out/validate-$e.txt")"
  for k in Name Comment; do
    grep -q "^$k=." "$apps/$e.desktop" && grep -q "^$k\[de\]=." "$apps/$e.desktop" ||
      fail "$e.desktop lacks an English or German $k"
  done
done
appstreamcli validate-tree --no-net "$usr" >"$out/validate-tree.txt" 2>&1 || fail "$(cat "$out/validate-tree.txt")"
meta="$usr/share/metainfo/de.morvek.morvek7.metainfo.xml"
appstreamcli validate --no-net "$meta" >"$out/validate-metainfo.txt" 2>&1 || fail "$(cat "$out/validate-metainfo.txt")"
grep -q "<launchable type=\"desktop-id\">morvek7.desktop</launchable>" "$meta" || fail "the metainfo launches no morvek7.desktop"

icons="$usr/share/icons/hicolor"
for icon in apps/morvek7 apps/morfconv mimetypes/application-x-morvek7-document; do
  file "$icons/48x48/$icon.png" | grep -q "PNG image data, 48 x 48" || fail "no 48 pixel icon $icon"
  file "$icons/scalable/$icon.svg" | grep -q "SVG" || fail "no scalable icon $icon"
done
# A staged installation carries no cache of the desktop's: the system it
# lands on makes them.
for c in icons/hicolor/icon-theme.cache applications/mimeinfo.cache mime/mime.cache; do
  [ -e "$usr/share/$c" ] && fail "the staged installation carries $c"
done

# Installed into a prefix of its own, a data directory of the desktop: the
# caches are renewed there, and the generic lookup (no desktop session)
# names the program's entry for documents.
xdg="$work/xdg"
env -u DESTDIR HOME="$work/install-home" cmake --install "$build" --prefix "$xdg" >"$out/install-prefix.log" 2>&1 ||
  fail "cmake --install --prefix: $(cat "$out/install-prefix.log")"
[ -s "$xdg/share/icons/hicolor/icon-theme.cache" ] || fail "the icon cache was not renewed"
grep -q "^application/x-morvek7-document=.*morvek7.desktop" "$xdg/share/applications/mimeinfo.cache" ||
  fail "the desktop entries' MIME cache does not know the program"
[ -s "$xdg/share/mime/mime.cache" ] || fail "the MIME database was not renewed"
[ -z "$(ls -A "$work/install-home")" ] || fail "written into HOME: $(ls -A "$work/install-home")"
mkdir -p "$work/xdg-home"
ask() {
  env -u XDG_CURRENT_DESKTOP -u XDG_SESSION_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION \
    -u GNOME_DESKTOP_SESSION_ID HOME="$work/xdg-home" XDG_DATA_HOME="$work/xdg-home/data" \
    XDG_CONFIG_HOME="$work/xdg-home/config" XDG_DATA_DIRS="$xdg/share" xdg-mime query "$@" 2>&1
}
default=$(ask default application/x-morvek7-document)
[ "$default" = morvek7.desktop ] || fail "xdg-mime names '$default' for documents"
cp "$src/data/samples/schild.mor" "$work/Schild"
[ "$(ask filetype "$work/Schild")" = application/x-morvek7-document ] || fail "a document is not known by its content"

# ---------------------------------------------------------------- the installed programs
home="$work/home"
elsewhere="$work/Anderswo"
docs="$work/Meine Schilder"
mkdir -p "$home" "$elsewhere/Quellen" "$docs" "$work/run"
chmod 700 "$work/run"
cp "$src/data/samples/schild.mor" "$docs/Bäckerei Müller.mor"
cp "$src/data/samples/schild.mor" "$docs/Schild für Größe 2.mor"
cp /usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1 "$elsewhere/Quellen/NSANS.t1"
cp /usr/share/fonts/type1/urw-base35/NimbusSans-Regular.afm "$elsewhere/Quellen/NSANS.afm"
cd "$elsewhere" || fail "no working directory"
export PATH="$usr/bin:$PATH" HOME="$home" XDG_RUNTIME_DIR="$work/run" XDG_DATA_DIRS="$usr/share:/usr/share" \
       MORVEK_PROBE="$work/probe.txt" ASAN_OPTIONS=detect_leaks=0
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -u
probe=$1 src=$2 out=$3 work=$4 apps=$5 share=$6
pid=0
. "$src/tests/smoke/probe_session.sh"
# As the shared one, but with no program to end before one started.
fail() {
  echo "FAIL: $*"; echo "--- program output:"; cat "$out/program.log"
  echo "--- the display $DISPLAY: $(xdotool getdisplaygeometry 2>&1)"
  [ "$pid" -gt 0 ] && kill "$pid" 2>/dev/null
  exit 1
}
# The program runs as gio launched it, a child of no shell of ours.
program_alive() {
  local st
  [ "$pid" != 0 ] && read -r -a st <"/proc/$pid/stat" 2>/dev/null && [ "${st[2]}" != Z ]
}
# Item $3 of the menu with the access key $2 in window $1, once the menu
# is open.
menu() {
  keys_to "$1" "alt+$2"
  wait_report menu.txt menus_open || fail "Alt+$2 opened no menu"
  xdotool key "$3"
}
lists() { grep -q "^entry	4	" "$work/probe.txt"; }
has_plotten() { grep -q "^item	[0-9]*	[0-9]*	[0-9]*	Plotten	" "$work/probe.txt"; }
nonempty() { [ -s "$1" ]; }
docs="$work/Meine Schilder"
job="$work/auftrag.plt"

# A document opened as the file manager opens it: through the entry.
gio launch "$apps/morvek7.desktop" "$docs/Bäckerei Müller.mor" >>"$out/program.log" 2>&1 ||
  fail "gio launch did not start the program"
win=$(wait_window "Bäckerei Müller") || fail "the document did not open in a window"
pid=$(xdotool getwindowpid "$win")
[ -n "$pid" ] || fail "no process for the document window"
# A second one while it runs: handed over, opened in the same program.
gio launch "$apps/morvek7.desktop" "$docs/Schild für Größe 2.mor" >>"$out/program.log" 2>&1 ||
  fail "the second gio launch failed"
second=$(wait_document "Schild für Größe 2") || fail "the second document did not open"
[ "$(xdotool getwindowpid "$second")" = "$pid" ] || fail "the second document opened in another process"
grep -qF "handed over by a later start: $docs/Schild für Größe 2.mor" "$out/program.log" ||
  fail "the running program was not handed the second document"
"$probe" shot root "$out/documents.png"
"$probe" close "$second"
wait_gone "Schild für Größe 2" || fail "the second document window stayed"

# The plotter selection lists the descriptions the installation ships.
menu "$win" d g
sel=$(wait_window "Plotterauswahl") || fail "Plotter-Einstellung... opened no plotter selection"
wait_report selection.txt lists || fail "the plotter selection lists nothing"
"$probe" shot "$sel" "$out/plotter-selection.png"
awk -F"\t" "\$1==\"entry\" && \$2==4 {print \$4}" "$work/probe.txt" | LC_ALL=C sort >"$out/listed.txt"
LC_ALL=C sed -n "s/^NAME=\"\(.*\)\".*/\1/p" "$share/plotter.def" | iconv -f CP1252 -t UTF-8 | LC_ALL=C sort >"$out/shipped.txt"
[ -s "$out/shipped.txt" ] || fail "no description in the installed plotter.def"
cmp -s "$out/listed.txt" "$out/shipped.txt" ||
  fail "the selection lists other plotters: $(diff "$out/shipped.txt" "$out/listed.txt")"
# The first plotter, its port a file.
keys_to "$sel" Home alt+s
port=$(wait_window "Einstellung Schnittstelle") || fail "Schnittstelle... opened no port dialog"
keys_to "$port" alt+d
xdotool type --delay 15 "$job"
xdotool key Return
wait_gone "Einstellung Schnittstelle" || fail "the port dialog did not close at Return"
keys_to "$sel" Return
wait_gone "Plotterauswahl" || fail "the plotter selection did not close at Return"

# Ctrl+P and "Plotten" in the plot window: the job, sent before the
# program goes back to its loop, arrives in the file.
keys_to "$win" ctrl+p
pw=$(wait_window " --> ") || fail "Ctrl+P opened no plot window"
wait_report plotwin.txt has_plotten || fail "the plot window has no button Plotten"
"$probe" shot "$pw" "$out/plot-window.png"
button=$(awk -F"\t" "\$1==\"item\" && \$5==\"Plotten\" {print int(\$6 + \$8 / 2), int(\$7 + \$9 / 2); exit}" "$work/probe.txt")
click_at $button || fail "the click on Plotten was not taken"
poll nonempty "$job" || fail "Plotten wrote nothing into $job"
cp "$job" "$out/job.plt"
first_init=$(awk "/^NAME=/{n++} n==1 && /^STRINIT=/{print; exit}" "$share/plotter.def" | sed "s/^STRINIT=\"\([^\"]*\)\".*/\1/")
case "$first_init" in
  *\\*) ;;  # escapes: the bytes are not compared
  *) [ "$(head -c ${#first_init} "$job")" = "$first_init" ] || fail "the job does not start with \"$first_init\"" ;;
esac
"$probe" close "$pw"
wait_gone " --> " || fail "the plot window stayed"

# The spacing editor: the font choice lists the shipped fonts; PLOT, named
# in the name field (which selects it in the list), opens in the editor.
menu "$win" b s
choice=$(wait_window "Spatiotabelle") || fail "the menu showed no font choice dialog"
wait_report choice.txt lists || fail "the font choice lists nothing"
"$probe" shot "$choice" "$out/font-choice.png"
for f in PLOT NIMBUSSANS NIMBUSSANSB; do
  grep -q "^entry	4	[0-9]*	$f\$" "$work/probe.txt" || fail "the font choice does not list $f"
done
font=PLOT
name=$(awk -F"\t" "\$1==\"control\" && \$2==13 {print int(\$5 + \$7 / 2), int(\$6 + \$8 / 2); exit}" "$work/probe.txt")
ok=$(awk -F"\t" "\$1==\"control\" && \$2==1 {print int(\$5 + \$7 / 2), int(\$6 + \$8 / 2); exit}" "$work/probe.txt")
xdotool mousemove $name click --repeat 3 1 type --delay 30 "$font"
click_at $ok || fail "the click on OK was not taken"
ed=$(wait_window "^$font\$") || fail "no spacing editor for $font"
report editor.txt || fail "no state report with the spacing editor"
"$probe" shot "$ed" "$out/spacing-editor.png"
"$probe" close "$ed"
wait_gone "^$font\$" || fail "the spacing editor stayed"

task=$(window_named "^Morvek")
[ -n "$task" ] || fail "no task window"
"$probe" close "$task"
poll program_ended || fail "the program did not end after its close box"
pid=0

# The installed converter, started in the folder of a Type 1 font, in the
# language of the main program (German, nothing else being set): "alle hinzufügen"
# and "Konvertierung starten"; the font arrives in the user'"'"'s fonts and
# the converter ends with 0 after its main dialog is closed. (It writes no
# state report: it is clicked where its layout puts the button once its
# dialog is drawn, and its keys go in order after the click.)
log="$out/program.log"
(cd "$work/Anderswo/Quellen" && exec morfconv >>"$log" 2>&1) &
pid=$!
dlg=$(wait_window "^Font-Konverter\$") || fail "the converter'"'"'s main dialog did not appear"
conv=$(window_named "^Morvek Converter\$")
[ -n "$conv" ] || fail "the converter'"'"'s task window is not shown"
shot_drawn "$dlg" "$out/converter-start.png" || fail "the converter'"'"'s main dialog is not drawn"
# "add all" (button 5) where the dialog'"'"'s layout puts it on the screen.
xdotool mousemove $("$src/tests/support/dialog_place.sh" "$src/fontconv/fconv_de.res" 2130 button 5 "$dlg") click 1
xdotool windowfocus --sync "$conv" 2>/dev/null
xdotool key --window "$conv" ctrl+s
target="$HOME/.local/share/morvek7/MorData/Fonts/NSANS.FNT"
poll nonempty "$target" || fail "the converter wrote no $target"
"$probe" shot "$dlg" "$out/converter.png"
[ "$(head -c 4 "$target")" = ffQQ ] || fail "the converted file is no font"
# The note that the conversion finished, closed with Return.
box=$(wait_window "^MorFconv\$") || fail "nothing said that the conversion finished"
xdotool windowfocus --sync "$box" 2>/dev/null
xdotool key --window "$box" Return
wait_gone "^MorFconv\$" || fail "the note of the end did not close at Return"
"$probe" close "$dlg"
poll program_ended || fail "the converter did not end after its main dialog was closed"
wait $pid
rc=$?
[ $rc -eq 0 ] || fail "the converter ended with $rc"
exit 0
' install "$probe" "$src" "$out" "$work" "$apps" "$usr/share/morvek7" || exit 1
echo "install test passed: $out"
