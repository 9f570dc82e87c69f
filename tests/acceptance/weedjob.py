#!/usr/bin/env python3
"""Cut as the sign shows it, in the real program driven only by real X events:
the weeding line between the lines of the sample's text read from its file
and of a text typed in the same run (after its alignment and line spacing
changed), the weeding frame a closed rectangle round every copy at its
distance beside registration and corner marks, QuickPlot Text whole at any
height or named where it leaves the plotter's area, and the plot window
opening where the last one was closed, without and with a window manager.

The program runs under Xvfb with a fresh home; xdotool sends keys and
clicks; the program's state report (MORVEK_PROBE, asked for with SIGUSR1)
tells the dialogs, panels and objects. The plotter is the first one of the
shipped list (HPGL, 40 units per mm) on a file; hp2xx reads every job back,
and its pen-down paths are judged against the document's outlines as the
HPGL export through the menus writes them, against the letters' own feet
and against the frames.

usage: weedjob.py PROGRAM X11PROBE INKBOX MORINFO SAMPLE OUTDIR [--wm] [STEP ...]
Exit 0 when every step passed, 1 on a failure, 77 when a tool is missing
outside CI (under CI=true a missing tool is a failure).
"""
import os
import sys
from collections import Counter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import deskjob  # noqa: E402
import firstminute  # noqa: E402
import outputjob  # noqa: E402
import signjob  # noqa: E402
from signjob import (Failure, centre, click, control, focus, key, move_pointer, set_field, type_text,  # noqa: E402
                     window_named, xdo)

UNIT = 40.0  # plotter units per millimetre
# One plotter unit each way: the writer cuts coordinates down to whole units.
TOL = 1.5 / UNIT
# The plot window's tool bar: "Umrandung", "Passermarken", "Schnittmarken"; its side panel's copies.
PTB_BORDER, PTB_REG_MARKS, PTB_CUT_MARKS, TOGGLE = 14, 28, 29, 6
PSP_COPIES_X, PSP_COPIES_Y, EDIT = 20, 21, 16
# "Ausgabe > Optionen...": "Umrandung Ausgabe" and its distance.
DLG_OPTIONS, ID_FRAME_OUTPUT, ID_FRAME_DIST, ID_OPTIONS_OK = 157, 30, 8, 1
# The text dialog: its text, height, font name, line spacing, "rechts" and OK.
DLG_TEXT, ID_TEXT, ID_HEIGHT, ID_FONT_NAME, ID_LINE_SPACING, ID_RIGHT, ID_TEXT_OK = 152, 4, 5, 28, 11, 14, 25
OBJ_TEXT = 1
BETWEEN_LINES = 0.35  # the weeding line lies this many character heights below the upper baseline
AROUND = 2.0          # ... and reaches this far beyond the letters
FRAME = 10.0          # "Umrandung Ausgabe": the frame's distance round every copy
# QuickPlot Text "ABC 123" in the shipped sans serif: 9 contours; its C and 3 reach 302 font units of
# 9600 below the baseline, its C 9758 above it.
QUICK_WORDS, QUICK_CONTOURS = "ABC 123", 9
OVERSHOOT, TOP = 302.0 / 9600, 9758.0 / 9600
QUESTION = "teilweise au\u00dferhalb"


def mm_paths(paths):
    return [[(x / UNIT, y / UNIT) for x, y in p] for p in paths]


def closed(p):
    return len(p) >= 4 and abs(p[0][0] - p[-1][0]) <= TOL and abs(p[0][1] - p[-1][1]) <= TOL


def box_of(p):
    xs, ys = [q[0] for q in p], [q[1] for q in p]
    return min(xs), min(ys), max(xs), max(ys)


def inside(b, box, margin=0.0):
    return b[0] >= box[0] - margin and b[1] >= box[1] - margin and b[2] <= box[2] + margin and b[3] <= box[3] + margin


def weeding_pieces(paths):
    """The pieces of the weeding lines: straight pen-down lines across."""
    return [p for p in paths if len(p) == 2 and abs(p[0][1] - p[1][1]) <= TOL and abs(p[0][0] - p[1][0]) > TOL]


