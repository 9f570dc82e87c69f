#!/usr/bin/env python3
"""A new user's first minutes in the real program, driven only by real X events:
the text tool's dialog and editor, plotting to a cutter that never answers
(a silent pseudo-terminal and a silent TCP listener) and to one that stands
still at the start of a job (a full named pipe as the plot file), the warning
about what a job would cut other than it is seen, and the smaller things a
user meets: guide lines from the rulers, the bitmap fill, the tool strip's
names, the point editor's CAD cell and the about box.

usage: firstminute.py PROGRAM X11PROBE INKBOX MORINFO SAMPLE OUTDIR [STEP ...]
Exit 0 when every step passed, 1 on a failure, 77 when a tool is missing
outside CI (under CI=true a missing tool is a failure).
"""
import fcntl
import os
import re
import select
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import signjob  # noqa: E402
from signjob import (Failure, centre, click, control, drag, focus, key, move_pointer, type_text,  # noqa: E402
                     wait_for, window_named, xdo)

TOOL_SELECT, TOOL_TEXT, TOOL_DIGITIZE = 1, 39, 50
DLG_TEXT_INPUT, DLG_TEXT_ATTRIBUTES, DLG_ABOUT = 152, 153, 9050
ID_HEIGHT, ID_WIDTH, ID_FONT_LIST, ID_FONT_NAME, ID_OK = 5, 6, 23, 28, 25
OBJ_TEXT, OBJ_VECTOR = 1, 3
# The point editor's tool that leaves it.
TOOL_CLOSE_EDITOR = 3
CUT_END = b"PU;SP0;"
# Tool names the strip's cells show, by tool id.
MAIN_TOOL_NAMES = {1: "Auswahl", 2: "Zoom", 38: "Rahmen", 39: "Text", 40: "Symbol", 41: "Bitmap", 50: "Punkteditor"}
TOOL_CAD = 5


def number(text):
    try:
        return float(text.strip().replace(",", "."))
    except ValueError:
        return None


def visible_windows():
    return set(xdo("search", "--onlyvisible", "--name", "").split())


