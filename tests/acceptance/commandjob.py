#!/usr/bin/env python3
"""What the user tells a document window reaches its document, driven only by real X events.

- Every command reaches its document: for save, plot, undo, copy, select all and zoom, the keyboard
  is first given to each kind of control of the window (a status-line field after an entry, a
  status-line field still open, the colour bar's list, the tool strip, a ruler), then the command is
  sent through its menu item and through its key; the document's state says whether it arrived (the
  saved file's time, the plot window, the undo depth, the clipboard's exchange file, the selection,
  the view). In the plot window, with its side panel's field holding the keyboard, the window's own
  commands arrive too.
- A pasted object shows its place at once (its frame at the pointer over the canvas, else where it
  lies), and a save right after the paste keeps it where it showed, drawn there.
- A pasted object that follows the pointer is taken back by Escape, Ctrl+Z and Ctrl+Y, nothing of it
  left; a click on the tool strip places nothing, a click on the canvas places it there.
- A position typed into the status line moves the selection to what the field then shows, also with
  several objects selected, and stepping through the fields with Tab changes nothing.

The program runs under Xvfb with a fresh home; xdotool sends keys and clicks; the program's state
report (MORVEK_PROBE, asked for with SIGUSR1) tells where things are, what has the keyboard and what
the document holds; the saved file is read back by the project's own reader (morinfo).

usage: commandjob.py PROGRAM X11PROBE INKBOX MORINFO SAMPLE OUTDIR [STEP ...]
Exit 0 when every step passed, 1 on a failure, 77 when a tool is missing outside CI (under CI=true a
missing tool is a failure).
"""
import os
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import signjob  # noqa: E402
from signjob import Failure, centre, wait_for, window_named, xdo  # noqa: E402

STATUS_X, STATUS_Y, STATUS_W, STATUS_H = 3, 4, 6, 7
COLOUR_TABLES = 1999  # the colour bar's list of colour tables
TOOL_SELECT = 1
WC_EDIT, WC_LISTBUTTON = 17, 20
W_DOC = 1
DLG_PLOTTERS, ID_PLOTTERS_PORT = 134, 10
DLG_PORT, ID_PORT_FILE, ID_PORT_PATH = 137, 62, 40
DLG_PLOT_OPTIONS = 157
# How long a command may take to show its effect: it arrives within a moment or never.
ARRIVES = 20
# How often the state is asked for while waiting.
POLL = 0.05
PYTHON = "/usr/bin/python3"
# The plot window's title: the document's name, "-->", the plotter's (a pattern xdotool takes).
PLOT_WINDOW = "[-][-]>"


def keyboard(r):
    """What has the keyboard: (kind, id, title of its window); kind 0 for nothing."""
    for line in r.text.splitlines():
        f = line.split("\t")
        if f[0] == "keyboard":
            return int(f[1]), int(f[2]), f[3] if len(f) > 3 else ""
    return 0, 0, ""


def changed_pixels(a, b, box):
    """How many pixels inside the box (left, top, right, bottom) differ between two screenshots."""
    script = ("import sys\nfrom PIL import Image, ImageChops\n"
              "box = tuple(int(v) for v in sys.argv[3:7])\n"
              "a = Image.open(sys.argv[1]).convert('RGB').crop(box)\n"
              "b = Image.open(sys.argv[2]).convert('RGB').crop(box)\n"
              "print(sum(1 for v in ImageChops.difference(a, b).convert('L').getdata() if v))\n")
    r = subprocess.run([PYTHON, "-c", script, a, b] + [str(v) for v in box], capture_output=True, text=True)
    if r.returncode != 0:
        raise Failure("PIL: " + r.stderr[-400:])
    return int(r.stdout.strip())


def press(*keys):
    for k in keys:
        xdo("key", "--clearmodifiers", k)


def point_at(x, y):
    xdo("mousemove", "--sync", x, y)


