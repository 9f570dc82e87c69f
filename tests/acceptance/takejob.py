#!/usr/bin/env python3
"""Dialogs and editors take what the user did and change nothing else, in the
real program, driven only by real X events, each step from a fresh start on
the sample, judged on the saved file (read back by the project's reader),
the state report, screenshots and ghostscript:

- shift_click: Shift+click adds the "Werbetechnik" text and the "Eingang"
  group to the selected star and takes a selected object out again; a plain
  click selects one alone; the star and the text, chosen by clicks, aligned
  to each other with Ctrl on the alignment flyout's cell;
- place_shift: a text placed from the text tool's cell clicked with Ctrl and
  Shift, with the star selected, taken back by Escape, and with everything
  selected taken back by Ctrl+Z, then landed and undone: the earlier
  objects and their selection stay, nothing is marked or recorded that did
  not change, and the saved file holds every object where it was;
- circle_copy: "Kreiskopie" on the star with "Anzahl" and "Radius" typed:
  Tab takes the radius (the distance and the centre follow, OK enabled), and
  values typed and OK pressed at once make the copies round the circle;
- colour_untouched: "Farbe..." and OK on the star without a choice changes
  nothing (no step, no mark, its colour and its outline's colour in the
  file as before); a colour chosen is one step, marks the document and gives
  the outline the colour, and Ctrl+Z brings both colours back;
- arc_close: a saved text on an arc, straightened by opening the text
  editor on it: the title is marked at once, and Ctrl+F4 asks before it
  closes;
- run_colour: the sample's "Muster Schilder", whose runs are blue and
  yellow, shows its yellow " Schilder" in the window, in the text editor and
  in the EPS export read by ghostscript;
- en_dash: an en dash in the text dialog and in the text editor is stored as
  a hyphen, and a message says so; the saved file holds the hyphen.

usage: takejob.py PROGRAM X11PROBE INKBOX MORINFO SAMPLE OUTDIR [--wm] STEP ...
Exit 0 when every step passed, 1 on a failure, 77 when a tool is missing
outside CI (under CI=true a missing tool is a failure).
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import deskjob  # noqa: E402
import signjob  # noqa: E402
from holdjob import DLG_TEXT, ID_TEXT_OK, OBJ_GROUP, OBJ_TEXT, OBJ_VECTOR, TOOL_TEXT_EDIT, Hold  # noqa: E402
from scrolljob import run_desk_job  # noqa: E402
from signjob import Failure, centre, click, control, key, pointer_moves, set_field, type_text, wait_for, xdo  # noqa: E402

TOOL_ALIGN = 46
# The alignment flyout's cell "left".
ALIGN_LEFT = 72
# The text dialog's text.
ID_TEXT_FIELD = 4
# "Kreiskopie": the count, the distance, the radius, the centre, OK.
DLG_CIRCLE, CC_COUNT, CC_DISTANCE, CC_RADIUS, CC_CENTRE_X, CC_OK = 181, 12, 13, 16, 17, 1
# The colour dialog and its list of the table's colours.
DLG_COLOUR, ID_COLOUR_LIST, ID_NEW_NAME, ID_COLOUR_OK = 148, 4, 8, 1
# Counts the pixels of each colour near the named ones in a box (left, top,
# right, bottom) of a picture: "yellow BLUE".
COLOURS = r"""
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("RGB")
if len(sys.argv) > 2:
    im = im.crop(tuple(int(v) for v in sys.argv[2:6]))
yellow = blue = 0
for r, g, b in im.getdata():
    if r > 180 and g > 140 and b < r - 100:
        yellow += 1
    elif b > 100 and b > r + 30 and b > g + 15:
        blue += 1
