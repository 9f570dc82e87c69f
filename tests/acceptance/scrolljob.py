#!/usr/bin/env python3
"""The document window's scroll bars and rulers in the real program, driven
only by real X events: the window shows a horizontal bar below its canvas
and a vertical one right of it; an object typed to a place far beyond the
page is reached by clicking the bars' troughs alone; the rulers are
labelled wherever the view is, above and right of the page too.

The program runs under Xvfb, with or without a window manager (openbox);
xdotool sends keys and clicks; the program's state report (MORVEK_PROBE,
asked for with SIGUSR1) tells where the canvas, the rulers, the bars and
the objects are; screenshots are read with libpng (inkbox).

usage: scrolljob.py PROGRAM X11PROBE INKBOX MORINFO SAMPLE OUTDIR [--wm] STEP ...
Exit 0 when every step passed, 1 on a failure, 77 when a tool is missing
outside CI (under CI=true a missing tool is a failure).
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import deskjob  # noqa: E402
import signjob  # noqa: E402
from signjob import Failure, centre, click, key, need, type_text, wait_for  # noqa: E402

STATUS_X, STATUS_Y = deskjob.STATUS_X, deskjob.STATUS_Y
# Where the object is sent: far right of and far above a page of a few
# hundred millimetres.
FAR_X, FAR_Y = 2500.0, 1800.0
# The text colour the rulers draw their ticks and labels in.
RULER_INK = "000000"


def parts(r):
    """The canvas and the two rulers (left, top, right, bottom on the screen), and the scroll
    bars by kind ('h', 'v'): range, position and where they show (left, top, width, height)."""
    view, bars = None, {}
    for line in r.text.splitlines():
        f = line.split("\t")
        if f[0] == "view":
            v = [int(x) for x in f[1:13]]
            view = {"canvas": tuple(v[0:4]), "hruler": tuple(v[4:8]), "vruler": tuple(v[8:12])}
        elif f[0] == "scrollbar":
            lo, hi, pos, x, y, w, h = (int(x) for x in f[2:9])
            bars[f[1]] = {"min": lo, "max": hi, "pos": pos, "box": (x, y, w, h)}
    if view is None:
        raise Failure("the state report shows no canvas")
    return view, bars


def inside(box, area, slack=2):
    l, t, r, b = box
    al, at, ar, ab = area
    return l >= al - slack and t >= at - slack and r <= ar + slack and b <= ab + slack


class Scrolling(deskjob.Desk):
    def status_field(self, r, item_id):
        title = self.current(r)["title"]
        for p in r.panels:
            if p["window"] == title:
                for it in p["items"]:
                    if it["id"] == item_id:
                        return it
        raise Failure("no status item %d in %r" % (item_id, title))

    def type_into_status(self, item_id, text):
        it = self.status_field(self.prog.report(), item_id)
        click(*centre(it["box"]), repeat=3)
        key("ctrl+a")
        type_text(text)
        key("Return")

    def ruler_ink_above_page(self, png, r, view):
        """Ruler-coloured pixels in the part of the vertical ruler above the page's top."""
        l, t, rr, b = view["vruler"]
        top = t + 3
        bottom = min(b - 3, r.page_px[1] - 3)
        if bottom - top < 40:
            raise Failure("the view shows too little above the page (%d pixels)" % (bottom - top))
        return int(self.ink_colour(png, (l + 2, top, rr - 2, bottom), RULER_INK))

    def ink_colour(self, png, box, colour):
        l, t, r, b = box
        out = subprocess.run([self.inkbox, png, str(l), str(t), str(r), str(b), colour], capture_output=True,
                             text=True)
        if out.returncode != 0:
            raise Failure("inkbox: " + out.stderr)
        return int(out.stdout)

    def step_bars(self):
        """Both bars show beside the canvas; an object sent far right of and above the page is
        brought into view by a click at the far end of each bar's trough; the rulers are labelled
        there."""
        self.open_sample()
        self.stack = [self.win]
        r = self.prog.wait_report("the sample", lambda r: r.count > 0 and len(r.objects) == r.count)
        view, bars = parts(r)
        if set(bars) != {"h", "v"}:
            raise Failure("the document window shows the scroll bars %s, not both" % sorted(bars))
        cl, ct, cr, cb = view["canvas"]
        hx, hy, hw, hh = bars["h"]["box"]
        vx, vy, vw, vh = bars["v"]["box"]
        if not (hw > (cr - cl) // 2 and hh > 0 and hy >= cb - 2 and hx < cr):
            raise Failure("the horizontal bar %s does not lie below the canvas %s" % (bars["h"]["box"], view["canvas"]))
        if not (vh > (cb - ct) // 2 and vw > 0 and vx >= cr - 2 and vy < cb):
            raise Failure("the vertical bar %s does not lie right of the canvas %s" % (bars["v"]["box"], view["canvas"]))
        self.shot("bars")

        # The narrowest top-level object (it fits the view with room to spare), sent far away
        # through the status line.
        tops = [o for o in r.objects if not o["member"] and o["type"] != signjob.OBJ_FRAME]
        obj = min(tops, key=lambda o: o["mm"][3] - o["mm"][1])
        self.select_only(obj["index"])
        self.type_into_status(STATUS_X, "%.0f" % FAR_X)
        self.type_into_status(STATUS_Y, "%.0f" % FAR_Y)
        r = self.prog.wait_report("the object far right of and above the page",
                                  lambda r: self.object_at(r, obj["index"])["mm"][1] > FAR_X - 600 and
                                  self.object_at(r, obj["index"])["mm"][2] > FAR_Y - 600)
        o = self.object_at(r, obj["index"])
        if inside(o["px"], view["canvas"]):
            raise Failure("the far object %s is in view before any scrolling" % (o["px"],))

        # The far end of each trough: the view scrolls to the object.
        view, bars = parts(r)
        hx, hy, hw, hh = bars["h"]["box"]
        click(hx + hw - 3, hy + hh // 2)
        self.prog.wait_report("the view scrolled right to the object",
                              lambda r: inside((self.object_at(r, obj["index"])["px"][0], view["canvas"][1],
                                                self.object_at(r, obj["index"])["px"][2], view["canvas"][3]),
                                               view["canvas"]))
        vx, vy, vw, vh = parts(self.prog.report())[1]["v"]["box"]
        click(vx + vw // 2, vy + 3)
        r = self.prog.wait_report("the view scrolled up to the object",
                                  lambda r: inside(self.object_at(r, obj["index"])["px"], view["canvas"]))
        o = self.object_at(r, obj["index"])
        view, bars = parts(r)
        # (A bar's position is the view's, in whole steps: a step short of the end may stand.)
        if bars["h"]["pos"] < bars["h"]["max"] - 3 or bars["v"]["pos"] > bars["v"]["min"] + 3:
            raise Failure("the bars do not show the view at the far right and top: %s" % bars)

        # The object is drawn where it now is, and the left ruler is labelled above the page.
        def shown():
            png = self.shot("far")
            return png if self.ink(png, o["px"]) > 100 and self.ruler_ink_above_page(png, r, view) > 60 else None

        try:
            wait_for("the far object drawn and the ruler above the page labelled", shown, 30, 0.5)
        except Failure:
            png = self.shot("far-last")
            raise Failure("on the screen: object ink %d, ruler ink above the page %d" %
                          (self.ink(png, o["px"]), self.ruler_ink_above_page(png, r, view)))

        # Back: the near end of each trough shows the page's lower left again.
        click(hx + 3, hy + hh // 2)
        click(vx + vw // 2, vy + vh - 3)
        r = self.prog.wait_report("the view back at the page's lower left",
                                  lambda r: r.page_px[0] >= view["canvas"][0] and
                                  r.page_px[3] <= view["canvas"][3] + 2 and r.page_px[3] > view["canvas"][1])
        print("bars: h %s, v %s; the far object reached and the rulers labelled" % (bars["h"], bars["v"]))


def run_desk_job(job_class, name):
    """The command line of a job on the document windows: the five tools, the output folder,
    --wm for openbox, then the steps of job_class (a deskjob.Desk) to run in order."""
    if len(sys.argv) < 8:
        print(sys.modules["__main__"].__doc__)
        return 2
    tools = sys.argv[1:6]
    out = sys.argv[6]
    rest = sys.argv[7:]
    with_wm = "--wm" in rest
    steps = [s for s in rest if s != "--wm"]
    need("xdotool", "xprop", *(["openbox"] if with_wm else []))
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    job = job_class(tools, out, with_wm)
    try:
        for s in steps:
            print("== " + s)
            getattr(job, "step_" + s)()
    except Failure as e:
        print("FAIL: %s" % e)
        try:
            job.shot("failure")
        except Failure:
            pass
        return 1
    finally:
        job.finish()
    print("%s passed: %s" % (name, " ".join(steps)))
    return 0


if __name__ == "__main__":
    sys.exit(run_desk_job(Scrolling, "scrolljob"))
