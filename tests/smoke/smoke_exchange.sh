#!/bin/bash
# Import and export through the menus of the program on a virtual display,
# driven only with keys and clicks (xdotool), with a fresh home:
#  - Ctrl+Shift+I, the GTK file chooser (in the import folder of the
#    settings, the kind "Punktdaten" chosen with its mnemonic Alt+P) and the
#    point-data dialog import a DXF drawing written by ezdxf (a circle and a
#    closed polyline), then an EPS file (a filled path of curves);
#  - Ctrl+Shift+E and the export options export the selected import to DXF
#    and to EPS: ezdxf audits the DXF and measures it, ghostscript measures
#    the EPS; each export's size matches its source within 0.1 mm;
#  - a text file named ".dxf" given to the import, and a cut copy of the
#    sample and the same text given to Ctrl+O, are refused with a message;
#    the program keeps running and the document is not marked modified.
# Arguments: the program, the window probe, a directory for what the test
# leaves. Under CI=true a missing tool fails the test instead of skipping it.
set -u
prog=$1 probe=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
missing=""
for tool in xvfb-run xdotool gs; do command -v $tool >/dev/null || missing="$missing $tool"; done
/usr/bin/python3 -c 'import ezdxf' 2>/dev/null || missing="$missing python3-ezdxf"
if [ -n "$missing" ]; then
  echo "missing:$missing"
  [ "${CI:-}" = "true" ] && exit 1
  exit 77
fi
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d -t "morvek-smoke-exchange-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config/morvek7" "$work/data" "$work/run" "$work/Schilder" "$work/Import" "$work/Export"
chmod 700 "$work/run"
doc="$work/Schilder/schild.mor"
cp "$here/../../data/samples/schild.mor" "$doc" || { echo "FAIL: no sample document"; exit 1; }
printf '[Morvek]\r\nIMPDIR=%s\r\nEXPDIR=%s\r\nDOCDIR=%s\r\n' "$work/Import" "$work/Export" "$work/Schilder" \
  >"$work/config/morvek7/MORVEK7.INI"
/usr/bin/python3 "$here/exchange_files.py" dxf "$work/Import/zeichnung.dxf" eps "$work/Import/tropfen.eps" \
  >"$out/source-dxf.txt" || exit 1
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox "$work/Import/tropfen.eps" >"$out/source-eps.txt" 2>&1 || exit 1
printf 'Dies ist keine Zeichnung.\n' >"$work/Import/notiz.dxf"
head -c $(($(stat -c %s "$doc") / 2)) "$doc" >"$work/Schilder/halb.mor"
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" \
       XDG_CACHE_HOME="$work/cache"
export ASAN_OPTIONS=detect_leaks=0 MORVEK_PROBE="$work/probe.txt"

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -u
prog=$1 probe=$2 out=$3 doc=$4 work=$5 here=$6
. "$here/probe_session.sh"
# Clicks control $2 of dialog $1 where a fresh state report places it.
press() {
  wait_report "dialog-$1.txt" has_dialog "$1" || fail "dialog $1 is not shown"
  click "$1" "$2" || fail "dialog $1 has no control $2"
}

"$prog" "$doc" >"$out/program.log" 2>&1 &
pid=$!
win=$(wait_document "schild") || fail "the document window did not appear"

# Import a file as point data: the chooser opens in the import folder, the
# kind is chosen with Alt+P and Down, the path typed after Ctrl+L; in the
# point-data dialog the X field is clicked and given a position, then
# Return (OK).
import_file() {
  keys_to "$win" ctrl+shift+i
  local dlg
  dlg=$(wait_window "^Import$") || fail "the import chooser did not appear ($1)"
  wait_report "import-$2.txt" shows_chooser "^Import$" || fail "the import chooser is not in the report ($1)"
  "$probe" shot "$dlg" "$out/import-chooser-$2.png"
  keys_to "$dlg" alt+p Down
  type_path "$dlg" "$1"
  xdotool key Return
  local pd
  pd=$(wait_window "^Punktdaten$") || fail "the point-data dialog did not appear ($1)"
  # The X field (7); Return is OK.
  wait_report "point-data-dialog-$2.txt" placing || fail "the point-data dialog is not in the report ($1)"
  type_into 143 7 20 || fail "the point-data dialog has no X field ($1)"
  x_is_20() { [ "$(control_number 143 7)" = 20 ]; }
  wait_report "point-data-$2.txt" x_is_20 || fail "the X field does not hold 20 ($1)"
  "$probe" shot "$pd" "$out/point-data-$2.png"
  keys_to "$pd" Return
  wait_gone "^Punktdaten$" || fail "the point-data dialog stayed open ($1)"
}

