#!/usr/bin/env python3
"""Dialogs that ask what they mean, keep the user's file and leave the window
as a whole paint shows it, in the real program, driven only by real X events,
each step from a fresh start on the sample:

- turn_prompt: "Manipulieren > Drehen..." on an object asks its question
  ("Bitte geben Sie den Drehwinkel ein:") above its field;
- ctab_save: in "Farbe...", a colour table opened from a file and saved by
  "Speichern...": the chooser proposes the table's own file, and a name typed
  without an extension is written with the table's (".ctb"), no file without
  it beside;
- guide_dialog: a guide moved by the "Hilfslinien" dialog: the window after
  OK shows what a forced repaint (Ctrl+R) shows, no old line where the dialog
  was and the new one whole (photographs);
- dimension_font: a dimension whose font is "Arial" (not installed here),
  its dialog opened and only "Nachkommastellen" changed: the saved file keeps
  "Arial" and takes the new count; the "Verschiebung" fields show "0";
- point_editor_repaint: in "Digitalisieren" on the sample's star, points
  taken by a band and deleted with Entf, then a click on the loop: after
  each the window shows what a forced repaint (Ctrl+R) shows (photographs);
- guide_turn: a guide dropped from the ruler and turned by its end handle:
  the window shows what a forced repaint shows, no handle left where the
  guide was (photographs).

The program runs under Xvfb without a window manager; xdotool sends keys
and clicks; the program's state report (MORVEK_PROBE, asked for with
SIGUSR1) tells where its windows, cells, dialogs and objects are; the
window's photographs are compared by PIL.

usage: keepjob.py PROGRAM X11PROBE INKBOX MORINFO SAMPLE OUTDIR [--wm] STEP ...
Exit 0 when every step passed, 1 on a failure, 77 when a tool is missing
outside CI (under CI=true a missing tool is a failure).
"""
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import deskjob  # noqa: E402
import signjob  # noqa: E402
from holdjob import OBJ_TEXT, OBJ_VECTOR, Hold  # noqa: E402
from scrolljob import run_desk_job  # noqa: E402
from signjob import Failure, centre, click, control, drag, key, move_pointer, set_field, xdo  # noqa: E402

TOOL_SELECT, TOOL_CLOSE_EDITOR, TOOL_DIGITIZE = 1, 3, 50
# The value dialog: its question.
DLG_VALUE, ID_VALUE_LABEL = 177, 5
# The colour dialog: "Öffnen...", "Speichern...".
DLG_COLOUR, ID_TABLE_OPEN, ID_TABLE_SAVE = 148, 11, 13
# The guide dialog: its list, the Y field and OK.
DLG_GUIDES, ID_GUIDE_LIST, ID_GUIDE_Y, ID_GUIDES_OK = 139, 4, 11, 1
# Counts the pixels of a box (left, top, right, bottom) that differ between two pictures.
DIFFERING = r"""
import sys
from PIL import Image
box = tuple(int(v) for v in sys.argv[3:7])
a, b = (Image.open(p).convert("RGB").crop(box) for p in sys.argv[1:3])
print(sum(1 for p, q in zip(a.getdata(), b.getdata()) if p != q))
"""
# The dimension tool, its palette's cell for a new dimension; the dimension dialog: its
# "Nachkommastellen", the "Verschiebung" fields (line, text X, text Y) and OK.
TOOL_DIMENSION, TOOL_NEW_DIMENSION = 49, 99
DLG_DIMENSION, ID_DIGITS, ID_DIMENSION_OK = 140, 1005, 1
ID_SHIFTS = (1065, 1066, 1067)
# The document's record of the dimension lines.
TAG_DIMENSIONS = struct.pack("<I", 0xE92E)
# Whether a pixel is dark (an outline drawn on the white page).
PIXEL = r"""
import sys
from PIL import Image
print(int(max(Image.open(sys.argv[1]).convert("RGB").getpixel((int(sys.argv[2]), int(sys.argv[3])))) < 128))
"""
TABLE = "Drei\r\n3\r\nDunkel,0,0,0,90\r\nHellrot,0,60,60,0\r\nRot,0,100,100,0\r\n"


def dimension_record(data):
    """Where the dimension record of a document's bytes starts, and its single dimension's font and
    decimals: tag, length, version, reserved; the list's length, version, flags and count; then the
    element's length and fields (92 bytes before the font's name, two strings, 72 bytes, the
    decimals)."""
    at = data.rfind(TAG_DIMENSIONS)
    if at < 0:
        raise Failure("the saved file holds no dimension record")
    count = struct.unpack_from("<i", data, at + 28)[0]
    if count != 1:
        raise Failure("the saved file holds %d dimensions, not one" % count)
    name_at = at + 128
    n = struct.unpack_from("<i", data, name_at)[0]
    font = data[name_at + 4:name_at + 4 + n].decode("cp1252")
    text_at = name_at + 4 + n
    digits_at = text_at + 4 + struct.unpack_from("<i", data, text_at)[0] + 72
    return at, font, struct.unpack_from("<i", data, digits_at)[0]