class FirstMinute(signjob.Job):
    # ------------------------------------------------------------ helpers

    def open_sample(self):
        # A sanitizer build on a busy machine may take a while to show its window.
        if self.prog:
            return
        self.start(self.doc)
        self.win = window_named("schild", signjob.STARTUP_PATIENCE)
        focus(self.win)

    def answer_box(self, before, keys):
        """Focuses the message box that appeared since `before` (window ids) and presses the keys."""
        box = self.new_window(before, "the message box's window")
        focus(box)
        key(*keys)

    def deselect(self):
        """The selection tool, and a click beside the page: nothing selected."""
        r = self.prog.report()
        click(*centre(r.cells[TOOL_SELECT]))
        click((r.page_px[0] + r.page_px[2]) // 2, r.page_px[3] + 25)
        return self.prog.wait_report("nothing selected", lambda r: r.document["selected"] == 0)

    def choose_text_tool(self):
        r = self.deselect()
        click(*centre(r.cells[TOOL_TEXT]))
        return self.prog.wait_report("the text tool chosen", lambda r: r.document["tool"] == TOOL_TEXT)

    def type_text_at(self, x, y, height, words):
        """The text tool at (x, y): the height typed into its dialog (where the focus is), the words into its
        editor, which Escape ends."""
        self.choose_text_tool()
        click(x, y)
        dlg = self.prog.wait_dialog(DLG_TEXT_ATTRIBUTES)
        type_text(height)
        click(*control(dlg, ID_OK))
        self.prog.wait_no_dialog(DLG_TEXT_ATTRIBUTES)
        focus(self.win)
        type_text(words)
        key("Escape")

    def height_of(self, rid):
        r = self.prog.report()
        d = r.dialog(rid)
        return number(d["controls"][ID_HEIGHT]["text"]) if d else None

    def canvas(self, r):
        try:
            return self.views(r)[0]
        except Failure:
            # a report without the canvas: the window's client area
            x, y, w, h = r.client
            return [x, y, x + w, y + h]

    def views(self, r):
        lines = [l for l in open(self.prog.probe_file, encoding="utf-8").read().splitlines() if l.startswith("view\t")]
        if not lines:
            raise Failure("the state report tells no canvas")
        v = [int(x) for x in lines[-1].split("\t")[1:13]]
        return v[0:4], v[4:8], v[8:12]

    def undo_to(self, count):
        """Ctrl+Z until the document holds count objects again."""
        focus(self.win)
        key("ctrl+z")
        self.prog.wait_report("the undo", lambda r: r.count == count)

    def new_window(self, before, what):
        """The window that became visible since `before` (window ids)."""
        def new_one():
            ids = visible_windows() - before
            return sorted(ids)[-1] if ids else None
        return wait_for(what, new_one)

    def menu(self, alt_key, *item_keys):
        """A menu opened by its Alt key, and an item chosen by its keys once the menu shows. Answers the
        windows shown with the menu open: what comes of the item is new to them."""
        before = visible_windows()
        focus(self.win)
        key(alt_key)
        self.new_window(before, "the menu of " + alt_key)
        shown = visible_windows()
        key(*item_keys)
        return shown

    def report_line(self, tag):
        for l in open(self.prog.probe_file, encoding="utf-8").read().splitlines():
            if l.startswith(tag + "\t"):
                return l.split("\t")[1:]
        return None

    # ------------------------------------------------------------ the text tool

    def step_text_dialog(self):
        """A click with the text tool: the dialog offers a height, takes the typing there, and Escape
        cancels it without leaving an object or an editor."""
        self.open_sample()
        r = self.prog.wait_report("the sample", lambda r: r.count > 0)
        before = r.count
        self.choose_text_tool()
        click(*r.free_spot())
        self.prog.wait_dialog(DLG_TEXT_ATTRIBUTES)
        height = self.height_of(DLG_TEXT_ATTRIBUTES)
        if not height or height <= 0:
            raise Failure("the text dialog offers the height %r" % height)
        font = self.prog.report().dialog(DLG_TEXT_ATTRIBUTES)["controls"][ID_FONT_NAME]["text"]
        # typed at once, without a click: the words land where the user types first
        type_text("25")
        self.shot("text-dialog")

        def typed(r):
            d = r.dialog(DLG_TEXT_ATTRIBUTES)
            return d and (number(d["controls"][ID_HEIGHT]["text"]) == 25 or d["controls"][ID_FONT_NAME]["text"] != font)

        try:
            r = self.prog.wait_report("the typed height", typed)
        except Failure:
            r = self.prog.report()
        d = r.dialog(DLG_TEXT_ATTRIBUTES)
        typed_font = d["controls"][ID_FONT_NAME]["text"]
        if typed_font != font:
            raise Failure("typing went into the font name: %r (was %r)" % (typed_font, font))
        if number(d["controls"][ID_HEIGHT]["text"]) != 25:
            raise Failure("typing did not reach the height field: %r" % d["controls"][ID_HEIGHT]["text"])
        key("Escape")
        self.prog.wait_no_dialog(DLG_TEXT_ATTRIBUTES)
        r = self.prog.wait_report("the editor gone", lambda r: r.document["tool"] != 67)
        if r.count != before:
            raise Failure("Escape left %d objects, before %d" % (r.count, before))
        if TOOL_TEXT in r.cells and 67 in r.cells:
            raise Failure("the text editor's strip stays after Escape")

    def step_text_place(self):
        """A text set with the text tool starts at the click, its editor ends with Escape, and nothing of it
        is drawn over the ruler it reaches into."""
        self.open_sample()
        r = self.prog.settled("the window painted")
        before = r.count
        canvas, hruler, vruler = self.views(r)
        # just below the top ruler, so that 30 mm letters reach up into it
        x, y = canvas[0] + (canvas[2] - canvas[0]) // 3, canvas[1] + 6
        ruler_box = (x - 5, hruler[1] + 1, x + 150, hruler[3] - 2)
        ink_before = self.ink(self.shot("ruler-before"), ruler_box)
        self.type_text_at(x, y, "30", "HALLO")
        r = self.prog.wait_report("a new text", lambda r: r.count == before + 1 and r.document["tool"] != 67)
        text = [o for o in r.objects if o["type"] == OBJ_TEXT and not o["member"]][-1]
        left = text["px"][0]
        print("click at", x, "text from", left, "to", text["px"][2])
        if abs(left - x) > 12:
            raise Failure("the text starts at %d px, the click was at %d px" % (left, x))
        ink = {}

        def ruler_clean():
            ink["after"] = self.ink(self.shot("ruler-after"), ruler_box)
            return abs(ink["after"] - ink_before) <= 40

        try:
            wait_for("the ruler without the text", ruler_clean, 5, 0.5)
        except Failure:
            raise Failure("the ruler shows %d inked pixels with the text, %d without: the text is drawn over it"
                          % (ink["after"], ink_before))
        # the text reaches beyond the page: the steps after this one plot the sample as it was
        self.undo_to(before)

    def step_text_font(self):
        """A height typed in the text dialog stays when another font is chosen."""
        self.open_sample()
        r = self.prog.report()
        click(*centre(r.cells[TOOL_SELECT]))
        canvas = self.canvas(r)

        def mid(o):
            return centre((o["px"][0], o["px"][1], o["px"][2] - o["px"][0], o["px"][3] - o["px"][1]))

        texts = [o for o in r.objects if o["type"] == OBJ_TEXT and not o["member"] and
                 canvas[0] < mid(o)[0] < canvas[2] and canvas[1] < mid(o)[1] < canvas[3]]
        if not texts:
            raise Failure("no text on the canvas to edit")
        c = mid(texts[0])
        click(*c)
        click(*c, repeat=2)
        dlg = self.prog.wait_dialog(DLG_TEXT_INPUT)
        signjob.set_field(dlg, ID_HEIGHT, "20")
        key("Tab")
        width = self.prog.wait_report("the height taken", lambda r: r.dialog(DLG_TEXT_INPUT) and number(
            r.dialog(DLG_TEXT_INPUT)["controls"][ID_HEIGHT]["text"]) == 20).dialog(DLG_TEXT_INPUT)["controls"][ID_WIDTH]
        font_box = control(dlg, ID_FONT_NAME)
        click(*font_box, repeat=3)
        key("ctrl+a")
        type_text("DejaVu Sans")
        key("Tab")
        # the font is taken when the width follows it
        r = self.prog.wait_report("the font taken", lambda r: r.dialog(DLG_TEXT_INPUT) and
                                  r.dialog(DLG_TEXT_INPUT)["controls"][ID_WIDTH]["text"] != width["text"])
        self.shot("text-font")
        h = number(r.dialog(DLG_TEXT_INPUT)["controls"][ID_HEIGHT]["text"])
        if h != 20:
            raise Failure("after the font change the height reads %r, typed was 20" % h)
        # the list answers the mouse: a click on the row beside the chosen font chooses that row's font
        d = r.dialog(DLG_TEXT_INPUT)
        typed = d["controls"][ID_FONT_NAME]["text"]
        rows = d.get("rows", {}).get(ID_FONT_LIST, [])
        chosen = [i for i, row in enumerate(rows) if row["selected"]]
        if not chosen:
            raise Failure("the font list shows no chosen font: %s" % rows)
        beside = chosen[0] + 1 if chosen[0] + 1 < len(rows) else chosen[0] - 1
        if beside < 0:
            raise Failure("the font list shows only the chosen font")
        want = d["entries"][ID_FONT_LIST][rows[beside]["index"]]
        lx, ly, lw, lh = rows[beside]["box"]
        click(lx + lw // 3, ly + lh // 2)
        try:
            r = self.prog.wait_report("the font clicked", lambda r: r.dialog(DLG_TEXT_INPUT) and r.dialog(
                DLG_TEXT_INPUT)["controls"][ID_FONT_NAME]["text"] == want)
        except Failure:
            raise Failure("a click on %r in the font list leaves the font %r" % (want, typed))
        d = r.dialog(DLG_TEXT_INPUT)
        self.shot("text-font-clicked")
        if r.boxes:
            raise Failure("one click in the font list acted as a double click: %s" % r.messages[-1:])
        print("clicked font", d["controls"][ID_FONT_NAME]["text"])
        h = number(d["controls"][ID_HEIGHT]["text"])
        if h != 20:
            raise Failure("after the font clicked in the list the height reads %r, typed was 20" % h)
        key("Escape")
        self.prog.wait_no_dialog(DLG_TEXT_INPUT)

    # ------------------------------------------------------------ cutters that never answer

    def plot_through(self, expect_question):
        """Ctrl+P with the current port: the plot window opens (after one question when asked for), and its
        job is sent. Answers the number of message boxes shown meanwhile."""
        seen = len(self.prog.report().messages)
        before = visible_windows()
        focus(self.win)
        key("ctrl+p")
        if expect_question:
            r = self.prog.wait_report("the question about the plot area", lambda r: len(r.messages) > seen)
            if "antwortet nicht" not in r.messages[-1]:
                raise Failure("the first box says %r" % r.messages[-1])
            self.shot("silent-question")
            self.answer_box(before, ["Return"])
        pw = window_named("01 HPGL")
        self.press_plotten(pw)
        return pw, seen

    def step_silent_serial(self):
        """A serial cutter that never answers the area question: one question, the job goes out with the
        description's area, and the next plot asks nothing."""
        self.open_sample()
        master, slave = os.openpty()
        got = bytearray()
        stop = threading.Event()

        def device():
            while not stop.is_set():
                b = signjob.read_line(master)
                if b is None:
                    break
                got.extend(b)

        threading.Thread(target=device, daemon=True).start()
        self.doc_name = self.prog.report().document["name"].split(".")[0]
        self.choose_plotter_and_port("serial", os.ttyname(slave))
        try:
            for round_ in (1, 2):
                del got[:]
                started = time.time()
                pw, seen = self.plot_through(expect_question=round_ == 1)
                wait_for("the job on the silent line", lambda: bytes(got).rstrip().endswith(CUT_END))
                shown = self.prog.report().messages[seen:]
                want = 1 if round_ == 1 else 0
                if len(shown) != want:
                    raise Failure("plot %d showed %d boxes: %s" % (round_, len(shown), shown))
                print("plot %d over the silent line: %d bytes in %.1f s" % (round_, len(got), time.time() - started))
                self.close_plot_window(pw)
        finally:
            stop.set()

    def step_silent_tcp(self):
        """A TCP listener that takes the job and never answers: no question, the job arrives whole."""
        self.open_sample()
        server, got, done = signjob.tcp_sink()
        self.doc_name = self.prog.report().document["name"].split(".")[0]
        self.choose_plotter_and_port("tcp", server.getsockname()[1])
        pw, seen = self.plot_through(expect_question=False)
        wait_for("the job over TCP", lambda: bytes(got).rstrip().endswith(CUT_END))
        shown = self.prog.report().messages[seen:]
        if shown:
            raise Failure("plotting over TCP showed boxes: %s" % shown)
        server.close()
        self.close_plot_window(pw)

    def step_stalled_file(self):
        """A cutter that stands still at the start of a job: a named pipe of a page, full, as the plot file.
        Stopped in the transfer question ("Unterbrechen") while the job's one block waits to go out as the
        port closes, it gets none of the job but its whole end, in whole commands; the plot window says how
        much of the job was sent (a file cannot tell what the device behind it took)."""
        self.open_sample()
        self.doc_name = self.prog.report().document["name"].split(".")[0]
        cutter = StallingCutter(os.path.join(self.work, "steht.plt"))
        self.choose_plotter_and_port("file", cutter.path)
        before = visible_windows()
        pw = self.press_plot()
        self.prog.wait_report("the transfer question", lambda r: r.tells("Datentransfer"))
        self.shot("stalled-question")
        # "Unterbrechen", the question's second button, itself
        self.answer_box(before | {pw}, ["Tab", "space"])
        cutter.go.set()
        wait_for("the job's end", lambda: bytes(cutter.got).rstrip().endswith(CUT_END))
        self.prog.wait_report("the job ended", lambda r: any(
            it["text"].startswith("Gesendet") and it["placed"] for p in r.panels for it in p["items"]))
        got = bytes(cutter.got)[cutter.filled:]
        print("after the stop the cutter got %r" % got)
        # HPGL: two letters, numbers by commas (PA, PD, PR and PU by pairs), ";" or a line end between
        command = rb"([A-Z]{2})(-?\d+(?:,-?\d+)*)?[;\r\n]*"
        if not re.fullmatch(rb"[;\r\n]*(?:%s)*" % command, got):
            raise Failure("after the stop the cutter got half a command: %r" % got[-200:])
        for letters, numbers in re.findall(command, got):
            if letters in (b"PA", b"PD", b"PR", b"PU") and numbers and numbers.count(b",") % 2 == 0:
                raise Failure("after the stop the cutter got half a pair: %r" % (letters + numbers))
        if b"PD" in got or len(got) > 300:
            raise Failure("stopped before its first byte, the cutter got more than the job's end: %d bytes, %r ... %r"
                          % (len(got), got[:80], got[-80:]))
        r = self.prog.wait_report("the plot window's word on the stop", lambda r: any(
            it["text"].startswith("Gesendet") and it["placed"] for p in r.panels for it in p["items"]))
        note = [it["text"] for p in r.panels for it in p["items"] if it["text"].startswith("Gesendet")][0]
        if note != "Gesendet: 0 %":
            raise Failure("the plot window says %r" % note)
        self.shot("stopped")
        cutter.close()
        self.close_plot_window(pw)

    # ------------------------------------------------------------ what is cut

    def step_outside(self):
        """A text reaching beyond the page: Plotten names it and can be cancelled; nothing is sent then."""
        self.open_sample()
        r = self.prog.report()
        before = r.count
        page = r.page_px
        self.type_text_at(page[2] - 30, (page[1] + page[3]) // 2, "30", "Schilder Meyer")
        self.prog.wait_report("the text beyond the page", lambda r: r.count == before + 1)
        job = os.path.join(self.work, "aussen.plt")
        self.doc_name = self.prog.report().document["name"].split(".")[0]
        self.choose_plotter_and_port("file", job)
        for answer in ("Escape", "Return"):
            seen = len(self.prog.report().messages)
            windows = visible_windows()
            focus(self.win)
            key("ctrl+p")
            pw = window_named("01 HPGL")
            self.press_plotten(pw)
            r = self.prog.wait_report("the warning", lambda r: len(r.messages) > seen)
            said = r.messages[-1]
            if "Text \"Schilder Meyer\": teilweise" not in said:
                raise Failure("the warning says %r" % said)
            self.shot("outside-" + answer)
            self.answer_box(windows | {pw}, [answer])
            if answer == "Escape":
                # the box gone and the program back in its loop: whatever the press did is done
                self.prog.wait_report("the warning closed", lambda r: r.boxes == 0)
                if os.path.exists(job) and os.path.getsize(job) > 0:
                    raise Failure("cancelled, the job was written all the same")
            else:
                wait_for("the job in the file", lambda: os.path.exists(job) and
                         open(job, "rb").read().rstrip().endswith(CUT_END))
            self.close_plot_window(pw)
        self.undo_to(before)

    # ------------------------------------------------------------ the smaller things

    def step_guide(self):
        """A guide dragged out of the top ruler shows on the canvas where it was dropped."""
        self.open_sample()
        r = self.prog.report()
        click(*centre(r.cells[TOOL_SELECT]))
        canvas, hruler, vruler = self.views(r)
        x = (canvas[0] + canvas[2]) // 2
        y = canvas[1] + (canvas[3] - canvas[1]) * 2 // 3
        band = (canvas[0] + 20, y - 2, canvas[2] - 20, y + 2)
        self.prog.settled("the selection tool chosen")
        cyan_before = self.ink_colour(self.shot("guide-before"), band)
        drag(x, (hruler[1] + hruler[3]) // 2, x, y)
        # the pointer off the guide: a guide under the pointer shows as hovered
        move_pointer(x, y - 40)
        self.prog.settled("the guide dropped")
        cyan = {}

        def shown():
            cyan["now"] = self.ink_colour(self.shot("guide"), band)
            return cyan["now"] > cyan_before + (band[2] - band[0]) // 2

        try:
            wait_for("the guide", shown, step=0.5)
        except Failure:
            raise Failure("the guide dropped at %d px shows %d cyan pixels (before %d)" % (y, cyan["now"], cyan_before))
        if not self.prog.report().document["modified"]:
            raise Failure("the new guide did not mark the document modified")

    def ink_colour(self, png, box):
        out = signjob.subprocess.run([self.inkbox, png] + [str(v) for v in box] + ["00FFFF"], capture_output=True,
                                     text=True)
        if out.returncode != 0:
            raise Failure("inkbox: " + out.stderr)
        return int(out.stdout)

    def step_bitmap_fill(self):
        """"Bitmapfüllung" with only a text selected says what it needs."""
        self.open_sample()
        r = self.prog.report()
        click(*centre(r.cells[TOOL_SELECT]))
        text = [o for o in r.objects if o["type"] == OBJ_TEXT and not o["member"]][-1]
        click(*centre((text["px"][0], text["px"][1], text["px"][2] - text["px"][0], text["px"][3] - text["px"][1])))
        self.prog.wait_report("the text selected", lambda r: r.document["selected"] == 1)
        seen = len(self.prog.report().messages)
        # The item has no mnemonic of its own (its text is the undo action's name too; "B" is "Bogen"'s):
        # the menu wraps, the item is the last but one.
        windows = self.menu("alt+m", "Up", "Up", "Return")
        # the program's own message dialog or a message box
        r = self.prog.wait_report("a message", lambda r: len(r.messages) > seen or r.open_boxes() > 0)
        self.shot("bitmap-fill")
        if not r.tells("Bitmap", seen):
            raise Failure("Bitmapfüllung says %r" % (r.messages[seen:] or r.dialogs))
        self.answer_box(windows, ["Return"])
        self.prog.wait_report("the message closed", lambda r: r.open_boxes() == 0)

    def tip_over(self, cell):
        """The tooltip shown once the pointer rests on the cell. The pointer first leaves for the canvas
        until no tooltip shows: a report made before the program saw the pointer move would still tell
        the tooltip of the place it came from."""
        c = self.canvas(self.prog.report())
        move_pointer((c[0] + c[2]) // 2, (c[1] + c[3]) // 2)

        def gone():
            self.prog.report()
            return self.report_line("tip") is None

        wait_for("the tooltip gone off the strip", gone)
        move_pointer(cell[0] + cell[2] // 2, cell[1] + cell[3] // 2)
        got = {}

        def shown():
            self.prog.report()
            t = self.report_line("tip")
            got["tip"] = t
            return t

        try:
            return wait_for("a tooltip", shown, step=0.3)[0]
        except Failure:
            return None

    def step_tooltips(self):
        """Every strip cell names its tool when the pointer rests on it."""
        self.open_sample()
        r = self.prog.report()
        focus(self.win)
        for tool, name in MAIN_TOOL_NAMES.items():
            got = self.tip_over(r.cells[tool])
            if got != name:
                raise Failure("the cell of tool %d shows the tooltip %r, not %r" % (tool, got, name))
        self.shot("tooltip")
        c = self.canvas(r)
        move_pointer((c[0] + c[2]) // 2, (c[1] + c[3]) // 2)

    def step_cad_cell(self):
        """The point editor's CAD cell tells what it does."""
        self.open_sample()
        r = self.deselect()
        click(*centre(r.cells[TOOL_DIGITIZE]))
        r = self.prog.wait_report("the point editor", lambda r: TOOL_CAD in r.cells)
        focus(self.win)
        got = self.tip_over(r.cells[TOOL_CAD])
        self.shot("cad-cell")
        if not got or "CAD" not in got:
            raise Failure("the CAD cell shows the tooltip %r" % got)
        key("Escape")

    def step_point_drag(self):
        """The sample's star in the point editor: its top point pressed and dragged up moves (no margin
        guide lying there takes the press), and the star the editor leaves is stored as large as it
        shows, at its lower left corner."""
        self.open_sample()
        r = self.prog.report()
        if TOOL_CLOSE_EDITOR in r.cells:
            click(*centre(r.cells[TOOL_CLOSE_EDITOR]))
            self.prog.wait_report("the point editor left", lambda r: TOOL_CLOSE_EDITOR not in r.cells)
        r = self.deselect()
        stars = [o for o in r.objects if o["type"] == OBJ_VECTOR and not o["member"]]
        star = stars[0]
        l, t, rr, b = star["px"]
        click((l + rr) // 2, (t + b) // 2)
        r = self.prog.wait_report("the star selected", lambda r: r.document["selected"] == 1)
        click(*centre(r.cells[TOOL_DIGITIZE]))
        r = self.prog.wait_report("the point editor", lambda r: TOOL_CLOSE_EDITOR in r.cells)
        top, left, bottom, right = star["mm"]
        # The top point of the star: its tip at x 556 mm of the sample.
        x, y = r.to_screen(left + 24, top)
        rise = 24 / self.mm_per_px(r)
        # A click picks the point, then it is pressed and dragged; both within the editor's reach
        # of the point, but more pixels apart than a double click's (GTK's 5), however soon the
        # press follows.
        click(x + 3, y + 3)
        self.prog.settled("the top point picked")
        drag(x - 3, y - 3, x - 3, y - 3 - int(rise))
        self.prog.settled("the top point dragged")
        self.shot("point-drag")
        click(*centre(r.cells[TOOL_CLOSE_EDITOR]))
        r = self.prog.wait_report("the point editor left", lambda r: TOOL_CLOSE_EDITOR not in r.cells)
        now = [o for o in r.objects if o["index"] == star["index"]][0]
        n_top, n_left, n_bottom, n_right = now["mm"]
        ax, ay, aw, ah, _ = now["at"]
        if n_top - top < 12:
            raise Failure("the star's top went from %.3f to %.3f mm: the point did not move" % (top, n_top))
        if max(abs(ax - n_left), abs(ay - n_bottom), abs(aw - (n_right - n_left)), abs(ah - (n_top - n_bottom))) > 0.01:
            raise Failure("the star shows %.3f..%.3f x %.3f..%.3f mm but stores %.3f, %.3f, %.3f x %.3f"
                          % (n_left, n_right, n_bottom, n_top, ax, ay, aw, ah))

    def mm_per_px(self, r):
        l, t, rr, b = r.page_px
        return r.page_mm[0] / (rr - l)

    def step_about(self):
        """The about box closes with Escape."""
        self.open_sample()
        before = self.menu("alt+h", "n")
        self.prog.wait_dialog(DLG_ABOUT)
        self.new_window(before, "the about box's window")
        self.shot("about")
        # the box takes the keys by itself: nobody hands them to it
        key("Escape")
        self.prog.wait_no_dialog(DLG_ABOUT)


class StallingCutter:
    """A cutter behind a named pipe of a page, full before the job (of bytes its count leaves out) so that the
    job's first write waits: it reads nothing until `go` is set, then all."""

    def __init__(self, path):
        self.path = path
        self.got = bytearray()
        self.go = threading.Event()
        self.done = threading.Event()
        os.mkfifo(path)
        self.fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        # a writer of its own: the pipe stays open between the job's opening and closing it
        self.writer = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
        fcntl.fcntl(self.fd, fcntl.F_SETPIPE_SZ, 4096)
        self.filled = 0
        try:
            while True:
                self.filled += os.write(self.writer, b"~" * 512)
        except BlockingIOError:
            pass
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()

    def read(self):
        while not self.done.is_set():
            if not self.go.wait(0.2) or not select.select([self.fd], [], [], 0.2)[0]:
                continue
            try:
                self.got.extend(os.read(self.fd, 65536))
            except BlockingIOError:
                continue

    def close(self):
        self.done.set()
        self.thread.join()
        os.close(self.writer)
        os.close(self.fd)


def main():
    return signjob.main_of(FirstMinute, ["text_dialog"], "xdotool", "hp2xx", "gs", "python3")


if __name__ == "__main__":
    sys.exit(main())
