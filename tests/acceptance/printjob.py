#!/usr/bin/env python3
"""Printing to a real print server, in the real program driven only by real X events: a CUPS
scheduler of the test's own with two queues ("Buero", the default, and "Grafik"), each sending to an
IPP printer that keeps every document it gets (printserver.py). Every job is read back from what
the printers kept (poppler: pages, page size, ink, colours) and from the scheduler's list of jobs.

- by_address: the server named by its address (127.0.0.1:PORT) prints as by its name: the sample at
  1:1 in its tiles, every page inked; at a scale that fits one page, the sign as large as the scale
  makes it and in its colours.
- cancel: "Abbrechen" while a run of copies prints ends the copy in flight at the page in flight:
  no further copy, no blank page anywhere, the copy in flight cancelled at the server, never sent.
- outage: the server drops out during a run of copies: one question that names the printer and says
  how many copies went out; "Wiederholen" once it is back prints the rest, each copy once;
  "Abbrechen" ends the run, and nothing more is printed when the server returns.
- deleted_queue: the queue chosen in "Papierformat..." deleted: printing names it and sends nothing
  to the other queue.
- preview: the print window's preview shows a gradient in its colours, and its page fields are not
  covered by the tool bar's buttons.
- page_setup: "Papierformat..." gives the document the printer's page as one undo step and marks it.

usage: printjob.py PROGRAM X11PROBE INKBOX MORINFO SAMPLE OUTDIR [--samplegen=GEN] [STEP ...]
Exit 0 when every step passed, 1 on a failure, 77 when a tool is missing outside CI (under CI=true
a missing tool is a failure).
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import busyjob  # noqa: E402
import firstminute  # noqa: E402
import printserver  # noqa: E402
import signjob  # noqa: E402
from firstminute import visible_windows  # noqa: E402
from signjob import Failure, centre, click, key, type_text, wait_for, window_named, xdo  # noqa: E402

DLG_NOTE = 9053
DLG_PRINTING = 9070  # the print's own dialog while a copy prints
ID_PRINTING_CANCEL = 2
# The print window: its tool bar's page fields and its side panel.
PTB_MEDIA_WIDTH, PTB_MEDIA_LENGTH = 1, 2
PSP_SCALE, PSP_PAGES, PSP_START = 17, 23, 25
PANEL_TEXT_BUTTON = 7
NO_PRINTER = "Zugriff auf Drucker nicht m"
NOTHING_PRINTED = "Es wurde nichts gedruckt."
A4_PT = (595.28, 841.89)
# What the user is told of the running print, and its question before the program ends.
PRINT_RUNS = "Bitte warten: Drucken läuft."
PRINT_STOP_TO_END = "Drucken läuft. Unterbrechen und das Programm beenden"
# The copies of a print the user acts during.
BUSY_COPIES = 5
# poppler's pictures of the pages: pixels a millimetre.
PX_MM = 2.0


def pdf_pages(path):
    """The page count and the first page's size in points, by pdfinfo."""
    out = subprocess.run(["pdfinfo", path], capture_output=True, text=True)
    if out.returncode != 0:
        raise Failure("pdfinfo cannot read %s: %s" % (path, out.stderr))
    pages, size = 0, None
    for line in out.stdout.splitlines():
        if line.startswith("Pages:"):
            pages = int(line.split()[1])
        elif line.startswith("Page size:"):
            w = line.split()
            size = (float(w[2]), float(w[4]))
    return pages, size


def page_pictures(path, folder):
    """Every page of the document as RGB pixels (width, height, bytes), read by pdftoppm."""
    os.makedirs(folder, exist_ok=True)
    stem = os.path.join(folder, "page")
    out = subprocess.run(["pdftoppm", "-r", str(int(PX_MM * 25.4 + 0.5)), path, stem], capture_output=True,
                         text=True)
    if out.returncode != 0:
        raise Failure("pdftoppm cannot draw %s: %s" % (path, out.stderr))
    pictures = []
    for name in sorted(os.listdir(folder)):
        if name.endswith(".ppm"):
            pictures.append(read_ppm(os.path.join(folder, name)))
    return pictures


def read_ppm(path):
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P6":
        raise Failure("%s is no binary RGB picture" % path)
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[at + 1:at + 1 + w * h * 3]


