#!/usr/bin/env python3
"""Names, places and words a new user meets, in the real program, driven only by real X events.

A fresh home under Xvfb: a vectorised picture becomes a symbol that is found and drawn under the
name the symbol list shows; the file choosers start where the user's files are, also when the
settings of an earlier version name the program's own folder; message boxes and the converter
speak the program's words; a language pack's about box shows; and, under a window manager, the
task window is no empty area behind the documents and its start picture is centred on it.

usage: wordsandplaces.py PROGRAM X11PROBE INKBOX MORINFO SAMPLE OUTDIR [--wm] [--morfconv=PATH]
                         [--pack=PATH] STEP ...
Exit 0 when every step passed, 1 on a failure, 77 when a tool is missing outside CI.
"""
import os
import shutil
import struct
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import deskjob  # noqa: E402
import signjob  # noqa: E402
from signjob import Failure, click, control, focused, key, set_field, wait_for  # noqa: E402
from signjob import window_named, xdo  # noqa: E402

OBJ_LOGO, OBJ_GROUP = 2, 6
DLG_ABOUT, DLG_VECTORISE, DLG_NAME, DLG_SYMBOL = 9050, 1001, 141, 135
ID_OK, ID_NAME, ID_LOGO_LIST = 1, 4, 4
PACK_TITLE = "About Morvek (test pack)"
PACK_ID = 2  # the pack's language: English


def bitmap(path, w=160, h=100):
    """A 24-bit BMP: a black disc and a bar on white, 72 dpi (56 x 35 mm)."""
    row = (w * 3 + 3) // 4 * 4
    pix = bytearray()
    for y in range(h):
        line = bytearray()
        for x in range(w):
            dark = (x - 50) ** 2 + (y - 50) ** 2 < 35 ** 2 or (100 <= x < 145 and 20 <= y < 80)
            line += b"\x00\x00\x00" if dark else b"\xff\xff\xff"
        pix += line + b"\x00" * (row - len(line))
    head = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pix), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + 40 + len(pix), 0, 0, 54) + head + pix)


def geometry(win):
    """A window's place and size on the screen: x, y, width, height."""
    g = dict(line.split("=") for line in xdo("getwindowgeometry", "--shell", win).splitlines() if "=" in line)
    return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])


