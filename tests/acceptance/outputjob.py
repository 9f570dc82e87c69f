#!/usr/bin/env python3
"""What goes out is what the user made, in the real program driven only by
real X events: QuickPlot after the print window plots what it plotted
before (the job read back byte for byte and by hp2xx), "Drucken" without a
printer says each time that nothing was printed and why, and writes no file
(a PDF of the document's name beside it stays as it was), and a page
changed in "Layout..." is an edit (the window's mark, one undo step, the
question on closing), and an EPS imported as a symbol shows its picture in
the "Symbole" dialog's preview.

The program runs under Xvfb with a fresh home and no printer; xdotool
sends keys and clicks; the program's state report (MORVEK_PROBE, asked for
with SIGUSR1) tells the dialogs, the panels, the page and the boxes shown.

usage: outputjob.py PROGRAM X11PROBE INKBOX MORINFO SAMPLE OUTDIR [STEP ...]
Exit 0 when every step passed, 1 on a failure, 77 when a tool is missing
outside CI (under CI=true a missing tool is a failure).
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import firstminute  # noqa: E402
import signjob  # noqa: E402
from firstminute import visible_windows  # noqa: E402
from signjob import Failure, centre, click, control, key, set_field, wait_for, window_named, xdo  # noqa: E402

DLG_TEXT, ID_TEXT, ID_HEIGHT, ID_TEXT_OK = 152, 4, 5, 25
DLG_LAYOUT, ID_LAYOUT_OK, ID_PAGE_WIDTH = 128, 1, 5
# The program's note (a message with OK).
DLG_NOTE = 9053
CUT_END = b"PU;SP0;"
NO_PRINTER = "Zugriff auf Drucker nicht m"
NOTHING_PRINTED = "Es wurde nichts gedruckt."
# The print's own dialog while a copy prints ("Druckausgabe läuft ...").
DLG_PRINTING = 9070
DLG_IMPORT_NAME, ID_IMPORT_NAME = 141, 4
DLG_SYMBOL, ID_SYMBOL_PREVIEW, ID_SYMBOL_CANCEL = 135, 16, 2
# A black triangle on its base, twice as wide as high, in the drawing
# programs' EPS dialect that the import reads.
TRIANGLE_EPS = (b"%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: Adobe Illustrator(TM) 3.2\n%%BoundingBox: 0 0 144 72\n"
                b"%%EndComments\n%%BeginProlog\n/m {moveto} def /l {lineto} def /k {setcmykcolor} def "
                b"/f {closepath fill} def\n%%EndProlog\n0 0 0 1 k\n0 0 m\n144 0 l\n72 72 l\n0 0 l\nf\n"
                b"%%Trailer\nshowpage\n%%EOF\n")


class OutputJob(firstminute.FirstMinute):
    def job_bytes(self, job):
        """The whole job the plotter file got."""
        wait_for("the job in " + job, lambda: os.path.exists(job) and open(job, "rb").read().rstrip().endswith(CUT_END))
        return open(job, "rb").read()

    def start_button(self, part):
        """The start button of the plot window whose title holds part: its text and its centre."""
        def shown(r):
            for p in r.panels:
                if part in p["window"]:
                    for it in p["items"]:
                        if it["id"] == 25 and it["text"].strip():
                            return it
            return None

        r = self.prog.wait_report("the start button of %r" % part, shown)
        it = shown(r)
        return it["text"].strip(), centre(it["box"])

    def press_start(self, win, part, want):
        """Clicks the start button of the window, which must read `want`."""
        text, (x, y) = self.start_button(part)
        if text != want:
            raise Failure("the window %r offers %r, not %r" % (xdo("getwindowname", win), text, want))
        signjob.move_pointer(x, y)
        self.on_window(win, "the plot window")
        click(x, y)

    def quickplot_text(self, words=None):
        """Datei > QuickPlot Text...: the words and a height of 50 mm typed (when given), OK. The plot
        window, which must be the cutter's."""
        self.menu("alt+d", "t")
        dlg = self.prog.wait_dialog(DLG_TEXT)
        if words:
            set_field(dlg, ID_TEXT, words)
            set_field(dlg, ID_HEIGHT, "50")
        click(*control(dlg, ID_TEXT_OK))
        self.prog.wait_no_dialog(DLG_TEXT)
        return window_named("QuickPlot Text.* --> .*01 HPGL")

    def quick_job(self, job, words=None):
        """A QuickPlot text plotted to the job file, without a box on the way: the bytes the cutter got."""
        if os.path.exists(job):
            os.remove(job)
        pw = self.quickplot_text(words)
        seen = len(self.prog.report().messages)
        self.press_start(pw, "QuickPlot Text", "Plotten")
        data = self.job_bytes(job)
        r = self.prog.settled("the job sent")
        if len(r.messages) > seen:
            raise Failure("plotting the quick text said %r" % r.messages[seen:])
        self.close_plot_window(pw)
        return data

    def note(self, what):
        """The text of the note the program shows (its message dialog), which OK then closes."""
        d = self.prog.wait_dialog(DLG_NOTE)
        text = " ".join(c["text"] for c in d["controls"].values())
        self.shot(what)
        key("Return")
        self.prog.wait_no_dialog(DLG_NOTE)
        return text

    def print_window(self):
        """Drucken... (Ctrl+Shift+P) without a printer: the note that the printer cannot be reached, OK,
        and the print window."""
        before = visible_windows()
        signjob.focus(self.win)
        key("ctrl+shift+p")
        said = self.note("no-printer")
        if NO_PRINTER not in said:
            raise Failure("Drucken... says %r" % said)
        return self.new_window(before, "the print window")

    def print_nothing(self, pw, what):
        """"Drucken" pressed in the print window without a printer: the note says why and that nothing was
        printed, and no print's own dialog came up meanwhile."""
        title = xdo("getwindowname", pw)
        self.press_start(pw, title, "Drucken")
        r = self.prog.wait_report("the note or the print's dialog", lambda r: r.dialog(DLG_NOTE) or r.dialog(
            DLG_PRINTING))
        if r.dialog(DLG_PRINTING):
            raise Failure("Drucken without a printer shows the print running: %s" % r.dialog(DLG_PRINTING))
        said = self.note(what)
        if NO_PRINTER not in said or NOTHING_PRINTED not in said:
            raise Failure("Drucken without a printer says %r" % said)
        r = self.prog.settled("the note answered")
        if r.dialog(DLG_PRINTING) or r.boxes:
            raise Failure("after the note the print window still shows %s" % (r.dialogs or "a box"))

    def step_quickplot_after_print(self):
        """QuickPlot Text plotted, the print window opened, "Drucken" pressed and the window closed: the
        next QuickPlot window is the cutter's again, and its job is the first one byte for byte."""
        self.open_sample()
        self.doc_name = "schild"
        job = os.path.join(self.work, "quick.plt")
        self.choose_plotter_and_port("file", job)
        first = self.quick_job(job, "Schilder Meyer")
        shutil.copy(job, os.path.join(self.out, "quick-first.plt"))
        paths = signjob.hp2xx_paths(first[first.find(b"IN;"):], os.path.join(self.out, "quick-first.hpgl"))
        if len(paths) < 10:
            raise Failure("the quick text is cut as %d paths" % len(paths))

        pw = self.print_window()
        self.print_nothing(pw, "print-without-printer")
        subprocess_close(self.x11probe, pw)
        wait_for("the print window to close", lambda: pw not in visible_windows())
        self.win = self.doc_window(self.doc_name)

        again = self.quick_job(job)
        shutil.copy(job, os.path.join(self.out, "quick-after-print.plt"))
        if again != first:
            raise Failure("after the print window QuickPlot sent %d bytes, before %d" % (len(again), len(first)))
        print("QuickPlot after the print window: %d bytes, %d paths, as before" % (len(again), len(paths)))

    def step_print_without_printer(self):
        """"Drucken" in the print window without a printer, three times: each time a note says why and that
        nothing was printed; no file comes beside the document, and the PDF of its name that the user
        exported before stays as it was, byte for byte."""
        kept = os.path.join(self.docs, "schild.pdf")
        exported = b"%PDF-1.4\n% the sign as the user exported it\n%%EOF\n"
        with open(kept, "wb") as f:
            f.write(exported)
        before = sorted(os.listdir(self.docs))
        self.open_sample()
        self.doc_name = "schild"
        pw = self.print_window()
        for round_ in range(3):
            self.print_nothing(pw, "print-without-printer-%d" % (round_ + 1))
            if sorted(os.listdir(self.docs)) != before:
                raise Failure("Drucken without a printer left %s beside the document" %
                              sorted(set(os.listdir(self.docs)) - set(before)))
            with open(kept, "rb") as f:
                if f.read() != exported:
                    raise Failure("Drucken without a printer wrote over %s" % kept)
        subprocess_close(self.x11probe, pw)
        wait_for("the print window to close", lambda: pw not in visible_windows())
        print("Drucken without a printer, three times: the note each time, nothing written")

    def step_layout_mark(self):
        """A page size changed in Datei > Layout...: the window's mark, Ctrl+Z puts the page back in one
        step and Ctrl+Y brings the new one, and Ctrl+F4 asks before the window goes."""
        self.open_sample()
        r = self.prog.wait_report("the sample", lambda r: r.count > 0 and r.document["modified"] == 0)
        width, height = r.page_mm
        self.menu("alt+d", "l")
        dlg = self.prog.wait_dialog(DLG_LAYOUT)
        set_field(dlg, ID_PAGE_WIDTH, "800")
        click(*control(dlg, ID_LAYOUT_OK))
        self.prog.wait_no_dialog(DLG_LAYOUT)
        r = self.prog.wait_report("the page 800 mm wide", lambda r: abs(r.page_mm[0] - 800) < 0.01)
        if not r.document["modified"] or not any(w["title"].startswith("schild") and w["title"].endswith("*")
                                                 for w in r.windows):
            raise Failure("the new page leaves the document unmarked: %s %s" % (r.document,
                                                                               [w["title"] for w in r.windows]))
        self.shot("layout-marked")
        signjob.focus(self.win)
        key("ctrl+z")
        r = self.prog.wait_report("the page put back", lambda r: abs(r.page_mm[0] - width) < 0.01)
        if abs(r.page_mm[1] - height) > 0.01:
            raise Failure("undo leaves the page %s, before %s" % (r.page_mm, (width, height)))
        key("ctrl+y")
        self.prog.wait_report("the new page again", lambda r: abs(r.page_mm[0] - 800) < 0.01)
        seen = len(self.prog.report().messages)
        windows = visible_windows()
        key("ctrl+F4")
        r = self.prog.wait_report("the question on closing", lambda r: len(r.messages) > seen and r.boxes)
        self.shot("layout-close-question")
        self.answer_box(windows, ["Escape"])
        r = self.prog.wait_report("the question answered", lambda r: r.boxes == 0)
        if not r.document or abs(r.page_mm[0] - 800) > 0.01:
            raise Failure("after the question the document is %s" % r.document)

    def step_symbol_preview(self):
        """An EPS imported as a symbol (Ctrl+Shift+I, the name typed, Return): the "Symbole" dialog's
        preview shows the triangle, broad at its foot and narrow at its top, then Abbrechen."""
        path = os.path.join(self.docs, "dreieck.eps")
        with open(path, "wb") as f:
            f.write(TRIANGLE_EPS)
        self.open_sample()
        signjob.focus(self.win)
        key("ctrl+shift+i")
        self.choose_file("^Import$", path)
        dlg = self.prog.wait_dialog(DLG_IMPORT_NAME)
        set_field(dlg, ID_IMPORT_NAME, "DREIECK")
        key("Return")
        r = self.prog.wait_report("the Symbole dialog with its preview", lambda r: r.dialog(DLG_SYMBOL) is not None
                                  and ID_SYMBOL_PREVIEW in r.dialog(DLG_SYMBOL)["controls"])
        dlg = r.dialog(DLG_SYMBOL)
        x, y, w, h = dlg["controls"][ID_SYMBOL_PREVIEW]["box"]
        png = os.path.join(self.out, "symbol-preview.png")

        def shown():
            """Inked pixels in the preview's upper and lower half, once the lower holds the picture."""
            if signjob.subprocess.run([self.x11probe, "shot", "root", png]).returncode != 0:
                raise Failure("no screenshot of the preview")
            top = self.ink(png, (x, y, x + w, y + h // 2))
            foot = self.ink(png, (x, y + h // 2, x + w, y + h))
            return (top, foot) if foot > w * h // 8 else None

        top, foot = wait_for("the preview to show the symbol", shown)
        if foot < 2 * top:
            raise Failure("the preview shows no triangle on its base: %d pixels above, %d below" % (top, foot))
        print("the Symbole dialog's preview: %d inked pixels in its upper half, %d in its lower" % (top, foot))
        click(*control(dlg, ID_SYMBOL_CANCEL))
        self.prog.wait_no_dialog(DLG_SYMBOL)


def subprocess_close(x11probe, win):
    """Closes the window with its close box, as a user does."""
    signjob.subprocess.run([x11probe, "close", win])


def main():
    return signjob.main_of(OutputJob, ["quickplot_after_print"], "xdotool", "hp2xx", "python3")


if __name__ == "__main__":
    sys.exit(main())