def rectangles(paths, w, h):
    """The closed axis-parallel rectangles of w x h mm among the paths."""
    out = []
    for p in paths:
        if len(p) != 5 or not closed(p):
            continue
        if any(abs(a[0] - b[0]) > TOL and abs(a[1] - b[1]) > TOL for a, b in zip(p, p[1:])):
            continue
        b = box_of(p)
        if abs(b[2] - b[0] - w) <= 2 * TOL and abs(b[3] - b[1] - h) <= 2 * TOL:
            out.append(b)
    return sorted(out)


def flat_foot(p, h):
    """The level a closed contour stands on when its lowest points lie level over a tenth of a height."""
    if not closed(p):
        return None
    low = box_of(p)[1]
    xs = [q[0] for q in p if q[1] - low <= TOL]
    return low if max(xs) - min(xs) >= 0.1 * h else None


def baselines(contours, h, lines):
    """The baselines of the lines (top first): the levels on which most letters of a line stand flat."""
    feet = Counter(round(f / TOL) * TOL for f in (flat_foot(p, h) for p in contours) if f is not None)
    found = []
    for y, _ in feet.most_common():
        if all(abs(y - f) > 0.5 * h for f in found):
            found.append(y)
        if len(found) == lines:
            break
    return sorted(found, reverse=True)


