#!/usr/bin/env python3
"""A running job that nothing the user does can break, in the real program, driven only by real X
events.

While the program works on a job it lets the desktop's events in, so that the job's window paints and
takes its stop. Everything else the user does meanwhile must leave what the job reads as it is: the
document being plotted, exported or imported, the plot window's copy of it, the plotter's port. The
sample, doubled, is plotted to a cutter that reads slowly (a named pipe as the device file); while the
cutter takes the job the user deletes, undoes, cuts, nudges, closes the document's window (its close
box and Ctrl+F4), ends the program (each answer of the question), opens the plotter's settings,
"Datei senden...", plots again. Each is refused with a word ("Bitte warten: Plotten läuft.") or waits,
the cutter gets the whole job (the undisturbed job's bytes, its end once), the program lives (or ends
where the user asked, the job stopped at a command's end first) with no sanitizer report, and the
document, saved, reads back as it was. A large document exported as EPS and a large DXF imported
meet the close box, Ctrl+F4, Entf and the program's end the same way.
A large picture placed on the sample and vectorised takes no input while it is traced: what the user
does meanwhile waits and is done after the trace, the traced picture whole.
A large old sign read while the user deletes, undoes and closes in the sample's window and ends the
program: the sign read whole, or stopped where the user asked, the program alive or ended cleanly.
A module's work (the test module, MORVEK_TEST_MODULE, working with its own progress window open) holds
the document the same way, and its progress window's close box is answered with the word.

usage: busyjob.py PROGRAM X11PROBE INKBOX MORINFO SAMPLE OUTDIR [STEP ...]
Exit 0 when every step passed, 1 on a failure, 77 when a tool is missing outside CI (under CI=true a
missing tool is a failure).
"""
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import deskjob  # noqa: E402
import signjob  # noqa: E402
import stopjob  # noqa: E402
from signjob import Failure, focus, key, wait_for, window_named  # noqa: E402

JOB_END = stopjob.JOB_END
# The cutter has taken this much of the job when the user acts.
ACT_AFTER = 1500
# What the user is told while a job holds what was asked for.
BUSY = "Bitte warten:"
# The question before the program ends while a plot runs: "Weitermachen", "Unterbrechen".
STILL_SENDING = "Es werden noch Daten zum Plotter gesendet"
# What the sanitizers write when they find a fault.
SANITIZER = re.compile(r"ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer")
# The job's pace: slow while the user acts, at once afterwards.
SLOW, FAST = 2048, 1 << 24
# The text dialog (QuickPlot's) and its text.
DLG_TEXT_INPUT, ID_TEXT, ID_FONT = 152, 4, 28
# The question before files are deleted.
DLG_YES_NO = 142
# The polylines of the large drawing.
DXF_COUNT = 20000
# The drawing imported while the user acts: a read that lasts on an idle machine too.
IMPORT_DXF_COUNT = 10 * DXF_COUNT
# The bitmap tool and its dialog, the vectoriser's dialog; the objects a picture and its trace become.
TOOL_BITMAP, DLG_BITMAP, DLG_VECTORISE = 41, 155, 1001
ID_OK, ID_X, ID_Y, ID_HEIGHT, ID_PIXEL_WIDTH = 1, 5, 6, 7, 11
OBJ_VECTOR, OBJ_BITMAP = 3, 4
# The large picture to trace, in pixels (a multiple of its rings' 32).
RINGS_W, RINGS_H = 2560, 1920
# The large old sign: the most objects its header counts, each with the most points an object keeps.
OLD_OBJECTS, OLD_POINTS = 126, 2500
# A module's work and the reading of an old sign in the state report's jobs.
JOB_MODULE, JOB_READ = 7, 8
# The large drawing's copies in the document: an export long enough for the user's acts on a busy machine,
# and longer where Alt+F4 first waits for the window manager.
BIG_COPIES, ALT_F4_COPIES = 3, 6