# Export what is selected: Ctrl+Shift+E, the name typed over the one
# offered, Return; in the options "Nur selektierte Felder" ticked (the
# switch is kept, so only the first export turns it on), then Return (OK).
exports=0
export_file() {
  keys_to "$win" ctrl+shift+e
  local dlg
  dlg=$(wait_window "^Export$") || fail "the export chooser did not appear ($1)"
  focus_window "$dlg" || fail "the export chooser does not take the keys"
  type_over "$1" || fail "the export chooser did not take the name typed"
  xdotool key Return
  local opt
  opt=$(wait_window "Export Optionen") || fail "the export options did not appear ($1)"
  # "Nur selektierte Felder" (1052) is ticked, then Return is OK.
  [ $exports -eq 0 ] && press 169 1052
  exports=$((exports + 1))
  "$probe" shot "$opt" "$out/export-options.png"
  keys_to "$opt" Return
  wait_gone "Export Optionen" || fail "the export options stayed open ($1)"
  exported() { [ -s "$1" ] && lacks_window "Export Optionen"; }
  poll exported "$1" || fail "nothing was exported to $1"
  # The file is written whole before the program listens again.
  report "exported-$exports.txt" || fail "no state report after the export"
}
# Width and height of a box line "B x0 y0 x1 y1" or of ghostscript'"'"'s
# high-resolution box (points, given in mm).
size_of() { awk "/^B /{printf \"%.4f %.4f\", \$4-\$2, \$5-\$3} /HiResBoundingBox/{printf \"%.4f %.4f\", (\$4-\$2)*25.4/72, (\$5-\$3)*25.4/72}" "$1"; }
same_size() {
  awk -v a="$1" -v b="$2" "BEGIN{split(a,p,\" \"); split(b,q,\" \"); d1=p[1]-q[1]; d2=p[2]-q[2];
    if (d1<0) d1=-d1; if (d2<0) d2=-d2; exit !(p[1]>1 && d1<=0.1 && d2<=0.1)}"
}

import_file "$work/Import/zeichnung.dxf" dxf
export_file "$work/Export/zeichnung.dxf"
/usr/bin/python3 "$here/exchange_files.py" check "$work/Export/zeichnung.dxf" >"$out/export-dxf.txt" 2>&1 \
  || fail "ezdxf cannot read the exported DXF: $(cat "$out/export-dxf.txt")"
grep -q "^A 0$" "$out/export-dxf.txt" || fail "the audit of the exported DXF found errors: $(cat "$out/export-dxf.txt")"
src=$(size_of "$out/source-dxf.txt"); got=$(size_of "$out/export-dxf.txt")
same_size "$src" "$got" || fail "the DXF import and export changed its size: $src -> $got"
echo "DXF: source $src mm, imported and exported $got mm"
export_file "$work/Export/zeichnung.eps"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox "$work/Export/zeichnung.eps" >"$out/export-eps-of-dxf.txt" 2>&1 \
  || fail "ghostscript cannot read the exported EPS: $(cat "$out/export-eps-of-dxf.txt")"
got=$(size_of "$out/export-eps-of-dxf.txt")
same_size "$src" "$got" || fail "the EPS export of the DXF import has another size: $src -> $got"
echo "EPS of the DXF import: $got mm"

import_file "$work/Import/tropfen.eps" eps
export_file "$work/Export/tropfen.eps"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox "$work/Export/tropfen.eps" >"$out/export-eps.txt" 2>&1 \
  || fail "ghostscript cannot read the exported EPS: $(cat "$out/export-eps.txt")"
src=$(size_of "$out/source-eps.txt"); got=$(size_of "$out/export-eps.txt")
same_size "$src" "$got" || fail "the EPS import and export changed its size: $src -> $got"
echo "EPS: source $src mm, imported and exported $got mm"
"$probe" shot "$win" "$out/document.png"

# Saved, so that the mark of a modified document can be watched.
keys_to "$win" ctrl+s
wait_report saved.txt doc_is modified = 0 || fail "the saved document is still marked modified"
case "$(xdotool getwindowname "$win")" in *"*"*) fail "the saved document is still marked modified in its title" ;; esac

# A text file named .dxf through the import: a message, nothing changed.
keys_to "$win" ctrl+shift+i
dlg=$(wait_window "^Import$") || fail "the import chooser did not appear (text file)"
type_path "$dlg" "$work/Import/notiz.dxf"
xdotool key Return
wait_gone "^Import$" || fail "the import chooser stayed open (text file)"
# The message box ("Hinweis") names the file; OK closes it.
wait_report text-as-dxf.txt has_dialog 9053 || fail "no message for the text file named .dxf"
"$probe" shot root "$out/text-as-dxf.png"
click 9053 1 || fail "the message did not take the click on OK"
wait_report text-as-dxf-closed.txt lacks_dialog 9053 || fail "the message did not close"
doc_is modified = 0 || fail "the refused import marked the document modified"
case "$(xdotool getwindowname "$win")" in *"*"*) fail "the refused import marked the document modified" ;; esac

# A cut copy of the sample and the text named .dxf through Ctrl+O: a
# message each, no new window, the document in front unchanged.
for bad in "$work/Schilder/halb.mor" "$work/Import/notiz.dxf"; do
  keys_to "$win" ctrl+o
  dlg=$(wait_window "ffnen") || fail "the open dialog did not appear ($bad)"
  type_path "$dlg" "$bad"
  xdotool key Return
  wait_report "open-$(basename "$bad").txt" has_dialog 9053 || fail "no message for $bad"
  "$probe" shot root "$out/open-$(basename "$bad").png"
  click 9053 1 || fail "the message for $bad did not take the click on OK"
  wait_report "open-$(basename "$bad")-closed.txt" lacks_dialog 9053 || fail "the message for $bad did not close"
  [ -z "$(xdotool search --onlyvisible --name "$(basename "$bad")" 2>/dev/null)" ] || fail "a window opened for $bad"
  doc_is modified = 0 || fail "opening $bad marked the document modified"
  case "$(xdotool getwindowname "$win")" in *"*"*) fail "opening $bad marked the document modified" ;; esac
done

stop_program
exit 0
' smoke "$prog" "$probe" "$out" "$doc" "$work" "$here" || exit 1
echo "exchange smoke test passed: $out"
