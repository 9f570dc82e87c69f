#!/usr/bin/env python3
"""Bitmaps in the real program, driven only by real X events: a PNG placed
with the bitmap tool through its dialog and the file dialog, shown on the
page, saved and reopened in its place, and the page exported as PNG, JPG and
PDF through the Export menu; the exports are read back by PIL and poppler.
Reopened after the picture was moved away, the document offers the stored
size and removes the object as one undoable change on Escape.

usage: bitmapjob.py PROGRAM X11PROBE INKBOX MORINFO SAMPLE OUTDIR
Exit 0 when every step passed, 1 on a failure, 77 when a tool is missing
outside CI.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import signjob  # noqa: E402
from signjob import Failure, centre, click, control, focus, key, set_field, wait_for, xdo  # noqa: E402

PYTHON = "/usr/bin/python3"
TOOL_BITMAP = 41
DLG_BITMAP = 155
# The message box that warns of missing fonts and pictures.
DLG_NOTE = 9053
ID_OK, ID_X, ID_Y, ID_HEIGHT, ID_WIDTH, ID_PIXEL_WIDTH = 1, 5, 6, 7, 8, 11
OBJ_BITMAP = 4
RED = (230, 20, 20)


def pil(script, *args):
    r = subprocess.run([PYTHON, "-c", script] + list(args), capture_output=True, text=True)
    if r.returncode != 0:
        raise Failure("PIL: " + r.stderr[-400:])
    return r.stdout.strip()


def colour_at(png, x, y):
    return tuple(int(v) for v in pil("import sys\nfrom PIL import Image\n"
                                     "print(*Image.open(sys.argv[1]).convert('RGB').getpixel((int(sys.argv[2]),int(sys.argv[3]))))",
                                     png, str(x), str(y)).split())


def reddish(c):
    return c[0] > 180 and c[1] < 90 and c[2] < 90


class BitmapJob(signjob.Job):
    def step_place(self):
        """The bitmap tool, its dialog and the file dialog place a PNG at x 20, y 20, 40 mm high."""
        self.png = os.path.join(self.work, "foto.png")
        pil("import sys\nfrom PIL import Image\nImage.new('RGB',(300,150),(%d,%d,%d)).save(sys.argv[1],dpi=(300,300))" % RED,
            self.png)
        r = self.prog.report()
        before = r.count
        if TOOL_BITMAP not in r.cells:
            raise Failure("no bitmap tool in the strip: %s" % sorted(r.cells))
        click(*centre(r.cells[TOOL_BITMAP]))
        self.prog.wait_dialog(DLG_BITMAP)
        self.choose_file("^Bitmap$", self.png)
        dlg = self.prog.wait_report("the file's size in the dialog", lambda r: r.dialog(DLG_BITMAP) and
                                    r.dialog(DLG_BITMAP)["controls"][ID_PIXEL_WIDTH]["text"].strip() == "300")
        dlg = dlg.dialog(DLG_BITMAP)
        set_field(dlg, ID_HEIGHT, "40")
        set_field(dlg, ID_X, "20")
        set_field(dlg, ID_Y, "20")
        click(*control(dlg, ID_OK))
        self.prog.wait_no_dialog(DLG_BITMAP)
        r = self.prog.wait_report("a new bitmap object", lambda r: r.count == before + 1)
        bitmaps = [o for o in r.objects if o["type"] == OBJ_BITMAP]
        if not bitmaps:
            raise Failure("no bitmap object among %s" % [o["type"] for o in r.objects])
        top, left, bottom, right = bitmaps[0]["mm"]
        if abs(left - 20) > 0.01 or abs(bottom - 20) > 0.01 or abs(top - bottom - 40) > 0.01 or abs(right - left - 80) > 0.01:
            raise Failure("the bitmap lies at %s, not at 20, 20 with 80 x 40 mm" % (bitmaps[0]["mm"],))
        self.bitmap_mm = bitmaps[0]["mm"]
        c = self.colour_shown("bitmap", bitmaps[0])
        if not reddish(c):
            raise Failure("the bitmap's middle shows %s on the screen" % (c,))
        print("bitmap placed at", self.bitmap_mm, "showing", c)

    def colour_shown(self, name, obj):
        """The colour the screen shows in the middle of the object, once the program has painted it."""
        self.prog.settled("the window painted")
        return colour_at(self.shot(name), *centre_px(obj["px"]))

    def step_export(self):
        """Export as PNG, JPG and PDF: the picture has the page's proportions and the bitmap where it lies."""
        r = self.prog.report()
        pw, ph = r.page_mm
        top, left, bottom, right = self.bitmap_mm
        fx, fy = (left + right) / 2 / pw, 1 - (top + bottom) / 2 / ph
        for ext in ("png", "jpg"):
            path = os.path.join(self.work, "proof." + ext)
            self.export_picture(path)
            w, h = (int(v) for v in pil("import sys\nfrom PIL import Image\nprint(*Image.open(sys.argv[1]).size)", path).split())
            if max(w, h) % 500 or abs(w / h - pw / ph) > 0.01:
                raise Failure("the %s export is %d x %d pixels for a %.0f x %.0f mm page" % (ext, w, h, pw, ph))
            c = colour_at(path, int(w * fx), int(h * fy))
            if not reddish(c):
                raise Failure("the %s export shows %s where the bitmap lies" % (ext, c))
            print(ext, "export", w, "x", h, "bitmap colour", c)
        pdf = os.path.join(self.work, "proof.pdf")
        self.export_picture(pdf)
        info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
        size = [l for l in info.splitlines() if l.startswith("Page size:")]
        want = "%.2f x %.2f" % (pw * 72 / 25.4, ph * 72 / 25.4)
        if not size or "%.2f x %.2f" % tuple(float(v) for v in size[0].split()[2:5:2]) != want:
            raise Failure("the PDF's page is %s, not %s pts" % (size, want))
        base = os.path.join(self.work, "pdfpage")
        subprocess.run(["pdftoppm", "-png", "-singlefile", "-r", "36", pdf, base], check=True)
        w, h = (int(v) for v in pil("import sys\nfrom PIL import Image\nprint(*Image.open(sys.argv[1]).size)", base + ".png").split())
        c = colour_at(base + ".png", int(w * fx), int(h * fy))
        if not reddish(c):
            raise Failure("the PDF shows %s where the bitmap lies" % (c,))
        print("pdf", size[0], "bitmap colour", c)

    def export_picture(self, path):
        self.name_export(path)

        # A picture asks for its output quality: the offered one is taken.
        # The question is answered once and waited out: on a busy machine it
        # may still be shown a moment after Return, and a window about to
        # close never takes the keyboard.
        def written():
            if os.path.exists(path) and os.path.getsize(path) > 0:
                return True
            ids = xdo("search", "--onlyvisible", "--name", "^Ausgabequalit").split()
            if ids:
                focus(ids[-1])
                key("Return")
                signjob.no_window_named("^Ausgabequalit")
            return False

        wait_for("the exported " + path, written, step=0.5)
        # written before the program goes back to its loop, which the report waits for
        self.prog.settled("the export written")

    def step_save_reopen(self):
        """Saved and reopened, the bitmap is where it was and shows again."""
        saved = os.path.join(self.docs, "foto.mor")
        self.save_as(saved)
        types = self.read_doc(saved)
        if OBJ_BITMAP not in types:
            raise Failure("the saved file holds %s" % types)
        signjob.Job.step_save_reopen(self)
        r = self.prog.report()
        bitmaps = [o for o in r.objects if o["type"] == OBJ_BITMAP]
        if not bitmaps or any(abs(a - b) > 0.01 for a, b in zip(bitmaps[0]["mm"], self.bitmap_mm)):
            raise Failure("reopened, the bitmap lies at %s, before at %s" % (bitmaps and bitmaps[0]["mm"], self.bitmap_mm))
        c = self.colour_shown("reopened", bitmaps[0])
        if not reddish(c):
            raise Failure("reopened, the bitmap's middle shows %s" % (c,))

    def step_moved_away(self):
        """The document reopened after its picture was moved away: the bitmap dialog offers the
        picture's stored size; Escape there removes the object as the box warned, marks the
        document changed and is one step that Ctrl+Z takes back."""
        r = self.prog.report()
        before = r.count
        name = r.document["name"].rsplit(".", 1)[0]
        self.prog.wait_report("the window %s with the keyboard" % name,
                              lambda r: any(w["title"].startswith(name) and w["focus"] for w in r.windows))
        key("ctrl+F4")
        signjob.no_window_named("^" + name)
        os.rename(self.png, self.png + ".weg")
        self.menu_item("alt+d", "1")
        self.prog.wait_dialog(DLG_NOTE)
        key("Return")
        self.prog.wait_no_dialog(DLG_NOTE)
        dlg = self.prog.wait_report("the bitmap dialog of the missing picture",
                                    lambda r: r.dialog(DLG_BITMAP) and not r.chooser).dialog(DLG_BITMAP)
        self.shot("missing-picture")
        top, left, bottom, right = self.bitmap_mm
        offered = [float(dlg["controls"][i]["text"].replace(",", ".")) for i in (ID_WIDTH, ID_HEIGHT)]
        if abs(offered[0] - (right - left)) > 0.01 or abs(offered[1] - (top - bottom)) > 0.01:
            raise Failure("the dialog offers %.3f x %.3f mm for a picture stored %.3f x %.3f mm"
                          % (offered[0], offered[1], right - left, top - bottom))
        key("Escape")
        self.prog.wait_no_dialog(DLG_BITMAP)
        self.win = self.doc_window(name)
        r = self.prog.wait_report("the document without its picture", lambda r: r.count == before - 1)
        if not r.document["modified"] or not any(w["title"].startswith(name) and w["title"].endswith("*")
                                                 for w in r.windows):
            raise Failure("the picture's removal leaves the document unmarked: %s"
                          % [w["title"] for w in r.windows])
        key("ctrl+z")
        r = self.prog.wait_report("the picture back by Ctrl+Z", lambda r: r.count == before)
        bitmaps = [o for o in r.objects if o["type"] == OBJ_BITMAP]
        if not bitmaps or any(abs(a - b) > 0.01 for a, b in zip(bitmaps[0]["mm"], self.bitmap_mm)):
            raise Failure("after Ctrl+Z the bitmap lies at %s, before at %s"
                          % (bitmaps and bitmaps[0]["mm"], self.bitmap_mm))


def centre_px(px):
    l, t, r, b = px
    return (l + r) // 2, (t + b) // 2


def main():
    return signjob.main_of(BitmapJob, ("start", "place", "export", "save_reopen", "moved_away"), "xdotool", "pdfinfo", "pdftoppm", python_modules=("PIL",), python=PYTHON)


if __name__ == "__main__":
    sys.exit(main())
