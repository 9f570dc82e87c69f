#!/usr/bin/env python3
"""The document windows of the real program, driven only by real X events:
several documents side by side, switched by the mouse and the keyboard and
copied between; drags that end where the mouse ends; a screen that shows
what the document holds after every command, its undo and its redo; the
automatic arrangement.

The program runs under Xvfb, with or without a window manager (openbox);
xdotool sends keys, clicks and drags; the program's state report
(MORVEK_PROBE, asked for with SIGUSR1) tells where its windows, cells and
objects are; screenshots are read with libpng (inkbox) and PIL.

usage: deskjob.py PROGRAM X11PROBE INKBOX MORINFO SAMPLE OUTDIR [--wm] STEP ...
Exit 0 when every step passed, 1 on a failure, 77 when a tool is missing
outside CI (under CI=true a missing tool is a failure).
"""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import signjob  # noqa: E402
from signjob import Failure, centre, click, control, key, need, set_field, wait_for, xdo  # noqa: E402

DLG_LAYOUT = 128
ID_LAYOUT_HEIGHT, ID_LAYOUT_WIDTH, ID_LAYOUT_OK = 4, 5, 1
TOOL_SELECT = 1
TOOL_ZOOM = 2
OBJ_TEXT = 1
DLG_SHADOW, ID_SHADOW_X, ID_SHADOW_Y, ID_SHADOW_OK = 156, 6, 7, 1
DLG_SPHERE, ID_SPHERE_OK = 174, 1
# The text dialog: right alignment, the width, and the radio that makes the
# width factor the computed value (a typed width then stretches the text).
ID_TEXT_RIGHT, ID_TEXT_FACTOR_COMPUTED, ID_TEXT_WIDTH = 14, 18, 6
PYTHON = "/usr/bin/python3"
# The spacing of the automatic arrangement, as a fresh settings file has it.
SPACING = 10.0
# The status line's position and size fields.
STATUS_X, STATUS_Y, STATUS_W, STATUS_H = 3, 4, 6, 7
# A handle is photographed within this many pixels around its point; a drag from it goes this far.
HANDLE_AROUND, HANDLE_DRAG = 12, 30
# Two presses this near each other (in both directions) in quick succession are a double click
# (GTK's default).
DOUBLE_CLICK_DISTANCE = 5
# The program is at rest when over this span nothing of its windows changes.
REST_SECONDS = 1.5
# ... within this time: a window manager answers the program's requests to bring a window forward
# in its own time, and on a loaded machine its last focus event may come a moment after the window
# first shows the focus. Two windows handing the focus to and fro never give a quiet span.
SETTLE_SECONDS = 30
# ... and its memory grows by less than this over that span (a focus loop took about 13 MB a second).
REST_GROWTH_KB = 4096


class WindowManager:
    """openbox on the test's display, with its own home."""

    def __init__(self, home, out):
        self.log = open(os.path.join(out, "openbox.log"), "ab")
        self.proc = subprocess.Popen(["openbox", "--sm-disable"], env=dict(os.environ, HOME=home),
                                     stdout=self.log, stderr=subprocess.STDOUT)

        def managing():
            r = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True)
            return "window id" in r.stdout

        wait_for("the window manager", managing)

    def stop(self):
        signjob.stop_process(self.proc)