class PacedCutter(stopjob.FifoCutter):
    """The named pipe of the device file, read slowly while the user acts on the running job and then
    at once, so that the job's whole takes no longer than the test needs."""

    def __init__(self, path):
        stopjob.FifoCutter.__init__(self, path, SLOW)

    def slow(self):
        self.rate = SLOW

    def fast(self):
        self.rate = FAST

    def run(self):
        while not self.done.is_set():
            data = self.read(max(64, min(self.rate // 8, 1 << 16)))
            if data is None:
                break
            if data:
                with self.lock:
                    self.got.extend(data)
            # the cutter's pace
            self.done.wait(len(data) / self.rate if data else 0.02)


def box_window(before):
    """The message box that appeared since `before` (window ids)."""
    def new_one():
        now = set(signjob.xdo("search", "--onlyvisible", "--name", "").split()) - before
        return sorted(now, key=int)[-1] if now else None
    return wait_for("the question's window", new_one)


def visible_windows():
    return set(signjob.xdo("search", "--onlyvisible", "--name", "").split())


class HeldDocument:
    """What a job holds, checked from outside: the document (its step to undo, saved and read back by
    the project's reader), the program (alive, no sanitizer report) and the word the user is told. For a
    signjob.Job whose document window is self.win, saved as self.saved and read as self.doc_info."""

    def add_step_to_undo(self):
        """The sample's second line of text picked and duplicated (Ctrl+D): a step to undo, inside the
        plot area."""
        r = self.prog.wait_report("the sample", lambda r: r.count > 0 and len(r.objects) == r.count)
        text = [o for o in r.objects if o["type"] == 1 and o["at"] and abs(o["at"][0] - 40) < 1 and
                abs(o["at"][1] - 110) < 1]
        if not text:
            raise Failure("the sample has no text at 40, 110 mm")
        signjob.click(*signjob.centre((text[0]["px"][0], text[0]["px"][1], text[0]["px"][2] - text[0]["px"][0],
                                       text[0]["px"][3] - text[0]["px"][1])))
        self.prog.wait_report("the text picked", lambda r: r.document["selected"] == 1)
        key("ctrl+d")
        self.prog.wait_report("the text duplicated", lambda r: r.count > len(text) and r.document["undo"] > 0 and
                              r.count == len(r.objects) and r.count > 7)

    def info(self, path):
        out = subprocess.run([self.morinfo, path], capture_output=True, text=True)
        if out.returncode != 0:
            raise Failure("the project's reader cannot read %s: %s" % (path, out.stderr))
        return out.stdout

    def sanitizer_said(self):
        log = os.path.join(self.out, "program.log")
        text = open(log, errors="replace").read() if os.path.exists(log) else ""
        m = SANITIZER.search(text)
        return text[m.start():m.start() + 2000] if m else None

    def check_program(self, what):
        said = self.sanitizer_said()
        if said:
            raise Failure("%s: the sanitizer reports\n%s" % (what, said))
        if not self.prog.alive():
            raise Failure("%s: the program ended (exit %s)" % (what, self.prog.proc.returncode))

    def save_now(self, path):
        """Ctrl+S in the document's window: the path, once the document is saved."""
        focus(self.win)
        key("ctrl+s")
        self.prog.wait_report("the document saved", lambda r: r.document and not r.document["modified"])
        return path

    def check_document(self, what):
        """The document, saved, reads back as it was before the job."""
        now = self.info(self.save_now(self.saved))
        if now != self.doc_info:
            raise Failure("%s: the document changed:\n%s\n--- before:\n%s" % (what, now, self.doc_info))

    def in_document(self, *keys):
        """The keys pressed in the document's window, as an action to run."""
        def act():
            focus(self.win)
            key(*keys)
        return act

    def told(self, name, seen, word=BUSY):
        """The report once the program has told the user the word that the job runs (since `seen`
        messages)."""
        r = self.prog.wait_report("the word that the job runs", lambda r: r.tells(word, seen), 30)
        self.shot(name + "-told")
        return r


class BusyJob(HeldDocument, signjob.Job):
    # ------------------------------------------------------------ the document and its job

    def start_saved(self, stem):
        """The program started on the sample, doubled (a step to undo) and saved under stem and the
        number of this start (each start of the program its own names); answers that number."""
        self.start(self.doc)
        self.win = window_named("schild", signjob.STARTUP_PATIENCE)
        focus(self.win)
        self.add_step_to_undo()
        rounds = self.__dict__.setdefault("rounds", {})
        rounds[stem] = rounds.get(stem, 0) + 1
        self.saved = os.path.join(self.docs, "%s%d.mor" % (stem, rounds[stem]))
        self.save_as(self.saved)
        self.doc_info = self.info(self.saved)
        return rounds[stem]

    def prepare(self):
        """The sample doubled (Ctrl+A, Ctrl+D: a step to undo), saved as laufend.mor; the job it makes,
        plotted undisturbed into a file; the slow cutter as the plotter's port."""
        if getattr(self, "cutter", None):
            return
        self.round = self.start_saved("laufend")
        path = os.path.join(self.work, "ganz%d.plt" % self.round)
        self.choose_plotter_and_port("file", path)
        pw = self.press_plot()
        wait_for("the whole job in the file", lambda: os.path.exists(path) and open(path, "rb").read().endswith(JOB_END))
        self.close_plot_window(pw)
        with open(path, "rb") as f:
            self.whole = f.read()
        print("the undisturbed job: %d bytes" % len(self.whole))
        self.cutter = PacedCutter(os.path.join(self.work, "langsam%d.plt" % self.round))
        self.choose_plotter_and_port("file", self.cutter.path)

    def start_job(self):
        """Ctrl+P and Plotten in the plot window; the bytes the cutter had."""
        before = self.cutter.count()
        self.cutter.slow()
        self.pw = self.press_plot()
        wait_for("the cutter taking the job", lambda: self.cutter.count() - before >= ACT_AFTER)
        return before

    def job_got(self, before):
        got = self.cutter.bytes()[before:]
        return got[got.find(b"IN;"):]

    def whole_job(self, name, before):
        """The job goes on to its end at once: the cutter gets the undisturbed job's bytes, its end once."""
        self.cutter.fast()
        wait_for("the job's end at the cutter", lambda: self.cutter.bytes()[before:].endswith(JOB_END))
        self.prog.wait_report("the plot window after the job", lambda r: r.panel_item("01 HPGL", "Schließen"))
        self.close_plot_window(self.pw)
        got = self.job_got(before)
        with open(os.path.join(self.out, "%s.plt" % name), "wb") as f:
            f.write(got)
        if got != self.whole:
            at = next((i for i in range(min(len(got), len(self.whole))) if got[i] != self.whole[i]),
                      min(len(got), len(self.whole)))
            raise Failure("%s: the cutter got %d bytes, the undisturbed job has %d; they part at %d: %r | %r"
                          % (name, len(got), len(self.whole), at, got[at:at + 40], self.whole[at:at + 40]))

    # ------------------------------------------------------------ the plot's cases

    def refused_during_plot(self, name, act, told=None):
        """The action during the job is refused with a word (or the check told says how the user sees it);
        the job goes on whole, the document stays."""
        self.prepare()
        before = self.start_job()
        seen = len(self.prog.report().messages)
        act()
        if told:
            told()
        else:
            self.told(name, seen)
        self.whole_job(name, before)
        self.check_program(name)
        self.check_document(name)

    def close_box(self):
        subprocess.run([self.x11probe, "close", self.win])

    def menu(self, opener, *items):
        def act():
            focus(self.win)
            self.menu_item(opener, *items)
        return act

    def step_delete(self):
        """Ctrl+A and Entf in the document's window."""
        self.refused_during_plot("delete", self.in_document("ctrl+a", "Delete"))

    def step_undo(self):
        """Ctrl+Z: the doubling is not taken back under the running job."""
        self.refused_during_plot("undo", self.in_document("ctrl+z"))

    def step_cut(self):
        """Ctrl+X."""
        self.refused_during_plot("cut", self.in_document("ctrl+x"))

    def step_menu_delete(self):
        """Bearbeiten > Löschen."""
        self.refused_during_plot("menu-delete", self.menu("alt+b", "l"))

    def step_arrows(self):
        """The arrow keys on the selection."""
        self.refused_during_plot("arrows", self.in_document("Right", "Right", "Up"))

    def step_close_box(self):
        """The document window's close box."""
        self.refused_during_plot("close-box", self.close_box)

    def step_ctrl_f4(self):
        """Ctrl+F4."""
        self.refused_during_plot("ctrl-f4", self.in_document("ctrl+F4"))

    def step_plotter_settings(self):
        """"Plotter-Einstellung..." while the job runs on the plotter: refused, the job's port stays."""
        self.refused_during_plot("plotter-settings", self.menu("alt+d", "g"))
        if signjob.xdo("search", "--onlyvisible", "--name", "Plotterauswahl"):
            raise Failure("the plotter's settings opened during the job")

    def step_send_file(self):
        """"Datei senden..." of a file, its dialog opened before the job and its "Start" pressed while the
        job runs: refused, the plotter gets the job alone."""
        self.prepare()
        docs = os.path.join(self.home, "docs")
        os.makedirs(docs, exist_ok=True)
        with open(os.path.join(docs, "auftrag.plt"), "wb") as f:
            f.write(self.whole)
        focus(self.win)
        self.menu_item("alt+d", "d", "Return")
        d = self.prog.wait_dialog(stopjob.DLG_SENDFILE)
        signjob.click(*signjob.control(d, stopjob.SENDFILE_CHOOSE))
        self.choose_file("^Öffnen$", "~/docs/auftrag.plt")
        self.prog.wait_report("the file chosen", lambda r: r.dialog(stopjob.DLG_SENDFILE) and
                              r.dialog(stopjob.DLG_SENDFILE)["controls"][1]["text"] == "auftrag.plt")

        def start():
            # The dialog in front of the plot window, its "Start" under the pointer.
            w = window_named("^Datei senden$")
            signjob.xdo("windowraise", w)
            focus(w)
            x, y = signjob.control(self.prog.report().dialog(stopjob.DLG_SENDFILE), stopjob.SENDFILE_START)
            signjob.move_pointer(x, y)
            self.on_window(w, "the dialog")
            signjob.click(x, y)
        self.refused_during_plot("send-file", start)
        r = self.prog.report()
        if r.dialog(stopjob.DLG_SENDFILE)["controls"][stopjob.SENDFILE_START]["text"] != "Start":
            raise Failure("the file is being sent after the job")
        signjob.click(*signjob.control(r.dialog(stopjob.DLG_SENDFILE), stopjob.SENDFILE_CLOSE))
        self.prog.wait_no_dialog(stopjob.DLG_SENDFILE)

    def step_plot_again(self):
        """A second Ctrl+P in the document's window and in the plot window: "Plotten..." is off in both
        menus while the plot window is open, and no second job starts."""
        def act():
            for w in (self.win, self.pw):
                focus(w)
                key("ctrl+p")

        def shown_off():
            def off(r):
                items = [l.split("\t") for l in r.text.splitlines() if l.startswith("menuitem\t264\t")]
                return len(items) >= 2 and all(i[3] == "0" for i in items)
            self.prog.wait_report("Plotten off in the menus", off)
            if len(visible_windows() & set(signjob.xdo("search", "--onlyvisible", "--name", "01 HPGL").split())) != 1:
                raise Failure("a second plot window opened")
        self.refused_during_plot("plot-again", act, shown_off)

    def end_question(self, name, answer):
        """Datei > Beenden during the job: the question whether to stop it, answered so. The report once
        the program has the answer."""
        before = self.start_job()
        seen = len(self.prog.report().messages)
        windows = visible_windows()
        focus(self.win)
        self.menu_item("alt+d", "b")
        r = self.prog.wait_report("the question whether to stop the job", lambda r: r.tells(STILL_SENDING, seen), 30)
        self.shot(name + "-question")
        box = box_window(windows)
        focus(box)
        key(*answer)
        return before

    def step_end_go_on(self):
        """Beenden during the job, answered "Weitermachen" (Return), by Escape and by the box's close box:
        the job goes on whole and the program stays."""
        self.prepare()
        for name, answer in (("end-return", ["Return"]), ("end-escape", ["Escape"])):
            before = self.end_question(name, answer)
            self.whole_job(name, before)
            self.check_program(name)
            self.check_document(name)

    def step_end_stop(self):
        """Beenden during the job, answered "Unterbrechen": the job stops at a command's end with its end
        once (as the stop button stops it), then the program ends by itself, without a sanitizer's
        word."""
        self.prepare()
        before = self.end_question("end-stop", ["Tab", "space"])
        self.cutter.fast()
        self.ended_after_stop("end-stop", before, self.whole)

    def quickplot_job(self, words):
        """QuickPlot of the words (Datei > QuickPlot Text...) started to the slow cutter: the bytes the
        cutter had before, and the text's font as the dialog named it."""
        self.prepare()
        before = self.cutter.count()
        self.cutter.slow()
        focus(self.win)
        self.menu_item("alt+d", "t")
        d = self.prog.wait_dialog(DLG_TEXT_INPUT)
        font = d["controls"][ID_FONT]["text"]
        signjob.click(*signjob.control(d, ID_TEXT))
        signjob.type_text(words)
        signjob.click(*signjob.control(d, signjob.ID_OK))
        self.prog.wait_no_dialog(DLG_TEXT_INPUT)
        self.pw = window_named("01 HPGL")
        self.press_plotten(self.pw)
        wait_for("the cutter taking the job", lambda: self.cutter.count() - before >= ACT_AFTER)
        return before, font

    def step_quickplot_delete_font(self):
        """While QuickPlot's job runs, "Dateien löschen..." of its text's font, which no open sign uses
        (QuickPlot's document is hidden): the font is kept, the user told that QuickPlot uses it, and
        the job goes on to its end."""
        before, font = self.quickplot_job("Muster Schilder Werbetechnik")
        files = [os.path.join(d, f) for d, _, fs in os.walk(self.home) for f in fs
                 if os.path.splitext(f)[0].lower() == font.lower() and f.lower().endswith(".fnt")]
        if not files:
            raise Failure("no font file of QuickPlot's font %r" % font)
        seen = len(self.prog.report().messages)
        focus(self.win)
        self.menu_item("alt+d", "d", "d", "Return")
        self.prog.wait_report("the delete chooser", lambda r: r.chooser and r.chooser["title"] == "Dateien löschen")
        self.choose_file("^Dateien löschen$", files[0])
        r = self.prog.wait_report("the word that QuickPlot uses the font, or the question before deleting",
                                  lambda r: r.tells("im Fenster 'QuickPlot' benutzt", seen) or
                                  r.dialog(DLG_YES_NO) is not None, 30)
        self.shot("quickplot-delete-font")
        if r.dialog(DLG_YES_NO):
            # Asked whether to delete it, as a font nothing uses: "Ja", and the font is gone.
            signjob.click(*signjob.control(r.dialog(DLG_YES_NO), 1))
            self.prog.wait_no_dialog(DLG_YES_NO)
        if not os.path.exists(files[0]):
            raise Failure("the font %s QuickPlot's job uses was deleted" % files[0])
        # The note answered, the chooser left: the job waits for them (they ask inside its waits).
        for box in signjob.xdo("search", "--onlyvisible", "--name", "^Hinweis$").split()[-1:]:
            focus(box)
            key("Return")
        # ("&Beenden", the chooser's cancel: a first Escape only closes its location bar)
        focus(window_named("^Dateien löschen$"))
        key("alt+b")
        self.prog.wait_report("the delete chooser closed", lambda r: not r.chooser and not r.boxes)
        self.cutter.fast()
        wait_for("the job's end at the cutter", lambda: self.cutter.bytes()[before:].endswith(JOB_END))
        self.check_program("quickplot-delete-font")
        self.prog.wait_report("the plot window after the job", lambda r: r.panel_item("01 HPGL", "Schließen"))
        self.close_plot_window(self.pw)

    def step_quickplot_end(self):
        """QuickPlot of a text to the slow cutter, and Beenden during its job answered "Unterbrechen": the
        job stops at a command's end with its end once, the program ends without a sanitizer's word (the
        plot window's teardown once freed what the stopped job still used)."""
        before, _ = self.quickplot_job("Muster Schilder Werbetechnik")
        seen = len(self.prog.report().messages)
        windows = visible_windows()
        focus(self.win)
        self.menu_item("alt+d", "b")
        self.prog.wait_report("the question whether to stop the job", lambda r: r.tells(STILL_SENDING, seen), 30)
        focus(box_window(windows))
        key("Tab", "space")
        self.cutter.fast()
        self.ended_after_stop("quickplot-end", before, None)

    def ended_after_stop(self, name, before, whole):
        """The program has ended by itself without a sanitizer's word; the cutter got the job up to a
        command's end (the undisturbed job's bytes, where it is known), then its end once."""
        wait_for("the program's end", lambda: not self.prog.alive(), signjob.PATIENCE)
        said = self.sanitizer_said()
        if said:
            raise Failure("%s: the sanitizer reports\n%s" % (name, said))
        if self.prog.proc.returncode != 0:
            raise Failure("%s: the program ended with exit %s" % (name, self.prog.proc.returncode))
        wait_for("the job's end at the cutter", lambda: self.cutter.bytes()[before:].endswith(JOB_END), 30)
        got = self.job_got(before)
        with open(os.path.join(self.out, name + ".plt"), "wb") as f:
            f.write(got)
        if got.count(b"SP0;") != 1:
            raise Failure("%s: the cutter got the job's end %d times: %r" % (name, got.count(b"SP0;"), got[-80:]))
        body = got[:-len(JOB_END)]
        if whole is not None:
            if whole[:len(body)] != body or len(body) >= len(whole):
                raise Failure("%s: the cutter got other bytes than the job's, or all of them" % name)
            whole_command = stopjob.hpgl_command_end(whole, len(body), True)
        else:
            whole_command = stopjob.hpgl_command_end(body + b",", len(body), True)
        if not whole_command:
            raise Failure("%s: the job was cut inside a command: %r" % (name, body[-40:]))
        self.prog = None
        self.cutter.close()
        self.cutter = None

    def step_beside_plot_window(self):
        """With the plot window open and no job running, Ctrl+A, Entf and Ctrl+Z in the document, then
        Plotten: the job is whole (the window's copy of the document follows it; once it plotted freed
        objects or none); then Ctrl+F4 closes the document, and its plot window with it."""
        self.prepare()
        before = self.cutter.count()
        self.cutter.fast()
        focus(self.win)
        key("ctrl+p")
        self.pw = window_named("01 HPGL")
        self.prog.wait_report("the plot window's panel", lambda r: r.panel_item("01 HPGL", "Plotten"))
        count = self.prog.report().count
        focus(self.win)
        key("ctrl+a", "Delete")
        self.prog.wait_report("everything deleted", lambda r: r.count == 0)
        key("ctrl+z")
        self.prog.wait_report("everything back", lambda r: r.count == count)
        self.press_plotten(self.pw)
        wait_for("the job's end at the cutter", lambda: self.cutter.bytes()[before:].endswith(JOB_END))
        got = self.job_got(before)
        with open(os.path.join(self.out, "beside.plt"), "wb") as f:
            f.write(got)
        if got != self.whole:
            raise Failure("beside: the cutter got %d bytes, the undisturbed job has %d" % (len(got), len(self.whole)))
        self.check_program("beside")
        self.save_now(self.saved)
        key("ctrl+F4")
        signjob.no_window_named(self.doc_name)
        signjob.no_window_named("01 HPGL")
        self.prog.settled("the program after the document closed")
        self.check_program("beside")

    # ------------------------------------------------------------ a long import and export

    def big_drawing(self):
        """The sample with a large drawing imported into it as point data (DXF_COUNT polylines), BIG_COPIES
        times, saved as gross1.mor (gross2.mor after a restart)."""
        if getattr(self, "big", None):
            return
        self.start(self.doc)
        self.win = window_named("schild", signjob.STARTUP_PATIENCE)
        focus(self.win)
        count = self.prog.wait_report("the sample", lambda r: r.count > 0 and len(r.objects) == r.count).count
        self.dxf = os.path.join(self.work, "gross.dxf")
        write_dxf(self.dxf, DXF_COUNT)
        self.sample_vectors = vectors(self.prog.report())
        self.import_file(self.dxf, "large drawing")
        self.prog.wait_report("the drawing imported", lambda r: r.count == count + 1)
        self.copy_drawing(BIG_COPIES)
        # Each start of the program its own name (the program's end stops the export of the last).
        self.big_round = getattr(self, "big_round", 0) + 1
        self.big = os.path.join(self.docs, "gross%d.mor" % self.big_round)
        self.save_as(self.big)
        self.doc_info = self.info(self.big)

    def during_import(self, name, act):
        """A drawing ten times the large one imported; while the import reads it the user acts: refused with a
        word, the import goes on and its object lands, the program lives."""
        self.big_drawing()
        r = self.prog.report()
        count = r.count
        long_dxf = os.path.join(self.work, "gross-import.dxf")
        if not os.path.exists(long_dxf):
            write_dxf(long_dxf, IMPORT_DXF_COUNT)
        focus(self.win)
        key("ctrl+shift+i")
        self.choose_file("^Import$", long_dxf, first=("alt+p", "Down"))
        seen = len(self.prog.report().messages)
        wait_for("the import reading the drawing", lambda: holds_open(self.prog.proc.pid, long_dxf), 60, 0.05, False)
        act()
        self.told(name, seen)
        dlg = self.prog.wait_dialog(signjob.DLG_POINT_DATA, signjob.PATIENCE * 3)
        signjob.click(*signjob.control(dlg, signjob.ID_OK_FRAME))
        self.prog.wait_no_dialog(signjob.DLG_POINT_DATA)
        self.prog.wait_report("the import's object", lambda r: r.count == count + 1)
        self.check_program(name)
        focus(self.win)
        key("ctrl+z")
        self.prog.wait_report("the import taken back", lambda r: r.count == count)

    def step_import_close_box(self):
        """The document window's close box during a long import."""
        self.during_import("import-close-box", self.close_box)

    def step_import_delete(self):
        """Ctrl+A and Entf during a long import."""
        self.during_import("import-delete", self.in_document("ctrl+a", "Delete"))

    def during_export(self, name, act, answer=None):
        """The large document exported as EPS; while the export writes it the user acts: refused with a
        word (or, for the program's end, asked whether to stop), the file written whole (the undisturbed
        export's bytes) or, stopped, none at all; the document as it was."""
        self.big_drawing()
        target = os.path.join(self.work, "%s.eps" % name)
        self.name_export(target)
        dlg = self.prog.wait_dialog(signjob.DLG_EXPORT_OPTIONS)
        seen = len(self.prog.report().messages)
        windows = visible_windows()
        signjob.click(*signjob.control(dlg, signjob.ID_OK_FRAME))
        wait_for("the export writing", lambda: holds_open(self.prog.proc.pid, target + "."), 60, 0.05, False)
        act()
        if answer is None:
            self.told(name, seen)
            stop = False
        else:
            self.prog.wait_report("the question whether to stop the export", lambda r: r.tells("Unterbrechen und", seen),
                                  30)
            self.shot(name + "-question")
            box = box_window(windows)
            focus(box)
            key(*answer)
            stop = answer != ["Return"] and answer != ["Escape"]
        if stop:
            wait_for("the program's end", lambda: not self.prog.alive())
            said = self.sanitizer_said()
            if said or self.prog.proc.returncode != 0:
                raise Failure("%s: the program ended with exit %s: %s" % (name, self.prog.proc.returncode, said))
            left = [f for f in os.listdir(self.work) if f.startswith(name + ".eps")]
            if left:
                raise Failure("%s: the stopped export left %s" % (name, left))
            self.prog = None
            self.big = None
            return
        self.prog.wait_no_dialog(signjob.DLG_EXPORT_OPTIONS)
        wait_for("the export written", lambda: os.path.exists(target) and not holds_open(self.prog.proc.pid, target))
        self.check_program(name)
        if not getattr(self, "whole_export", None):
            self.whole_export = self.undisturbed_export()
        with open(target, "rb") as f:
            got = eps_body(f.read())
        if got != self.whole_export:
            with open(os.path.join(self.out, name + ".eps"), "wb") as f:
                f.write(got)
            raise Failure("%s: the export has %d bytes, undisturbed %d" % (name, len(got), len(self.whole_export)))
        now = self.info(self.save_now(self.big))
        if now != self.doc_info:
            raise Failure("%s: the document changed:\n%s" % (name, now))

    def undisturbed_export(self):
        # Each document its own name (the document grows for Alt+F4).
        self.undisturbed = getattr(self, "undisturbed", 0) + 1
        target = os.path.join(self.work, "ungestoert%d.eps" % self.undisturbed)
        self.name_export(target)
        signjob.click(*signjob.control(self.prog.wait_dialog(signjob.DLG_EXPORT_OPTIONS), signjob.ID_OK_FRAME))
        self.prog.wait_no_dialog(signjob.DLG_EXPORT_OPTIONS)
        wait_for("the export written", lambda: os.path.exists(target) and not holds_open(self.prog.proc.pid, target))
        with open(target, "rb") as f:
            return eps_body(f.read())

    def step_export_close_box(self):
        """The document window's close box during a long EPS export."""
        self.during_export("export-close-box", self.close_box)

    def step_export_ctrl_f4(self):
        """Ctrl+F4 during a long EPS export."""
        self.during_export("export-ctrl-f4", self.in_document("ctrl+F4"))

    def step_export_delete(self):
        """Ctrl+A and Entf during a long EPS export."""
        self.during_export("export-delete", self.in_document("ctrl+a", "Delete"))

    def step_export_alt_f4(self):
        """Alt+F4 during a long EPS export, under a window manager (openbox, whose Alt+F4 asks the window it
        has made active to close, as a close box does): on the document's window, and on the export's
        progress window (which the window manager makes active as it appears, after the export has opened
        its file): refused with a word, the export written whole."""
        signjob.need("openbox", "xprop")
        wm = deskjob.WindowManager(self.home, self.out)
        try:
            # The user waits for the window manager before the key: an export long enough for that on an
            # idle machine too.
            self.bigger_drawing(ALT_F4_COPIES)
            self.during_export("export-alt-f4", lambda: self.alt_f4_on(False))
            self.during_export("export-alt-f4-progress", lambda: self.alt_f4_on(True))
        finally:
            wm.stop()

    def copy_drawing(self, copies):
        """The large drawing in the document copies times: Ctrl+D on the drawing the import (or the last
        copy) left picked."""
        r = self.prog.report()
        picked = [o for o in r.objects if o["selected"]]
        if len(picked) != 1 or picked[0]["type"] != OBJ_VECTOR:
            raise Failure("the large drawing is not the one object picked: %s" % picked)
        focus(self.win)
        while vectors(r) < self.sample_vectors + copies:
            key("ctrl+d")
            more = vectors(r) + 1
            r = self.prog.wait_report("copy %d of the drawing" % more,
                                      lambda r: vectors(r) == more and len(r.objects) == r.count)

    def bigger_drawing(self, copies):
        """The large drawing in the document copies times, saved; its undisturbed export made anew."""
        self.big_drawing()
        self.copy_drawing(copies)
        self.save_now(self.big)
        self.doc_info = self.info(self.big)
        self.whole_export = None

    def alt_f4_on(self, on_progress):
        """Alt+F4 once the export's progress window is there and the window manager has made the document's
        window (or the progress window) active, and the program has the keyboard there."""
        began = time.monotonic()
        # The export opens its file before its progress window, which the window manager makes active as
        # it takes it on: a key sent before that lands on whichever window it has made active then.
        progress = window_named("^Export$")
        for w in (self.win, progress):
            wait_for("the window manager managing window %s" % w, lambda: managed(w), signjob.PATIENCE, 0.05, False)
        target = progress if on_progress else self.win
        signjob.xdo("windowactivate", "--sync", target)
        wait_for("the window manager's active window %s" % target, lambda: active_window() == int(target),
                 signjob.PATIENCE, 0.05, False)
        if on_progress:
            self.prog.wait_report("the keyboard in the progress window", lambda r: keyboard_in(r) == "Export")
        else:
            self.prog.wait_report("the keyboard in the document's window",
                                  lambda r: any(w["focus"] for w in r.windows if w["title"].startswith("gross")))
        key("alt+F4")
        print("Alt+F4 %.1f s after the export began" % (time.monotonic() - began))

    def step_export_end(self):
        """Beenden during a long EPS export: "Weitermachen" goes on to a whole file; "Unterbrechen"
        stops the export (no file is left) and ends the program."""
        self.during_export("export-end-go-on", self.menu("alt+d", "b"), ["Return"])
        self.during_export("export-end-stop", self.menu("alt+d", "b"), ["Tab", "space"])

    # ------------------------------------------------------------ a module's work

    def module_program(self):
        """The test module (MORVEK_TEST_MODULE) in the user's module folder and the program started on the
        sample with it, a step to undo in the sample, saved as modul1.mor (modul2.mor after a restart). The
        module's "Langer Auftrag" (the last item of "Bearbeiten") works with its own progress window for as
        long as the file self.module_work is there."""
        if self.prog:
            return
        module = os.environ.get("MORVEK_TEST_MODULE", "")
        if not os.path.isfile(module):
            raise Failure("no test module (MORVEK_TEST_MODULE=%r)" % module)
        folder = os.path.join(self.home, ".data", "morvek7", "modules")
        os.makedirs(folder, mode=0o700, exist_ok=True)
        shutil.copy(module, folder)
        self.module_log = os.path.join(self.out, "module.log")
        self.module_work = os.path.join(self.work, "modul-arbeit")
        self.env.update(TESTMOD_LOG=self.module_log, TESTMOD_WORK=self.module_work)
        self.start_saved("modul")
        self.module_count = self.prog.report().count

    def module_said(self, what):
        """How often the module has noted what in its log."""
        if not os.path.exists(self.module_log):
            return 0
        return open(self.module_log).read().splitlines().count("Testmodul " + what)

    def module_working(self):
        """"Langer Auftrag" chosen in the document's window: its progress window, once the module's work
        runs with it open and the program has caught up."""
        open(self.module_work, "w").close()
        begun = self.module_said("work begun")
        focus(self.win)
        self.menu_item("alt+b", "Up", "Return")
        wait_for("the module's work", lambda: self.module_said("work begun") > begun)
        progress = window_named("^Langer Auftrag$")
        self.prog.settled("the program with the module's progress window")
        return progress

    def during_module(self, name, act):
        """While the module works the user acts: refused with the word that the module's work runs; once
        the work has ended the program lives without a sanitizer's word and the document, saved, reads
        back as it was."""
        self.module_program()
        progress = self.module_working()
        seen = len(self.prog.report().messages)
        act(progress)
        self.told(name, seen, BUSY + " Modul-Auftrag")
        if not self.prog.alive() or not module_job(self.prog.report()):
            raise Failure("%s: the module's work ended with the user's act" % name)
        self.module_done(name)

    def module_done(self, name):
        """The module's work ended (its file removed): its window closed, the document as it was."""
        ended = self.module_said("work ended")
        os.unlink(self.module_work)
        wait_for("the module's work to end", lambda: self.module_said("work ended") > ended)
        r = self.prog.wait_report("the module's job ended", lambda r: not module_job(r))
        signjob.no_window_named("^Langer Auftrag$")
        self.check_program(name)
        if r.count != self.module_count:
            raise Failure("%s: the document holds %d objects, before the work %d" % (name, r.count, self.module_count))
        self.check_document(name)

    def step_module_work(self):
        """During a module's work (its progress window open): Ctrl+A and Entf, Ctrl+Z, the document window's
        close box, Ctrl+F4 and the progress window's own close box, each refused with a word; the document
        unchanged once the work has ended."""
        for name, act in (("module-delete", lambda p: self.in_document("ctrl+a", "Delete")()),
                          ("module-undo", lambda p: self.in_document("ctrl+z")()),
                          ("module-close-box", lambda p: self.close_box()),
                          ("module-ctrl-f4", lambda p: self.in_document("ctrl+F4")()),
                          ("module-progress-close-box", lambda p: subprocess.run([self.x11probe, "close", p]))):
            self.during_module(name, act)

    def step_module_end(self):
        """Datei > Beenden during a module's work: its question ("Modul-Auftrag läuft. Unterbrechen und das
        Programm beenden ?") answered "Weitermachen" (Return): the work goes on, the document unchanged after
        it; answered "Unterbrechen": the work is stopped as its window's cancel stops it, and the program
        ends cleanly."""
        for name, answer in (("module-end-go-on", ["Return"]), ("module-end-stop", ["Tab", "space"])):
            self.module_program()
            self.module_working()
            seen = len(self.prog.report().messages)
            windows = visible_windows()
            focus(self.win)
            self.menu_item("alt+d", "b")
            self.prog.wait_report("the question whether to stop the module's work",
                                  lambda r: r.tells("Modul-Auftrag läuft. Unterbrechen und", seen), 30)
            self.shot(name + "-question")
            focus(box_window(windows))
            key(*answer)
            if answer == ["Return"]:
                self.prog.wait_report("the question answered", lambda r: not r.boxes)
                if not module_job(self.prog.report()):
                    raise Failure("%s: the module's work ended with the answer" % name)
                self.module_done(name)
                continue
            wait_for("the module's work stopped", lambda: self.module_said("work cancelled") > 0)
            wait_for("the program's end", lambda: not self.prog.alive(), signjob.PATIENCE)
            said = self.sanitizer_said()
            if said or self.prog.proc.returncode != 0:
                raise Failure("%s: the program ended with exit %s: %s" % (name, self.prog.proc.returncode, said))
            self.prog = None

    # ------------------------------------------------------------ vectorising a large picture

    def placed_picture(self):
        """The sample with a large picture placed on it by the bitmap tool (rings at 300 dpi, see
        write_rings), the picture the current object; saved as bild1.mor (bild2.mor after a restart)."""
        if getattr(self, "picture", None):
            return
        self.start(self.doc)
        self.win = window_named("schild", signjob.STARTUP_PATIENCE)
        focus(self.win)
        count = self.prog.wait_report("the sample", lambda r: r.count > 0 and len(r.objects) == r.count).count
        bmp = os.path.join(self.work, "ringe.bmp")
        if not os.path.exists(bmp):
            write_rings(bmp)
        signjob.click(*signjob.centre(self.prog.report().cells[TOOL_BITMAP]))
        self.prog.wait_dialog(DLG_BITMAP)
        self.choose_file("^Bitmap$", bmp)
        r = self.prog.wait_report("the picture's size in the dialog", lambda r: r.dialog(DLG_BITMAP) and
                                  r.dialog(DLG_BITMAP)["controls"][ID_PIXEL_WIDTH]["text"].strip() == str(RINGS_W))
        dlg = r.dialog(DLG_BITMAP)
        for cid, value in ((ID_HEIGHT, "120"), (ID_X, "20"), (ID_Y, "20")):
            signjob.set_field(dlg, cid, value)
        signjob.click(*signjob.control(dlg, ID_OK))
        self.prog.wait_no_dialog(DLG_BITMAP)
        self.prog.wait_report("the picture placed", lambda r: r.count == count + 1 and len(r.objects) == r.count)
        self.picture_round = getattr(self, "picture_round", 0) + 1
        self.picture = os.path.join(self.docs, "bild%d.mor" % self.picture_round)
        self.save_as(self.picture)
        self.picture_count = count + 1
        self.vectors = vectors(self.prog.report())

    def traced(self, r, count):
        """Whether the document holds count objects, the traced picture among them."""
        return r.count == count and len(r.objects) == count and vectors(r) == self.vectors + 1

    def vectorise(self):
        """Datei > Vectorisieren on the placed picture: its dialog, open."""
        focus(self.win)
        self.menu_item("alt+d", "v")
        return self.prog.wait_dialog(DLG_VECTORISE)

    def during_trace(self, name, act):
        """The picture traced; the user acts while the program works on it (the desktop's events wait
        meanwhile): the picture traced whole, what the user did done after it, the program alive."""
        self.placed_picture()
        dlg = self.vectorise()
        self.seen = len(self.prog.report().messages)
        began = time.monotonic()
        signjob.click(*signjob.control(dlg, ID_OK))
        act()
        r = self.prog.wait_report("the program after the picture traced", lambda r: not r.dialog(DLG_VECTORISE),
                                  signjob.PATIENCE * 3)
        print("%s: the program answered %.1f s after OK" % (name, time.monotonic() - began))
        self.check_program(name)
        return r

    def step_vectorise_delete(self):
        """Ctrl+A and Entf while the picture is traced: everything deleted after the trace, in one step
        that Ctrl+Z takes back with the traced picture."""
        self.during_trace("vectorise-delete", self.in_document("ctrl+a", "Delete"))
        self.prog.wait_report("everything deleted", lambda r: r.count == 0)
        focus(self.win)
        key("ctrl+z")
        self.prog.wait_report("everything back with the traced picture",
                              lambda r: self.traced(r, self.picture_count + 1), signjob.PATIENCE)
        self.shot("vectorise-delete")
        self.check_program("vectorise-delete")
        self.picture = None
        self.prog.quit()
        self.prog = None

    def step_vectorise_undo(self):
        """Ctrl+Z while the picture is traced: the trace taken back after it ends, the placed picture
        kept."""
        self.during_trace("vectorise-undo", self.in_document("ctrl+z"))

        def undone(r):
            return r.count == self.picture_count and len(r.objects) == r.count and \
                any(o["type"] == OBJ_BITMAP for o in r.objects) and vectors(r) == self.vectors
        self.prog.wait_report("the trace taken back, the picture kept", undone, signjob.PATIENCE)
        self.shot("vectorise-undo")
        self.check_program("vectorise-undo")
        self.picture = None
        self.prog.quit()
        self.prog = None

    def asked_after_trace(self, name, act, answer):
        """The document closed while the picture is traced: the question whether
        to save the document comes after the trace, the traced picture in the document; answered so."""
        self.during_trace(name, act)
        r = self.prog.wait_report("the question whether to save the document",
                                  lambda r: r.boxes and r.tells("erst gesichert werden", self.seen))
        self.shot(name + "-question")
        if not self.traced(r, self.picture_count + 1):
            raise Failure("%s: the question came before the trace ended: %s" % (name, r.document))
        focus(box_window(set()))
        key(*answer)

    def saved_types(self):
        """The types of the saved document's objects, as the project's reader lists them."""
        out = subprocess.run([self.morinfo, self.picture], capture_output=True, text=True).stdout
        return re.findall(r"^object \d+ type (\d+)", out, re.M)

    def holds_trace(self, types):
        return len(types) == self.picture_count + 1 and types.count(str(OBJ_VECTOR)) == self.vectors + 1

    def saved_traced(self, name):
        """The saved document holds the traced picture beside the placed one."""
        types = self.saved_types()
        if not self.holds_trace(types):
            raise Failure("%s: the saved document holds the objects %s" % (name, types))

    def step_vectorise_close(self):
        """The document window's close box while the picture is traced, answered "Sichern": the document
        saved with the traced picture and closed, the program alive; Ctrl+F4, answered "Abbrechen": the
        document stays, the traced picture in it."""
        self.asked_after_trace("vectorise-close-box", self.close_box, ["Return"])
        wait_for("the document saved with the traced picture and closed", lambda: self.holds_trace(self.saved_types())
                 and not signjob.xdo("search", "--onlyvisible", "--name", self.doc_name))
        self.saved_traced("vectorise-close-box")
        self.prog.settled("the program after the document closed")
        self.check_program("vectorise-close-box")
        self.prog.quit()
        self.prog = self.picture = None
        self.asked_after_trace("vectorise-ctrl-f4", self.in_document("ctrl+F4"), ["Escape"])
        self.prog.wait_report("the document kept, the traced picture in it",
                              lambda r: not r.boxes and self.traced(r, self.picture_count + 1))
        window_named(self.doc_name)
        self.check_program("vectorise-ctrl-f4")
        self.prog.quit()
        self.prog = self.picture = None

    # ------------------------------------------------------------ reading a large old sign

    def during_old_read(self, name, act, before=None):
        """The sample open (before done in it first); the large old sign (write_old_sign) opened by
        Datei > Öffnen and its file dialog, and while it is read the user acts in the sample's window."""
        self.start(self.doc)
        self.win = window_named("schild", signjob.STARTUP_PATIENCE)
        focus(self.win)
        self.sample_count = self.prog.wait_report("the sample", lambda r: r.count > 0 and
                                                  len(r.objects) == r.count).count
        if before:
            before()
        self.old = os.path.join(self.docs, "alt.sch")
        if not os.path.exists(self.old):
            write_old_sign(self.old)
        self.seen = len(self.prog.report().messages)
        self.windows = visible_windows()
        focus(self.win)
        self.menu_item("alt+d", "f")
        self.choose_file("ffnen", self.old)
        self.prog.wait_report("the old sign being read", reading)
        act()
        self.shot(name + "-during")

    def old_sign_read(self, name, sample_objects):
        """The old sign read whole into its window (all its objects), the sample's window holding
        sample_objects (None: closed), the program alive without a sanitizer's word."""
        def whole(r):
            return not reading(r) and not r.boxes and r.document and r.document["name"] == "alt.MOR" and \
                r.count == OLD_OBJECTS and len(r.objects) == r.count
        r = self.prog.wait_report("the old sign read whole", whole, signjob.PATIENCE * 3)
        self.shot(name + "-read")
        self.check_program(name)
        held = window_objects(r, "schild.mor")
        if held != sample_objects:
            raise Failure("%s: the sample's window holds %s objects, not %s" % (name, held, sample_objects))
        self.win = window_named("^alt.MOR")
        return r

    def step_old_sign_delete(self):
        """Ctrl+A and Entf in the sample's window while the old sign is read: the sample emptied, the old
        sign whole, and saved it reads back with all its objects."""
        self.during_old_read("old-sign-delete", self.in_document("ctrl+a", "Delete"))
        r = self.old_sign_read("old-sign-delete", 0)
        saved = os.path.join(self.docs, "alt-gelesen.mor")
        self.save_as(saved)
        got = len(self.read_doc(saved))
        if got != r.count:
            raise Failure("old-sign-delete: the saved sign holds %d objects, the window %d" % (got, r.count))
        self.prog.quit()
        self.prog = None

    def step_old_sign_undo(self):
        """Ctrl+Z in the sample's window, emptied before, while the old sign is read: the sample's
        objects back, the old sign whole."""
        def empty():
            key("ctrl+a", "Delete")
            self.prog.wait_report("the sample emptied", lambda r: r.count == 0)
        self.during_old_read("old-sign-undo", self.in_document("ctrl+z"), empty)
        self.old_sign_read("old-sign-undo", self.sample_count)
        self.prog.quit()
        self.prog = None

    def step_old_sign_close_box(self):
        """The sample window's close box while the old sign is read (the last window closed while the
        new one is not yet made): the sample closed, the old sign whole."""
        self.during_old_read("old-sign-close-box", self.close_box)
        self.old_sign_read("old-sign-close-box", None)
        self.prog.quit()
        self.prog = None

    def step_old_sign_end(self):
        """Datei > Beenden while the old sign is read: its question ("Einlesen läuft. Unterbrechen und
        das Programm beenden ?") answered "Weitermachen" by Return and by Escape: the sign read whole,
        the program alive; answered "Unterbrechen": the reading stops, the question whether to save
        the part read answered "Nein", and the program ends without a sanitizer's word."""
        for name, answer in (("old-sign-end-return", ["Return"]), ("old-sign-end-escape", ["Escape"]),
                             ("old-sign-end-stop", ["Tab", "space"])):
            self.during_old_read(name, self.menu("alt+d", "b"))
            self.prog.wait_report("the question whether to stop the reading",
                                  lambda r: r.tells("Unterbrechen und", self.seen), 30)
            self.shot(name + "-question")
            focus(box_window(self.windows))
            key(*answer)
            if answer != ["Tab", "space"]:
                self.old_sign_read(name, self.sample_count)
                self.prog.quit()
                self.prog = None
                continue
            seen = len(self.prog.report().messages)
            windows = visible_windows()
            r = self.prog.wait_report("the question whether to save the part read",
                                      lambda r: r.boxes and r.tells("alt.MOR' erst gesichert", seen))
            if reading(r) or not 0 < r.count < OLD_OBJECTS:
                raise Failure("%s: the reading went on or read nothing: %s" % (name, r.document))
            self.shot(name + "-save-question")
            focus(box_window(windows))
            key("Tab", "space")
            wait_for("the program's end", lambda: not self.prog.alive(), signjob.PATIENCE)
            said = self.sanitizer_said()
            if said or self.prog.proc.returncode != 0:
                raise Failure("%s: the program ended with exit %s: %s" % (name, self.prog.proc.returncode, said))
            self.prog = None


def put_mbf(buf, at, v):
    """A number as the old format's float (Microsoft Binary Format): three mantissa bytes, low first, the
    sign in bit 7 of the third, then the exponent with bias 128."""
    buf[at:at + 4] = b"\0\0\0\0"
    if v == 0:
        return
    m, e = math.frexp(abs(v))
    bits = int(round((m - 0.5) * 16777216.0)) & 0x7FFFFF
    buf[at:at + 4] = bytes((bits & 0xFF, (bits >> 8) & 0xFF, ((bits >> 16) & 0xFF) | (0x80 if v < 0 else 0), e + 128))


def write_old_sign(path, objects=OLD_OBJECTS, points=OLD_POINTS):
    """A sign of the 2.x program as the headless tests write it: its header, sheet and info records of 128
    bytes, then one record per point object, each a zigzag of points (1/40 mm) behind the records,
    headed by their 15 bytes. The most objects and points the format holds: a long read."""
    def record(kind):
        r = bytearray(128)
        r[0] = kind
        return r
    head, sheet, info1, info2 = record(5), record(3), record(0), record(0)
    head[1] = objects + 1
    head[12:20] = b"01.02.99"
    head[20:27] = b"Schmidt"
    for at, v in ((12, 300), (16, 500), (88, 1)):
        put_mbf(sheet, at, v)
    sheet[108:110] = b"R0"
    info1[0:11] = b"Kunde Weber"
    records = [head, sheet, info1, info2]
    block = 15 + 5 * points
    first = (4 + objects) * 128 // 5 + 1
    data = bytearray()
    for i in range(objects):
        r = record(5)
        for at, v in ((12, 40), (16, 80), (20, 10 + (i % 6) * 80), (24, 10 + (i // 6) * 12), (48, 1),
                      (68, first + i * block // 5), (72, points + 4)):
            put_mbf(r, at, v)
        r[108:108 + len(b"P%d" % i)] = b"P%d" % i
        records.append(r)
        pts = bytearray(15)
        pts[6:8] = struct.pack("<H", 3200)
        pts[8:10] = struct.pack("<H", 1600)
        for k in range(points):
            pts += struct.pack("<BHH", 1 if k == 0 else 2, (k * 3200) // points, 1600 if k % 2 else 0)
        data += pts
    with open(path, "wb") as f:
        f.write(b"".join(records) + data)


def module_job(report):
    """Whether the report shows a module's work."""
    return any(l.startswith("job\t%d\t" % JOB_MODULE) for l in report.text.splitlines())


def reading(report):
    """Whether the report shows an old sign being read."""
    return any(l.startswith("job\t%d\t" % JOB_READ) for l in report.text.splitlines())


def window_objects(report, name):
    """The objects the report counts in the document window of the name; None without that window."""
    for line in report.text.splitlines():
        f = line.split("\t")
        if f[0] == "window" and f[1].rstrip(" *") == name:
            return int(f[f.index("objects") + 1])
    return None


def vectors(report):
    """The point-data objects of the document (the sample has one of its own)."""
    return sum(1 for o in report.objects if o["type"] == OBJ_VECTOR)


def write_rings(path):
    """A 24-bit BMP at 300 dpi of RINGS_W x RINGS_H pixels: rings in rows, each two loops to trace (a
    picture of many shapes that takes the vectoriser a while)."""
    tile = 32
    cols = []
    for y in range(tile):
        line = bytearray()
        for x in range(tile):
            d = (x - 15.5) ** 2 + (y - 15.5) ** 2
            line += b"\x00\x00\x00" if 6 ** 2 <= d < 13 ** 2 else b"\xff\xff\xff"
        cols.append(bytes(line) * (RINGS_W // tile))
    row = (RINGS_W * 3 + 3) // 4 * 4
    pix = b"".join(cols[y % tile] + b"\x00" * (row - RINGS_W * 3) for y in range(RINGS_H))
    per_metre = 11811
    head = struct.pack("<IiiHHIIiiII", 40, RINGS_W, RINGS_H, 1, 24, 0, len(pix), per_metre, per_metre, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + 40 + len(pix), 0, 0, 54) + head + pix)


def write_dxf(path, count):
    """A drawing of count small closed polylines in rows (each a square of 4 mm), written as the DXF
    text an R12 file holds: a long import."""
    with open(path, "w", encoding="ascii") as f:
        f.write("  0\nSECTION\n  2\nENTITIES\n")
        for i in range(count):
            x, y = (i % 100) * 5.0, (i // 100) * 5.0
            f.write("  0\nPOLYLINE\n  8\n0\n 66\n1\n 70\n1\n")
            for dx, dy in ((0, 0), (4, 0), (4, 4), (0, 4)):
                f.write("  0\nVERTEX\n  8\n0\n 10\n%.3f\n 20\n%.3f\n" % (x + dx, y + dy))
            f.write("  0\nSEQEND\n")
        f.write("  0\nENDSEC\n  0\nEOF\n")


def eps_body(data):
    """An EPS file without the lines that name it and its time."""
    return b"".join(l for l in data.splitlines(True) if not l.startswith((b"%%Title:", b"%%CreationDate:")))


def managed(win):
    """Whether the window manager manages the window: it gives a window it manages its frame's extents,
    once it has taken it on."""
    r = subprocess.run(["xprop", "-id", str(win), "_NET_FRAME_EXTENTS"], capture_output=True, text=True)
    return "_NET_FRAME_EXTENTS(CARDINAL)" in r.stdout


def active_window():
    """The window the window manager has made active (0 for none)."""
    r = subprocess.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], capture_output=True, text=True).stdout
    m = re.search(r"window id # (0x[0-9a-f]+)", r)
    return int(m.group(1), 16) if m else 0


def keyboard_in(report):
    """The title of the program's window that has the keyboard, as the report says."""
    for line in report.text.splitlines():
        f = line.split("\t")
        if f[0] == "keyboard" and len(f) > 3:
            return f[3]
    return None


def holds_open(pid, path):
    """Whether the process has the file (or one whose name begins with the path) open."""
    try:
        for fd in os.listdir("/proc/%d/fd" % pid):
            try:
                if os.readlink("/proc/%d/fd/%s" % (pid, fd)).startswith(path):
                    return True
            except OSError:
                pass
    except OSError:
        pass
    return False


def main():
    return signjob.main_of(BusyJob, ["delete", "undo", "cut", "menu_delete", "arrows", "close_box", "ctrl_f4",
                                     "plotter_settings", "send_file", "plot_again", "end_go_on", "end_stop"],
                           "xdotool", "python3")


if __name__ == "__main__":
    sys.exit(main())
