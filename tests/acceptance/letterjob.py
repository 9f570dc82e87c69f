#!/usr/bin/env python3
"""The sample sign's serif lettering contoured in the real program, driven only by real X events.

The sample opens and its text "Werbetechnik / und Beschriftung" (DejaVu Serif, spline runs in
its outlines) is plotted to a file: the letters as the cutter gets them. Then the text is
clicked and "Manipulieren > Kontur..." contours it with "zusätzliche Kontur" and "Kontur als
eigenes Objekt" ticked, "Kontur verschmelzen" left off (its default) at 0.5, 1, 1.5 and 3 mm,
and ticked at 1.5 and 3 mm, each plotted to the file again and undone. The contour is read
from each job (the paths the job before it did not cut) and judged by GEOS (letterjudge)
against the letters of the job before it: no stretch nearer the letters than the distance or
beyond the reach of the corners, no stretch of the letters' offset without the contour beside
it, no more loops than GEOS's buffers of the letters have and no more paths than the letters
have loops, every path closed.

usage: letterjob.py PROGRAM X11PROBE INKBOX MORINFO SAMPLE OUTDIR --judge=PATH [STEP ...]
Exit 0 when every step passed, 1 on a failure, 77 when a tool is missing outside CI.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import contourjob  # noqa: E402
import signjob  # noqa: E402
from contourjob import ID_ADDITIONAL, ID_AS_OBJECT, ID_MERGE, ID_ORIGINAL, UNITS  # noqa: E402
from signjob import Failure, click, key  # noqa: E402

OBJ_TEXT = 1


class LetterJob(contourjob.ContourJob):
    def lettering(self, r):
        """The sample's two-line text: of its texts the one of more lines (the lower, flatter box)."""
        texts = [o for o in r.objects if o["type"] == OBJ_TEXT and not o["member"]]
        if len(texts) != 2:
            raise Failure("the sample shows %d texts, not two" % len(texts))
        return min(texts, key=lambda o: o["mm"][0])

    def select_lettering(self):
        """A click on the lettering alone (Ctrl+U first takes the selection away)."""
        signjob.focus(self.win)
        r = self.prog.report()
        o = self.lettering(r)
        l, t, rr, b = o["px"]
        key("ctrl+u")
        click((l + rr) // 2, (t + b) // 2)
        self.prog.wait_report("the lettering selected alone",
                              lambda r: r.document["selected"] == 1 and self.lettering(r)["selected"])

    def step_start(self):
        """The sample opens with its objects."""
        self.open_sample()
        r = self.prog.wait_report("the sample's objects", lambda r: r.count > 0 and len(r.objects) == r.count)
        self.doc_name = r.document["name"].split(".")[0]
        self.lettering(r)

    def step_letters(self):
        """The sample plotted: the lettering's loops are the paths of the job within the text's box
        (the job's lower left corner is the drawing's, as compare_with_document places it)."""
        r = self.prog.settled("the sample shown")
        self.shot("sample")
        units = self.plot_job("letters")
        if not units:
            raise Failure("the sample's job cuts nothing")
        tops = [o for o in r.objects if not o["member"]]
        boxes = [(o["mm"][1], o["mm"][2], o["mm"][3], o["mm"][0]) for o in tops]
        gx = max(x for p in units for x, _ in p)
        gy = max(y for p in units for _, y in p)
        page_w, page_h = r.page_mm
        if abs(gx - page_w * UNITS) <= 120 and abs(gy - page_h * UNITS) <= 120:
            # the sign plate is cut too: the job is the page
            minx = miny = 0.0
        else:
            minx, miny = min(b[0] for b in boxes), min(b[1] for b in boxes)
        top, left, bottom, right = self.lettering(r)["mm"]
        box = ((left - minx - 1) * UNITS, (bottom - miny - 1) * UNITS,
               (right - minx + 1) * UNITS, (top - miny + 1) * UNITS)
        inside = [p for p in units if all(box[0] <= x <= box[2] and box[1] <= y <= box[3] for x, y in p)]
        if len(inside) < 30:
            raise Failure("the job cuts %d paths within the lettering's box %s" % (len(inside), box))
        open_loops = [p for p in inside if math.dist(p[0], p[-1]) > 2]
        if open_loops:
            raise Failure("%d of the lettering's %d loops are cut open" % (len(open_loops), len(inside)))
        self.units = units
        self.letters = [[(x / UNITS, y / UNITS) for x, y in p] for p in inside]
        print("lettering: %d loops, %d points" % (len(inside), sum(len(p) for p in inside)))

    def contour(self, distance, merged):
        """"Manipulieren > Kontur..." on the lettering: "Orginal Kontur", "zusätzliche Kontur" and
        "Kontur als eigenes Objekt" ticked, "Kontur verschmelzen" as asked, the first distance typed,
        OK: one object more. The corner angle the dialog shows (0 when it cuts no corner)."""
        self.select_lettering()
        before = self.prog.report().count
        angle = self.contour_dialog(distance, ((ID_ORIGINAL, True), (ID_ADDITIONAL, True), (ID_AS_OBJECT, True),
                                               (ID_MERGE, merged)),
                                    "contour-dialog-%g%s" % (distance, "-merged" if merged else ""))
        self.prog.wait_report("the contour as an object of its own",
                              lambda r: r.count == before + 1 and r.document["undo"] > 0)
        self.shot("contour-%g%s" % (distance, "-merged" if merged else ""))
        return angle, before

    def new_paths(self, units):
        """The paths of a job that the letters' job did not cut (the same points within a unit)."""
        cut = {}
        for p in self.units:
            for x, y in p:
                cut.setdefault((round(x), round(y)), True)

        def old(p):
            return all(any((round(x) + i, round(y) + j) in cut for i in (-1, 0, 1) for j in (-1, 0, 1))
                       for x, y in p)
        return [p for p in units if not old(p)]

    def judged(self, name, distance, angle):
        """The contour read from a plot job, judged by GEOS against the letters of the job before."""
        units = self.plot_job(name)
        contour = [[(x / UNITS, y / UNITS) for x, y in p] for p in self.new_paths(units)]
        self.judge_contour(name, self.letters, contour, distance, angle)

    def contour_step(self, distance, merged=False):
        angle, before = self.contour(distance, merged)
        try:
            self.judged("%g%s" % (distance, "-merged" if merged else ""), distance, angle)
        finally:
            # Ctrl+Z takes the contour object back.
            signjob.focus(self.win)
            key("ctrl+z")
            self.prog.wait_report("the contour undone", lambda r: r.count == before)

    def step_contour_0_5(self):
        """Kontur 0.5 mm as an object of its own, not merged."""
        self.contour_step(0.5)

    def step_contour_1(self):
        """Kontur 1 mm as an object of its own, not merged."""
        self.contour_step(1.0)

    def step_contour_1_5(self):
        """Kontur 1.5 mm as an object of its own, not merged."""
        self.contour_step(1.5)

    def step_contour_3(self):
        """Kontur 3 mm as an object of its own, not merged."""
        self.contour_step(3.0)

    def step_merged_1_5(self):
        """Kontur 1.5 mm as an object of its own, merged."""
        self.contour_step(1.5, merged=True)

    def step_merged_3(self):
        """Kontur 3 mm as an object of its own, merged."""
        self.contour_step(3.0, merged=True)


def main():
    return contourjob.main_with_judge(LetterJob, ("start", "letters", "contour_0_5", "contour_1", "contour_1_5",
                                                  "contour_3", "merged_1_5", "merged_3", "quiet"), "xdotool", "hp2xx")


if __name__ == "__main__":
    sys.exit(main())
