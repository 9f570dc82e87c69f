#!/usr/bin/env python3
"""What the user did is what the editors hold, in the real program, driven only
by real X events, each step from a fresh start on the sample:

- text_dialog_undo: a font and the alignment "rechts" chosen in "Texteingabe"
  and undone: the saved file (read back by the project's reader) and the
  dialog opened again show the font and alignment of before;
- arc_mark: a text set on an arc, saved, then straightened by entering the
  text editor ("Grafische Modifikationen werden gelöscht. Weiter ?" answered
  by Return) and left by Escape: the document is marked, and Ctrl+F4 asks
  before it closes;
- editor_beneath: a new text typed over the "Eingang" plate, undone and
  redone with Ctrl+Z and Ctrl+Y inside the editor: the plate shows as it did
  before the typing, and the text as typed over it (photographs);
- editor_paste: a word pasted twice with Ctrl+V in the editor shows at once
  as the text's own painter draws it once the editor is left (photographs);
- far_place: X = -99999999 typed into the status line for the star is
  refused with a message, the star stays; a star put at the far end of the
  range leaves "Gesamtansicht" (F6) showing the page as large as it fits;
- window_shrink: the document window, enlarged and its document changed,
  shrinks again to a small size (the canvas scrolls);
- mixer_ok: "Farbe...", "Farbmischer", OK and OK on the sample's blue keep
  the colour exactly (the saved file read back): its value, numbers and
  name, and the mixer shows the red, green and blue the text is drawn in.

The program runs under Xvfb without a window manager; xdotool sends keys
and clicks; the program's state report (MORVEK_PROBE, asked for with
SIGUSR1) tells where its windows, cells, dialogs and objects are; the
window's photographs are compared by PIL.

usage: holdjob.py PROGRAM X11PROBE INKBOX MORINFO SAMPLE OUTDIR [--wm] STEP ...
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
from commandjob import WC_EDIT, keyboard  # noqa: E402
from scrolljob import Scrolling, parts, run_desk_job  # noqa: E402
from signjob import Failure, centre, click, control, key, set_field, type_text, wait_for, xdo  # noqa: E402

OBJ_TEXT, OBJ_VECTOR, OBJ_GROUP = 1, 3, 6
# The text dialog: the font name, the alignment "links" and "rechts", OK.
DLG_TEXT, ID_FONT_NAME, ID_LEFT, ID_RIGHT, ID_TEXT_OK = 152, 28, 12, 14, 25
# The arc dialog: its radius and OK.
DLG_ARC, ID_ARC_RADIUS, ID_ARC_OK = 133, 4, 1
# The colour dialog's mixer button and OK; the mixer's red, green, blue and OK.
DLG_COLOUR, ID_MIXER, ID_COLOUR_OK = 148, 7, 1
DLG_MIXER, ID_RED, ID_MIXER_OK = 9062, 1002, 1
TOOL_TEXT_EDIT = 67
# Counts the black pixels (of letters) of a box (left, top, right, bottom) in
# each of two pictures.
LETTERS = r"""
import sys
from PIL import Image
box = tuple(int(v) for v in sys.argv[3:7])
for p in sys.argv[1:3]:
    print(sum(1 for q in Image.open(p).convert("RGB").crop(box).getdata() if max(q) < 60))
