#!/usr/bin/env python3
"""Dialogs a user can read and operate, in the real program, driven only by real X events.

The program runs under Xvfb with a fresh home, no language in its environment
(LANG=C), and a pictures folder that the desktop's user-dirs.dirs names. Its state
report (MORVEK_PROBE) tells the dialogs with their controls, the room their texts
take, the open file chooser and the plot window's panels; dialog_fit.py judges the
dialogs. A photograph of each step is kept in the output directory.

usage: dialogjob.py PROGRAM X11PROBE INKBOX MORINFO SAMPLE OUTDIR [STEP ...]
Exit 0 when every step passed, 1 on a failure, 77 when a tool is missing outside CI.
"""
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "smoke"))
import dialog_fit  # noqa: E402
import signjob  # noqa: E402
from signjob import Failure, centre, click, control, focus, key, type_text, window_named  # noqa: E402

PYTHON = "/usr/bin/python3"
TOOL_BITMAP = 41
DLG_BITMAP, DLG_LAYOUT, DLG_DOCINFO, DLG_STARTAPP = 155, 128, 203, 1003
ID_CANCEL, ID_PIXEL_WIDTH = 2, 11
# The side panel of the plot window.
PANEL_TEXT_BUTTON, PANEL_ICON_BUTTON, PANEL_COMBO, PANEL_TEXT_EDIT = 7, 6, 8, 16
PSP_TOOL, PSP_RESET_ORIGIN, PSP_POS_X, PSP_START, PSP_STOP = 2, 10, 11, 25, 26


def fit_faults(report, rid):
    for d in dialog_fit.parse(report.text):
        if d["id"] == rid:
            return dialog_fit.faults(d)
    raise Failure("dialog %d is not in the report" % rid)