print(yellow, blue)
"""


class Take(Hold):
    # ------------------------------------------------------------ helpers

    def mod_click(self, modifier, x, y):
        """A click with the modifier key held."""
        xdo(*pointer_moves(x, y), "keydown", modifier, "click", 1, "keyup", modifier)

    @staticmethod
    def middle(o):
        l, t, r, b = o["px"]
        return (l + r) // 2, (t + b) // 2

    @staticmethod
    def selected(r):
        return {o["index"] for o in r.objects if o["selected"] and not o["member"]}

    def expect_selected(self, what, want):
        r = self.prog.settled(what)
        got = self.selected(r)
        print("%s: selected %s" % (what, sorted(got)))
        if got != want:
            raise Failure("after %s the selection is %s, not %s" % (what, sorted(got), sorted(want)))
        return r

    def colours_in(self, png, box=None):
        """The yellow and the blue pixels of a picture (of a box of it)."""
        args = [png] + ([str(v) for v in box] if box else [])
        out = subprocess.run([deskjob.PYTHON, "-c", COLOURS] + args, capture_output=True, text=True)
        if out.returncode != 0:
            raise Failure("PIL: " + out.stderr)
        return tuple(int(v) for v in out.stdout.split())

    def title_text(self, r):
        """The sample's "Muster Schilder": the wider of its top-level texts."""
        return max(self.top_objects(r, OBJ_TEXT), key=lambda o: o["mm"][3] - o["mm"][1])

    def flyout_cell(self, r, code):
        """The centre of the open flyout's cell of the code, from the report's flyout lines."""
        for line in r.text.splitlines():
            f = line.split("\t")
            if f[0] == "flyout" and int(f[3]) == code:
                x, y, w, h = (int(v) for v in f[4:8])
                return x + w // 2, y + h // 2
        return None

    def saved(self):
        """Ctrl+S and the file read back, with each object's place: {"object": {index: (x, y)}} beside
        the lines of holdjob's reading."""
        info = super().saved()
        out = subprocess.run([self.morinfo, self.doc], capture_output=True, text=True, errors="replace")
        for line in out.stdout.splitlines():
            w = line.split()
            if len(w) == 7 and w[0] == "object" and w[4] == "at":
                info.setdefault("object", {})[int(w[1])] = (float(w[5]), float(w[6]))
        return info

    def title_marked(self, r):
        return r.document["modified"] and "*" in self.current(r)["title"]

    # ------------------------------------------------------------ steps

    def step_shift_click(self):
        """Shift+click adds to the selection and takes out of it; two clicked objects align."""
        r = self.fresh()
        star = self.top_objects(r, OBJ_VECTOR)[0]
        text = self.serif_text(r)
        group = self.top_objects(r, OBJ_GROUP)[0]
        self.select_only(star["index"])
        self.mod_click("shift", *self.middle(text))
        self.expect_selected("Shift+click on the text", {star["index"], text["index"]})
        self.mod_click("shift", *self.middle(group))
        self.expect_selected("Shift+click on the group", {star["index"], text["index"], group["index"]})
        self.mod_click("shift", *self.middle(text))
        self.expect_selected("Shift+click on the selected text", {star["index"], group["index"]})
        # (Away from the last click's place: the two would make a double click.)
        l, t, rr, b = text["px"]
        click(l + (rr - l) // 4, (t + b) // 2)
        self.expect_selected("a plain click on the text", {text["index"]})

        # The star and the text, aligned left to the text (the current object) with Ctrl.
        self.select_only(star["index"])
        star_x = self.saved()["object"][star["index"]][0]
        self.mod_click("shift", *self.middle(text))
        r = self.expect_selected("the text added to the star", {star["index"], text["index"]})
        steps = r.document["undo"]
        x, y = centre(r.cells[TOOL_ALIGN])
        xdo(*pointer_moves(x, y), "mousedown", 1)
        r = self.prog.wait_report("the alignment flyout", lambda r: self.flyout_cell(r, ALIGN_LEFT))
        cx, cy = self.flyout_cell(r, ALIGN_LEFT)
        xdo("keydown", "ctrl", *pointer_moves(cx, cy))
        xdo(*pointer_moves(cx + 1, cy + 1), "mouseup", 1, "keyup", "ctrl")
        r = self.prog.wait_report("the alignment a step", lambda r: r.document["undo"] == steps + 1)
        self.shot("aligned")
        s, t = self.object_at(r, star["index"]), self.object_at(r, text["index"])
        print("aligned: the star's left %.2f mm, the text's %.2f mm" % (s["mm"][1], t["mm"][1]))
        if abs(s["mm"][1] - t["mm"][1]) > 1.0 or abs(s["mm"][1] - star["mm"][1]) < 10:
            raise Failure("aligned left to the text, the star's left is %.2f mm (%.2f before), the text's %.2f"
                          % (s["mm"][1], star["mm"][1], t["mm"][1]))
        # Its place moved as far as its box did.
        want_x = star_x + s["mm"][1] - star["mm"][1]
        saved_x = self.saved()["object"][star["index"]][0]
        print("saved: the star at x %.2f mm (%.2f before)" % (saved_x, star_x))
        if abs(saved_x - want_x) > 0.01:
            raise Failure("the file read back holds the star at x %.2f mm, not %.2f" % (saved_x, want_x))

    def place_text(self, mods, what):
        """A text "Neu" begun from the text tool's cell clicked with the modifiers and confirmed in
        its dialog: the report once it follows the pointer."""
        r = self.prog.report()
        count = r.count
        x, y = centre(r.cells[signjob.TOOL_TEXT])
        xdo(*pointer_moves(x, y), "keydown", mods, "click", 1, "keyup", mods)
        dlg = self.prog.wait_dialog(DLG_TEXT)
        set_field(dlg, ID_TEXT_FIELD, "Neu")
        self.prog.wait_report("the text typed", lambda r: "Neu" in r.dialog(DLG_TEXT)["controls"][ID_TEXT_FIELD]["text"])
        click(*control(dlg, ID_TEXT_OK))
        self.prog.wait_no_dialog(DLG_TEXT)
        signjob.focus(self.win)
        return self.prog.wait_report("the new text " + what, lambda r: r.count == count + 1)

    def expect_kept(self, r, before, what):
        """The objects, their places, the selection, the undo list and the mark as before."""
        places = {o["index"]: o["mm"] for o in before.objects}
        now = {o["index"]: o["mm"] for o in r.objects}
        print("%s: %d objects, selected %s, undo %d, marked %d" % (what, r.count, sorted(self.selected(r)),
                                                                  r.document["undo"], r.document["modified"]))
        if r.count != before.count or now != places:
            raise Failure("%s: %d objects of %d, or moved: %s, before %s" % (what, r.count, before.count, now, places))
        if self.selected(r) != self.selected(before):
            raise Failure("%s: the selection is %s, before %s" % (what, sorted(self.selected(r)),
                                                                 sorted(self.selected(before))))
        if r.document["undo"] != before.document["undo"] or r.document["modified"] != before.document["modified"]:
            raise Failure("%s: undo %d, marked %d; before %d, %d" % (what, r.document["undo"], r.document["modified"],
                                                                   before.document["undo"],
                                                                   before.document["modified"]))

    def step_place_shift(self):
        """A placement begun with Shift keeps the earlier selection and objects through Escape, Ctrl+Z
        and an undone landing; the file read back holds every object where it was."""
        r = self.fresh()
        star = self.top_objects(r, OBJ_VECTOR)[0]
        self.select_only(star["index"])
        before_file = self.saved()
        before = self.prog.settled("the star selected, saved")
        self.place_text("ctrl+shift", "following the pointer")
        move = centre((before.page_px[0] + 80, before.page_px[1] + 40, 0, 0))
        xdo(*pointer_moves(*move))
        key("Escape")
        r = self.prog.wait_report("the placement taken back", lambda r: r.count <= before.count)
        self.expect_kept(r, before, "Escape")

        key("ctrl+a")
        before = self.prog.wait_report("everything selected", lambda r: len(self.selected(r)) == 5)
        self.place_text("ctrl+shift", "with everything selected")
        xdo(*pointer_moves(move[0] + 10, move[1]))
        key("ctrl+z")
        r = self.prog.wait_report("the placement taken back by Ctrl+Z", lambda r: r.count <= before.count)
        self.expect_kept(r, before, "Ctrl+Z")

        self.select_only(star["index"])
        before = self.prog.settled("the star selected again")
        self.place_text("ctrl+shift", "to land")
        click(move[0] + 20, move[1] + 20)
        r = self.prog.wait_report("the text landed", lambda r: r.document["undo"] == before.document["undo"] + 1)
        print("landed: selected %s" % sorted(self.selected(r)))
        if not {star["index"]} < self.selected(r):
            raise Failure("the landed text is not added to the selected star: %s" % sorted(self.selected(r)))
        key("ctrl+z")
        r = self.prog.wait_report("the landing undone", lambda r: r.document["undo"] == before.document["undo"])
        if r.count != before.count or {o["index"]: o["mm"] for o in r.objects} != {
                o["index"]: o["mm"] for o in before.objects}:
            raise Failure("undoing the landed text changed the objects: %d of %d" % (r.count, before.count))
        after_file = self.saved()
        if after_file["object"] != before_file["object"]:
            raise Failure("the file read back holds %s, before %s" % (after_file["object"], before_file["object"]))

    def circle_dialog(self):
        r = self.fresh()
        star = self.top_objects(r, OBJ_VECTOR)[0]
        self.select_only(star["index"])
        signjob.focus(self.win)
        key("ctrl+alt+m")
        return r, self.prog.wait_dialog(DLG_CIRCLE)

    def step_circle_copy(self):
        """Count and radius typed in "Kreiskopie": Tab takes the radius; typed and OK at once makes
        the copies."""
        r, dlg = self.circle_dialog()
        set_field(dlg, CC_COUNT, "4")
        set_field(dlg, CC_RADIUS, "30")
        key("Tab")
        r = self.prog.settled("Tab after the radius")
        d = r.dialog(DLG_CIRCLE)["controls"]
        shown = (d[CC_DISTANCE]["text"], d[CC_CENTRE_X]["text"], d[CC_OK]["enabled"])
        print("after Tab: distance %r, centre x %r, OK enabled %d" % shown)
        if float(shown[0].replace(",", ".")) <= 0 or not shown[2]:
            raise Failure("Tab after the radius left the distance %r, the centre x %r and OK enabled %d" % shown)
        key("Escape")
        self.prog.wait_no_dialog(DLG_CIRCLE)

        r, dlg = self.circle_dialog()
        count = r.count
        set_field(dlg, CC_COUNT, "4")
        set_field(dlg, CC_RADIUS, "30")
        r = self.prog.settled("the values typed")
        ok = r.dialog(DLG_CIRCLE)["controls"][CC_OK]
        if not ok["enabled"]:
            raise Failure("with 4 and 30 typed OK stays disabled")
        click(*centre(ok["box"]))
        self.prog.wait_no_dialog(DLG_CIRCLE)
        r = self.prog.wait_report("the copies", lambda r: r.count == count + 3)
        self.shot("circle-copies")
        info = self.saved()
        stars = [info["object"][o["index"]] for o in r.objects if o["type"] == OBJ_VECTOR and not o["member"]]
        print("the saved stars at %s" % stars)
        if len(stars) != 4 or len(set(stars)) != 4:
            raise Failure("the saved file holds the stars at %s" % stars)

    def step_colour_untouched(self):
        """"Farbe..." and OK untouched changes nothing; a colour chosen is a step, marks and colours the
        outline; Ctrl+Z brings both colours back."""
        r = self.fresh()
        star = self.top_objects(r, OBJ_VECTOR)[0]
        self.select_only(star["index"])
        before = self.saved()
        steps = self.prog.report().document["undo"]
        self.menu_item("alt+m", "f", "Return")
        dlg = self.prog.wait_dialog(DLG_COLOUR)
        click(*control(dlg, ID_COLOUR_OK))
        self.prog.wait_no_dialog(DLG_COLOUR)
        r = self.prog.settled("the colour dialog confirmed untouched")
        print("untouched: undo %d (before %d), marked %d" % (r.document["undo"], steps, r.document["modified"]))
        if r.document["undo"] != steps or r.document["modified"]:
            raise Failure("OK untouched made a step (%d, %d before) or marked the document" % (r.document["undo"], steps))
        after = self.saved()
        i = star["index"]
        print("the star's colour %s, its outline's %s" % (after["colour"][i], after["layers"][i]))
        if (after["colour"][i], after["layers"][i]) != (before["colour"][i], before["layers"][i]):
            raise Failure("OK untouched changed the star: %s %s, before %s %s"
                          % (after["colour"][i], after["layers"][i], before["colour"][i], before["layers"][i]))

        # From a fresh start: the menu's "f" goes to the next item of that letter each time.
        self.fresh()
        self.select_only(star["index"])
        self.menu_item("alt+m", "f", "Return")
        dlg = self.prog.wait_dialog(DLG_COLOUR)
        # A colour typed as its numbers for the new colour's name.
        set_field(dlg, ID_NEW_NAME, "(200/30/40)")
        self.prog.wait_report("the colour typed",
                              lambda r: r.dialog(DLG_COLOUR)["controls"][ID_NEW_NAME]["text"] == "(200/30/40)")
        click(*control(dlg, ID_COLOUR_OK))
        self.prog.wait_no_dialog(DLG_COLOUR)
        r = self.prog.wait_report("the colour a step", lambda r: r.document["undo"] == steps + 1)
        if not self.title_marked(r):
            raise Failure("the colour chosen leaves the document unmarked (title %r)" % self.current(r)["title"])
        chosen = self.saved()
        print("chosen: the star's colour %s, its outline's %s" % (chosen["colour"][i], chosen["layers"][i]))
        if chosen["colour"][i][1] == before["colour"][i][1] or not all(
                layer.startswith(chosen["colour"][i][1] + " ") for layer in chosen["layers"][i]):
            raise Failure("the chosen colour %s did not reach the star and its outline %s"
                          % (chosen["colour"][i], chosen["layers"][i]))
        key("ctrl+z")
        self.prog.wait_report("the colour undone", lambda r: r.document["undo"] == steps)
        undone = self.saved()
        if (undone["colour"][i], undone["layers"][i]) != (before["colour"][i], before["layers"][i]):
            raise Failure("after Ctrl+Z the star holds %s %s, before %s %s"
                          % (undone["colour"][i], undone["layers"][i], before["colour"][i], before["layers"][i]))

    def step_arc_close(self):
        """A saved text on an arc straightened by the text editor: marked at once, and Ctrl+F4 asks."""
        r = self.fresh()
        text = self.serif_text(r)
        self.select_only(text["index"])
        steps = self.prog.report().document["undo"]
        self.menu("alt+m", "b")
        dlg = self.prog.wait_dialog(133)
        set_field(dlg, 4, "150")
        click(*control(dlg, 1))
        self.prog.wait_no_dialog(133)
        self.prog.wait_report("the text on its arc", lambda r: r.document["undo"] == steps + 1)
        self.saved()
        r = self.prog.report()
        arc = self.object_at(r, text["index"])
        click(*centre(r.cells[signjob.TOOL_TEXT]))
        self.prog.wait_report("the text tool chosen", lambda r: r.document["tool"] == signjob.TOOL_TEXT)
        click(*self.middle(arc))
        self.prog.wait_report("the question", lambda r: r.tells("Grafische Modifikationen"))
        key("Return")
        r = self.prog.wait_report("the text editor", lambda r: r.document["tool"] == TOOL_TEXT_EDIT and not r.boxes)
        self.shot("straightened")
        print("straightened: title %r, marked %d" % (self.current(r)["title"], r.document["modified"]))
        if not self.title_marked(r):
            raise Failure("the text straightened leaves the document unmarked (title %r)" % self.current(r)["title"])
        signjob.focus(self.win)
        key("ctrl+F4")
        r = self.prog.wait_report("the question whether to save", lambda r: r.open_boxes() > 0 or not r.document)
        if not r.document:
            raise Failure("Ctrl+F4 closed the straightened text's document without a question")
        key("Escape")
        self.prog.wait_report("the window kept", lambda r: r.open_boxes() == 0 and r.document)

    def step_run_colour(self):
        """The yellow run of "Muster Schilder" in the window, in the editor and in the EPS export."""
        r = self.fresh()
        title = self.title_text(r)
        info = self.saved()
        print("the title's runs: %s" % info["runcolours"][title["index"]])
        # Selected: the text tool opens the editor on it.
        r = self.select_only(title["index"])
        l, t, rr, b = self.object_at(r, title["index"])["px"]
        # The title's letters, left of the yellow star that stands beside them.
        star = self.top_objects(r, OBJ_VECTOR)[0]
        box = (l, t, min(rr, star["px"][0] - 2), b)
        window = self.colours_in(self.shot("window"), box)
        # The text tool opens the editor on the selected text.
        click(*centre(r.cells[signjob.TOOL_TEXT]))
        self.prog.wait_report("the text editor", lambda r: r.document["tool"] == TOOL_TEXT_EDIT)
        editor = self.colours_in(self.shot("editor"), box)
        key("Escape")
        self.prog.wait_report("the editor left", lambda r: r.document["tool"] != TOOL_TEXT_EDIT)
        self.select_only(title["index"])
        eps = os.path.join(self.out, "title.eps")
        self.name_export(eps)
        dlg = self.prog.wait_dialog(signjob.DLG_EXPORT_OPTIONS)
        click(*control(dlg, signjob.ID_ONLY_SELECTED))
        self.prog.settled("only the selection")
        click(*control(dlg, signjob.ID_OK_FRAME))
        self.prog.wait_no_dialog(signjob.DLG_EXPORT_OPTIONS)
        wait_for("the exported title", lambda: os.path.exists(eps) and os.path.getsize(eps) > 0)
        png = os.path.join(self.out, "title-eps.png")
        gs = subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-r72", "-sDEVICE=png16m",
                             "-sOutputFile=" + png, eps], capture_output=True, text=True)
        if gs.returncode != 0:
            raise Failure("ghostscript cannot read the exported title: " + gs.stderr[-400:])
        exported = self.colours_in(png)
        print("yellow and blue pixels of the title: window %s, editor %s, EPS %s" % (window, editor, exported))
        for what, (yellow, blue) in (("the window", window), ("the text editor", editor), ("the EPS export", exported)):
            if yellow < 500 or blue < 500:
                raise Failure("%s shows the title with %d yellow and %d blue pixels: not both of its runs' colours"
                              % (what, yellow, blue))

    def text_chars(self, info, index):
        return bytes.fromhex(info["chars"][index][0])

    def dash_told(self, where, seen):
        """The message about the dash, shown once it was typed, closed by Return."""
        r = self.prog.settled("the dash typed " + where)
        shown = r.messages[seen:] + [c["text"] for d in r.dialogs for c in d["controls"].values()]
        told = [t for t in shown if "Gespeichert wird" in t]
        print("told %s: %s" % (where, told))
        if not told:
            raise Failure("the en dash typed %s is not told of" % where)
        key("Return")
        self.prog.wait_report("the message closed", lambda r: not r.boxes)

    def saved_chars(self, where, index, want):
        chars = self.text_chars(self.saved(), index)
        print("saved from %s: %r" % (where, chars))
        if want not in chars:
            raise Failure("the en dash typed %s is saved as %r" % (where, chars))

    def step_en_dash(self):
        """An en dash typed in the text dialog and in the text editor is stored as a hyphen, told."""
        r = self.fresh()
        text = self.serif_text(r)
        self.select_only(text["index"])
        seen = len(r.messages)
        key("Return")
        dlg = self.prog.wait_dialog(DLG_TEXT)
        set_field(dlg, ID_TEXT_FIELD, "Mo")
        # The dash by its code, as GTK's fields take any character (Ctrl+Shift+U).
        key("ctrl+shift+u")
        type_text("2013")
        key("space")
        self.dash_told("in the text dialog", seen)
        type_text("Fr")
        r = self.prog.settled("the text typed")
        click(*control(r.dialog(DLG_TEXT), ID_TEXT_OK))
        self.prog.wait_no_dialog(DLG_TEXT)
        self.saved_chars("in the text dialog", text["index"], b"Mo-Fr")

        r = self.prog.report()
        seen = len(r.messages)
        # The text tool opens the editor on the selected text.
        click(*centre(r.cells[signjob.TOOL_TEXT]))
        self.prog.wait_report("the text editor", lambda r: r.document["tool"] == TOOL_TEXT_EDIT)
        key("End")
        type_text(" 9\u2013")
        self.dash_told("in the text editor", seen)
        type_text("18")
        signjob.focus(self.win)
        key("Escape")
        self.prog.wait_report("the editor left", lambda r: r.document["tool"] != TOOL_TEXT_EDIT)
        self.saved_chars("in the text editor", text["index"], b"9-18")


if __name__ == "__main__":
    sys.exit(run_desk_job(Take, "takejob"))
