#!/usr/bin/env python3
"""A traced logo contoured in the real program, driven only by real X events.

A black-and-white logo is drawn here at 300 dpi (lettering in a real font,
a ring, a disc, a star and thin lines), placed on an emptied sample with
the bitmap tool, traced by "Vectorisieren" with "Bitmap abblenden" ticked,
and plotted to a file: the traced outlines as the cutter gets them. Then
"Manipulieren > Kontur..." contours it as an object of its own and as its
contour attribute, at 1.5 and 3 mm, each plotted again. The program stays
alive through every step and repaint (the faded bitmap's frame is drawn
after each command), and every contour is judged against the traced
outlines read from the first job: its loops enclose GEOS's mitred buffer
of the outlines (no stretch of a loop off the buffer's edge, none of the
edge without a loop beside it) and there are as many loops as the buffer
has (one loop round each outline region: no stray loop, no spike, no
loop lying over another).

usage: tracedjob.py PROGRAM X11PROBE INKBOX MORINFO SAMPLE OUTDIR [STEP ...]
Exit 0 when every step passed, 1 on a failure, 77 when a tool is missing
outside CI.
"""
import math
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import contourjob  # noqa: E402
import signjob  # noqa: E402
from contourjob import ID_ADDITIONAL, ID_AS_OBJECT, ID_ORIGINAL, UNITS, checked  # noqa: E402
from signjob import Failure, centre, click, control, key, set_field  # noqa: E402

PYTHON = "/usr/bin/python3"
TOOL_BITMAP = 41
DLG_BITMAP = 155
DLG_VECTORISE = 1001
ID_OK = 1
ID_X, ID_Y, ID_HEIGHT, ID_PIXEL_WIDTH = 5, 6, 7, 11
ID_FADE = 6
OBJ_VECTOR, OBJ_BITMAP = 3, 4
# "Datei > Layout...": its "Rahmen: aus".
DLG_LAYOUT, ID_PLATE_OFF = 128, 14
# Where the logo lies on the page and how high (mm).
LOGO_X, LOGO_Y, LOGO_HEIGHT = 30.0, 40.0, 60.0

DRAW_LOGO = r"""
import subprocess, sys
from PIL import Image, ImageDraw, ImageFont
w, h = 1500, 900
im = Image.new("L", (w, h), 255)
d = ImageDraw.Draw(im)
font = subprocess.run(["fc-match", "-f", "%{file}", "DejaVu Sans:bold"], capture_output=True, text=True).stdout
d.text((60, 560), "Morvek", font=ImageFont.truetype(font, 230), fill=0)
d.ellipse((80, 60, 480, 460), fill=0)
d.ellipse((160, 140, 400, 380), fill=255)
d.ellipse((230, 210, 330, 310), fill=0)
import math
star = []
for k in range(10):
    r = 190 if k % 2 == 0 else 80
    a = -math.pi / 2 + k * math.pi / 5
    star.append((800 + r * math.cos(a), 270 + r * math.sin(a)))
d.polygon(star, fill=0)
for i in range(4):
    d.line((1060, 90 + 40 * i, 1420, 90 + 40 * i + 60), fill=0, width=5)
d.line((1000, 470, 1440, 470), fill=0, width=4)
im.save(sys.argv[1], dpi=(300, 300))
"""


# The share of each edge of a box (left, top, right, bottom on the screen) that a dark line follows
# (within a pixel of the edge), leaving out the ends and middle of each edge where handles sit.
FRAME_LINES = r"""
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("L")
l, t, r, b = (int(v) for v in sys.argv[2:6])
def dark(x, y):
    return any(im.getpixel((x + i, y + j)) < 128 for i in (-1, 0, 1) for j in (-1, 0, 1))
def share(points):
    return sum(1 for x, y in points if dark(x, y)) / max(1, len(points))
def along(a, c):
    m = (a + c) // 2
    return [v for v in range(a + 8, c - 7) if abs(v - m) > 8]
print(share([(x, t) for x in along(l, r)]), share([(x, b) for x in along(l, r)]),
      share([(l, y) for y in along(t, b)]), share([(r, y) for y in along(t, b)]))
"""


def pil(script, *args):
    r = subprocess.run([PYTHON, "-c", script] + list(args), capture_output=True, text=True)
    if r.returncode != 0:
        raise Failure("PIL: " + r.stderr[-400:])
    return r.stdout.strip()