class DialogJob(signjob.Job):
    def __init__(self, tools, out):
        signjob.Job.__init__(self, tools, out)
        self.pictures = os.path.join(self.home, "Bilder")
        os.makedirs(self.pictures)
        with open(os.path.join(self.home, ".config", "user-dirs.dirs"), "w") as f:
            f.write('XDG_DESKTOP_DIR="$HOME/Desktop"\nXDG_PICTURES_DIR="$HOME/Bilder"\n')
        # No language in the environment: the program speaks its own.
        for var in ("LANGUAGE", "LC_ALL", "LC_MESSAGES"):
            self.env.pop(var, None)
        self.env["LANG"] = "C"

    def check_fit(self, rid, name):
        # a report with the dialog in it comes once the program has laid it out and painted it
        r = self.prog.wait_report("dialog %d laid out" % rid, lambda r: r.dialog(rid) is not None)
        self.shot(name)
        faults = fit_faults(r, rid)
        if faults:
            raise Failure("dialog %d (%s) does not show its texts cleanly:\n  %s" % (rid, name, "\n  ".join(faults)))
        return r

    def step_bitmap_chooser(self):
        """The bitmap tool's file choice: in German, every picture first, in the pictures folder, then in the last one."""
        photos = os.path.join(self.work, "Fotos")
        os.makedirs(photos)
        png = os.path.join(photos, "rot.png")
        subprocess.run([PYTHON, "-c", "import sys\nfrom PIL import Image\n"
                        "Image.new('RGB',(300,150),(230,20,20)).save(sys.argv[1],dpi=(300,300))", png], check=True)
        r = self.prog.report()
        click(*centre(r.cells[TOOL_BITMAP]))
        self.prog.wait_dialog(DLG_BITMAP)
        # (GTK names the folder once it has begun to read it.)
        r = self.prog.wait_report("the bitmap file choice in a folder", lambda r: r.chooser and r.chooser["folder"])
        self.shot("bitmap-chooser")
        c = r.chooser
        want = {"accept": "Öffnen", "cancel": "Abbrechen", "folder": self.pictures, "filter": 0}
        got = {k: c[k] for k in want}
        if got != want or not c["filters"] or not c["filters"][0].startswith("Alle Bilder"):
            raise Failure("the file choice shows %s with the filters %s, not %s and every picture first" %
                          (got, c["filters"], want))
        for t in ("TIFF", "JPG", "BMP", "GIF", "PNG"):
            if not any(f.startswith(t) or f.startswith(" " + t) for f in c["filters"]):
                raise Failure("no filter of %s files among %s" % (t, c["filters"]))
        self.choose_file("^Bitmap$", png)
        self.prog.wait_report("the picture's size in the dialog", lambda r: r.dialog(DLG_BITMAP) and not r.chooser and
                              r.dialog(DLG_BITMAP)["controls"][ID_PIXEL_WIDTH]["text"].strip() == "300")
        r = self.check_fit(DLG_BITMAP, "bitmap-dialog")
        click(*control(r.dialog(DLG_BITMAP), ID_CANCEL))
        self.prog.wait_no_dialog(DLG_BITMAP)
        # The next choice starts where the last picture came from.
        click(*centre(r.cells[TOOL_BITMAP]))
        r = self.prog.wait_report("the file choice again in a folder", lambda r: r.chooser and r.chooser["folder"])
        if r.chooser["folder"] != photos:
            raise Failure("the second file choice starts in %s, not in %s" % (r.chooser["folder"], photos))
        focus(window_named("^Bitmap$"))
        key("Escape")
        self.prog.wait_no_dialog(DLG_BITMAP)

    def open_from_menu(self, keys, rid, name):
        focus(self.win)
        self.menu_item(*keys)
        return self.check_fit(rid, name)

    def step_dialogs_fit(self):
        """The page layout, the document information and the programs' dialog show their texts whole."""
        self.open_from_menu(("alt+d", "l"), DLG_LAYOUT, "layout")
        key("Escape")
        self.prog.wait_no_dialog(DLG_LAYOUT)
        self.open_from_menu(("alt+d", "m"), DLG_DOCINFO, "docinfo")
        key("Escape")
        self.prog.wait_no_dialog(DLG_DOCINFO)
        # "Hilfsmittel" answers its own access key; "Bearbeiten..." is its first item.
        self.open_from_menu(("alt+l", "Return"), DLG_STARTAPP, "programs")
        key("Escape")
        self.prog.wait_no_dialog(DLG_STARTAPP)

    def side_panel(self, r):
        for p in r.panels:
            if "01 HPGL" in p["window"] and any(it["id"] == PSP_START and it["type"] == PANEL_TEXT_BUTTON
                                                 for it in p["items"]):
                return {it["id"]: it for it in p["items"]}
        return None

    def step_plot_window(self):
        """The plot window: a cutter starts with its knife, every button is labelled and inside, the keyboard reaches it all."""
        # The job goes to a file, so that the window does not wait for a plotter.
        self.choose_plotter_and_port("file", os.path.join(self.work, "auftrag.plt"))
        focus(self.win)
        key("ctrl+p")
        pw = window_named("Schneideplotter 01 HPGL")
        r = self.prog.wait_report("the plot window's side panel", lambda r: self.side_panel(r) is not None)
        self.shot("plot-window")
        items = self.side_panel(r)
        if items[PSP_TOOL]["text"] != "Messer":
            raise Failure("the cutter's tool list shows %r, not the knife" % items[PSP_TOOL]["text"])
        for it in items.values():
            if it["type"] == PANEL_TEXT_BUTTON and it["placed"] and not it["text"].strip():
                raise Failure("the side panel shows a button without a text: %s" % it)
        cx, cy, cw, ch = self.plot_client(pw)
        placed = [it for it in items.values() if it["placed"]]
        for it in placed:
            x, y, w, h = it["box"]
            if x < cx or y < cy or x + w > cx + cw or y + h > cy + ch:
                raise Failure("side panel item %d (%s) at %s leaves the window %s" % (it["id"], it["text"], it["box"],
                                                                                       (cx, cy, cw, ch)))
        # The keyboard: the job position has it; Shift+Tab reaches the reset button, Space presses it.
        if not items[PSP_POS_X]["focus"]:
            raise Failure("the job position does not have the keyboard at the start")
        focus(pw)
        key("ctrl+a")
        type_text("25")
        key("Return")
        self.prog.wait_report("the job at x 25", lambda r: self.side_panel(r)[PSP_POS_X]["text"].startswith("25"))
        key("shift+Tab")
        r = self.prog.wait_report("the reset button with the keyboard",
                                  lambda r: self.side_panel(r)[PSP_RESET_ORIGIN]["focus"])
        key("space")
        self.prog.wait_report("the job back at x 0", lambda r: self.side_panel(r)[PSP_POS_X]["text"].startswith("0"))
        # Tab goes on to the lists; the arrows choose in them.
        # (Each Tab is waited for: a report may come before the key is seen.)
        at = self.keyboard_item(self.prog.report())
        for _ in range(40):
            key("Tab")
            before = at
            r = self.prog.wait_report("the next item with the keyboard", lambda r: self.keyboard_item(r) != before)
            at = self.keyboard_item(r)
            if self.side_panel(r)[PSP_TOOL]["focus"]:
                break
        else:
            raise Failure("Tab never reached the tool list")
        key("Down")  # "Autom. Werkzeugwahl", "Messer", "Stift"
        self.prog.wait_report("the pen chosen with the keyboard", lambda r: self.side_panel(r)[PSP_TOOL]["text"] == "Stift")
        self.shot("plot-window-keys")
        # Alt with the stop button's access key closes the window.
        if items[PSP_STOP]["access"] != "s":
            raise Failure("the stop button has the access key %r" % items[PSP_STOP]["access"])
        key("alt+s")
        signjob.no_window_named("Schneideplotter 01 HPGL")
        self.win = self.doc_window("schild")

    def keyboard_item(self, r):
        """The plot window's panel item that has the keyboard: (panel, id), None when none has."""
        for n, p in enumerate(r.panels):
            if "01 HPGL" in p["window"]:
                for it in p["items"]:
                    if it["focus"]:
                        return n, it["id"]
        return None

    def plot_client(self, pw):
        out = signjob.xdo("getwindowgeometry", "--shell", pw)
        g = dict(line.split("=") for line in out.splitlines() if "=" in line)
        return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])


def main():
    return signjob.main_of(DialogJob, ("start", "bitmap_chooser", "dialogs_fit", "plot_window"), "xdotool", python_modules=("PIL",), python=PYTHON)


if __name__ == "__main__":
    sys.exit(main())