def click_at(x, y):
    point_at(x, y)
    xdo("click", 1)


class CommandJob(signjob.Job):
    def __init__(self, tools, out):
        super().__init__(tools, out)
        self.plot_file = os.path.join(self.work, "job.plt")
        self.run_dir = self.env["XDG_RUNTIME_DIR"]
        self.ready = False

    # ------------------------------------------------------------ the program

    def report(self):
        """A state report written after this call (asked for again until it is there)."""
        p = self.prog
        want = max(p.seq, p.written_seq()) + 1

        def fresh():
            if not p.alive():
                raise Failure("the program ended (exit %s)" % p.proc.returncode)
            if not p.listening():
                return None
            p.proc.send_signal(signal.SIGUSR1)
            try:
                with open(p.probe_file, encoding="utf-8") as f:
                    r = signjob.Report(f.read())
            except (FileNotFoundError, ValueError):
                return None
            return r if r.seq >= want else None

        r = wait_for("the state report", fresh, 20, POLL)
        p.seq = r.seq
        return r

    def wait(self, what, check, seconds=signjob.PATIENCE):
        """The first report that passes the check."""
        got = {}

        def ok():
            got["r"] = self.report()
            return got["r"] if check(got["r"]) else None

        try:
            return wait_for(what, ok, seconds, POLL)
        except Failure:
            last = got.get("r")
            raise Failure("%s; last report: %s" % (what, last.document if last else None))

    def wait_dialog(self, rid, seconds=signjob.PATIENCE):
        return self.wait("dialog %d" % rid, lambda r: r.dialog(rid) is not None, seconds).dialog(rid)

    def wait_no_dialog(self, rid, seconds=signjob.PATIENCE):
        self.wait("dialog %d to close" % rid, lambda r: r.dialog(rid) is None, seconds)

    def start_once(self):
        if self.ready:
            return
        self.start(self.doc)
        window_named("schild")
        self.wait("the sample's objects", lambda r: r.count > 0 and len(r.objects) == r.count and r.page_px)
        self.plot_to_file()
        self.learn_views()
        self.ready = True

    def learn_views(self):
        """Where the page shows with the whole page in view (F6): all objects in view (F5) differ."""
        first = self.canvas_keys().page_px
        press("F5")
        objects_view = self.wait("all objects in view", lambda r: r.page_px != first).page_px
        press("F6")
        self.page_view = self.wait("the whole page in view", lambda r: r.page_px != objects_view).page_px

    def item(self, r, item_id, window="schild"):
        for p in r.panels:
            if p["window"].startswith(window) and "-->" not in p["window"]:
                for it in p["items"]:
                    if it["id"] == item_id:
                        return it
        raise Failure("no panel item %d in the window %r" % (item_id, window))

    def number(self, r, item_id):
        text = self.item(r, item_id)["text"].strip()
        return float(text) if text else None

    def view(self, r):
        """The canvas's box on the screen: left, top, right, bottom."""
        for line in r.text.splitlines():
            f = line.split("\t")
            if f[0] == "view":
                return tuple(int(v) for v in f[1:5])
        raise Failure("the report has no view")

    def menu(self, popup, letter, confirm=False):
        """A menu item through the menu bar's access keys, once the menu shows; confirm when another
        item of the menu has the same letter (the letter then only picks the first of them)."""
        press("alt+" + popup)
        self.wait("the menu %s open" % popup, lambda r: r.menus_open)
        press(letter)
        if confirm:
            press("Return")

    def plot_to_file(self):
        """Datei > Plotter-Einstellung: the first plotter writes into a file."""
        self.menu("d", "g")
        dlg = self.wait_dialog(DLG_PLOTTERS)
        click_at(*signjob.control(dlg, ID_PLOTTERS_PORT))
        dlg = self.wait_dialog(DLG_PORT)
        click_at(*signjob.control(dlg, ID_PORT_FILE))
        click_at(*signjob.control(dlg, ID_PORT_PATH))
        press("ctrl+a")
        xdo("type", self.plot_file)
        self.wait("the file name typed", lambda r: r.dialog(DLG_PORT) and
                  r.dialog(DLG_PORT)["controls"][ID_PORT_PATH]["text"] == self.plot_file)
        press("Return")
        self.wait_no_dialog(DLG_PORT)
        press("Return")
        self.wait_no_dialog(DLG_PLOTTERS)

    # ------------------------------------------------------------ the canvas

    def free_canvas_spot(self, r):
        """A point of the canvas above the page, away from every object."""
        l, t, rr, b = self.view(r)
        top = r.page_px[1]
        if top - t < 12:
            raise Failure("no free canvas above the page: view %s, page %s" % ((l, t, rr, b), r.page_px))
        return (l + rr) // 2, (t + top) // 2

    def canvas_keys(self):
        """A click on an empty spot of the canvas: nothing selected, the window has the keyboard."""
        r = self.report()
        click_at(*self.free_canvas_spot(r))
        return self.wait("the canvas with the keyboard, nothing selected",
                         lambda r: r.document["selected"] == 0 and keyboard(r)[0] == W_DOC
                         and keyboard(r)[2].startswith("schild"))

    def small_object(self, r):
        tops = [o for o in r.objects if not o["member"]]
        return min(tops, key=lambda o: (o["px"][2] - o["px"][0]) * (o["px"][3] - o["px"][1]))

    def select_one(self):
        """The smallest object alone selected by a click on it: the window has the keyboard."""
        r = self.report()
        o = self.small_object(r)
        click_at((o["px"][0] + o["px"][2]) // 2, (o["px"][1] + o["px"][3]) // 2)
        return self.wait("one object selected, the window with the keyboard",
                         lambda r: r.document["selected"] == 1 and keyboard(r)[0] == W_DOC
                         and keyboard(r)[2].startswith("schild"))

    # ------------------------------------------------------------ who has the keyboard

    def field_entered(self):
        """The status line's x field: clicked, a value typed, Return (the steps that lost commands)."""
        r = self.report()
        x = self.number(r, STATUS_X)
        click_at(*centre(self.item(r, STATUS_X)["box"]))
        self.wait("the x field open", lambda r: keyboard(r)[0] == WC_EDIT)
        typed = "%.3f" % (x + 1)
        xdo("type", typed)
        press("Return")
        self.wait("the x field showing %s, closed" % typed,
                  lambda r: self.item(r, STATUS_X)["text"].strip() == typed and keyboard(r)[0] != WC_EDIT)

    def field_open(self):
        """The status line's width field clicked: it holds the keyboard."""
        r = self.report()
        click_at(*centre(self.item(r, STATUS_W)["box"]))
        self.wait("the width field open", lambda r: keyboard(r)[0] == WC_EDIT)

    def colour_list(self):
        """The colour bar's list of colour tables clicked, its drop-down closed again with Escape."""
        r = self.report()
        click_at(*centre(self.item(r, COLOUR_TABLES)["box"]))
        press("Escape")

    def tool_strip(self):
        """The selection tool's cell of the strip clicked."""
        r = self.report()
        click_at(*centre(r.cells[TOOL_SELECT]))
        self.wait("the selection tool", lambda r: r.document["tool"] == TOOL_SELECT)

    def ruler(self):
        """A click on the vertical ruler beside the page's middle."""
        r = self.report()
        f = [line.split("\t") for line in r.text.splitlines() if line.startswith("view\t")][0]
        vl, vt, vr, vb = (int(v) for v in f[9:13])
        click_at((vl + vr) // 2, (r.page_px[1] + r.page_px[3]) // 2)

    # label, how the keyboard gets there, whether that needs a selected object
    KINDS = [("a status field after an entry", "field_entered", True),
             ("a status field still open", "field_open", True),
             ("the colour bar's list", "colour_list", False),
             ("the tool strip", "tool_strip", False),
             ("the ruler", "ruler", False)]

    # ------------------------------------------------------------ commands

    def exchange_file(self):
        for d, _, files in os.walk(self.run_dir):
            if "MORVEK.CLP" in files:
                return os.path.join(d, "MORVEK.CLP")
        return None

    def plotted(self):
        return bool(xdo("search", "--onlyvisible", "--name", PLOT_WINDOW).split())

    def close_plot_window(self):
        pw = xdo("search", "--onlyvisible", "--name", PLOT_WINDOW).split()
        if pw:
            subprocess.run([self.x11probe, "close", pw[-1]])
            wait_for("the plot window to close", lambda: not self.plotted(), signjob.PATIENCE, POLL)

    # Each command: what is made ready with the canvas holding the keyboard (before), what is noted
    # once the control has it (mark, its answer handed to the check), and whether it arrived.

    def before_undo(self):
        r = self.report()
        press("ctrl+d")
        self.wait("a duplicate to undo", lambda x: x.count == r.count + 1 and x.document["undo"] ==
                  r.document["undo"] + 1 and x.document["selected"] == 1)

    def before_zoom(self):
        press("F6")
        self.wait("the whole page in view", lambda r: r.page_px == self.page_view)

    def mark_save(self):
        os.utime(self.doc, (0, 0))

    def mark_copy(self):
        old = self.exchange_file()
        if old:
            os.unlink(old)

    def mark_report(self):
        return self.report()

    def saved(self, _):
        return os.stat(self.doc).st_mtime_ns != 0

    def undone(self, before):
        r = self.report()
        return r.document["undo"] == before.document["undo"] - 1

    def copied(self, _):
        return self.exchange_file() is not None

    def all_selected(self, _):
        r = self.report()
        return r.document["selected"] == len([o for o in r.objects if not o["member"]])

    def zoomed(self, _):
        return self.report().page_px != self.page_view

    # name, menu popup, letter and whether another item shares the letter, key, whether the key is
    # an open field's own, and the methods: before, mark, check
    COMMANDS = [("save", ("d", "s", False), "ctrl+s", False, (None, "mark_save", "saved")),
                ("plot", ("d", "p", False), "ctrl+p", False, (None, None, "plotted")),
                ("undo", ("b", "r", False), "ctrl+z", False, ("before_undo", "mark_report", "undone")),
                ("copy", ("b", "k", True), "ctrl+c", True, (None, "mark_copy", "copied")),
                ("select all", ("b", "h", True), "ctrl+a", True, (None, None, "all_selected")),
                ("zoom", ("a", "a", False), "F5", False, ("before_zoom", None, "zoomed"))]

    def one_case(self, kind, command, via):
        label, give, needs_selection = kind
        name, (popup, letter, confirm), shortcut, _, (before, mark, check) = command
        if needs_selection or name in ("undo", "copy"):
            self.select_one()
        else:
            self.canvas_keys()
        if before:
            getattr(self, before)()
        getattr(self, give)()
        noted = getattr(self, mark)() if mark else None
        if via == "menu":
            self.menu(popup, letter, confirm)
        else:
            press(shortcut)
        try:
            wait_for("%s by its %s after %s" % (name, via, label),
                     lambda: (self.plotted() if check == "plotted" else getattr(self, check)(noted)), ARRIVES, POLL)
            arrived = True
        except Failure:
            arrived = False
            self.shot("lost-%s-%s-%s" % (name.replace(" ", "_"), via, give))
        self.close_plot_window()
        # A field still open lets go of the keyboard; a menu left open closes.
        press("Escape")
        return arrived

    def step_commands(self):
        """Every command reaches the document, whichever control of the window has the keyboard."""
        self.start_once()
        lost = []
        for kind in self.KINDS:
            for command in self.COMMANDS:
                for via in ("menu", "key"):
                    if via == "key" and command[3] and kind[1] == "field_open":
                        continue  # Ctrl+A and Ctrl+C edit the open field's own text
                    if not self.one_case(kind, command, via):
                        lost.append("%s by its %s after %s" % (command[0], via, kind[0]))
        lost += self.plot_window_cases()
        if lost:
            raise Failure("%d commands went nowhere: %s" % (len(lost), "; ".join(lost)))
        print("commands: every command reached the document from every control")

    def plot_window_cases(self):
        """The plot window's side panel has the keyboard when it opens: its own commands and Close
        arrive through its menu and its keys."""
        lost = []
        for via in ("menu", "key"):
            self.canvas_keys()
            press("ctrl+p")
            wait_for("the plot window", self.plotted, signjob.PATIENCE, POLL)
            self.wait("the side panel with the keyboard", lambda r: "-->" in keyboard(r)[2])
            # Ausgabe > Optionen..., a command of the plot window's own.
            self.menu("u", "o")
            try:
                self.wait_dialog(DLG_PLOT_OPTIONS, ARRIVES)
                press("Escape")
                self.wait_no_dialog(DLG_PLOT_OPTIONS)
            except Failure:
                lost.append("the plot options by the menu of the plot window")
            if via == "menu":
                self.menu("d", "h")
            else:
                press("ctrl+F4")
            try:
                wait_for("the plot window closed by its %s" % via, lambda: not self.plotted(), ARRIVES, POLL)
            except Failure:
                lost.append("close by its %s in the plot window" % via)
                self.close_plot_window()
        return lost

    # ------------------------------------------------------------ paste

    def read_objects(self, path):
        out = subprocess.run([self.morinfo, path], capture_output=True, text=True)
        if out.returncode != 0:
            raise Failure("the project's reader cannot read %s: %s" % (path, out.stderr))
        objs = []
        for line in out.stdout.splitlines():
            f = line.split()
            if f[0] == "object":
                objs.append({"type": int(f[3]), "x": float(f[5]), "y": float(f[6])})
        return objs

    def paste_case(self, where):
        """Ctrl+V with the pointer over the canvas (the frame at the pointer) or over the menu bar (the
        frame where the objects lie: the first pasted object at the page's origin); then at once
        Ctrl+S: the file holds the object, the window shows it drawn where its frame showed, and the
        paste is one undo step."""
        r = self.select_one()
        press("ctrl+c")
        wait_for("the copy", lambda: self.exchange_file() is not None, signjob.PATIENCE, POLL)
        o = [x for x in r.objects if x["selected"] and not x["member"]][0]
        w, h = o["px"][2] - o["px"][0], o["px"][3] - o["px"][1]
        l, t, rr, b = r.page_px
        view = self.view(r)
        if where == "canvas":
            # above the page, where only the grid lies
            px, py = l + 100, t - 8
            if py - h < view[1]:
                raise Failure("no room for the frame above the page: view %s, page %s" % (view, r.page_px))
            point_at(px, py)
        else:
            px, py = l, b  # the page's origin, its lower left corner
            point_at(r.client[0] + 200, r.client[1] - 10)  # the menu bar
        before = self.report()
        clean = self.shot("before-paste-" + where)
        press("ctrl+v")
        self.wait("the pasted object", lambda x: x.count > before.count)
        shown = self.shot("pasted-" + where)
        os.utime(self.doc, (0, 0))
        press("ctrl+s")
        wait_for("the save", lambda: os.stat(self.doc).st_mtime_ns != 0, signjob.PATIENCE, POLL)
        r = self.wait("the paste recorded and saved", lambda x: x.document["undo"] == before.document["undo"] + 1
                      and x.document["modified"] == 0)
        new = [x for x in r.objects if x["index"] >= before.count and not x["member"]]
        if not new:
            raise Failure("the window holds no pasted object")
        n = new[0]
        # Where it landed its frame showed right after Ctrl+V (its left and bottom edge), at the
        # pointer (on the snap grid) or at the page's origin.
        nl, nt, nr, nb = n["px"]
        edges = [(nl - 1, nt, nl + 2, nb), (nl, nb - 1, nr, nb + 2)]
        if min(changed_pixels(clean, shown, e) for e in edges) < 5:
            raise Failure("after Ctrl+V with the pointer over the %s no frame showed where the object "
                          "landed, %s (%s)" % (where, n["px"], shown))
        if abs(nl - px) > 25 or abs(nb - py) > 25:
            raise Failure("the pasted object lies at %s on the screen, not at %d,%d" % (n["px"], px, py))
        drawn = self.shot("saved-" + where)
        if changed_pixels(clean, drawn, n["px"]) < 20:
            raise Failure("the saved object is not drawn at %s (%s)" % (n["px"], drawn))
        saved = self.read_objects(self.doc)
        if len(saved) != r.count:
            raise Failure("the file holds %d objects, the window %d" % (len(saved), r.count))
        kept = saved[n["index"]]
        if abs(kept["x"] - n["at"][0]) > 0.01 or abs(kept["y"] - n["at"][1]) > 0.01:
            raise Failure("the file holds the pasted object at %.3f, %.3f, the window at %.3f, %.3f"
                          % (kept["x"], kept["y"], n["at"][0], n["at"][1]))
        return n

    def step_paste(self):
        """A paste shows its place at once; a save right after it keeps the object where it showed."""
        self.start_once()
        for where in ("canvas", "menu bar"):
            n = self.paste_case(where)
            print("paste over the %s: the object at %s on the screen, saved there" % (where, n["mm"]))

    # ------------------------------------------------------------ a placement taken back

    def pasted_at_pointer(self, px, py, area, name):
        """Ctrl+V with the pointer at px, py: the object follows the pointer, its frame shows in the area.
        The report before the paste and the screenshot before it."""
        point_at(px, py)
        before = self.report()
        clean = self.shot("before-" + name)
        press("ctrl+v")
        self.wait("the pasted object following the pointer", lambda x: x.count == before.count + 1)
        if changed_pixels(clean, self.shot("pasted-" + name), area) < 5:
            raise Failure("after Ctrl+V no frame showed at the pointer (%s)" % name)
        return before, clean

    def step_place_cancel(self):
        """A pasted object that follows the pointer is taken back by Escape, by Ctrl+Z and by Ctrl+Y:
        nothing of it stays in the document, on the undo list or on the screen, and the document, saved
        before, shows no change (once Escape left the mark "*" although nothing had changed). A click on
        the tool strip while it follows the pointer places nothing; a click on the canvas then places it
        there."""
        self.start_once()
        r = self.select_one()
        press("ctrl+c")
        wait_for("the copy", lambda: self.exchange_file() is not None, signjob.PATIENCE, POLL)
        os.utime(self.doc, (0, 0))
        press("ctrl+s")
        wait_for("the save", lambda: os.stat(self.doc).st_mtime_ns != 0, signjob.PATIENCE, POLL)
        r = self.wait("the document saved", lambda x: x.document["modified"] == 0)
        o = [x for x in r.objects if x["selected"] and not x["member"]][0]
        w, h = o["px"][2] - o["px"][0], o["px"][3] - o["px"][1]
        l, t = r.page_px[0], r.page_px[1]
        px, py = l + 100, t - 8  # above the page, where only the grid lies
        if py - h < self.view(r)[1]:
            raise Failure("no room for the frame above the page: view %s, page %s" % (self.view(r), r.page_px))
        area = (px - 3, py - h - 3, px + w + 4, py + 4)
        for how in ("Escape", "ctrl+z", "ctrl+y"):
            before, clean = self.pasted_at_pointer(px, py, area, how)
            press(how)
            r = self.wait("the paste taken back by " + how, lambda x: x.count == before.count)
            if (r.document["undo"], r.document["redo"]) != (before.document["undo"], before.document["redo"]):
                raise Failure("%s while placing changed the undo list: %s, before %s"
                              % (how, r.document, before.document))
            if r.document["modified"] or "*" in xdo("getwindowname", window_named("schild")):
                raise Failure("%s while placing left the saved document marked changed: %s" % (how, r.document))
            left = changed_pixels(clean, self.shot("taken-back-" + how), area)
            if left:
                raise Failure("after %s %d pixels of the frame stayed on the screen" % (how, left))
        before, _ = self.pasted_at_pointer(px, py, area, "strip")
        click_at(*centre(before.cells[TOOL_SELECT]))
        r = self.report()
        if r.count != before.count + 1 or r.document["undo"] != before.document["undo"]:
            raise Failure("a click on the tool strip placed the pasted object: %s" % r.document)
        click_at(px, py)
        r = self.wait("the paste placed by the click on the canvas",
                      lambda x: x.count == before.count + 1 and x.document["undo"] == before.document["undo"] + 1)
        n = [x for x in r.objects if x["index"] >= before.count and not x["member"]][0]
        if abs(n["px"][0] - px) > 25 or abs(n["px"][3] - py) > 25:
            raise Failure("the pasted object lies at %s on the screen, the click was at %d,%d" % (n["px"], px, py))
        print("placing taken back by Escape, Ctrl+Z and Ctrl+Y; a click on the tool strip placed nothing")

    # ------------------------------------------------------------ status line position

    def type_into(self, item_id, text):
        r = self.report()
        click_at(*centre(self.item(r, item_id)["box"]))
        self.wait("the field open", lambda r: keyboard(r) and keyboard(r)[0] == WC_EDIT)
        if text is not None:
            xdo("type", text)

    def step_status_position(self):
        """With everything selected a typed x moves the selection so that the field shows the typed
        value, by as much as the field's value changed; Tab through the fields changes nothing."""
        self.start_once()
        self.canvas_keys()
        press("ctrl+a")
        r = self.wait("everything selected",
                      lambda x: x.document["selected"] == len([o for o in x.objects if not o["member"]]))
        shown = [self.number(r, i) for i in (STATUS_X, STATUS_Y, STATUS_W, STATUS_H)]
        undo = r.document["undo"]
        boxes = {o["index"]: o["mm"] for o in r.objects}
        # Through every field with Tab, typing nothing: nothing changes.
        self.type_into(STATUS_X, None)
        press("Tab", "Tab", "Tab", "Return")
        r = self.wait("the fields closed", lambda x: keyboard(x)[0] != WC_EDIT)
        if r.document["undo"] != undo or {o["index"]: o["mm"] for o in r.objects} != boxes:
            raise Failure("stepping through the status fields changed the document: undo %d -> %d"
                          % (undo, r.document["undo"]))
        self.type_into(STATUS_X, "20")
        press("Return")
        r = self.wait("the move", lambda x: x.document["undo"] == undo + 1)
        now = self.number(r, STATUS_X)
        if now is None or abs(now - 20) > 0.001:
            raise Failure("after typing 20 the x field shows %s" % now)
        moved = 20 - shown[0]
        for o in r.objects:
            if o["member"]:
                continue  # a group's member lies where its group says
            dx = o["mm"][1] - boxes[o["index"]][1]
            if abs(dx - moved) > 0.01:
                raise Failure("object %d moved by %.3f mm, the field by %.3f" % (o["index"], dx, moved))
        print("status position: the field showed %.3f, 20 typed moved everything by %.3f mm" % (shown[0], moved))


def main():
    return signjob.main_of(CommandJob, ["commands", "paste", "status_position", "place_cancel"], "xdotool",
                           python_modules=("PIL",), python=PYTHON)


if __name__ == "__main__":
    sys.exit(main())