def with_dimension_font(data, font):
    """The document's bytes with its single dimension's font named font (the record's three lengths
    follow)."""
    at, old, _ = dimension_record(data)
    name_at = at + 128
    new = font.encode("cp1252")
    grow = len(new) - len(old.encode("cp1252"))
    out = bytearray(data[:name_at] + struct.pack("<i", len(new)) + new + data[name_at + 4 + len(old):])
    for length_at in (at + 4, at + 16, at + 32):
        struct.pack_into("<i", out, length_at, struct.unpack_from("<i", out, length_at)[0] + grow)
    return bytes(out)


class Keep(Hold):
    def views(self, r):
        """The document window's canvas and its top ruler, each as left, top, right, bottom on the
        screen."""
        lines = [l for l in r.text.splitlines() if l.startswith("view\t")]
        if not lines:
            raise Failure("the state report tells no canvas")
        v = [int(x) for x in lines[-1].split("\t")[1:9]]
        return tuple(v[0:4]), tuple(v[4:8])

    def differing(self, a, b, box):
        out = subprocess.run([deskjob.PYTHON, "-c", DIFFERING, a, b] + [str(v) for v in box], capture_output=True,
                             text=True)
        if out.returncode != 0:
            raise Failure("PIL: " + out.stderr)
        return int(out.stdout)

    # ------------------------------------------------------------ steps

    def step_turn_prompt(self):
        """"Drehen..." on a text shows its question above the field."""
        r = self.fresh()
        self.select_only(self.serif_text(r)["index"])
        self.menu_item("alt+m", "d")
        dlg = self.prog.wait_dialog(DLG_VALUE)
        self.shot("turn")
        asked = dlg["controls"].get(ID_VALUE_LABEL, {}).get("text")
        print("the turn dialog asks %r" % asked)
        if asked != "Bitte geben Sie den Drehwinkel ein:":
            raise Failure("the turn dialog asks %r" % asked)
        key("Escape")
        self.prog.wait_no_dialog(DLG_VALUE)

    def step_ctab_save(self):
        """A table opened in "Farbe..." and saved: its own file proposed; a name without an extension
        written with ".ctb"."""
        table = os.path.join(self.docs, "drei.ctb")
        with open(table, "w", encoding="cp1252", newline="") as f:
            f.write(TABLE)
        r = self.fresh()
        self.select_only(self.serif_text(r)["index"])
        self.menu_item("alt+m", "f", "Return")
        dlg = self.prog.wait_dialog(DLG_COLOUR)
        click(*control(dlg, ID_TABLE_OPEN))
        self.choose_file("ffnen", table)
        r = self.prog.wait_report("the table opened", lambda r: r.dialog(DLG_COLOUR) and not r.chooser)
        dlg = r.dialog(DLG_COLOUR)
        click(*control(dlg, ID_TABLE_SAVE))
        r = self.prog.wait_report("the save chooser", lambda r: r.chooser and r.chooser["folder"])
        proposed = os.path.basename(r.chooser["file"] or r.chooser["location"])
        print("the save chooser proposes %r in %s" % (proposed, r.chooser["folder"]))
        self.shot("ctab-save")
        if proposed != "drei.ctb":
            raise Failure("the save chooser proposes %r for the table's file drei.ctb" % proposed)
        self.choose_file("Sichern", os.path.join(self.docs, "farben2"), "ctrl+a")
        self.prog.wait_report("the table saved", lambda r: not r.chooser)
        written = sorted(n for n in os.listdir(self.docs) if n.startswith(("farben2", "drei")))
        print("the folder holds %s" % written)
        if written != ["drei.ctb", "farben2.ctb"]:
            raise Failure("saving the table as farben2 leaves %s" % written)
        # The table's name, its count and each colour's name and CMYK as opened (the writer adds
        # fields of its own after them).
        with open(os.path.join(self.docs, "farben2.ctb"), encoding="cp1252", newline="") as f:
            saved = [l.split(",")[:5] for l in f.read().split("\r\n") if l]
        if saved != [l.split(",") for l in TABLE.split("\r\n") if l]:
            raise Failure("farben2.ctb does not hold the table as it was opened: %s" % saved)
        key("Escape")
        self.prog.wait_no_dialog(DLG_COLOUR)

    def dropped_guide(self):
        """A fresh start, a guide dropped from the top ruler a third down the canvas; the canvas box,
        the guide's height on the screen and a photograph."""
        r = self.fresh()
        click(*centre(r.cells[TOOL_SELECT]))
        r = self.prog.settled("the selection tool chosen")
        (left, top, right, bottom), ruler = self.views(r)
        x, y = (left + right) // 2, top + (bottom - top) // 3
        drag(x, (ruler[1] + ruler[3]) // 2, x, y)
        move_pointer(right - 5, bottom - 5)
        self.prog.wait_report("the guide dropped", lambda r: r.document["modified"])
        return (left, top, right, bottom), y, self.shot("guide-dropped")

    def step_guide_dialog(self):
        """A guide dropped from the ruler, moved by the guide dialog: after OK the window shows what
        Ctrl+R shows."""
        (left, top, right, bottom), _, before = self.dropped_guide()
        signjob.focus(self.win)
        key("alt+shift+h")
        dlg = self.prog.wait_dialog(DLG_GUIDES)
        # The list's first row: the guide.
        lx, ly, lw, lh = dlg["controls"][ID_GUIDE_LIST]["box"]
        click(lx + lw // 2, ly + 8)

        def shown(r):
            d = r.dialog(DLG_GUIDES)
            return d and d["controls"][ID_GUIDE_Y]["text"].strip()
        dlg = self.prog.wait_report("the guide's place in the dialog", shown).dialog(DLG_GUIDES)
        y_mm = float(dlg["controls"][ID_GUIDE_Y]["text"].replace(",", "."))
        set_field(dlg, ID_GUIDE_Y, "%.1f" % (y_mm - 60))
        click(*control(dlg, ID_GUIDES_OK))
        self.prog.wait_no_dialog(DLG_GUIDES)
        move_pointer(right - 5, bottom - 5)
        r = self.prog.settled("the guide moved")
        box = self.views(r)[0]
        after_ok = self.shot("guide-after-ok")
        signjob.focus(self.win)
        key("ctrl+r")
        self.prog.settled("the window painted anew")
        repainted = self.shot("guide-repainted")
        if not self.differing(before, repainted, box):
            raise Failure("the guide dialog did not move the guide")
        n = self.differing(after_ok, repainted, box)
        print("the canvas %s after OK differs from its repaint in %d pixels" % (box, n))
        if n:
            raise Failure("after OK in the guide dialog %d pixels of the canvas differ from a repaint" % n)

    def palette_cell(self, r, tool):
        """Where the open palette's cell of a tool lies (the report's flyout lines), as left, top, width, height."""
        for line in r.text.splitlines():
            f = line.split("\t")
            if f[0] == "flyout" and int(f[3]) == tool:
                return tuple(int(v) for v in f[4:8])
        return None

    def new_dimension(self):
        """A dimension drawn with the dimension tool on a free stretch of the page; saved."""
        r = self.fresh()
        click(*centre(r.cells[TOOL_DIMENSION]))
        r = self.prog.settled("the dimension tool chosen")
        x, y = r.free_spot(60)
        # The palette opens at the right button's press; its release chooses the cell under it.
        xdo(*signjob.pointer_moves(x, y), "mousedown", 3)
        r = self.prog.wait_report("the dimension palette", lambda r: self.palette_cell(r, TOOL_NEW_DIMENSION))
        move_pointer(*centre(self.palette_cell(r, TOOL_NEW_DIMENSION)))
        xdo("mouseup", 3)
        self.prog.wait_report("the palette closed", lambda r: not self.palette_cell(r, TOOL_NEW_DIMENSION))
        click(x - 40, y)
        self.prog.settled("the dimension's start")
        click(x + 40, y)
        self.prog.wait_report("the dimension drawn", lambda r: r.document["modified"])
        self.saved()
        return x, y

    def step_dimension_font(self):
        """A dimension naming a font this machine lacks keeps it through its dialog, where only the
        decimals change; its shifts show as "0"."""
        x, y = self.new_dimension()
        with open(self.doc, "rb") as f:
            data = f.read()
        _, drawn_in, digits = dimension_record(data)
        print("the new dimension names %r, %d decimals" % (drawn_in, digits))
        self.prog.quit()
        self.prog = None
        signjob.no_window_named("schild")
        with open(self.doc, "wb") as f:
            f.write(with_dimension_font(data, "Arial"))
        self.open_sample()
        r = self.prog.wait_report("the document with the dimension", lambda r: r.count > 0)
        click(*centre(r.cells[TOOL_DIMENSION]))
        self.prog.settled("the dimension tool chosen")
        click(x, y, repeat=2)
        dlg = self.prog.wait_dialog(DLG_DIMENSION)
        self.shot("dimension-dialog")
        shifts = [dlg["controls"][c]["text"] for c in ID_SHIFTS]
        print("the dimension dialog shows the shifts %s" % shifts)
        wanted = (digits + 1) % 4
        set_field(dlg, ID_DIGITS, str(wanted))
        click(*control(dlg, ID_DIMENSION_OK))
        self.prog.wait_no_dialog(DLG_DIMENSION)
        self.prog.wait_report("the dimension changed", lambda r: r.document["modified"])
        self.saved()
        with open(self.doc, "rb") as f:
            _, font, got = dimension_record(f.read())
        print("saved: the dimension names %r, %d decimals" % (font, got))
        if font != "Arial" or got != wanted:
            raise Failure("after OK with only the decimals changed (to %d) the dimension names %r with %d "
                          "decimals, not 'Arial'" % (wanted, font, got))
        if shifts != ["0"] * 3:
            raise Failure("the dimension dialog shows the shifts as %s, not \"0\"" % shifts)

    def same_as_repaint(self, name, what):
        """The canvas photographed as it stands and after Ctrl+R: the pixels that differ."""
        r = self.prog.settled(what)
        box = self.views(r)[0]
        shown = self.shot(name)
        signjob.focus(self.win)
        key("ctrl+r")
        self.prog.settled("the window painted anew")
        repainted = self.shot(name + "-repainted")
        n = self.differing(shown, repainted, box)
        print("the canvas %s after %s differs from its repaint in %d pixels" % (box, what, n))
        return n, shown

    def step_point_editor_repaint(self):
        """The star in the point editor: points deleted with Entf, a click on its loop; the window
        after each as a whole repaint shows it."""
        r = self.fresh()
        star = self.top_objects(r, OBJ_VECTOR)[0]
        l, t, rr, b = star["px"]
        click((l + rr) // 2, (t + b) // 2)
        r = self.prog.wait_report("the star selected", lambda r: r.document["selected"] == 1)
        click(*centre(r.cells[TOOL_DIGITIZE]))
        r = self.prog.wait_report("the point editor", lambda r: TOOL_CLOSE_EDITOR in r.cells)
        before = self.shot("star-in-editor")
        # A band over the star's upper third takes its points there.
        drag(l - 10, t - 10, rr + 10, t + (b - t) // 3, steps=5)
        self.prog.settled("the points taken")
        signjob.focus(self.win)
        key("Delete")
        faults = []
        n, deleted = self.same_as_repaint("points-deleted", "the points deleted")
        if not self.differing(before, deleted, self.views(r)[0]):
            raise Failure("Entf on the points taken changed nothing on the screen")
        if n:
            faults.append("after Entf on points %d pixels differ from a repaint" % n)
        # A click on the loop's outline: on the star's left side at half its height.
        y = (t + b) // 2
        x = next((x for x in range(l - 2, rr) if self.on_outline(deleted, x, y)), None)
        if x is None:
            raise Failure("no outline of the star at y %d" % y)
        click(x, y)
        n, _ = self.same_as_repaint("loop-clicked", "the click on the loop")
        if n:
            faults.append("after a click on the loop %d pixels differ from a repaint" % n)
        if faults:
            raise Failure("; ".join(faults))
        click(*centre(r.cells[TOOL_CLOSE_EDITOR]))
        self.prog.wait_report("the point editor left", lambda r: TOOL_CLOSE_EDITOR not in r.cells)

    def on_outline(self, png, x, y):
        out = subprocess.run([deskjob.PYTHON, "-c", PIXEL, png, str(x), str(y)], capture_output=True, text=True)
        return out.stdout.strip() == "1"

    def step_guide_turn(self):
        """A guide turned by its end handle: the window after the release shows what Ctrl+R shows."""
        (left, top, right, bottom), y, before = self.dropped_guide()
        # The guide's right end handle lies inset from the canvas' edge; the pointer rests on it
        # before the press, as a hand's does.
        end = right - 11
        move_pointer(end, y)
        self.prog.settled("the pointer on the guide's end")
        drag(end, y, end - 60, y + (bottom - y) // 2, steps=6)
        move_pointer(right - 5, bottom - 5)
        n, turned = self.same_as_repaint("guide-turned", "the guide turned")
        if not self.differing(before, turned, (left, top, right, bottom)):
            raise Failure("the drag on the guide's end changed nothing on the screen")
        if n:
            raise Failure("after the guide was turned %d pixels of the canvas differ from a repaint" % n)


if __name__ == "__main__":
    sys.exit(run_desk_job(Keep, "keepjob"))