def ink_box(picture):
    """The box of the pixels that are not near white (left, top, right, bottom), None for a blank page."""
    w, h, px = picture
    left, top, right, bottom = w, h, -1, -1
    for y in range(h):
        row = px[y * w * 3:(y + 1) * w * 3]
        for x in range(w):
            if row[3 * x] < 200 or row[3 * x + 1] < 200 or row[3 * x + 2] < 200:
                if x < left:
                    left = x
                if x > right:
                    right = x
                top = min(top, y)
                bottom = y
    return None if right < 0 else (left, top, right, bottom)


def colours_of(png, measure):
    """A measure of a screenshot's colours by the smoke tests' reader (PIL, with the system's Python)."""
    reader = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "smoke", "shot_colours.py")
    out = subprocess.run(["/usr/bin/python3", reader, png, measure], capture_output=True, text=True)
    if out.returncode != 0:
        raise Failure("shot_colours.py: " + out.stderr)
    return out.stdout.strip()


def crop_png(png, box, out):
    """A part of a screenshot as a picture of its own (PIL, with the system's Python)."""
    code = "import sys; from PIL import Image; Image.open(sys.argv[1]).crop(tuple(map(int, sys.argv[3:7]))).save(sys.argv[2])"
    if subprocess.run(["/usr/bin/python3", "-c", code, png, out] + [str(v) for v in box]).returncode != 0:
        raise Failure("the screenshot %s cannot be cut" % png)


def colours(picture, classes):
    """How many pixels fall in each named class of colour (a test on r, g, b)."""
    w, h, px = picture
    counts = dict.fromkeys(classes, 0)
    for i in range(0, w * h * 3, 3):
        r, g, b = px[i], px[i + 1], px[i + 2]
        for name, test in classes.items():
            if test(r, g, b):
                counts[name] += 1
    return counts