class WeedJob(outputjob.OutputJob):
    def __init__(self, tools, out, with_wm):
        super().__init__(tools, out)
        self.wm = deskjob.WindowManager(self.home, out) if with_wm else None
        # What the plot window keeps between its openings in a run: the switches set so far.
        self.border = self.reg_marks = self.cut_marks = False
        self.job = os.path.join(self.work, "auftrag.plt")
        self.port_chosen = False

    def finish(self):
        if self.wm:
            self.wm.stop()

    def choose_port(self):
        """The first plotter on the job's file, once a run."""
        if not self.port_chosen:
            self.choose_plotter_and_port("file", self.job)
            self.port_chosen = True

    # ------------------------------------------------------------ the plot window

    def plot_item(self, r, item, kind):
        for p in r.panels:
            if "01 HPGL" in p["window"]:
                for it in p["items"]:
                    if it["id"] == item and it["type"] == kind:
                        return it
        return None

    def open_plot_window(self):
        focus(self.win)
        key("ctrl+p")
        pw = window_named("01 HPGL")
        self.prog.wait_report("the plot window's panels", lambda r: self.plot_item(r, PTB_BORDER, TOGGLE) and
                              r.panel_item("01 HPGL", "Plotten"))
        return pw

    def toggle(self, item):
        r = self.prog.report()
        click(*centre(self.plot_item(r, item, TOGGLE)["box"]))
        self.prog.settled("the switch %d" % item)

    def set_copies(self, x, y):
        for item, n in ((PSP_COPIES_X, x), (PSP_COPIES_Y, y)):
            r = self.prog.report()
            click(*centre(self.plot_item(r, item, EDIT)["box"]))
            key("ctrl+a")
            type_text(str(n))
            key("Tab")
            self.prog.wait_report("%d copies" % n, lambda r: self.plot_item(r, item, EDIT)["text"].strip() == str(n))

    def frame_output(self, pw, dist):
        """Ausgabe > Optionen...: "Umrandung Ausgabe" on at the distance."""
        focus(pw)
        self.menu_item("alt+u", "o")
        dlg = self.prog.wait_dialog(DLG_OPTIONS)
        click(*control(dlg, ID_FRAME_OUTPUT))
        set_field(self.prog.wait_dialog(DLG_OPTIONS), ID_FRAME_DIST, "%g" % dist)
        click(*control(self.prog.report().dialog(DLG_OPTIONS), ID_OPTIONS_OK))
        self.prog.wait_no_dialog(DLG_OPTIONS)

    def cut(self, pw, name):
        """Plotten: the job the file got, as hp2xx reads it, in millimetres."""
        if os.path.exists(self.job):
            os.remove(self.job)
        seen = len(self.prog.report().messages)
        self.press_plotten(pw)
        data = self.job_bytes(self.job)
        r = self.prog.settled("the job sent")
        if len(r.messages) > seen:
            raise Failure("the %s job said %r" % (name, r.messages[seen:]))
        with open(os.path.join(self.out, "job-%s.plt" % name), "wb") as f:
            f.write(data)
        self.shot("cut-" + name)
        return signjob.hp2xx_paths(data[data.find(b"IN;"):], os.path.join(self.out, "job-%s.hpgl" % name))

    # ------------------------------------------------------------ judging

    def judge_weeding(self, name, paths, text, h, shift=(0.0, 0.0), lines=2):
        """The text's lines stand where the document has them; one weeding line lies between each two of
        them, BETWEEN_LINES heights below the upper baseline, from AROUND left of the letters to AROUND
        right of them, in pieces that leave the letters whole. Answers the weeding line's heights."""
        top, left, bottom, right = text["mm"]
        dx, dy = shift
        area = (left + dx - 5, bottom + dy - 5, right + dx + 5, top + dy + 5)
        letters = [p for p in paths if len(p) > 2 and inside(box_of(p), area)]
        base = baselines(letters, h, lines)
        want = [b - BETWEEN_LINES * h for b in base[:-1]]
        pieces = [p for p in weeding_pieces(paths) if inside(box_of(p), area, AROUND)]
        heights = sorted({round(p[0][1] / TOL) * TOL for p in pieces}, reverse=True)
        if len(heights) != len(want) or any(abs(a - b) > 2 * TOL for a, b in zip(heights, want)):
            raise Failure("%s: weeding lines at %s mm, the lines' baselines at %s: wanted at %s" %
                          (name, heights, base, want))
        lo = min(q[0] for p in letters for q in p)
        hi = max(q[0] for p in letters for q in p)
        ends = (min(q[0] for p in pieces for q in p), max(q[0] for p in pieces for q in p)) if pieces else None
        if want and (abs(ends[0] - (lo - AROUND)) > 0.1 or abs(ends[1] - (hi + AROUND)) > 0.1):
            raise Failure("%s: the weeding line runs from %.2f to %.2f mm, the letters from %.2f to %.2f" %
                          (name, ends[0], ends[1], lo, hi))
        if not all(closed(p) for p in letters):
            raise Failure("%s: letters cut open" % name)
        print("%s: %d lines standing at %s mm, weeding lines at %s mm" % (name, lines, base, heights))
        return heights

    def judge_outlines(self, name, paths):
        """Every pen-down path but the weeding lines lies on the document's outlines, and every point of
        those outlines on the plate is cut (signjob's judge against the HPGL export)."""
        pieces = weeding_pieces(mm_paths(paths))
        rest = [p for p in paths if [(x / UNIT, y / UNIT) for x, y in p] not in pieces]
        page_w, page_h = self.plot_report.page_mm
        self.compare_outlines(name, rest, True, (page_w * UNIT, page_h * UNIT))

    def strays(self, name, paths, text_boxes):
        """No weeding line outside the texts' boxes: nothing cut across the material."""
        for p in weeding_pieces(paths):
            b = box_of(p)
            if not any(inside(b, t, AROUND + 0.1) for t in text_boxes):
                raise Failure("%s: a weeding line from %s to %s across the material" % (name, p[0], p[1]))

    # ------------------------------------------------------------ steps

    def two_line_texts(self, r):
        return [o for o in r.objects if o["type"] == OBJ_TEXT and not o["member"] and o["at"] and
                (o["mm"][0] - o["mm"][2]) > 1.5 * o["at"][3]]

    def text_boxes(self, r):
        return [(o["mm"][1], o["mm"][2], o["mm"][3], o["mm"][0]) for o in r.objects
                if o["type"] == OBJ_TEXT and not o["member"]]

    def step_sample_weeding(self):
        """The sample read from its file, "Umrandung" with the weeding between lines: the line between the
        lines of "Werbetechnik / und Beschriftung" and nothing across the material; every outline whole."""
        self.open_sample()
        r = self.prog.wait_report("the sample's objects", lambda r: r.count > 0 and len(r.objects) == r.count)
        self.doc_name = "schild"
        self.plot_outlines = self.document_outlines()
        self.plot_report = r = self.prog.report()
        self.choose_port()
        pw = self.open_plot_window()
        self.toggle(PTB_BORDER)
        self.border = True
        paths = self.cut(pw, "sample")
        self.close_plot_window(pw)
        mm = mm_paths(paths)
        texts = self.two_line_texts(r)
        if len(texts) != 1:
            raise Failure("the sample has %d texts of two lines" % len(texts))
        self.judge_weeding("sample", mm, texts[0], texts[0]["at"][3])
        self.strays("sample", mm, self.text_boxes(r))
        self.judge_outlines("sample", paths)

    def step_typed_weeding(self):
        """A two-line text typed in the same run, cut with the sample: its weeding line between its lines;
        then right-aligned at a wider line spacing in its dialog: the line follows."""
        self.open_sample()
        self.doc_name = "schild"
        self.choose_port()
        before = self.prog.report()
        x, y = before.free_spot()
        self.choose_text_tool()
        click(x, y)
        dlg = self.prog.wait_dialog(signjob.DLG_TEXT_ATTRIBUTES)
        set_field(dlg, signjob.ID_HEIGHT, "15")
        click(*control(dlg, signjob.ID_OK))
        self.prog.wait_no_dialog(signjob.DLG_TEXT_ATTRIBUTES)
        focus(self.win)
        type_text("HEIZUNG 30")
        key("Return")
        type_text("LIFT 8")
        key("Escape")
        r = self.prog.wait_report("the typed text", lambda r: r.count == before.count + 1)
        self.deselect()
        typed = [o for o in self.two_line_texts(self.prog.report()) if o["index"] not in
                 [t["index"] for t in self.two_line_texts(before)]]
        if len(typed) != 1:
            raise Failure("no two-line text typed: %s" % [o for o in r.objects if o["type"] == OBJ_TEXT])
        self.shot("typed")
        first = self.cut_texts("typed", typed[0])
        # right-aligned, 30 mm from line to line, in the text's dialog
        t = typed[0]
        click(*centre((t["px"][0], t["px"][1], t["px"][2] - t["px"][0], t["px"][3] - t["px"][1])), repeat=2)
        dlg = self.prog.wait_dialog(DLG_TEXT)
        click(*control(dlg, ID_RIGHT))
        set_field(self.prog.wait_dialog(DLG_TEXT), ID_LINE_SPACING, "30")
        click(*control(self.prog.report().dialog(DLG_TEXT), ID_TEXT_OK))
        self.prog.wait_no_dialog(DLG_TEXT)
        r = self.prog.wait_report("the text taller", lambda r: any(
            o["index"] == t["index"] and o["mm"][0] - o["mm"][2] > t["mm"][0] - t["mm"][2] + 5 for o in r.objects))
        self.deselect()
        changed = [o for o in self.prog.report().objects if o["index"] == t["index"]][0]
        second = self.cut_texts("typed-right", changed)
        print("typed: the weeding line at %s mm, right-aligned 30 mm apart at %s mm" % (first, second))

    def cut_texts(self, name, text):
        r = self.prog.report()
        pw = self.open_plot_window()
        if not self.border:
            self.toggle(PTB_BORDER)
            self.border = True
        paths = self.cut(pw, name)
        self.close_plot_window(pw)
        mm = mm_paths(paths)
        for t in self.two_line_texts(r):
            self.judge_weeding("%s (%s)" % (name, t["index"]), mm, t, t["at"][3])
        self.strays(name, mm, self.text_boxes(r))
        return self.judge_weeding(name, mm, text, text["at"][3])

    def step_frame_marks(self):
        """"Umrandung Ausgabe" at 10 mm, "Umrandung" and "Passermarken" on, 2 x 1 copies; then corner marks
        instead and 3 x 1 copies: a closed frame at 10 mm round each copy, every outline
        inside its copy's frame and whole."""
        self.open_sample()
        r = self.prog.wait_report("the sample's objects", lambda r: r.count > 0 and len(r.objects) == r.count)
        self.doc_name = "schild"
        self.choose_port()
        r = self.prog.report()
        page_w, page_h = r.page_mm
        pw = self.open_plot_window()
        self.frame_output(pw, FRAME)
        if not self.border:
            self.toggle(PTB_BORDER)
            self.border = True
        for name, marks, copies in (("registration", PTB_REG_MARKS, (2, 1)), ("corner", PTB_CUT_MARKS, (3, 1))):
            for item, on in ((PTB_REG_MARKS, marks == PTB_REG_MARKS), (PTB_CUT_MARKS, marks == PTB_CUT_MARKS)):
                state = self.reg_marks if item == PTB_REG_MARKS else self.cut_marks
                if state != on:
                    self.toggle(item)
                    if item == PTB_REG_MARKS:
                        self.reg_marks = on
                    else:
                        self.cut_marks = on
            self.set_copies(*copies)
            self.shot("frame-%s-window" % name)
            mm = mm_paths(self.cut(pw, "frame-" + name))
            frames = rectangles(mm, page_w + 2 * FRAME, page_h + 2 * FRAME)
            if len(frames) != copies[0] * copies[1]:
                raise Failure("%s marks, %d x %d copies: %d closed frames of %.0f x %.0f mm" %
                              (name, copies[0], copies[1], len(frames), page_w + 2 * FRAME, page_h + 2 * FRAME))
            for p in mm:
                b = box_of(p)
                if max(b[2] - b[0], b[3] - b[1]) <= 7.0 + TOL:
                    continue  # a mark's arm or circle
                if not any(inside(b, f, TOL) for f in frames):
                    raise Failure("%s marks: a path %s beside every frame %s" % (name, b, frames))
            # The frame alone ("Umrandung Ausgabe" is the weeding type 1): no weeding lines; every letter
            # of every copy whole.
            if [p for p in weeding_pieces(mm) if abs(p[1][0] - p[0][0]) > 7.0 + TOL]:
                raise Failure("%s marks: weeding lines with the frame alone" % name)
            letters = [p for p in mm if len(p) > 2 and max(box_of(p)[2] - box_of(p)[0], box_of(p)[3] -
                                                           box_of(p)[1]) > 7.0 + TOL]
            if not all(closed(p) for p in letters):
                raise Failure("%s marks: outlines cut open" % name)
            print("%s marks, %d x %d copies: %d closed frames at %.0f mm" % (name, copies[0], copies[1], len(frames),
                                                                          FRAME))
        self.close_plot_window(pw)

    def step_quickplot(self):
        """QuickPlot Text "ABC 123" at 50, 400 and 560 mm: cut without a question, every letter whole (the
        round letters' lowest arcs included); at 570 mm and 2 m, beyond the plotter's 590 mm, the
        question names the text and Abbrechen sends nothing."""
        self.open_sample()
        self.doc_name = "schild"
        self.choose_port()
        for h in (50, 400, 560, 570, 2000):
            if os.path.exists(self.job):
                os.remove(self.job)
            focus(self.win)
            self.menu("alt+d", "t")
            dlg = self.prog.wait_dialog(DLG_TEXT)
            set_field(dlg, ID_TEXT, QUICK_WORDS)
            set_field(self.prog.wait_dialog(DLG_TEXT), ID_FONT_NAME, "NIMBUSSANS")
            set_field(self.prog.wait_dialog(DLG_TEXT), ID_HEIGHT, str(h))
            click(*control(self.prog.report().dialog(DLG_TEXT), ID_TEXT_OK))
            self.prog.wait_no_dialog(DLG_TEXT)
            pw = window_named("QuickPlot Text.* --> .*01 HPGL")
            seen = len(self.prog.report().messages)
            before = firstminute.visible_windows()
            self.press_start(pw, "QuickPlot Text", "Plotten")
            if h >= 570:
                r = self.prog.wait_report("the question", lambda r: len(r.messages) > seen)
                if 'Text "ABC 123": ' + QUESTION not in r.messages[-1]:
                    raise Failure("at %d mm the question says %r" % (h, r.messages[-1]))
                self.shot("quick-%d-question" % h)
                self.answer_box(before | {pw}, ["Escape"])
                self.prog.wait_report("the question answered", lambda r: r.boxes == 0)
                if os.path.exists(self.job) and os.path.getsize(self.job) > 0:
                    raise Failure("at %d mm, cancelled, the job was written all the same" % h)
                print("QuickPlot %d mm: the question names the text; cancelled, nothing sent" % h)
            else:
                data = self.job_bytes(self.job)
                r = self.prog.settled("the quick job")
                if len(r.messages) > seen:
                    raise Failure("at %d mm QuickPlot said %r" % (h, r.messages[seen:]))
                self.shot("quick-%d" % h)
                with open(os.path.join(self.out, "quick-%d.plt" % h), "wb") as f:
                    f.write(data)
                mm = mm_paths(signjob.hp2xx_paths(data[data.find(b"IN;"):],
                                                  os.path.join(self.out, "quick-%d.hpgl" % h)))
                self.judge_quick(h, mm)
            self.close_plot_window(pw)

    def judge_quick(self, h, mm):
        """Nine closed contours; the A stands on the baseline, the C reaches OVERSHOOT heights below it and
        TOP above it."""
        if len(mm) != QUICK_CONTOURS or not all(closed(p) for p in mm):
            raise Failure("at %d mm: %d paths, %d of them closed, not %d closed contours" %
                          (h, len(mm), sum(closed(p) for p in mm), QUICK_CONTOURS))
        boxes = sorted(box_of(p) for p in mm)
        base = boxes[0][1]  # the A's outer contour: the leftmost
        low = min(b[1] for b in boxes)
        high = max(b[3] for b in boxes)
        tol = 0.002 * h + TOL
        if abs((base - low) - OVERSHOOT * h) > tol or abs((high - base) - TOP * h) > tol:
            raise Failure("at %d mm the letters reach %.2f mm below the A's feet and %.2f above them, not %.2f and "
                          "%.2f" % (h, base - low, high - base, OVERSHOOT * h, TOP * h))
        print("QuickPlot %d mm: %d closed contours, %.2f mm below the baseline and %.2f above" %
              (h, len(mm), base - low, high - base))

    def step_plot_window_place(self):
        """The plot window opened six times opens where it was closed, and, moved, where it was moved to:
        its "Plotten" button stands at the same place each time."""
        self.open_sample()
        self.doc_name = "schild"
        self.choose_port()
        places = []
        for i in range(6):
            pw = self.open_plot_window()
            places.append(self.prog.report().panel_item("01 HPGL", "Plotten")["box"][:2])
            self.close_plot_window(pw)
        if len(set(places)) != 1:
            raise Failure("the plot window's Plotten button stood at %s" % places)
        pw = self.open_plot_window()
        xdo("windowmove", "--relative", pw, "37", "23")
        moved = signjob.wait_for("the plot window moved", lambda: self.moved(places[0]))
        self.shot("plot-window-moved")
        self.close_plot_window(pw)
        pw = self.open_plot_window()
        again = self.prog.report().panel_item("01 HPGL", "Plotten")["box"][:2]
        self.shot("plot-window-again")
        self.close_plot_window(pw)
        if again != moved:
            raise Failure("moved, the plot window's Plotten button stood at %s; opened again at %s" % (moved, again))
        print("the plot window: Plotten at %s six times, moved to %s and opened there again" % (places[0], again))

    def moved(self, place):
        r = self.prog.settled("the move")
        at = tuple(r.panel_item("01 HPGL", "Plotten")["box"][:2])
        return at if at != tuple(place) else None


def main():
    if len(sys.argv) < 7:
        print(__doc__)
        return 2
    rest = sys.argv[7:]
    with_wm = "--wm" in rest
    steps = [s for s in rest if s != "--wm"] or ["sample_weeding"]
    signjob.need("xdotool", "hp2xx", "python3", *(["openbox", "xprop"] if with_wm else []))
    out = sys.argv[6]
    import shutil
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    job = WeedJob(sys.argv[1:6], out, with_wm)
    try:
        return signjob.run_steps(job, steps, out)
    finally:
        job.finish()


if __name__ == "__main__":
    sys.exit(main())
