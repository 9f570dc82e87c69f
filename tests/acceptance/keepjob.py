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
  was and the new one whole (photographs).

The program runs under Xvfb without a window manager; xdotool sends keys
and clicks; the program's state report (MORVEK_PROBE, asked for with
SIGUSR1) tells where its windows, cells, dialogs and objects are; the
window's photographs are compared by PIL.

usage: keepjob.py PROGRAM X11PROBE INKBOX MORINFO SAMPLE OUTDIR [--wm] STEP ...
Exit 0 when every step passed, 1 on a failure, 77 when a tool is missing
outside CI (under CI=true a missing tool is a failure).
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import deskjob  # noqa: E402
import signjob  # noqa: E402
from holdjob import OBJ_TEXT, Hold  # noqa: E402
from scrolljob import run_desk_job  # noqa: E402
from signjob import Failure, centre, click, control, drag, key, move_pointer, set_field  # noqa: E402

TOOL_SELECT = 1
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
TABLE = "Drei\r\n3\r\nDunkel,0,0,0,90\r\nHellrot,0,60,60,0\r\nRot,0,100,100,0\r\n"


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

    def step_guide_dialog(self):
        """A guide dropped from the ruler, moved by the guide dialog: after OK the window shows what
        Ctrl+R shows."""
        r = self.fresh()
        click(*centre(r.cells[TOOL_SELECT]))
        r = self.prog.settled("the selection tool chosen")
        (left, top, right, bottom), ruler = self.views(r)
        x, y = (left + right) // 2, top + (bottom - top) // 3
        drag(x, (ruler[1] + ruler[3]) // 2, x, y)
        move_pointer(right - 5, bottom - 5)
        self.prog.wait_report("the guide dropped", lambda r: r.document["modified"])
        before = self.shot("guide-dropped")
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


if __name__ == "__main__":
    sys.exit(run_desk_job(Keep, "keepjob"))