class PrintJob(busyjob.HeldDocument, firstminute.FirstMinute):
    def __init__(self, tools, out, samplegen):
        super().__init__(tools, out)
        self.samplegen = samplegen
        self.server = None
        self.read = 0

    # ------------------------------------------------------------ the server and the program

    def shot(self, name):
        if name == "failure" and self.server:
            # The print server's log beside the picture of a failure.
            with open(os.path.join(self.out, "print-server.log"), "w") as f:
                f.write(self.server.log())
        return super().shot(name)

    def serve(self):
        """The print server with its two queues, once for the job."""
        if self.server:
            return self.server
        missing = printserver.missing_tools()
        if missing:
            print("missing tools: " + " ".join(missing))
            sys.exit(1 if signjob.ON_CI else 77)
        folder = os.path.join(self.work, "p")
        self.server = printserver.PrintServer(folder)
        if len(self.server.socket) > 100:
            raise Failure("the print server's socket path is too long for a socket: " + self.server.socket)
        self.server.start()
        self.buero = self.server.add_queue("Buero", default=True)
        self.grafik = self.server.add_queue("Grafik")
        return self.server

    def restart(self, by="localhost", doc=None):
        """The program anew on the sample (or doc), its print system the test's server named by `by`."""
        self.serve()
        if self.prog:
            self.prog.quit()
            self.prog = None
        self.env.update(CUPS_SERVER=self.server.env(by)["CUPS_SERVER"])
        self.held = False
        self.start(doc or self.doc)
        self.win = window_named("schild|verlauf", signjob.STARTUP_PATIENCE)
        signjob.focus(self.win)
        self.doc_name = "schild"

    def print_window(self):
        """Drucken... (Ctrl+Shift+P): the print window, with no box on the way."""
        before = visible_windows()
        signjob.focus(self.win)
        key("ctrl+shift+p")
        r = self.prog.wait_report("the print window", lambda r: self.side_panel(r) or r.dialog(DLG_NOTE))
        if r.dialog(DLG_NOTE):
            self.shot("print-window-note")
            raise Failure("Drucken... says %r" % " ".join(c["text"] for c in r.dialog(DLG_NOTE)["controls"].values()))
        return self.new_window(before, "the print window")

    def side_panel(self, r):
        for p in r.panels:
            if "-->" in p["window"] and any(it["id"] == PSP_START and it["type"] == PANEL_TEXT_BUTTON
                                            for it in p["items"]):
                return {it["id"]: it for it in p["items"]}
        return None

    def tool_bar(self, r):
        for p in r.panels:
            if "-->" in p["window"] and not any(it["id"] == PSP_START and it["type"] == PANEL_TEXT_BUTTON
                                                for it in p["items"]):
                return p["items"]
        return None

    def set_side_field(self, pw, item_id, text):
        """Types a value into a field of the print window's side panel."""
        r = self.prog.report()
        signjob.focus(pw)
        click(*centre(self.side_panel(r)[item_id]["box"]))
        self.prog.wait_report("the field %d with the keyboard" % item_id,
                              lambda r: self.side_panel(r)[item_id]["focus"])
        key("ctrl+a")
        type_text(text)
        key("Return")
        self.prog.wait_report("the field %d showing %s" % (item_id, text),
                              lambda r: float(self.side_panel(r)[item_id]["text"] or "nan") == float(text))

    def press_print(self, pw):
        r = self.prog.report()
        start = self.side_panel(r)[PSP_START]
        if start["text"].strip() != "Drucken":
            raise Failure("the print window offers %r, not Drucken" % start["text"])
        signjob.focus(pw)
        click(*centre(start["box"]))

    def print_over(self, what):
        """The report once the print has ended: no print dialog, the window offers Drucken again."""
        return self.prog.wait_report(what, lambda r: not r.dialog(DLG_PRINTING) and not r.boxes and (
            self.side_panel(r) or {}).get(PSP_START, {}).get("text", "").strip() == "Drucken")

    def close_print_window(self, pw):
        subprocess.run([self.x11probe, "close", pw])
        wait_for("the print window to close", lambda: pw not in visible_windows())

    # ------------------------------------------------------------ what the printers kept

    def documents(self, printer, count):
        """The documents the printer kept once it holds `count`, each read back by poppler: a list of
        (path, pages, size in points, pictures)."""
        wait_for("%d documents at the printer %s" % (count, printer.name), lambda: len(printer.documents()) >= count)
        got = []
        for path in printer.documents():
            if not path.endswith(".pdf"):
                raise Failure("the printer got %s, no PDF" % path)
            pages, size = pdf_pages(path)
            self.read += 1
            got.append((path, pages, size, page_pictures(path, os.path.join(self.out, "read-%d" % self.read))))
        return got

    def check_copies(self, docs, tiles, reference=None):
        """Every copy whole: its tiles as pages, A4, each page inked as the reference copy's (the first
        one when none is given; tiles beyond the sign are blank in every copy)."""
        if not docs:
            return
        ref = reference or docs[0]
        ref_boxes = [ink_box(p) for p in ref[3]]
        if ref_boxes[0] is None:
            raise Failure("%s: its first page is blank" % os.path.basename(ref[0]))
        for path, pages, size, pictures in docs:
            name = os.path.basename(path)
            if pages != tiles:
                raise Failure("%s has %d pages, the sign has %d tiles" % (name, pages, tiles))
            if abs(size[0] - A4_PT[0]) > 1 or abs(size[1] - A4_PT[1]) > 1:
                raise Failure("%s has pages of %s pt, the printer's A4 is %s" % (name, size, A4_PT))
            for i, (p, want) in enumerate(zip(pictures, ref_boxes)):
                got = ink_box(p)
                if (got is None) != (want is None) or (got and max(abs(a - b) for a, b in zip(got, want)) > 2):
                    raise Failure("%s: page %d is inked at %s, in the whole copy at %s" % (name, i + 1, got, want))

    def settled_jobs(self, queue):
        """The queue's jobs once none waits or prints any more."""
        seen = {}

        def done():
            jobs = seen["jobs"] = self.server.jobs(queue)
            return jobs if all(s in ("completed", "canceled", "aborted") for _, s in jobs) else None
        try:
            return wait_for("the jobs of %s to be done" % queue, done)
        except Failure as e:
            raise Failure("%s: %s" % (e, seen.get("jobs")))

    def columns(self, r):
        return int({it["id"]: it for it in self.tool_bar(r)}[31]["text"])

    def tiles(self, r):
        """The tiles the print window shows: columns x rows."""
        bar = {it["id"]: it for it in self.tool_bar(r)}
        return int(bar[31]["text"]) * int(bar[32]["text"])

    # ------------------------------------------------------------ steps

    def step_by_address(self):
        """The server as 127.0.0.1:PORT: the sample at 1:1 as its tiles, then scaled onto one page."""
        self.restart("127.0.0.1")
        r = self.prog.wait_report("the sample", lambda r: r.count > 0 and len(r.objects) == r.count)
        tops = [o for o in r.objects if not o["member"]]
        width = max(o["mm"][3] for o in tops) - min(o["mm"][1] for o in tops)
        height = max(o["mm"][0] for o in tops) - min(o["mm"][2] for o in tops)
        pw = self.print_window()
        r = self.prog.wait_report("the print window's tiles", lambda r: self.tool_bar(r))
        tiles = self.tiles(r)
        if tiles < 2:
            raise Failure("the sample at 1:1 is %d tile on A4" % tiles)
        self.press_print(pw)
        self.print_over("the print at 1:1")
        docs = self.documents(self.buero, 1)
        self.check_copies(docs, tiles)
        # At 1:1 the sign (lower than a page) lies in the first row of tiles, from the first page's
        # ink to the last inked page's: as wide and as high as its objects.
        boxes = [ink_box(p) for p in docs[0][3]]
        row = boxes[:self.columns(r)]
        inked = [i for i, b in enumerate(row) if b]
        page_px = docs[0][3][0][0]
        across = (page_px - row[0][0]) + page_px * (inked[-1] - 1) + row[inked[-1]][2] + 1 if len(inked) > 1 else \
            row[0][2] - row[0][0] + 1
        up = max(b[3] for b in row if b) - min(b[1] for b in row if b) + 1
        # (the objects' boxes are their outlines' middle: the frame's line adds its width)
        if height < A4_PT[1] / 72 * 25.4 and not (0 <= across / PX_MM - width <= 4 and 0 <= up / PX_MM - height <= 4):
            raise Failure("at 1:1 the tiles hold %.1f x %.1f mm of ink, the objects make %.1f x %.1f mm"
                          % (across / PX_MM, up / PX_MM, width, height))
        # A scale that fits the sign on one page: 1:4 (the field holds the divisor).
        scale = 0.25
        self.set_side_field(pw, PSP_SCALE, "4")
        r = self.prog.wait_report("one tile", lambda r: self.tiles(r) == 1)
        self.press_print(pw)
        self.print_over("the scaled print")
        path, pages, size, pictures = self.documents(self.buero, 2)[1]
        if pages != 1:
            raise Failure("the scaled sign prints on %d pages" % pages)
        l, t, rr, b = ink_box(pictures[0])
        got = ((rr - l + 1) / PX_MM, (b - t + 1) / PX_MM)
        want = (across / PX_MM * scale, up / PX_MM * scale)
        if abs(got[0] - want[0]) > 1 or abs(got[1] - want[1]) > 1:
            raise Failure("the sign at %.2f prints %.1f x %.1f mm of ink, at 1:1 it printed %.1f x %.1f mm" %
                          (scale, got[0], got[1], across / PX_MM, up / PX_MM))
        seen = colours(pictures[0], {"blue": lambda r, g, b: b > 100 and b > r + 50,
                                     "yellow": lambda r, g, b: r > 180 and g > 140 and b < 100})
        if seen["blue"] < 200 or seen["yellow"] < 20:
            raise Failure("the scaled sign lacks its colours: %s" % seen)
        self.close_print_window(pw)
        print("by address: %d tiles at 1:1, %.1f x %.1f mm of ink (objects %.1f x %.1f); at %.2f %.1f x %.1f mm, "
              "colours %s" % (tiles, across / PX_MM, up / PX_MM, width, height, scale, got[0], got[1], seen))

    def step_cancel(self):
        """Ten copies of the sign at twice its size (many tiles a copy); Abbrechen while a copy's job
        takes its document at the server: the copies before it whole, that copy cancelled there (never
        printed), no later copy, and no blank page where the whole copy has ink."""
        self.restart()
        before = max([i for i, _ in self.server.jobs("Buero")] or [0])
        kept_before = len(self.buero.documents())
        pw = self.print_window()
        self.set_side_field(pw, PSP_SCALE, "0.5")
        tiles = self.tiles(self.prog.wait_report("the tiles of the sign at twice its size",
                                                 lambda r: self.tiles(r) > 6))
        self.set_side_field(pw, PSP_PAGES, "10")
        self.press_print(pw)

        def in_flight():
            """A job of the run whose document still comes (the server holds it back meanwhile)."""
            jobs = [j for j in self.server.jobs("Buero") if j[0] > before]
            flying = [j for j in jobs if j[1] == "pending-held"]
            return (jobs, flying[0][0]) if len(jobs) >= 2 and flying else None
        at_click, flying = wait_for("the second copy's job taking its document", in_flight, step=0.05,
                                    slowing=False)
        r = self.prog.report()
        dlg = r.dialog(DLG_PRINTING)
        if not dlg:
            raise Failure("no print dialog while the copies print")
        click(*centre(dlg["controls"][ID_PRINTING_CANCEL]["box"]))
        self.shot("cancelled")
        self.print_over("the cancelled print")
        jobs = [j for j in self.settled_jobs("Buero") if j[0] > before]
        earlier = [j for j in jobs if j[0] < flying]
        if any(s != "completed" for _, s in earlier) or [j for j in jobs if j[0] >= flying] != [(flying, "canceled")]:
            raise Failure("Abbrechen while the copy of job %d came to the server (jobs then %s) left the jobs %s"
                          % (flying, at_click, jobs))
        docs = self.documents(self.buero, kept_before + len(earlier))[kept_before:]
        if len(docs) != len(earlier):
            raise Failure("the printer got %d documents, the server completed %d jobs" % (len(docs), len(earlier)))
        self.check_copies(docs, tiles)
        self.close_print_window(pw)
        print("cancel while copy %d came to the server: %d copies of %d tiles printed whole, the copy in flight "
              "cancelled there, none after it; jobs %s" % (len(earlier) + 1, len(earlier), tiles, jobs))

    def outage_run(self, copies, answer):
        """A run of copies of the sign at twice its size (many tiles a copy); the server dropped while
        the second copy's document comes to it, and back before the question is answered. The one
        question must name the printer and the copies that went out, which are the run's jobs whose
        document the server holds whole. Answers the copies the question says went out and the jobs
        the run made after the answer, once the print is over."""
        known = max([i for i, _ in self.server.jobs("Buero")] or [0])
        pw = self.print_window()
        self.set_side_field(pw, PSP_SCALE, "0.5")
        self.set_side_field(pw, PSP_PAGES, str(copies))
        seen = len(self.prog.report().messages)
        windows = visible_windows()
        self.press_print(pw)

        def second_in_flight():
            jobs = [j for j in self.server.jobs("Buero") if j[0] > known]
            return len(jobs) >= 2 and jobs[0][1] != "pending-held" and jobs[1][1] == "pending-held"
        wait_for("the second copy's document coming to the server", second_in_flight, step=0.05, slowing=False)
        self.server.stop_cupsd()
        r = self.prog.wait_report("the question about the printer",
                                  lambda r: (r.boxes and len(r.messages) > seen) or r.dialog(DLG_NOTE))
        if r.dialog(DLG_NOTE):
            self.shot("outage-note")
            raise Failure("the outage shows the note %r" % " ".join(
                c["text"] for c in r.dialog(DLG_NOTE)["controls"].values()))
        said = r.messages[seen:]
        self.shot("outage-%s" % answer)
        if len(said) != 1 or "Buero" not in said[0] or NO_PRINTER in said[0] or " von %d Kopien" % copies not in said[0]:
            raise Failure("the outage says %r" % said)
        told = said[0]
        went = int(told.split(" von %d Kopien" % copies)[0].split()[-1])
        self.server.start_cupsd()
        # A job of the run whose document the server holds whole went out (the one in flight at the
        # outage waits for the rest of its document, which never comes).
        held = [(i, s) for i, s in self.server.jobs("Buero") if i > known]
        whole = [j for j in held if j[1] not in ("pending-held", "canceled", "aborted")]
        if len(whole) != went:
            raise Failure("the question says %d copies went out, the server holds %d whole: %s" % (went, len(whole),
                                                                                                    held))
        last = max([i for i, _ in held] or [known])
        self.answer_box(windows, ["Return" if answer == "Wiederholen" else "Escape"])
        r = self.print_over("the run after the question")
        if len(r.messages) != seen + 1:
            raise Failure("after the answer the program said %r" % r.messages[seen + 1:])
        after_answer = [(i, s) for i, s in self.server.jobs("Buero") if i > last]
        self.close_print_window(pw)
        return told, went, after_answer

    def step_outage(self):
        """The server drops out during the second of four copies: one question naming the printer and
        the copy that went out; Wiederholen with the server back prints the other three, each once.
        Again with three copies and Abbrechen: the run ends, and nothing more is sent to the
        server."""
        self.restart()
        told, went, jobs = self.outage_run(4, "Wiederholen")
        if went != 1 or len(jobs) != 4 - went:
            raise Failure("after %r and Wiederholen the program sent %d copies: %s" % (told, len(jobs), jobs))
        ids = [i for i, _ in jobs]
        wait_for("the copies after Wiederholen printed",
                 lambda: all(s == "completed" for i, s in self.server.jobs("Buero") if i in ids))
        # Done at the server, the copies are with the printer: the last ones it kept.
        docs = self.documents(self.buero, len(ids))[-len(ids):]
        self.check_copies(docs, docs[0][1])
        print("outage, Wiederholen: %r; the other %d copies sent once each after the server's return"
              % (told, len(ids)))
        told, went, jobs = self.outage_run(3, "Abbrechen")
        if went != 1 or jobs:
            raise Failure("after %r and Abbrechen the program sent %s" % (told, jobs))
        print("outage, Abbrechen: %r; nothing sent after it" % told)

    def step_deleted_queue(self):
        """"Grafik" chosen in Papierformat..., then deleted: Drucken... and Drucken name it, and the
        default queue gets nothing."""
        self.restart()
        self.choose_printer("Grafik")
        self.server.delete_queue("Grafik")
        jobs_before = self.server.jobs("Buero")
        kept = len(self.buero.documents())
        before = visible_windows()
        signjob.focus(self.win)
        key("ctrl+shift+p")
        r = self.prog.wait_report("a note or the print window", lambda r: r.dialog(DLG_NOTE) or self.side_panel(r))
        if not r.dialog(DLG_NOTE):
            raise Failure("Drucken... with the chosen printer deleted opens the print window without a word")
        said = self.note("deleted-queue")
        if "Grafik" not in said:
            raise Failure("Drucken... with the chosen printer deleted says %r" % said)
        pw = self.new_window(before, "the print window")
        self.press_print(pw)
        said = self.note("deleted-queue-print")
        if "Grafik" not in said or NOTHING_PRINTED not in said:
            raise Failure("Drucken with the chosen printer deleted says %r" % said)
        self.print_over("the print that found no printer")
        if self.server.jobs("Buero") != jobs_before or len(self.buero.documents()) != kept:
            raise Failure("the print went to Buero instead: %s" % self.server.jobs("Buero"))
        self.close_print_window(pw)
        # The next steps print to Buero again.
        self.choose_printer("Buero")
        print("the deleted queue named twice: %r; nothing sent to Buero" % said)

    def note(self, what):
        """The text of the note the program shows (its message dialog), which OK then closes."""
        d = self.prog.wait_dialog(DLG_NOTE)
        text = " ".join(c["text"] for c in d["controls"].values())
        self.shot(what)
        key("Return")
        self.prog.wait_no_dialog(DLG_NOTE)
        return text

    def printer_dialog(self):
        """Datei > Papierformat...: the printer set-up dialog's window."""
        self.menu("alt+d", "r")
        return window_named("Druckereinrichtung")

    def choose_printer(self, name):
        """Papierformat...: the queue chosen in the dialog's list (in the order of their names), OK."""
        dlg = self.printer_dialog()
        signjob.focus(dlg)
        names = sorted(self.server.queues)
        # The list shows the chosen (or default) printer: the arrows move from it.
        for _ in range(len(names)):
            key("Up")
        for _ in range(names.index(name)):
            key("Down")
        self.confirm_printer_dialog()
        self.prog.settled("the printer chosen")

    def confirm_printer_dialog(self):
        """OK in the printer set-up dialog: Tab from its list (Return there would open the list)."""
        key("Tab", "Return")
        signjob.no_window_named("Druckereinrichtung")

    def step_preview(self):
        """The print window on the sample whose star runs from red to blue: its preview shows red at the
        star's left and blue at its right, as the document window does; the page fields of the tool bar
        lie clear of its buttons."""
        doc = os.path.join(self.docs, "verlauf.mor")
        subprocess.run([self.samplegen, "--gradient", doc], check=True, cwd=self.work)
        self.restart(doc=doc)
        pw = self.print_window()
        r = self.prog.wait_report("the print window's tool bar", lambda r: self.tool_bar(r))
        bar = self.tool_bar(r)
        fields = [it for it in bar if it["id"] in (PTB_MEDIA_WIDTH, PTB_MEDIA_LENGTH)]
        if [f["text"] for f in fields] != ["297.000", "210.000"]:
            raise Failure("the page fields show %s, not the printer's A4" % [f["text"] for f in fields])

        def overlap(a, b):
            ax, ay, aw, ah = a["box"]
            bx, by, bw, bh = b["box"]
            return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah
        covered = [(f["id"], it["id"]) for f in fields for it in bar
                   if it is not f and it["placed"] and overlap(f, it)]
        self.shot("print-window")
        faults = []
        if covered:
            faults.append("the page fields lie under the tool bar's items %s" % covered)
        # The preview paints the star once the window is shown: its picture, read by shot_colours.py.
        # The preview: below the tool bar, left of the side panel (the document window beside the print
        # window shows the star as well).
        side = [it for it in self.side_panel(r).values() if it["placed"]]
        placed = [it for it in bar if it["placed"]]
        preview = (min(it["box"][0] for it in placed) - 10, max(it["box"][1] + it["box"][3] for it in placed),
                   min(it["box"][0] for it in side), max(it["box"][1] + it["box"][3] for it in side) + 300)
        png = os.path.join(self.out, "print-preview.png")

        def gradient():
            self.shots -= 1
            crop_png(self.shot("print-window"), preview, png)
            count, left, right, _, _ = (int(v) for v in colours_of(png, "gradient").split())
            return (count, left, right) if count >= 100 and left > 60 and right < -60 else None
        try:
            count, left, right = wait_for("the star's gradient in the preview", gradient)
        except Failure:
            faults.append("the preview shows no red-to-blue gradient (count, red minus blue left and right, "
                          "centre: %s)" % colours_of(png, "gradient"))
        if faults:
            raise Failure("; ".join(faults))
        self.close_print_window(pw)
        print("print preview: page fields clear of the buttons; the star's gradient in %d pixels, red minus "
              "blue %d at its left, %d at its right" % (count, left, right))

    def step_page_setup(self):
        """Papierformat... confirmed: the document takes the printer's A4 as one undo step and is marked;
        Ctrl+Z gives the sample's page back, Ctrl+Y the A4 again."""
        self.restart()
        r = self.prog.wait_report("the sample", lambda r: r.count > 0 and r.document["modified"] == 0)
        page = r.page_mm
        undo = r.document["undo"]
        signjob.focus(self.printer_dialog())
        self.confirm_printer_dialog()
        r = self.prog.wait_report("the A4 page", lambda r: sorted(r.page_mm) == [210.0, 297.0] or
                                  abs(r.page_mm[0] - 210) < 0.01)
        if not r.document["modified"] or not any(w["title"].endswith("*") for w in r.windows):
            raise Failure("the printer's page leaves the document unmarked: %s" % r.document)
        if r.document["undo"] != undo + 1:
            raise Failure("the printer's page made %d undo steps" % (r.document["undo"] - undo))
        a4 = r.page_mm
        self.shot("page-setup")
        signjob.focus(self.win)
        key("ctrl+z")
        r = self.prog.wait_report("the sample's page back", lambda r: r.page_mm == page)
        key("ctrl+y")
        r = self.prog.wait_report("the A4 page again", lambda r: r.page_mm == a4)
        print("Papierformat...: %s -> %s in one undo step, marked" % (page, a4))

    # ------------------------------------------------------------ what the user does while copies print

    def held_sample(self):
        """The program on the sample with a step to undo (its second text duplicated), saved as
        gedruckt.mor and read back; once for the steps until the program ends."""
        if self.prog and getattr(self, "held", False):
            return
        self.restart()
        self.add_step_to_undo()
        self.held_round = getattr(self, "held_round", 0) + 1
        self.saved = os.path.join(self.docs, "gedruckt%d.mor" % self.held_round)
        self.save_as(self.saved)
        self.doc_info = self.info(self.saved)
        self.held = True

    def start_copies(self):
        """The print window, copies of the sign at twice its size (many tiles a copy), Drucken, and the
        run under way at the server: (the last job before the run, the documents the printer kept before,
        the tiles of a copy, the print window)."""
        known = max([i for i, _ in self.server.jobs("Buero")] or [0])
        kept = len(self.buero.documents())
        pw = self.print_window()
        self.set_side_field(pw, PSP_SCALE, "0.5")
        tiles = self.tiles(self.prog.wait_report("the tiles of the sign at twice its size",
                                                 lambda r: self.tiles(r) > 6))
        self.set_side_field(pw, PSP_PAGES, str(BUSY_COPIES))
        self.press_print(pw)
        wait_for("the run's first copy at the server", lambda: any(i > known for i, _ in self.server.jobs("Buero")),
                 step=0.05, slowing=False)
        return known, kept, tiles, pw

    def run_at_server(self, name, known, kept, tiles, stopped=False):
        """The run's jobs once the server is done with them, every copy the printer kept whole (read back
        by poppler): all copies completed, or, stopped, the completed ones first and at most the copy in
        flight cancelled after them. The number of copies printed."""
        jobs = [j for j in self.settled_jobs("Buero") if j[0] > known]
        done = [j for j in jobs if j[1] == "completed"]
        rest = jobs[len(done):]
        in_flight_cancelled = stopped and len(rest) == 1 and rest[0][1] == "canceled"
        if jobs[:len(done)] != done or (rest and not in_flight_cancelled):
            raise Failure("%s: the run of %d copies left the jobs %s" % (name, BUSY_COPIES, jobs))
        if not stopped and len(done) != BUSY_COPIES:
            raise Failure("%s: %d of %d copies printed: %s" % (name, len(done), BUSY_COPIES, jobs))
        docs = self.documents(self.buero, kept + len(done))[kept:]
        if len(docs) != len(done):
            raise Failure("%s: the printer got %d documents, the server completed %d jobs" % (name, len(docs),
                                                                                             len(done)))
        self.check_copies(docs, tiles)
        return len(done)

    def refused_during_print(self, name, act):
        """The user acts while the copies print: told that the print runs, the run printed whole, the
        program alive without a sanitizer's word, the document, saved, as it was."""
        self.held_sample()
        seen = len(self.prog.report().messages)
        known, kept, tiles, pw = self.start_copies()
        act()
        self.told(name, seen, PRINT_RUNS)
        self.print_over("the run after " + name)
        printed = self.run_at_server(name, known, kept, tiles)
        self.check_program(name)
        self.close_print_window(pw)
        window_named(self.doc_name)
        self.check_document(name)
        print("%s while %d copies printed: refused with %r, every copy whole, the document as it was"
              % (name, printed, PRINT_RUNS))

    def step_print_delete(self):
        """Ctrl+A and Entf in the document's window while copies print."""
        self.refused_during_print("print-delete", self.in_document("ctrl+a", "Delete"))

    def step_print_undo(self):
        """Ctrl+Z while copies print: the duplicated text is not taken back under the print."""
        self.refused_during_print("print-undo", self.in_document("ctrl+z"))

    def step_print_close_box(self):
        """The document window's close box while copies print: the document stays."""
        self.refused_during_print("print-close-box", lambda: subprocess.run([self.x11probe, "close", self.win]))

    def end_during_print(self, name, answer):
        """Datei > Beenden while copies print, the question whether to stop the print answered by the
        keys: the print's start (see start_copies)."""
        self.held_sample()
        seen = len(self.prog.report().messages)
        started = self.start_copies()
        windows = self.menu("alt+d", "b")
        self.prog.wait_report("the question whether to stop the print", lambda r: r.tells(PRINT_STOP_TO_END, seen),
                              30)
        self.shot(name + "-question")
        self.answer_box(windows, answer)
        return started

    def step_print_end(self):
        """Beenden while copies print: "Weitermachen" prints the run whole and the program stays, the
        document as it was; "Unterbrechen" stops the run (the copies before whole, the copy in flight
        cancelled at the server) and ends the program without a sanitizer's word."""
        name = "print-end-go-on"
        known, kept, tiles, pw = self.end_during_print(name, ["Return"])
        self.print_over("the run after Weitermachen")
        printed = self.run_at_server(name, known, kept, tiles)
        self.check_program(name)
        self.close_print_window(pw)
        self.check_document(name)
        print("%s: %d copies printed whole, the program stays" % (name, printed))
        name = "print-end-stop"
        known, kept, tiles, pw = self.end_during_print(name, ["Tab", "space"])
        wait_for("the program's end", lambda: not self.prog.alive())
        said = self.sanitizer_said()
        if said or self.prog.proc.returncode != 0:
            raise Failure("%s: the program ended with exit %s: %s" % (name, self.prog.proc.returncode, said))
        self.prog = None
        self.held = False
        printed = self.run_at_server(name, known, kept, tiles, stopped=True)
        if printed == BUSY_COPIES:
            raise Failure("%s: the run printed every copy after Unterbrechen" % name)
        print("%s: the program ended, %d copies printed whole, none after them" % (name, printed))


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--samplegen=")]
    gen = [a.split("=", 1)[1] for a in sys.argv[1:] if a.startswith("--samplegen=")]
    sys.argv = [sys.argv[0]] + args
    if len(sys.argv) < 7:
        print(__doc__)
        return 2
    signjob.need("xdotool", "pdfinfo", "pdftoppm", "ipptool")
    missing = printserver.missing_tools()
    if missing:
        print("missing tools: " + " ".join(missing))
        return 1 if signjob.ON_CI else 77
    out = sys.argv[6]
    import shutil
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    job = PrintJob(sys.argv[1:6], out, gen[0] if gen else None)
    try:
        return signjob.run_steps(job, sys.argv[7:] or ["by_address"], out)
    finally:
        if job.server:
            job.server.stop()


if __name__ == "__main__":
    sys.exit(main())