def resident_kb(pid):
    """The process's resident memory in kB."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def cpu_seconds(pid):
    """The user and system time the process has used."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Desk(signjob.Job):
    def __init__(self, tools, out, with_wm):
        super().__init__(tools, out)
        self.wm = WindowManager(self.home, out) if with_wm else None
        self.pictures = signjob.Pictures(PYTHON)
        # The document windows from back to front, as the test brought them there.
        self.stack = []

    def finish(self):
        self.pictures.close()
        if self.prog:
            self.prog.quit()
        if self.wm:
            self.wm.stop()

    # ------------------------------------------------------------ windows

    def current(self, r):
        cur = [w for w in r.windows if w["current"]]
        return cur[0] if cur else None

    def window(self, r, title):
        for w in r.windows:
            if w["title"].startswith(title):
                return w
        raise Failure("no window %r among %s" % (title, [w["title"] for w in r.windows]))

    def at_rest(self, what):
        """Within a while, a span without input over which nothing of the windows changes, and the
        program uses little of the processor and takes no memory meanwhile; the last report."""
        pid = self.prog.proc.pid

        def sample():
            # the program's use first: the report that follows covers it
            return cpu_seconds(pid), resident_kb(pid), time.monotonic(), self.prog.report()

        def windows(r):
            return [(w["title"], w["activations"], w["paints"]) for w in r.windows]

        first, last = signjob.steady("the windows (%s)" % what, sample, lambda a, b: windows(a[3]) == windows(b[3]),
                                     REST_SECONDS, SETTLE_SECONDS, 0.5)
        (cpu0, rss0, t0, _), (cpu1, rss1, t1, after) = first, last
        load = (cpu1 - cpu0) / (t1 - t0)
        if load > 0.5:
            raise Failure("%s: the program keeps %.0f %% of the processor busy at rest" % (what, 100 * load))
        if rss1 - rss0 > REST_GROWTH_KB:
            raise Failure("%s: the program's memory grows by %d kB at rest" % (what, rss1 - rss0))
        return after

    def raised(self, title):
        """The window is in front of the others now (the test keeps their order)."""
        self.stack = [t for t in self.stack if t != title] + [title]

    def free_spot(self, r, title):
        """A point of the client area of the window that no window in front of it covers (a window's
        menu bar lies above its client area, its scroll bars right of and below it): towards the
        client area's lower right, else on the selection tool's cell of its tool strip."""
        x, y, width, height = self.window(r, title)["px"]
        above = [self.window(r, t)["outer"] for t in self.stack[self.stack.index(title) + 1:]
                 if any(w["title"] == t for w in r.windows)]

        def free(px, py):
            return not any(a[0] - 4 <= px < a[0] + a[2] + 4 and a[1] - 40 <= py < a[1] + a[3] + 4 for a in above)

        for py in range(y + height - 20, y + 60, -8):
            for px in range(x + width - 4, x + 60, -8):
                if free(px, py):
                    return px, py
        if free(x + 8, y + 18):
            return x + 8, y + 18
        raise Failure("no part of the window %r is uncovered" % title)

    def activate_by_mouse(self, title):
        """A click on an uncovered spot of the window's drawing area brings it to the front, current
        and with the keyboard."""
        r = self.prog.report()
        click(*self.free_spot(r, title))
        r = self.prog.wait_report("the window %r current with the keyboard" % title,
                                  lambda r: self.current(r) and self.current(r)["title"].startswith(title)
                                  and self.current(r)["focus"])
        self.raised(self.current(r)["title"])
        return r

    def shows_on_top(self, title, r):
        """Whether the window's own drawing is what the screen shows over its objects: a screenshot
        has ink in the box of each of its objects."""
        png = self.shot("front-" + title.split(".")[0].replace(" ", "_"))
        boxes = [o["px"] for o in r.objects if not o["member"] and o["type"] != signjob.OBJ_FRAME]
        return boxes and all(self.ink(png, b) > 50 for b in boxes)

    def new_document(self, count):
        """Ctrl+N in the window with the keyboard, a size in the layout dialog, OK: the new window
        is current, has the keyboard and is painted, and the program comes to rest."""
        key("ctrl+n")
        dlg = self.prog.wait_dialog(DLG_LAYOUT)
        set_field(dlg, ID_LAYOUT_HEIGHT, "100")
        set_field(dlg, ID_LAYOUT_WIDTH, "200")
        click(*control(dlg, ID_LAYOUT_OK))

        def ready(r):
            cur = self.current(r)
            return len(r.windows) == count and cur and cur["title"].startswith("ohne Namen") and cur["focus"] \
                and cur["paints"] > 0

        r = self.prog.wait_report("window %d current, painted and with the keyboard" % count, ready)
        self.at_rest("window %d" % count)
        self.raised(self.current(r)["title"])
        return self.current(r)["title"]

    # ------------------------------------------------------------ steps

    def step_documents(self):
        """Two and three documents: each new one opens, paints and takes the keyboard, and the program
        rests; a click brings an older one to the front with the keyboard; objects copied in one
        paste into another; the changed sample opened again comes to the front as it is; the window
        manager's Alt+Tab switches; Ctrl+F4 closes the current one and another takes over with the
        keyboard."""
        self.open_sample()
        r = self.prog.wait_report("the sample", lambda r: r.count > 0 and len(r.objects) == r.count)
        sample = self.current(r)["title"]
        self.stack = [sample]
        count = r.count
        tops = len([o for o in r.objects if not o["member"]])
        second = self.new_document(2)
        if self.shows_on_top(sample, r):
            raise Failure("the sample's window still shows in front of the new one")

        # The mouse brings the sample's window back, in front and with the keyboard.
        r = self.activate_by_mouse(sample)
        self.at_rest("the sample in front")
        if not self.shows_on_top(sample, r):
            raise Failure("the sample's window is current but not in front")

        # Copy everything of the sample, paste it into the second document.
        key("ctrl+a")
        self.prog.wait_report("all selected", lambda r: r.document["selected"] == tops)
        key("ctrl+c")
        self.activate_by_mouse(second)
        key("ctrl+v")
        x, y = self.free_spot(self.prog.report(), second)
        signjob.move_pointer(x - 40, y - 40)
        click(x - 30, y - 30)
        r = self.prog.wait_report("the paste in the second document",
                                  lambda r: self.window(r, second)["objects"] == count)
        if self.window(r, sample)["objects"] != count:
            raise Failure("the sample changed: %s" % [(w["title"], w["objects"]) for w in r.windows])
        self.at_rest("after the paste")

        third = self.new_document(3)
        self.activate_by_mouse(sample)
        self.at_rest("the sample in front of three")
        sample = self.open_again(sample, third)
        if self.wm:
            # The window manager's own switch (Alt+Tab) moves the keyboard and the current document.
            key("alt+Tab")
            r = self.prog.wait_report("Alt+Tab switched the document",
                                      lambda r: self.current(r) and self.current(r)["title"] != sample
                                      and self.current(r)["focus"])
            self.raised(self.current(r)["title"])
            self.at_rest("after Alt+Tab")

        # Ctrl+F4 closes the third document (unchanged: nobody asks); another one takes over with the
        # keyboard.
        self.activate_by_mouse(third)
        key("ctrl+F4")
        self.stack.remove(third)
        r = self.prog.wait_report("the third document closed, another current with the keyboard",
                                  lambda r: len(r.windows) == 2 and self.current(r) and self.current(r)["focus"])
        self.at_rest("after closing a document")
        # The keyboard reaches the document that is current now: Ctrl+A selects all of it.
        key("ctrl+a")
        self.prog.wait_report("Ctrl+A reached the current document",
                              lambda r: r.document and r.document["selected"] ==
                              len([o for o in r.objects if not o["member"]]) > 0)
        print("documents: %s, %s and %s opened and switched; %d objects pasted" % (sample, second, third, count))

    def open_again(self, sample, other):
        """An object of the sample deleted, the other document brought to the front, Ctrl+O of the
        sample's file there: no further window opens, the sample's comes to the front with the keyboard
        and its change (once a second window opened on the file, and saving either lost the other's
        work). The sample's title now."""
        r = self.prog.report()
        before = r.count
        o = [o for o in r.objects if not o["member"] and o["type"] != signjob.OBJ_FRAME][0]
        click((o["px"][0] + o["px"][2]) // 2, (o["px"][1] + o["px"][3]) // 2)
        self.prog.wait_report("an object of the sample selected", lambda r: r.document["selected"] > 0)
        key("Delete")
        r = self.prog.wait_report("the sample changed", lambda r: r.count < before and r.document["modified"])
        changed, windows = r.count, len(r.windows)
        title = self.current(r)["title"]
        self.stack = [title if t == sample else t for t in self.stack]
        self.activate_by_mouse(other)
        self.open_by_dialog(self.doc)
        self.prog.wait_report("another window than %r in front with the keyboard" % other,
                              lambda r: self.current(r) and self.current(r)["title"] != other
                              and self.current(r)["focus"])
        r = self.at_rest("the sample opened again")
        shown = [(w["title"], w["objects"]) for w in r.windows]
        if len(r.windows) != windows or self.current(r)["title"] != title or \
                self.window(r, title)["objects"] != changed:
            raise Failure("Ctrl+O of the open sample: %s in front of %s" % (self.current(r)["title"], shown))
        self.raised(title)
        if not self.shows_on_top(title, r):
            raise Failure("the sample's window is current but not in front")
        return title

    # ------------------------------------------------------------ drags

    def panel_number(self, r, item_id):
        """The value of a number of the current document's status line, as it shows it."""
        title = self.current(r)["title"]
        for p in r.panels:
            if p["window"] == title:
                for it in p["items"]:
                    if it["id"] == item_id:
                        return float(it["text"]) if it["text"] else None
        raise Failure("no status item %d in %r" % (item_id, title))

    def mm_per_px(self, r):
        """Millimetres per screen pixel, from the page's box."""
        l, t, rr, b = r.page_px
        return r.page_mm[0] / (rr - l), r.page_mm[1] / (b - t)

    def world(self, r, x, y):
        """The world point (mm) of a screen pixel."""
        l, t, rr, b = r.page_px
        sx, sy = self.mm_per_px(r)
        return (x - l) * sx, (b - y) * sy

    def press_and_move(self, x0, y0, x1, y1, steps=10):
        signjob.drag(x0, y0, x1, y1, steps, release=False)

    def release(self):
        xdo("mouseup", 1)

    def step_drags(self):
        """The frame tool's band (a quick drag right after the tool is chosen), the selection band, a
        move and a handle (pressed on every pixel of it as drawn) each end where the mouse comes up;
        the status line shows the band's size while it is dragged."""
        self.open_sample()
        r = self.prog.wait_report("the sample", lambda r: r.count > 0 and len(r.objects) == r.count)
        sx, sy = self.mm_per_px(r)
        # Where nothing lies: below the page.
        l, t, rr, b = r.page_px
        x0, y0 = l + 60, b + 20
        x1, y1 = x0 + 150, y0 + 50

        # A frame dragged with the frame tool has the size of the drag; while it is dragged the
        # status line shows that size. The drag comes right after the tool is chosen, from a quick
        # hand: its moves reach the program merged into one.
        click(*centre(r.cells[signjob.TOOL_FRAME]))
        self.prog.wait_report("the frame tool", lambda r: r.document["tool"] == signjob.TOOL_FRAME)
        self.press_and_move(x0, y0, x1, y1, steps=1)
        want_w, want_h = (x1 - x0) * sx, (y1 - y0) * sy

        def band_size(r):
            w, h = self.panel_number(r, STATUS_W), self.panel_number(r, STATUS_H)
            # A frame's size shows swapped when the settings say so.
            if w is not None and abs(w - want_w) > abs(w - want_h):
                w, h = h, w
            return w, h

        def band_shown(r):
            w, h = band_size(r)
            return w is not None and h is not None and abs(w - want_w) <= 1.5 and abs(h - want_h) <= 1.5

        # GTK hands the last pointer move of a drag over on its next frame: the status line reaches the
        # band's size once the program has taken that move.
        try:
            r = self.prog.wait_report("the band's size in the status line", band_shown)
        except Failure:
            w, h = band_size(self.prog.report())
            raise Failure("the status line shows the band as %s x %s, the drag is %.1f x %.1f mm"
                          % (w, h, want_w, want_h))
        self.shot("frame-band")
        self.release()
        dlg = self.prog.wait_dialog(signjob.DLG_FRAME)
        count = r.count
        click(*control(dlg, signjob.ID_OK_FRAME))
        r = self.prog.wait_report("the new frame", lambda r: r.count == count + 1)
        frame = r.objects[-1]
        self.expect_box("the frame", frame["mm"], self.world(r, x0, y0), self.world(r, x1, y1))
        self.shot("frame")

        # The selection band picks what it reaches at the release, and nothing it falls short of.
        # The frame's right-middle handle is photographed before and after: where they differ is
        # the handle as drawn.
        click(*centre(r.cells[signjob.TOOL_SELECT]))
        self.prog.wait_report("the selection tool", lambda r: r.document["tool"] == signjob.TOOL_SELECT)
        fl, ft, fr, fb = frame["px"]
        around = (fr - HANDLE_AROUND, (ft + fb) // 2 - HANDLE_AROUND, fr + HANDLE_AROUND + 1,
                  (ft + fb) // 2 + HANDLE_AROUND + 1)
        # (The two bands start apart: two presses at one spot in quick succession are a double click.)
        for start, reach, picked in ((40, -6, False), (60, 6, True)):
            key("ctrl+u")
            self.press_and_move(fl - start, fb + 30, fl + reach, fb - 10)
            self.release()
            r = self.prog.wait_report("the band released", lambda r: r.document["selected"] == int(picked))
            if self.object_at(r, frame["index"])["selected"] != int(picked):
                raise Failure("a band ending %d pixels %s the new frame %s" % (
                    abs(reach), "inside" if picked else "short of", "selects something else" if picked
                    else "selects it"))
            self.pictures.grab("handle-shown" if picked else "handle-not-shown", around)
        handle = self.pictures.differ_box("handle-not-shown", "handle-shown")
        if not handle or not handle[0] <= HANDLE_AROUND < handle[2]:
            raise Failure("the selected frame shows no handle at its right edge (drawn: %s)" % (handle,))

        # The selected frame moved by dragging its inside, then widened by its right handle: each ends
        # where the mouse comes up.
        before = self.object_at(r, frame["index"])["mm"]
        cx, cy = (fl + fr) // 2, (ft + fb) // 2
        self.press_and_move(cx, cy, cx + 40, cy - 30)
        self.release()
        r = self.prog.wait_report("the frame moved", lambda r: self.object_at(r, frame["index"])["mm"] != before)
        moved = self.object_at(r, frame["index"])
        self.expect_box("the moved frame", moved["mm"], (before[1] + 40 * sx, before[0] + 30 * sy),
                        (before[3] + 40 * sx, before[2] + 30 * sy))
        ml, mt, mr, mb = moved["px"]
        self.press_and_move(mr, (mt + mb) // 2, mr + 50, (mt + mb) // 2)
        self.release()
        r = self.prog.wait_report("the frame widened", lambda r: self.object_at(r, frame["index"])["mm"] != moved["mm"])
        widened = self.object_at(r, frame["index"])
        top, left, bottom, right = moved["mm"]
        self.expect_box("the widened frame", widened["mm"], (left, top), (right + 50 * sx, bottom))
        self.shot("moved-and-widened")
        columns = self.handle_sweep(frame["index"], widened, handle, sx)
        print("drags: the frame, the band, the move and the handle end at the release, the handle pressed"
              " in each of its %d columns (%+d to %+d pixels off the edge)" % (len(columns), columns[0], columns[-1]))

    def handle_sweep(self, index, widened, handle, sx):
        """A press on any pixel of the frame's right-middle handle as drawn (its box around the right
        edge, HANDLE_AROUND pixels from the photograph's corner) and a quick hand's drag of
        HANDLE_DRAG pixels to the right, its moves merged into one, widen the frame by the drag;
        each is undone. Two presses in a row stand more than a double click's distance apart: they
        alternate between the handle's top and bottom rows. The columns pressed, off the edge."""
        l, t, rr, b = widened["px"]
        middle = (t + b) // 2
        rows = [middle + handle[1] - HANDLE_AROUND, middle + handle[3] - 1 - HANDLE_AROUND]
        if rows[1] - rows[0] <= DOUBLE_CLICK_DISTANCE:
            raise Failure("the handle as drawn is %d pixels high, too low to sweep" % (rows[1] - rows[0] + 1))
        top, left, bottom, right = widened["mm"]
        for n, dx in enumerate(range(handle[0] - HANDLE_AROUND, handle[2] - HANDLE_AROUND)):
            x, y = rr + dx, rows[n % 2]
            self.press_and_move(x, y, x + HANDLE_DRAG, y, steps=1)
            self.release()
            try:
                r = self.prog.wait_report("the frame widened from its handle %+d pixels off its edge" % dx,
                                          lambda r: self.object_at(r, index)["mm"] != widened["mm"])
            except Failure:
                self.shot("handle-%+d" % dx)
                raise Failure("a press on the handle as drawn, %+d pixels off the frame's right edge, and a"
                              " drag of %d pixels change nothing" % (dx, HANDLE_DRAG))
            self.expect_box("the frame widened from its handle %+d pixels off its edge" % dx,
                            self.object_at(r, index)["mm"], (left, top), (right + HANDLE_DRAG * sx, bottom))
            key("ctrl+z")
            self.prog.wait_report("the widening undone", lambda r: self.object_at(r, index)["mm"] == widened["mm"])
        return range(handle[0] - HANDLE_AROUND, handle[2] - HANDLE_AROUND)

    def object_at(self, r, index):
        return [o for o in r.objects if o["index"] == index][0]

    def expect_box(self, what, mm, corner0, corner1, tolerance=1.5):
        """The box (top, left, bottom, right) spans the two corners (x, y) within the tolerance."""
        top, left, bottom, right = mm
        xs, ys = sorted((corner0[0], corner1[0])), sorted((corner0[1], corner1[1]))
        if max(abs(left - xs[0]), abs(right - xs[1]), abs(bottom - ys[0]), abs(top - ys[1])) > tolerance:
            raise Failure("%s spans x %.1f..%.1f, y %.1f..%.1f mm; the mouse went x %.1f..%.1f, y %.1f..%.1f"
                          % (what, left, right, bottom, top, xs[0], xs[1], ys[0], ys[1]))


    # ------------------------------------------------------------ the screen

    def window_grab(self, name, what):
        """The current document window's client area photographed once the program has painted what
        was asked of it; the report."""
        r = self.prog.settled("the window painted for " + what)
        x, y, w, h = self.current(r)["px"]
        self.pictures.grab(name, (x, y, x + w, y + h))
        return r

    def same_as_fresh(self, what):
        """The window shows exactly what a fresh paint of the same document shows: its photograph
        now against one after the view cache is dropped (F11 twice) and the whole window is
        painted again (Ctrl+R). The photographs are kept only where they differ. Below the canvas
        lie GTK's own controls (the colour bar's): GTK may blend their rounded edges once or twice,
        a level of colour apart, there."""
        r = self.window_grab("before", what)
        painted = self.current(r)["paints"]
        x, y, w, h = self.current(r)["px"]
        canvas_bottom = int(r.text.split("\nview\t", 1)[1].split("\t")[3])
        key("F11", "F11", "ctrl+r")
        self.prog.wait_report("the fresh paint", lambda r: self.current(r)["paints"] > painted)
        self.window_grab("fresh", what + " freshly")
        name = "%02d-%s" % (self.shots, what.replace(" ", "-"))
        n = self.pictures.differ("before", "fresh", os.path.join(self.out, name + "-diff.png"),
                                 (0, canvas_bottom - y, w, h))
        if n:
            self.shots += 1
            self.pictures.save("before", os.path.join(self.out, name + ".png"))
            self.pictures.save("fresh", os.path.join(self.out, name + "-fresh.png"))
            raise Failure("after %s the window differs from a fresh paint in %d pixels (see %s-diff.png)"
                          % (what, n, name))

    def menu(self, opener, item):
        """A menu item through the menu bar's mnemonics: the item's key once the menu is open."""
        self.menu_item(opener, item)
        self.prog.wait_report("the menu closed", lambda r: not r.menus_open)

    def undo_redo_fresh(self, what, before_count):
        key("ctrl+z")
        self.prog.wait_report("undo of " + what, lambda r: r.document["redo"] > 0)
        self.same_as_fresh(what + " undone")
        key("ctrl+y")
        self.prog.wait_report("redo of " + what, lambda r: r.document["redo"] == 0)
        self.same_as_fresh(what + " redone")

    def select_only(self, index):
        r = self.prog.report()
        o = self.object_at(r, index)
        l, t, rr, b = o["px"]
        key("ctrl+u")
        click((l + rr) // 2, (t + b) // 2)
        return self.prog.wait_report("object %d selected alone" % index,
                                     lambda r: r.document["selected"] == 1 and self.object_at(r, index)["selected"])

    def step_repaint(self):
        """After a shadow, the spherize effect, a text made right-aligned and wider, and the automatic
        arrangement, and after the undo and the redo of each, the window shows exactly what a fresh
        paint shows."""
        self.open_sample()
        r = self.prog.wait_report("the sample", lambda r: r.count > 0 and len(r.objects) == r.count)
        self.same_as_fresh("the sample")
        texts = [o["index"] for o in r.objects if o["type"] == OBJ_TEXT and not o["member"]]

        # A block shadow of the big text.
        self.select_only(texts[0])
        self.same_as_fresh("a selection")
        count = self.prog.report().count
        self.menu("alt+m", "s")
        dlg = self.prog.wait_dialog(DLG_SHADOW)
        set_field(dlg, ID_SHADOW_X, "3")
        set_field(dlg, ID_SHADOW_Y, "-3")
        click(*control(dlg, ID_SHADOW_OK))
        self.prog.wait_report("the shadow", lambda r: r.count > count)
        self.same_as_fresh("the shadow")
        self.undo_redo_fresh("the shadow", count)

        # The spherize effect on the second text.
        self.select_only(texts[1])
        self.menu("alt+m", "t")
        dlg = self.prog.wait_dialog(DLG_SPHERE)
        undo = self.prog.report().document["undo"]
        click(*control(dlg, ID_SPHERE_OK))
        self.prog.wait_report("the spherize effect", lambda r: r.document["undo"] > undo)
        self.same_as_fresh("the spherize effect")
        self.undo_redo_fresh("the spherize effect", count)
        key("ctrl+z")
        self.prog.wait_report("the spherize effect undone again", lambda r: r.document["redo"] > 0)

        # The second text right-aligned, then wider, through its dialog.
        for what, change in (("right-aligned", lambda dlg: (click(*control(dlg, ID_TEXT_RIGHT)),
                                                            set_field(dlg, signjob.ID_HEIGHT, "20"))),
                             ("wider", lambda dlg: (click(*control(dlg, ID_TEXT_FACTOR_COMPUTED)),
                                                    set_field(dlg, ID_TEXT_WIDTH, "400")))):
            self.select_only(texts[1])
            undo = self.prog.report().document["undo"]
            key("Return")
            dlg = self.prog.wait_dialog(signjob.DLG_TEXT_INPUT)
            change(dlg)
            click(*control(dlg, signjob.ID_OK))
            r = self.prog.wait_report("the text " + what, lambda r: r.document["undo"] > undo)
            if what == "wider":
                top, left, bottom, right = self.object_at(r, texts[1])["mm"]
                if right - left < 390:
                    raise Failure("the text made 400 mm wide spans %.1f mm" % (right - left))
            self.same_as_fresh("the text " + what)
            self.undo_redo_fresh("the text " + what, count)

        # Zoomed in far with the zoom tool: the rulers' labels at a millimetre or two apart.
        for k in range(3):
            r = self.prog.report()
            click(*centre(r.cells[TOOL_ZOOM]))
            self.prog.wait_report("the zoom tool", lambda r: r.document["tool"] == TOOL_ZOOM)
            # The middle of the window (zoomed far, the page's middle lies beyond it).
            x, y, w, h = r.client
            cx, cy = x + w // 2, y + h // 2
            self.press_and_move(cx, cy, cx + 80, cy + 50)
            self.release()
            self.prog.wait_report("zoomed in", lambda r: r.document["tool"] != TOOL_ZOOM)
            self.same_as_fresh("zoomed in %d" % (k + 1))
        print("repaint: the window equals a fresh paint after every command, undo and redo")


    # ------------------------------------------------------------ arrangement

    def step_arrange(self):
        """F9 arranges the selected objects (all but the sign plate) side by side on the page's width
        from its lower left corner, one spacing apart, the plate left where it is; the status line
        shows where the current object went (its position and size, what a value typed there
        changes), and the window (after the undo and the redo too) shows what a fresh paint shows."""
        self.open_sample()
        r = self.prog.wait_report("the sample", lambda r: r.count > 0 and len(r.objects) == r.count)
        page_w, page_h = r.page_mm
        plate = [o for o in r.objects if o["type"] == signjob.OBJ_FRAME and not o["member"]][0]
        tops = [o for o in r.objects if not o["member"]]
        # The plate alone by a click on an empty spot inside it, then the selection turned round.
        l, t, rr, b = plate["px"]
        click(l + 20, b - 20)
        self.prog.wait_report("the plate selected", lambda r: r.document["selected"] == 1
                              and self.object_at(r, plate["index"])["selected"])
        key("ctrl+t")
        r = self.prog.wait_report("all but the plate selected", lambda r: r.document["selected"] == len(tops) - 1)
        self.same_as_fresh("all but the plate selected")
        undo = r.document["undo"]
        key("F9")
        r = self.prog.wait_report("the arrangement", lambda r: r.document["undo"] == undo + 1)
        if self.object_at(r, plate["index"])["mm"] != plate["mm"]:
            raise Failure("the plate moved: %s" % (self.object_at(r, plate["index"])["mm"],))
        placed = [o for o in r.objects if o["selected"] and not o["member"]]
        for o in placed:
            top, left, bottom, right = o["mm"]
            if left < -0.01 or bottom < -0.01 or right > page_w + 0.01 or top > page_h + 0.01:
                raise Failure("object %d lies at %s, not on the %.0f x %.0f mm page" % (o["index"], o["mm"], page_w, page_h))
        for i, p in enumerate(placed):
            for q in placed[i + 1:]:
                pt, pl, pb, pr = p["mm"]
                qt, ql, qb, qr = q["mm"]
                gap = max(ql - pr, pl - qr, qb - pt, pb - qt)
                if gap < SPACING - 0.01:
                    raise Failure("objects %d and %d lie %.2f mm apart, not %g" % (p["index"], q["index"], gap, SPACING))
        current = r.document["current"]
        if current not in [o["index"] for o in placed]:
            raise Failure("the current object %d is none of the arranged ones" % current)
        x, y, w, h, factor = self.object_at(r, current)["at"]
        kind = self.object_at(r, current)["type"]
        shown = [self.panel_number(r, i) for i in (STATUS_X, STATUS_Y, STATUS_W, STATUS_H)]
        # a text's height as it is, any other's with the width factor
        want = [x, y, w, h if kind == OBJ_TEXT else h * factor]
        if any(s is None or abs(s - v) > 0.01 for s, v in zip(shown, want)):
            raise Failure("the status line shows %s, the current object lies at %s" % (shown, want))
        self.same_as_fresh("the arrangement")
        self.undo_redo_fresh("the arrangement", r.count)
        print("arrange: %d objects on the page, the plate kept, the status line and the window follow" % len(placed))


def main():
    if len(sys.argv) < 8:
        print(__doc__)
        return 2
    tools = sys.argv[1:6]
    out = sys.argv[6]
    rest = sys.argv[7:]
    with_wm = "--wm" in rest
    steps = [s for s in rest if s != "--wm"]
    need("xdotool", "xprop", *(["openbox"] if with_wm else []))
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    desk = Desk(tools, out, with_wm)
    try:
        for s in steps:
            print("== " + s)
            getattr(desk, "step_" + s)()
    except Failure as e:
        print("FAIL: %s" % e)
        try:
            desk.shot("failure")
        except Failure:
            pass
        return 1
    finally:
        desk.finish()
    print("deskjob passed: " + " ".join(steps))
    return 0


if __name__ == "__main__":
    sys.exit(main())