"""
# Counts the pixels white in the second picture that are not in the first.
WHITENED = r"""
import sys
from PIL import Image
a, b = (Image.open(p).convert("RGB") for p in sys.argv[1:3])
white = (255, 255, 255)
print(sum(1 for p, q in zip(a.getdata(), b.getdata()) if q == white and p != white))
"""


class Hold(Scrolling):
    # ------------------------------------------------------------ helpers

    def fresh(self):
        """The program started anew on a fresh copy of the sample; the report with its objects."""
        if self.prog:
            self.prog.quit()
            self.prog = None
            signjob.no_window_named("schild")
        shutil.copy(self.sample, self.doc)
        self.open_sample()
        self.stack = [self.win]
        return self.prog.wait_report("the sample", lambda r: r.count > 0 and len(r.objects) == r.count)

    def top_objects(self, r, kind):
        return [o for o in r.objects if not o["member"] and o["type"] == kind]

    def serif_text(self, r):
        """The sample's two-line text in DejaVu Serif: the narrower of its top-level texts."""
        return min(self.top_objects(r, OBJ_TEXT), key=lambda o: o["mm"][3] - o["mm"][1])

    def to_px(self, r, x, y):
        """The screen pixel of a world point (mm)."""
        l, t, rr, b = r.page_px
        sx, sy = self.mm_per_px(r)
        return int(round(l + x / sx)), int(round(b - y / sy))

    def saved(self):
        """Ctrl+S; once the file is written anew, what the project's reader reads of it by line kind:
        {"font": {index: [name, dir]}, "text": {index: [align, runs]}, "colour": {index: [...]}}."""
        before = os.stat(self.doc).st_ino
        signjob.focus(self.win)
        key("ctrl+s")
        wait_for("the document saved", lambda: os.stat(self.doc).st_ino != before)
        self.prog.wait_report("the document saved, unmarked", lambda r: r.document["modified"] == 0)
        out = subprocess.run([self.morinfo, self.doc], capture_output=True)
        if out.returncode != 0:
            raise Failure("the project's reader cannot read the saved document: %r" % out.stderr)
        info = {}
        for line in out.stdout.decode("cp1252").splitlines():
            head, _, rest = line.partition("\t")
            words = head.split()
            if len(words) == 2 and rest:
                info.setdefault(words[0], {})[int(words[1])] = rest.split("\t")
        return info

    def control_line(self, r, rid, cid):
        """The report's fields of a control of a dialog shown now."""
        inside = False
        for line in r.text.splitlines():
            f = line.split("\t")
            if f[0] == "dialog":
                inside = int(f[1]) == rid
            elif f[0] == "control" and inside and int(f[1]) == cid:
                return f
        raise Failure("dialog %d shows no control %d" % (rid, cid))

    def checked(self, r, rid, cid):
        return int(self.control_line(r, rid, cid)[15]) == 1

    def box_of(self, o):
        """An object's box on the screen as left, top, right, bottom."""
        return o["px"]

    # ------------------------------------------------------------ steps

    def step_text_dialog_undo(self):
        """A font and "rechts" chosen in "Texteingabe", OK, Ctrl+Z: the saved file holds the font of
        before in the text and its runs and the alignment of before; the dialog opened again shows
        them."""
        r = self.fresh()
        text = self.serif_text(r)
        self.select_only(text["index"])
        info = self.saved()
        font_before, align_before = info["font"][text["index"]][0], info["text"][text["index"]]
        if font_before != "DejaVu Serif" or not align_before[0].startswith("align 0"):
            raise Failure("the sample's text is not left-aligned DejaVu Serif: %s %s" % (font_before, align_before))
        steps = self.prog.report().document["undo"]
        key("Return")
        dlg = self.prog.wait_dialog(DLG_TEXT)
        set_field(dlg, ID_FONT_NAME, "DejaVu Sans")
        r = self.prog.wait_report("DejaVu Sans chosen",
                                  lambda r: r.dialog(DLG_TEXT)["controls"][ID_FONT_NAME]["text"] == "DejaVu Sans")
        click(*control(dlg, ID_RIGHT))
        self.prog.wait_report("\"rechts\" chosen", lambda r: self.checked(r, DLG_TEXT, ID_RIGHT))
        click(*control(dlg, ID_TEXT_OK))
        self.prog.wait_no_dialog(DLG_TEXT)
        self.prog.wait_report("the change a step", lambda r: r.document["undo"] == steps + 1)
        self.shot("text-changed")
        key("ctrl+z")
        self.prog.wait_report("the change undone", lambda r: r.document["undo"] == steps)
        self.shot("text-undone")
        info = self.saved()
        got = (info["font"][text["index"]][0], info["text"][text["index"]])
        print("after the undo the file holds %s, %s" % got)
        if got != (font_before, align_before):
            raise Failure("after the undo the saved text is %s %s, before the change %s %s"
                          % (got[0], got[1], font_before, align_before))
        key("Return")
        dlg = self.prog.wait_dialog(DLG_TEXT)
        r = self.prog.settled("the dialog shown")
        shown = (dlg["controls"][ID_FONT_NAME]["text"], self.checked(r, DLG_TEXT, ID_LEFT),
                 self.checked(r, DLG_TEXT, ID_RIGHT))
        key("Escape")
        self.prog.wait_no_dialog(DLG_TEXT)
        if shown != ("DejaVu Serif", True, False):
            raise Failure("after the undo the dialog shows %r, \"links\" %s, \"rechts\" %s" % shown)

    def step_arc_mark(self):
        """A saved text on an arc straightened by the text editor: once the editor is left the
        document is marked changed, and Ctrl+F4 asks before it closes."""
        r = self.fresh()
        text = self.serif_text(r)
        self.select_only(text["index"])
        steps = self.prog.report().document["undo"]
        self.menu("alt+m", "b")
        dlg = self.prog.wait_dialog(DLG_ARC)
        set_field(dlg, ID_ARC_RADIUS, "150")
        click(*control(dlg, ID_ARC_OK))
        self.prog.wait_no_dialog(DLG_ARC)
        self.prog.wait_report("the text on its arc", lambda r: r.document["undo"] == steps + 1)
        self.saved()
        r = self.prog.report()
        arc = [o for o in r.objects if o["index"] == text["index"]][0]
        click(*centre(r.cells[signjob.TOOL_TEXT]))
        self.prog.wait_report("the text tool chosen", lambda r: r.document["tool"] == signjob.TOOL_TEXT)
        l, t, rr, b = arc["px"]
        click((l + rr) // 2, (t + b) // 2)
        self.prog.wait_report("the question", lambda r: r.tells("Grafische Modifikationen"))
        key("Return")
        self.prog.wait_report("the text editor", lambda r: r.document["tool"] == TOOL_TEXT_EDIT and not r.boxes)
        signjob.focus(self.win)
        key("Escape")
        r = self.prog.wait_report("the editor left", lambda r: r.document["tool"] != TOOL_TEXT_EDIT)
        self.shot("straightened")
        if r.document["undo"] != steps + 2:
            raise Failure("the straightened text is no step of its own: %d steps, %d before"
                          % (r.document["undo"], steps + 1))
        if not r.document["modified"] or "*" not in self.current(r)["title"]:
            raise Failure("the straightened text leaves the document unmarked (title %r)" % self.current(r)["title"])
        key("ctrl+F4")
        self.prog.wait_report("the question whether to save", lambda r: r.open_boxes() > 0)
        key("Escape")
        self.prog.wait_report("the window kept", lambda r: r.open_boxes() == 0 and r.document)

    def new_text_over_plate(self, height="20"):
        """A new text begun left of the "Eingang" plate in the editor; the report and the plate."""
        r = self.fresh()
        if r.document["selected"]:
            key("ctrl+u")
            r = self.prog.wait_report("nothing selected", lambda r: r.document["selected"] == 0)
        plate = [o for o in self.top_objects(r, OBJ_GROUP)][0]
        click(*centre(r.cells[signjob.TOOL_TEXT]))
        self.prog.wait_report("the text tool chosen", lambda r: r.document["tool"] == signjob.TOOL_TEXT)
        # 50 mm left of the plate, on its lower half.
        top, left, bottom, right = plate["mm"]
        click(*self.to_px(r, left - 50, bottom + 8))
        dlg = self.prog.wait_dialog(signjob.DLG_TEXT_ATTRIBUTES)
        set_field(dlg, signjob.ID_HEIGHT, height)
        click(*control(dlg, signjob.ID_OK))
        self.prog.wait_no_dialog(signjob.DLG_TEXT_ATTRIBUTES)
        signjob.focus(self.win)
        r = self.prog.wait_report("the editor", lambda r: r.document["tool"] == TOOL_TEXT_EDIT)
        return r, plate

    def plate_grab(self, name, plate):
        self.prog.settled("the window painted for " + name)
        self.pictures.grab(name, self.box_of(plate))

    def same_plate(self, a, b, what):
        n = self.pictures.differ(a, b, os.path.join(self.out, "%s-diff.png" % what.replace(" ", "-")))
        if n:
            self.pictures.save(a, os.path.join(self.out, "%s-%s.png" % (what.replace(" ", "-"), a)))
            self.pictures.save(b, os.path.join(self.out, "%s-%s.png" % (what.replace(" ", "-"), b)))
            raise Failure("%s: the plate differs in %d pixels" % (what, n))

    def whitened(self, before, after):
        """The pixels white in the photograph after that were not white in the one before (both
        written into the output folder)."""
        paths = [os.path.join(self.out, name + ".png") for name in (before, after)]
        for name, path in zip((before, after), paths):
            self.pictures.save(name, path)
        out = subprocess.run([deskjob.PYTHON, "-c", WHITENED] + paths, capture_output=True, text=True)
        if out.returncode != 0:
            raise Failure("PIL: " + out.stderr)
        return int(out.stdout)

    def step_editor_beneath(self):
        """Letters typed over the "Eingang" plate in the editor, undone and redone inside it: the
        plate shows as before the typing, then with the letters over it as they were typed."""
        r, plate = self.new_text_over_plate()
        self.plate_grab("before", plate)
        type_text("HHHHHHHHHHHH")
        # The caret at the line's start, left of the plate.
        key("Home")
        r = self.prog.wait_report("the letters typed", lambda r: r.document["undo"] > 0)
        self.plate_grab("typed", plate)
        if not self.pictures.differ("before", "typed", os.path.join(self.out, "typed-diff.png")):
            raise Failure("the typed letters do not reach the plate")
        key("ctrl+z")
        self.prog.wait_report("the typing undone", lambda r: r.document["undo"] == 0)
        self.plate_grab("undone", plate)
        self.shot("editor-undone")
        self.same_plate("before", "undone", "the typing undone")
        key("ctrl+y", "Home")
        self.prog.wait_report("the typing redone", lambda r: r.document["redo"] == 0 and r.document["undo"] > 0)
        self.plate_grab("redone", plate)
        self.shot("editor-redone")
        if not self.pictures.differ("before", "redone", os.path.join(self.out, "redone-diff.png")):
            raise Failure("the redone letters do not show over the plate")
        # The letters (and the editor's ruler, which follows them at the redo) stand on the plate:
        # no pixel of it turned white.
        for name in ("typed", "redone"):
            n = self.whitened("before", name)
            if n:
                raise Failure("with the letters %s %d pixels of the plate are white (see %s.png)" % (name, n, name))
        key("Escape")
        self.prog.wait_report("the editor left", lambda r: r.document["tool"] != TOOL_TEXT_EDIT)

    def step_editor_paste(self):
        """A word copied in the editor and pasted twice, over the "Eingang" plate: right after the
        pastes the editor shows the whole text over the plate as the text's own painter draws it
        once the editor is left (photographs of the text's letters; the editor's ruler above them
        and its caret at the line's start left out)."""
        r, plate = self.new_text_over_plate("10")
        type_text("Muster")
        key("shift+Home", "ctrl+c", "End", "ctrl+v", "ctrl+v", "Home")
        self.prog.wait_report("the pastes", lambda r: r.document["undo"] > 0)
        editing = self.shot("pasted")
        key("Escape")
        self.prog.wait_report("the text set", lambda r: r.document["tool"] != TOOL_TEXT_EDIT)
        # Without its handles.
        key("ctrl+u")
        r = self.prog.wait_report("nothing selected", lambda r: r.document["selected"] == 0)
        painted = self.shot("painted")
        new = max(self.top_objects(r, OBJ_TEXT), key=lambda o: o["index"])
        l, t, rr, b = new["px"]
        if rr < plate["px"][0] + 20:
            raise Failure("the pasted text %s does not reach over the plate %s" % (new["px"], plate["px"]))
        # The lower two thirds of the text's box, right of the caret. The editor draws the letters
        # over the grid, the painter under it, and their edges a pixel apart here and there: the
        # letters' black pixels are counted.
        box = (l + 6, t + (b - t) // 3, rr, b)
        out = subprocess.run([deskjob.PYTHON, "-c", LETTERS, editing, painted] + [str(v) for v in box],
                             capture_output=True, text=True)
        if out.returncode != 0:
            raise Failure("PIL: " + out.stderr)
        shown, drawn = (int(v) for v in out.stdout.split())
        print("the pasted text's letters in %s: %d black pixels in the editor, %d painted" % (box, shown, drawn))
        if drawn < 100 or abs(shown - drawn) > drawn // 10:
            raise Failure("right after the pastes the editor shows %d black pixels of letters where the text's "
                          "painter draws %d (in %s)" % (shown, drawn, box))

    def step_far_place(self):
        """X = -99999999 typed for the star is refused with the range, and the star stays; at the far
        end of the range the whole view (F6) still shows the page as large as it fits."""
        r = self.fresh()
        star = self.top_objects(r, OBJ_VECTOR)[0]
        self.select_only(star["index"])
        at = self.object_at(self.prog.report(), star["index"])["at"]
        steps = self.prog.report().document["undo"]
        seen = len(self.prog.report().messages)
        self.type_into_status(deskjob.STATUS_X, "-99999999")
        r = self.prog.wait_report("the refusal", lambda r: r.tells("Bitte einen Wert von", seen))
        texts = r.messages[seen:] + [c["text"] for d in r.dialogs for c in d["controls"].values()]
        message = [m for m in texts if "Bitte einen Wert von" in m][0]
        print("refused: %s" % message)
        self.shot("refused")
        key("Return")
        r = self.prog.wait_report("the message closed", lambda r: r.open_boxes() == 0)
        now = self.object_at(r, star["index"])["at"]
        if now[:2] != at[:2] or r.document["undo"] != steps:
            raise Failure("the refused place moved the star from %s to %s (%d steps, %d before)"
                          % (at[:2], now[:2], r.document["undo"], steps))
        # The far end of the range that the message names.
        lo = float(message.split("von ")[1].split(" bis")[0])
        self.type_into_status(deskjob.STATUS_X, "%.0f" % (lo + 1))
        r = self.prog.wait_report("the star far left", lambda r: self.object_at(r, star["index"])["at"][0] < -90000)
        signjob.focus(self.win)
        key("F6")
        r = self.prog.settled("the whole view")
        self.shot("whole-view")
        view, _ = self.view_parts(r)
        cl, ct, cr, cb = view
        pl, pt, pr, pb = r.page_px
        fills = max((pr - pl) / (cr - cl), (pb - pt) / (cb - ct))
        print("the whole view: the page %d x %d pixels in a canvas of %d x %d" % (pr - pl, pb - pt, cr - cl, cb - ct))
        if fills < 0.9 or pl < cl or pr > cr or pt < ct or pb > cb:
            raise Failure("with the star far left the whole view shows the page %s in the canvas %s"
                          % (r.page_px, view))

    def view_parts(self, r):
        """The canvas (left, top, right, bottom on the screen) and the scroll bars by kind."""
        view, bars = parts(r)
        return view["canvas"], bars

    def type_into_status(self, item_id, text):
        """A click into the status field, and once it is open the text typed over its own, and
        Return."""
        click(*centre(self.status_field(self.prog.report(), item_id)["box"]))
        self.prog.wait_report("the field open", lambda r: keyboard(r)[0] == WC_EDIT)
        key("ctrl+a")
        # ("--": a text that starts with a minus is no option of xdotool's.)
        xdo("type", "--delay", 30, "--", text)
        key("Return")

    def window_size(self, win):
        out = xdo("getwindowgeometry", "--shell", win)
        g = dict(line.split("=") for line in out.splitlines() if "=" in line)
        return int(g["WIDTH"]), int(g["HEIGHT"])

    def step_window_shrink(self):
        """The document window enlarged, its document changed (its title marked), then made small: it
        takes the small size, and the canvas scrolls."""
        self.fresh()
        win = self.win
        xdo("windowsize", "--sync", win, 1500, 900)
        wait_for("the window enlarged", lambda: self.window_size(win) == (1500, 900))
        self.prog.wait_report("the canvas enlarged", lambda r: self.current(r)["px"][2] > 1300)
        # A change marks the title: the program writes its window anew.
        signjob.focus(win)
        key("ctrl+a", "Delete")
        self.prog.wait_report("the title marked", lambda r: "*" in self.current(r)["title"])
        xdo("windowsize", win, 640, 420)
        try:
            wait_for("the window shrunk", lambda: self.window_size(win) == (640, 420), 30)
        except Failure:
            raise Failure("the window does not shrink to 640 x 420: it stays %d x %d" % self.window_size(win))
        r = self.prog.wait_report("the canvas shrunk", lambda r: self.current(r)["px"][2] < 640)
        self.shot("shrunk")
        _, bars = self.view_parts(r)
        print("shrunk: the canvas %s, the bars %s" % (self.current(r)["px"], bars))
        if not bars.get("h") or not bars.get("v") or bars["h"]["max"] <= bars["h"]["min"]:
            raise Failure("the small window's canvas does not scroll: %s" % bars)

    def step_mixer_ok(self):
        """"Farbe...", "Farbmischer", OK, OK on the sample's blue text: the mixer shows its red, green
        and blue as drawn, and the saved text keeps its colour exactly."""
        r = self.fresh()
        text = self.serif_text(r)
        self.select_only(text["index"])
        before = self.saved()["colour"][text["index"]]
        steps = self.prog.report().document["undo"]
        # ("f" also marks "Farbverlauf...": it goes to "Farbe..." first, Return takes that.)
        self.menu_item("alt+m", "f", "Return")
        dlg = self.prog.wait_dialog(DLG_COLOUR)
        click(*control(dlg, ID_MIXER))
        mixer = self.prog.wait_dialog(DLG_MIXER)
        r = self.prog.settled("the mixer shown")
        mixer = r.dialog(DLG_MIXER)
        rgb = "%02X%02X%02X" % tuple(int(mixer["controls"][ID_RED + i]["text"]) for i in range(3))
        print("the mixer shows %s for %s" % (rgb, before))
        click(*control(mixer, ID_MIXER_OK))
        self.prog.wait_no_dialog(DLG_MIXER)
        dlg = self.prog.wait_dialog(DLG_COLOUR)
        click(*control(dlg, ID_COLOUR_OK))
        self.prog.wait_no_dialog(DLG_COLOUR)
        r = self.prog.settled("the colour taken")
        if r.document["undo"] != steps or r.document["modified"]:
            raise Failure("OK on the untouched colour made a step (%d, %d before) or marked the document"
                          % (r.document["undo"], steps))
        after = self.saved()["colour"][text["index"]]
        print("the saved colour: %s, before %s" % (after, before))
        if after != before:
            raise Failure("OK on the untouched colour saves %s, the text had %s" % (after, before))
        if rgb != before[0]:
            raise Failure("the mixer shows %s for the colour %s" % (rgb, before[0]))


if __name__ == "__main__":
    sys.exit(run_desk_job(Hold, "holdjob"))