class TracedJob(contourjob.ContourJob):
    def step_start(self):
        """The sample opens and is emptied (Ctrl+A, Entf), its sign plate switched off in "Datei >
        Layout..." ("Rahmen: aus"): the window paints the objects alone, as on a page of its own."""
        self.open_sample()
        self.prog.wait_report("the sample's objects", lambda r: r.count > 0 and len(r.objects) == r.count)
        signjob.focus(self.win)
        key("ctrl+a")
        self.prog.wait_report("everything selected", lambda r: r.document["selected"] > 0)
        key("Delete")
        self.prog.wait_report("an empty page", lambda r: r.count == 0)
        self.menu_item("alt+d", "l")
        dlg = self.prog.wait_dialog(DLG_LAYOUT)
        click(*control(dlg, ID_PLATE_OFF))
        self.prog.wait_report("Rahmen: aus", lambda r: checked(r, DLG_LAYOUT, ID_PLATE_OFF))
        click(*control(dlg, ID_OK))
        self.prog.wait_no_dialog(DLG_LAYOUT)
        self.doc_name = self.prog.report().document["name"].split(".")[0]

    def step_logo(self):
        """The logo placed with the bitmap tool and traced with "Bitmap abblenden": one point-data
        object over the bitmap, which stays as its frame."""
        png = os.path.join(self.work, "logo.png")
        pil(DRAW_LOGO, png)
        r = self.prog.report()
        click(*centre(r.cells[TOOL_BITMAP]))
        self.prog.wait_dialog(DLG_BITMAP)
        self.choose_file("^Bitmap$", png)
        dlg = self.prog.wait_report("the file's size in the dialog", lambda r: r.dialog(DLG_BITMAP) and
                                    r.dialog(DLG_BITMAP)["controls"][ID_PIXEL_WIDTH]["text"].strip() == "1500")
        dlg = dlg.dialog(DLG_BITMAP)
        set_field(dlg, ID_HEIGHT, "%g" % LOGO_HEIGHT)
        set_field(dlg, ID_X, "%g" % LOGO_X)
        set_field(dlg, ID_Y, "%g" % LOGO_Y)
        click(*control(dlg, ID_OK))
        self.prog.wait_no_dialog(DLG_BITMAP)
        r = self.prog.wait_report("the bitmap object", lambda r: r.count == 1 and r.objects[0]["type"] == OBJ_BITMAP)
        self.menu_item("alt+d", "v")
        dlg = self.prog.wait_dialog(DLG_VECTORISE)
        click(*control(dlg, ID_FADE))
        self.prog.wait_report("Bitmap abblenden ticked",
                              lambda r: r.dialog(DLG_VECTORISE) and r.dialog(DLG_VECTORISE)["controls"][ID_FADE]["text"])
        click(*control(dlg, ID_OK))
        self.prog.wait_no_dialog(DLG_VECTORISE)
        r = self.prog.wait_report("the traced logo", lambda r: r.count == 2)
        # "Alle Objekte": the view shows the logo large.
        key("F5")
        r = self.prog.settled("the view on the logo")
        logo = [o for o in r.objects if o["type"] == OBJ_VECTOR]
        bitmap = [o for o in r.objects if o["type"] == OBJ_BITMAP]
        if not logo or not bitmap:
            raise Failure("after tracing the page holds %s" % [o["type"] for o in r.objects])
        self.logo_mm = logo[0]["mm"]
        self.bitmap_px = bitmap[0]["px"]
        self.frame_shown("traced")

    def frame_shown(self, name):
        """The faded bitmap shows its frame: a line along each of its four edges, where the window
        paints them once the program has caught up (between the selection's handles)."""
        self.prog.settled("the window painted")
        shares = [float(v) for v in pil(FRAME_LINES, self.shot(name), *(str(v) for v in self.bitmap_px)).split()]
        if min(shares) < 0.9:
            raise Failure("the faded bitmap's frame is not drawn along its edges (share of each edge drawn: %s)"
                          % shares)

    def step_outlines(self):
        """The traced outlines as the cutter gets them: closed loops within the picture's size, kept in
        millimetres of this job's frame."""
        units = self.plot_job("outlines")
        if not units:
            raise Failure("the outlines' job cuts nothing")
        xs, ys = [x for p in units for x, _ in p], [y for p in units for _, y in p]
        top, left, bottom, right = self.logo_mm
        width, height = (max(xs) - min(xs)) / UNITS, (max(ys) - min(ys)) / UNITS
        if width > right - left or height > top - bottom or width < (right - left) / 2:
            raise Failure("the outlines' job measures %.2f x %.2f mm, the picture %.2f x %.2f"
                          % (width, height, right - left, top - bottom))
        self.outline_units = units
        self.outlines = [self.to_mm(p, (0, 0)) for p in units]
        open_loops = [p for p in self.outlines if math.dist(p[0], p[-1]) > 0.05]
        if open_loops:
            raise Failure("%d of the %d traced outlines are cut open" % (len(open_loops), len(self.outlines)))
        # Every outline point, by the square of a millimetre it lies in: the paths of a later job that
        # run on the outlines are told from the contour's by them.
        self.on_outline = {}
        for p in self.outlines:
            for x, y in p:
                self.on_outline.setdefault((int(x // 1), int(y // 1)), []).append((x, y))
        print("traced outlines: %d loops, %d points" % (len(self.outlines), sum(len(p) for p in self.outlines)))

    @staticmethod
    def to_mm(path, shift):
        """A path of a job, in plotter units and shifted against the outlines' job, in mm of that job."""
        return [((x - shift[0]) / UNITS, (y - shift[1]) / UNITS) for x, y in path]

    def shift_of(self, name, paths):
        """Where a later job puts the traced outlines against the outlines' job: the shift of its copy
        of their largest loop (the same points, in plotter units)."""
        big = max(self.outline_units, key=len)
        bx, by = min(x for x, _ in big), min(y for _, y in big)
        points = set(big)
        for p in paths:
            if len(p) != len(big):
                continue
            sx, sy = min(x for x, _ in p) - bx, min(y for _, y in p) - by
            if all(any((x - sx + i, y - sy + j) in points for i in (-1, 0, 1) for j in (-1, 0, 1)) for x, y in p):
                return sx, sy
        raise Failure("the %s job does not cut the traced outlines" % name)

    def outline_path(self, path):
        """Whether every point of the path lies on a point of the traced outlines (within 0.05 mm)."""
        def near(x, y):
            cx, cy = int(x // 1), int(y // 1)
            return any(math.dist((x, y), q) <= 0.05 for i in (-1, 0, 1) for j in (-1, 0, 1)
                       for q in self.on_outline.get((cx + i, cy + j), ()))
        return all(near(x, y) for x, y in path)

    def logo_selected(self, r):
        logo = [o for o in r.objects if o["type"] == OBJ_VECTOR and not o["member"]]
        if len(logo) != 1:
            raise Failure("the page holds %d point-data objects" % len(logo))
        return r.document["selected"] == 1 and logo[0]["selected"]

    def contour(self, distance, as_object):
        """"Manipulieren > Kontur..." on the traced logo: "zusätzliche Kontur" ticked, "Kontur als
        eigenes Objekt" as asked, the first distance typed, OK. The corner angle the dialog shows (0
        when it cuts no corner)."""
        r = self.prog.report()
        if not self.logo_selected(r):
            raise Failure("the traced logo is not the selection")
        before = r.count
        angle = self.contour_dialog(distance, ((ID_ORIGINAL, True), (ID_ADDITIONAL, True), (ID_AS_OBJECT, as_object)),
                                    "contour-dialog")
        # The window repaints after the command: the faded bitmap's frame with it.
        r = self.prog.wait_report("the contour made", lambda r: r.count == (before + 1 if as_object else before)
                                  and r.document["undo"] > 0)
        self.frame_shown("contour-%s-%g" % ("object" if as_object else "attribute", distance))
        return angle

    def judged(self, name, distance, angle):
        """The contour read from a plot job, judged by GEOS against the traced outlines."""
        units = self.plot_job(name)
        shift = self.shift_of(name, units)
        contour = [p for p in (self.to_mm(q, shift) for q in units) if not self.outline_path(p)]
        self.judge_contour(name, self.outlines, contour, distance, angle)

    def undo_contour(self, before):
        """Ctrl+Z takes the contour back: the logo as traced, selected."""
        key("ctrl+z")
        self.prog.wait_report("the contour undone, the logo selected",
                              lambda r: r.count == before and r.document["undo"] >= 0 and self.logo_selected(r))

    def contour_step(self, distance, as_object):
        before = self.prog.report().count
        angle = self.contour(distance, as_object)
        self.judged("%s-%g" % ("object" if as_object else "attribute", distance), distance, angle)
        self.undo_contour(before)

    def step_object_1_5(self):
        """Kontur 1.5 mm as an object of its own."""
        self.contour_step(1.5, True)

    def step_object_3(self):
        """Kontur 3 mm as an object of its own."""
        self.contour_step(3.0, True)

    def step_attribute_1_5(self):
        """Kontur 1.5 mm as the logo's contour attribute."""
        self.contour_step(1.5, False)

    def step_attribute_3(self):
        """Kontur 3 mm as the logo's contour attribute."""
        self.contour_step(3.0, False)


def main():
    return contourjob.main_with_judge(TracedJob, ("start", "logo", "outlines", "object_1_5", "object_3",
                                                  "attribute_1_5", "attribute_3", "quiet"),
                                      "xdotool", "hp2xx", "fc-match", python_modules=("PIL",), python=PYTHON)


if __name__ == "__main__":
    sys.exit(main())
