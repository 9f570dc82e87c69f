#!/usr/bin/env python3
"""Nothing stale on the screen of the real program, driven only by real X
events: after the text editor's own status line gives way to the window's,
after the undo and another selection, after Escape in a new text's dialog
and after OK in the frame dialog (of a frame, of the page, of a new frame),
the window shows exactly what a fresh paint of it shows; a shadow
shows in the status line at its source's place. Undo inside the text
editor leaves nothing of the undone lines on the screen; the text dialog's
preview draws a typed euro as the font's euro; the plot window's preview
shows the objects mirrored as it shows them plain, and Control with A in
its field leaves the document's selection alone.

The program runs under Xvfb, with or without a window manager (openbox);
xdotool sends keys and clicks; the program's state report (MORVEK_PROBE,
asked for with SIGUSR1) tells where its cells and objects are; the window's
photographs are compared by PIL.

usage: stalejob.py PROGRAM X11PROBE INKBOX MORINFO SAMPLE OUTDIR [--wm] STEP ...
Exit 0 when every step passed, 1 on a failure, 77 when a tool is missing
outside CI (under CI=true a missing tool is a failure).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import deskjob  # noqa: E402
import signjob  # noqa: E402
from scrolljob import run_desk_job  # noqa: E402
from signjob import Failure, centre, click, control, key, set_field, wait_for  # noqa: E402


# The page layout's button of the page frame's options.
ID_LAYOUT_FRAME = 15
# The text dialog's font name, sample field and preview; the text editor's tool.
ID_FONT_NAME, ID_SAMPLE, ID_PREVIEW = 28, 39, 24
TOOL_TEXT_EDIT = 67
# The plot window's mirror switch (an icon of the tool bar) and its start
# button (a text button of the side panel): id and kind.
PTB_MIRROR, PSP_START = (11, 6), (25, 7)


class Stale(deskjob.Desk):
    def step_editor(self):
        """A text set with the text editor: once the editor is left, after its undo and after
        another object is selected, the window equals its fresh paint (nothing of the editor's
        panel stays in the status line, not even at its edge beside the tool strip)."""
        self.open_sample()
        self.stack = [self.win]
        r = self.prog.wait_report("the sample", lambda r: r.count > 0 and len(r.objects) == r.count)
        self.same_as_fresh("the sample")
        count = r.count
        self.set_text("Stempel 42", "10")
        self.same_as_fresh("the editor left")
        key("ctrl+z")
        self.prog.wait_report("the text undone", lambda r: r.count == count)
        self.same_as_fresh("the text undone")
        tops = [o["index"] for o in self.prog.report().objects if not o["member"]]
        self.select_only(tops[-1])
        self.same_as_fresh("another selection")

    def step_text_escape(self):
        """Escape in a new text's dialog: the window equals its fresh paint (no handle square of
        the text that never came), and the document is marked changed no more than before. The
        dialog's preview draws a euro typed into its sample field as the font's euro."""
        self.open_sample()
        self.stack = [self.win]
        r = self.prog.wait_report("the sample", lambda r: r.count > 0 and len(r.objects) == r.count)
        count, modified = r.count, r.document["modified"]
        if r.document["selected"]:
            key("ctrl+u")
            r = self.prog.wait_report("nothing selected", lambda r: r.document["selected"] == 0)
        click(*centre(r.cells[signjob.TOOL_TEXT]))
        self.prog.wait_report("the text tool chosen", lambda r: r.document["tool"] == signjob.TOOL_TEXT)
        click(*r.free_spot())
        dlg = self.prog.wait_dialog(signjob.DLG_TEXT_ATTRIBUTES)
        self.preview_euro(dlg)
        key("Escape")
        self.prog.wait_no_dialog(signjob.DLG_TEXT_ATTRIBUTES)
        r = self.prog.wait_report("no new text", lambda r: r.count == count)
        if r.document["modified"] != modified:
            raise Failure("Escape in a new text's dialog marks the document changed")
        self.same_as_fresh("the text dialog cancelled")

    def preview_euro(self, dlg):
        """The euro typed into the text dialog's sample field: its preview's ink has the shape of the
        euro of the dialog's font (FreeType's), not of the C with cedilla."""
        font_file = signjob.font_file_of(dlg["controls"][ID_FONT_NAME]["text"])
        want = self.glyph_ratio(font_file, 0x20AC)
        cedilla = self.glyph_ratio(font_file, 0xC7)
        if abs(want - cedilla) < 0.05 * want:
            raise Failure("the euro and the C with cedilla of %s cannot be told apart" % font_file)
        set_field(dlg, ID_SAMPLE, "€")
        self.prog.wait_report("the euro in the sample field",
                              lambda r: r.dialog(dlg["id"])["controls"][ID_SAMPLE]["text"] == "€")
        x, y, w, h = dlg["controls"][ID_PREVIEW]["box"]
        self.pictures.grab("preview", (x, y, x + w, y + h))
        box = self.pictures.dark_box("preview")
        got = (box[2] - box[0]) / (box[3] - box[1]) if box else 0
        print("the euro's preview measures %.3f, %s's euro %.3f, its C with cedilla %.3f (%s)"
              % (got, os.path.basename(font_file), want, cedilla, box))
        if abs(got - want) >= abs(got - cedilla) or abs(got - want) > 0.05 * want:
            raise Failure("the preview of the euro measures %.3f (width by height), the euro of %s %.3f, "
                          "its C with cedilla %.3f" % (got, os.path.basename(font_file), want, cedilla))
        key("ctrl+a", "Delete")

    def step_editor_undo(self):
        """Undo inside the text editor paints what the text now is: lines typed into a new text and
        undone leave no ink where they stood (the caret at the text's start aside)."""
        self.open_sample()
        self.stack = [self.win]
        r = self.prog.wait_report("the sample", lambda r: r.count > 0 and len(r.objects) == r.count)
        count = r.count
        if r.document["selected"]:
            key("ctrl+u")
            r = self.prog.wait_report("nothing selected", lambda r: r.document["selected"] == 0)
        click(*centre(r.cells[signjob.TOOL_TEXT]))
        self.prog.wait_report("the text tool chosen", lambda r: r.document["tool"] == signjob.TOOL_TEXT)
        x, y = r.free_spot()
        mx, my = self.mm_per_px(r)
        # Right of the caret at the text's start, two lines of 10 mm letters.
        lines = (x + 8, y - int(14 / my), x + int(70 / mx), y + int(20 / my))
        click(x, y)
        dlg = self.prog.wait_dialog(signjob.DLG_TEXT_ATTRIBUTES)
        set_field(dlg, signjob.ID_HEIGHT, "10")
        click(*control(dlg, signjob.ID_OK))
        self.prog.wait_no_dialog(signjob.DLG_TEXT_ATTRIBUTES)
        signjob.focus(self.win)
        r = self.prog.wait_report("the editor", lambda r: r.document["tool"] == TOOL_TEXT_EDIT)
        blank = self.ink(self.shot("editor-empty"), lines)
        signjob.type_text("Stempel 42")
        key("Return")
        signjob.type_text("Zeile zwei")
        r = self.prog.wait_report("the lines typed", lambda r: r.document["undo"] > 0)
        if self.ink(self.shot("editor-typed"), lines) <= blank:
            raise Failure("the typed lines show no ink in %s" % (lines,))
        while r.document["undo"] > 0:
            steps = r.document["undo"]
            key("ctrl+z")
            r = self.prog.wait_report("the typing undone", lambda r: r.document["undo"] < steps)
        undone = self.ink(self.shot("editor-undone"), lines)
        if undone != blank:
            raise Failure("after the typing was undone, %d pixels of ink stand where it was (%d before)"
                          % (undone, blank))
        key("Escape")
        self.prog.wait_report("the editor ended, no new text",
                              lambda r: r.document["tool"] != TOOL_TEXT_EDIT and r.count == count)

    def step_plot_preview(self):
        """The plot window's preview shows every object mirrored as it shows it plain (as much ink),
        and Control with A in the job position's field (which has the keyboard) selects its text, not
        the document's objects: the selection stays as it was, also after the window closed."""
        self.open_sample()
        self.stack = [self.win]
        r = self.prog.wait_report("the sample", lambda r: r.count > 0 and len(r.objects) == r.count)
        selected = r.document["selected"]
        self.choose_plotter_and_port("file", os.path.join(self.work, "vorschau.plt"))
        signjob.focus(self.win)
        key("ctrl+p")
        pw = signjob.window_named("01 HPGL")
        r = self.prog.wait_report("the plot window's panels", lambda r: self.plot_item(r, PTB_MIRROR)
                                  and self.plot_item(r, PSP_START))
        out = signjob.xdo("getwindowgeometry", "--shell", pw)
        g = dict(line.split("=") for line in out.splitlines() if "=" in line)
        bar, side = self.plot_panel(r, PTB_MIRROR), self.plot_panel(r, PSP_START)
        area = (int(g["X"]), max(it["box"][1] + it["box"][3] for it in bar if it["placed"]) + 2,
                min(it["box"][0] for it in side if it["placed"]) - 2, int(g["Y"]) + int(g["HEIGHT"]))
        plain = self.ink(self.shot("preview-plain"), area)
        mirror = centre(self.plot_item(r, PTB_MIRROR)["box"])
        click(*mirror)
        self.prog.settled("the mirrored preview")
        mirrored = self.ink(self.shot("preview-mirrored"), area)
        click(*mirror)
        print("the preview's ink: %d plain, %d mirrored (in %s)" % (plain, mirrored, area))
        if abs(mirrored - plain) > 0.05 * plain:
            raise Failure("the mirrored preview shows %d pixels of ink, the plain one %d" % (mirrored, plain))
        signjob.focus(pw)
        key("ctrl+a")
        r = self.prog.settled("Control with A in the plot window")
        if r.document["selected"] != selected:
            raise Failure("Control with A in the plot window's field selected %d objects of the document"
                          % r.document["selected"])
        key("alt+s")
        signjob.no_window_named("01 HPGL")
        r = self.prog.settled("the plot window closed")
        if r.document["selected"] != selected:
            raise Failure("after the plot window, %d objects are selected, before %d"
                          % (r.document["selected"], selected))

    def plot_panel(self, r, item):
        """The items of the plot window's panel that holds the item (its id and kind)."""
        for p in r.panels:
            if "01 HPGL" in p["window"] and any((it["id"], it["type"]) == item for it in p["items"]):
                return p["items"]
        return []

    def plot_item(self, r, item):
        for it in self.plot_panel(r, item):
            if (it["id"], it["type"]) == item:
                return it
        return None

    def step_frame_ok(self):
        """OK without a change in the frame dialog of the sample's sign frame: the window equals
        its fresh paint (no handle square left over where the frame's handles were)."""
        self.open_sample()
        self.stack = [self.win]
        r = self.prog.wait_report("the sample", lambda r: r.count > 0 and len(r.objects) == r.count)
        frame = [o for o in r.objects if o["type"] == signjob.OBJ_FRAME and not o["member"]][0]
        click(*centre(r.cells[deskjob.TOOL_SELECT]))
        self.prog.wait_report("the select tool chosen", lambda r: r.document["tool"] == deskjob.TOOL_SELECT)
        l, t = frame["px"][0], frame["px"][1]
        key("ctrl+u")
        click(l + 6, t + 6)
        self.prog.wait_report("the frame selected alone", lambda r: r.document["selected"] == 1
                              and self.object_at(r, frame["index"])["selected"])
        self.same_as_fresh("the frame selected")
        click(l + 6, t + 6, repeat=2)
        dlg = self.prog.wait_dialog(signjob.DLG_FRAME)
        click(*control(dlg, signjob.ID_OK_FRAME))
        self.prog.wait_no_dialog(signjob.DLG_FRAME)
        self.prog.wait_report("the frame still selected", lambda r: r.document["selected"] == 1)
        self.same_as_fresh("the frame dialog confirmed")
        # The page's frame, through the page layout's frame options, with nothing selected.
        key("ctrl+u")
        self.prog.wait_report("nothing selected", lambda r: r.document["selected"] == 0)
        self.menu("alt+d", "l")
        dlg = self.prog.wait_dialog(deskjob.DLG_LAYOUT)
        click(*control(dlg, ID_LAYOUT_FRAME))
        frame_dlg = self.prog.wait_dialog(signjob.DLG_FRAME)
        click(*control(frame_dlg, signjob.ID_OK_FRAME))
        self.prog.wait_no_dialog(signjob.DLG_FRAME)
        dlg = self.prog.wait_dialog(deskjob.DLG_LAYOUT)
        click(*control(dlg, deskjob.ID_LAYOUT_OK))
        self.prog.wait_no_dialog(deskjob.DLG_LAYOUT)
        self.same_as_fresh("the page's frame confirmed")
        # A new frame drawn with the frame tool.
        r = self.prog.report()
        count = r.count
        click(*centre(r.cells[signjob.TOOL_FRAME]))
        self.prog.wait_report("the frame tool chosen", lambda r: r.document["tool"] == signjob.TOOL_FRAME)
        pl, pt, pr, pb = r.page_px
        x0, y0 = pl + (pr - pl) // 10, pt + (pb - pt) * 7 // 10
        signjob.drag(x0, y0, x0 + 120, y0 + 60)
        frame_dlg = self.prog.wait_dialog(signjob.DLG_FRAME)
        click(*control(frame_dlg, signjob.ID_OK_FRAME))
        self.prog.wait_no_dialog(signjob.DLG_FRAME)
        self.prog.wait_report("the new frame", lambda r: r.count == count + 1)
        self.same_as_fresh("a new frame confirmed")

    def step_shadow_place(self):
        """A shadow of the big text: the status line shows it at its source's place, never at 0, 0."""
        self.open_sample()
        self.stack = [self.win]
        r = self.prog.wait_report("the sample", lambda r: r.count > 0 and len(r.objects) == r.count)
        texts = [o for o in r.objects if o["type"] == deskjob.OBJ_TEXT and not o["member"]]
        big = max(texts, key=lambda o: o["mm"][3] - o["mm"][1])
        click(*centre(r.cells[deskjob.TOOL_SELECT]))
        self.prog.wait_report("the select tool chosen", lambda r: r.document["tool"] == deskjob.TOOL_SELECT)
        r = self.select_only(big["index"])
        place = wait_for("the text's place in the status line",
                         lambda: self.status_place(self.prog.report()))
        count = r.count
        self.menu("alt+m", "s")
        dlg = self.prog.wait_dialog(deskjob.DLG_SHADOW)
        set_field(dlg, deskjob.ID_SHADOW_X, "3")
        set_field(dlg, deskjob.ID_SHADOW_Y, "-3")
        click(*control(dlg, deskjob.ID_SHADOW_OK))
        r = self.prog.wait_report("the shadow", lambda r: r.count == count + 1 and r.document["selected"] == 1)
        shown = {}

        def at_source(r):
            shown["place"] = self.status_place(r)
            return shown["place"] and all(abs(a - b) < 0.01 for a, b in zip(shown["place"], place))

        try:
            self.prog.wait_report("the shadow's place in the status line", at_source, 20)
        except Failure:
            raise Failure("the status line shows the shadow at %s, its text stands at %s" % (shown.get("place"), place))
        self.same_as_fresh("the shadow")

    def status_place(self, r):
        x, y = self.panel_number(r, deskjob.STATUS_X), self.panel_number(r, deskjob.STATUS_Y)
        return None if x is None or y is None else (x, y)


if __name__ == "__main__":
    sys.exit(run_desk_job(Stale, "stalejob"))