class Places(signjob.Job):
    def __init__(self, tools, out, with_wm, morfconv, pack):
        signjob.Job.__init__(self, tools, out)
        self.morfconv, self.pack = morfconv, pack
        self.wm = deskjob.WindowManager(self.home, out) if with_wm else None
        self.pictures = os.path.join(self.home, "Bilder")
        self.papers = os.path.join(self.home, "Dokumente")
        for d in (self.pictures, self.papers):
            os.makedirs(d)
        with open(os.path.join(self.home, ".config", "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOCUMENTS_DIR="$HOME/Dokumente"\nXDG_PICTURES_DIR="$HOME/Bilder"\n')
        self.settings = os.path.join(self.home, ".config", "morvek7", "MORVEK7.INI")
        os.makedirs(os.path.dirname(self.settings))

    def finish(self):
        if self.wm:
            self.wm.stop()

    def restart(self, *args):
        if self.prog:
            self.prog.quit()
        self.start(*args)

    def chooser_folder(self, what):
        r = self.prog.wait_report(what, lambda r: r.chooser and r.chooser["folder"])
        return r.chooser["folder"]

    # ------------------------------------------------------------ a vectorised picture as a symbol

    def step_symbol_name(self):
        """Datei > Vectorisieren on ~/Bilder/kitten.bmp, named "kitten" in the logos, on a page emptied
        after a click on the "Eingang" plate: the symbol list names it KITTEN, OK inserts a symbol that
        is found and drawn, and it comes down where the page is clicked then (once it landed at that
        click minus the plate's, off the page)."""
        bmp = os.path.join(self.pictures, "kitten.bmp")
        bitmap(bmp)
        self.restart(self.doc)
        self.win = self.doc_window("schild")
        r = self.prog.wait_report("the sample", lambda r: r.count > 0 and len(r.objects) == r.count)
        plates = [o for o in r.objects if o["type"] == OBJ_GROUP and not o["member"]]
        if not plates:
            raise Failure("no plate in the sample: %s" % r.objects)
        pl, pt, pr, pb = plates[0]["px"]
        click((pl + pr) // 2, (pt + pb) // 2)
        self.prog.wait_report("the plate selected", lambda r: r.document["selected"] == 1)
        focused(self.win)
        key("ctrl+a", "Delete")
        r = self.prog.wait_report("the page emptied", lambda r: r.count == 0)
        seen = len(r.messages)
        focused(self.win)
        key("alt+d", "v")
        self.choose_file("^Bilddatei auswählen$", bmp)
        dlg = self.prog.wait_dialog(DLG_VECTORISE)
        click(*control(dlg, ID_OK))
        dlg = self.prog.wait_dialog(DLG_NAME)
        set_field(dlg, ID_NAME, "kitten")
        click(*control(dlg, ID_OK))
        r = self.prog.wait_report("the symbol dialog listing the new logo",
                                  lambda r: r.dialog(DLG_SYMBOL) and "KITTEN" in
                                  r.dialog(DLG_SYMBOL).get("entries", {}).get(ID_LOGO_LIST, {}).values())
        self.shot("symbol-dialog")
        click(*control(r.dialog(DLG_SYMBOL), ID_OK))
        self.prog.wait_no_dialog(DLG_SYMBOL)
        r = self.prog.wait_report("the symbol in the document", lambda r: r.count == 1)
        if r.tells("nicht gefunden", seen) or r.boxes:
            raise Failure("the new symbol is not found: %s" % r.messages[seen:])
        # A click on the page: the symbol takes its place there if it waits for one; then nothing
        # stays selected over it (Bearbeiten > Nichts anwählen).
        l, t, rr, b = r.page_px
        width, height = r.page_mm
        at = (l + rr) // 2, (t + b) // 2
        click(*at)
        focused(self.win)
        key("ctrl+u")
        r = self.prog.wait_report("the symbol unselected", lambda r: r.count == 1 and r.document["selected"] == 0)
        sym = r.objects[0]
        # Where the symbol lies: the clicked pixel's millimetres, to a pixel.
        per_px = width / (rr - l), height / (b - t)
        want = (at[0] - l) * per_px[0], (b - at[1]) * per_px[1]
        if abs(sym["at"][0] - want[0]) > per_px[0] or abs(sym["at"][1] - want[1]) > per_px[1]:
            raise Failure("the symbol lies at %.1f/%.1f mm, the click was at %.1f/%.1f mm" %
                          (sym["at"][0], sym["at"][1], want[0], want[1]))
        l, t, rr, b = sym["px"]
        if sym["type"] != OBJ_LOGO or rr - l < 20 or b - t < 20:
            raise Failure("no symbol of a size on the screen: %s" % sym)
        png = self.shot("symbol-placed")
        ink = self.ink(png, sym["px"])
        if ink < (rr - l) * (b - t) // 10:
            raise Failure("the symbol at %s is not drawn (%d inked pixels)" % (sym["px"], ink))
        r = self.prog.report()
        if r.tells("nicht gefunden", seen):
            raise Failure("the symbol is not found: %s" % r.messages[seen:])

    # ------------------------------------------------------------ where the file choosers start

    def step_start_folders(self):
        """With settings an installed earlier version wrote (every folder the program's own), Ctrl+O,
        Ctrl+Shift+I and Ctrl+Shift+E start in the documents folder of user-dirs.dirs."""
        program_dir = os.path.dirname(os.path.realpath(self.prog_path))
        with open(self.settings, "w") as f:
            f.write("[Morvek]\r\n" + "".join("%s=%s\r\n" % (k, program_dir)
                                            for k in ("APPLDIR", "SPOOLDIR", "DOCDIR", "IMPDIR", "EXPDIR")))
        self.restart()
        task = window_named("^Morvek$")
        self.prog.wait_report("the program at rest", lambda r: r.open_boxes() == 0 or r.dialog(DLG_ABOUT))
        focused(task)
        key("Escape")  # the start picture goes
        focused(task)
        key("ctrl+o")
        folder = self.chooser_folder("the open dialog in a folder")
        self.shot("open-chooser")
        if folder != self.papers:
            raise Failure("Ctrl+O starts in %s, not in %s" % (folder, self.papers))
        self.choose_file("^Öffnen$", self.doc)
        self.win = self.doc_window("schild")
        for keys, title in (("ctrl+shift+i", "^Import$"), ("ctrl+shift+e", "^Export$")):
            focused(self.win)
            key(keys)
            folder = self.chooser_folder("the chooser of %s in a folder" % keys)
            self.shot("chooser-" + keys)
            if folder != self.papers:
                raise Failure("%s starts in %s, not in %s" % (keys, folder, self.papers))
            focused(window_named(title))
            key("Escape")
            self.prog.wait_report("the chooser closed", lambda r: not r.chooser)

    # ------------------------------------------------------------ words of boxes and of the converter

    def step_box_titles(self):
        """The save question of a changed document carries a title."""
        self.restart(self.doc)
        self.win = self.doc_window("schild")
        self.prog.wait_report("the sample", lambda r: r.count > 0 and len(r.objects) == r.count)
        focused(self.win)
        key("ctrl+a")
        key("Delete")
        self.prog.wait_report("the sample emptied", lambda r: r.count == 0)
        key("ctrl+F4")
        self.prog.wait_report("the save question", lambda r: r.boxes > 0)
        self.shot("save-question")
        # The box, open now, is found by its title.
        box = window_named("^Frage$", 20)
        focused(box)
        key("Escape")
        self.prog.wait_report("the question answered by cancel", lambda r: r.boxes == 0 and r.document)

    def step_converter_language(self):
        """MorFconv on a fresh home speaks the program's language: German."""
        if not self.morfconv:
            raise Failure("no converter given (--morfconv=PATH)")
        log = open(os.path.join(self.out, "morfconv.log"), "ab")
        proc = subprocess.Popen([self.morfconv], env=self.env, stdout=log, stderr=subprocess.STDOUT,
                                cwd=self.home)
        try:
            def caption():
                for name in ("Font-Konverter", "Font Converter"):
                    if xdo("search", "--onlyvisible", "--name", "^%s$" % name):
                        return name
                return None
            shown = wait_for("the converter's main dialog", caption)
            self.shot("converter")
            if shown != "Font-Konverter":
                raise Failure("the converter's dialog is %r, not the German 'Font-Konverter'" % shown)
        finally:
            signjob.stop_process(proc)

    # ------------------------------------------------------------ a language pack's about box

    def step_pack_title(self):
        """A pack in the user's language folder holding only the about box with its own title: the start
        picture shows that title."""
        if not self.pack:
            raise Failure("no language pack given (--pack=PATH)")
        folder = os.path.join(self.home, ".data", "morvek7", "language")
        os.makedirs(folder)
        shutil.copy(self.pack, os.path.join(folder, "test.so"))
        with open(os.path.join(folder, "test.res"), "w", encoding="utf-8") as f:
            f.write('dialog 9050 modeless center center 300 216 "%s"\n' % PACK_TITLE
                    + "  group 5 4 2 292 158 \"\"\n  picture 1 8 8 284 148 \"\"\n"
                    + "  button 2 8 8 284 148 \"Button1\" invisible\n  group 6 4 162 292 50 \"\"\n"
                    + "  text 3 8 170 284 12 \"\" center\n  text 4 8 182 284 12 \"\" center\n"
                    + "  text 7 8 194 284 12 \"\" center\nend\n")
        for p in (folder, os.path.join(folder, "test.so"), os.path.join(folder, "test.res")):
            os.chmod(p, 0o755 if os.path.isdir(p) else 0o644)
        with open(self.settings, "w") as f:
            f.write("[Morvek]\r\nLANGUAGESET=%d\r\n" % PACK_ID)
        self.restart()
        window_named("^Morvek$")  # (the state report answers once the program's windows are there)
        r = self.prog.wait_report("the start picture", lambda r: r.dialog(DLG_ABOUT))
        self.shot("pack-about")
        if r.dialog(DLG_ABOUT)["title"] != PACK_TITLE:
            raise Failure("the about box's title is %r, not the pack's %r" % (r.dialog(DLG_ABOUT)["title"],
                                                                             PACK_TITLE))
        os.remove(self.settings)
        shutil.rmtree(folder)

    # ------------------------------------------------------------ the task window

    def step_task_window(self):
        """The start picture is centred on the task window; while a document is open the task window is
        its menu bar alone, and it takes its place back when the last document closes."""
        self.restart()
        task = window_named("^Morvek$")
        r = self.prog.wait_report("the start picture", lambda r: r.dialog(DLG_ABOUT))
        self.shot("start")
        tx, ty, tw, th = geometry(task)
        about = [l.split("\t") for l in r.text.splitlines() if l.startswith("dialog\t%d\t" % DLG_ABOUT)][0]
        ax, ay, aw, ah = (int(v) for v in about[3:7])
        # The task window's place is the program's; the window manager's frame and the menu bar are
        # the desktop's, which the program learns only after the window has appeared.
        off = (ax + aw / 2 - (tx + tw / 2), ay + ah / 2 - (ty + th / 2))
        if abs(off[0]) > tw / 20 or abs(off[1]) > th / 10:
            raise Failure("the start picture %s is %s off the task window's centre %s" %
                          ((ax, ay, aw, ah), off, (tx, ty, tw, th)))
        # The keyboard moved to the task window without the user touching a key (a window manager
        # does so as the task window appears): the start picture stays, and the first key closes it.
        focused(task)
        if not self.prog.settled("the keyboard in the task window").dialog(DLG_ABOUT):
            raise Failure("the start picture closed when the keyboard went to the task window untouched")
        key("Escape")
        self.prog.wait_report("the start picture gone", lambda r: not r.dialog(DLG_ABOUT))
        focused(task)
        key("ctrl+o")
        self.choose_file("^Öffnen$", self.doc)
        self.win = self.doc_window("schild")
        strip = wait_for("the task window standing as its menu bar",
                         lambda: geometry(task) if geometry(task)[3] <= 60 else None)
        self.shot("with-document")
        print("task window with a document:", strip, "alone:", (tx, ty, tw, th))
        focused(self.win)
        key("ctrl+F4")
        signjob.no_window_named("schild")
        back = wait_for("the task window's place back", lambda: geometry(task) if geometry(task)[3] >= th - 4 else None)
        self.shot("without-document")
        if abs(back[2] - tw) > 4:
            raise Failure("the task window came back as %s, not %s" % (back, (tx, ty, tw, th)))


def main():
    if len(sys.argv) < 7:
        print(__doc__)
        return 2
    rest = sys.argv[7:]
    opts = {a.split("=", 1)[0]: a.split("=", 1)[1] for a in rest if a.startswith("--") and "=" in a}
    with_wm = "--wm" in rest
    steps = [a for a in rest if not a.startswith("--")]
    signjob.need("xdotool", *(["openbox", "xprop"] if with_wm else []))
    out = sys.argv[6]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    job = Places(sys.argv[1:6], out, with_wm, opts.get("--morfconv"), opts.get("--pack"))
    try:
        return signjob.run_steps(job, steps, out)
    finally:
        job.finish()


if __name__ == "__main__":
    sys.exit(main())
