#!/usr/bin/env python3
"""The plot window's stop while a cutter takes the job slowly, in the real program, driven only by
real X events.

The sample is plotted to cutters that read at a cutter's pace: a named pipe of a page read at about
2 KB/s (the file port, as a device file), a TCP listener with a small buffer reading 500 B/s, a
pseudo-terminal read at about 1 KB/s as the serial line. While the job goes out the plot window
paints its progress and takes the user's stop: its "Unterbrechen" button, Escape or its close box,
each answered "Unterbrechen" in the question that follows. The cutter then gets nothing of the job
after the stop but the command in flight, whole, and the job's end once; the window says how far the
job got. "Datei senden..." stopped the same way ends the command in flight, then sends the abort.

usage: stopjob.py PROGRAM X11PROBE INKBOX MORINFO SAMPLE OUTDIR [STEP ...]
Exit 0 when every step passed, 1 on a failure, 77 when a tool is missing outside CI (under CI=true a
missing tool is a failure).
"""
import fcntl
import os
import re
import select
import shutil
import socket
import subprocess
import sys
import threading
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import signjob  # noqa: E402
from signjob import Failure, centre, click, control, focus, key, wait_for, window_named  # noqa: E402

# The end of a job of the language-1 cutter: the pen up to the plot area's corner, the closing string.
JOB_END = b";PU;PA0,0;\r\nPU;SP0;"
# The abort string of "Datei senden...".
ABORT = b"PU;SP0;"
DLG_INTERRUPT, INTERRUPT = 146, 2
DLG_SENDFILE, SENDFILE_START, SENDFILE_CLOSE, SENDFILE_CHOOSE = 160, 5, 6, 7
PIPE_PAGE = 4096
# What the system holds between the port's writes and the cutter's reads, at most: a page of the
# pipe, the connection's buffers either side (a terminal's: its cutter measures them); and the
# longest command of the job.
SLACK = {"file": 2 * PIPE_PAGE, "tcp": 96 * 1024}
LONGEST_COMMAND = 1024
# The cutter has taken this much when the user stops.
STOP_AFTER = 1500


def hpgl_command_end(data, at, pairs):
    """Whether a command of the cutter's HPGL ends at offset at: after ";" or a line end, before the next
    command's letters, and with pairs between the pairs of numbers of a plot command (PA, PD, PR, PU:
    the job's writer sends each pair as a command of its own)."""
    if at == 0 or at >= len(data):
        return True
    before, after = data[at - 1:at], data[at:at + 1]
    if before in (b";", b"\n") or (after.isalpha() and not before.isalpha()):
        return True
    m = re.search(rb"P[ADRU]([-\d.,]*)$", data[max(0, at - 4096):at])
    numbers = [v for v in m.group(1).split(b",") if v] if m else []
    return pairs and after == b"," and before.isdigit() and len(numbers) > 0 and len(numbers) % 2 == 0


class Cutter:
    """A cutter that reads what the port sends at `rate` bytes a second, in small pieces, on a thread of
    its own (its pace, not a wait of the test)."""

    def __init__(self, rate):
        self.rate = rate
        self.got = bytearray()
        self.lock = threading.Lock()
        self.done = threading.Event()
        self.thread = None

    def start(self):
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        piece = max(64, self.rate // 8)
        while not self.done.is_set():
            data = self.read(piece)
            if data is None:
                break
            if data:
                with self.lock:
                    self.got.extend(data)
                self.answer(data)
            # the cutter's pace
            self.done.wait(len(data) / self.rate if data else 0.05)

    def answer(self, data):
        pass

    def count(self):
        with self.lock:
            return len(self.got)

    def bytes(self):
        with self.lock:
            return bytes(self.got)

    def close(self):
        self.done.set()
        if self.thread:
            self.thread.join()


class FifoCutter(Cutter):
    """A named pipe of a page as the plot file, with a writer of its own so that it stays open between
    jobs."""

    def __init__(self, path, rate=2048):
        Cutter.__init__(self, rate)
        self.path = path
        os.mkfifo(path)
        self.fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        self.writer = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
        fcntl.fcntl(self.fd, fcntl.F_SETPIPE_SZ, PIPE_PAGE)
        self.start()

    def read(self, n):
        if not select.select([self.fd], [], [], 0.1)[0]:
            return b""
        try:
            return os.read(self.fd, n)
        except BlockingIOError:
            return b""

    def close(self):
        Cutter.close(self)
        os.close(self.writer)
        os.close(self.fd)


class TcpCutter(Cutter):
    """A network cutter on the loopback with a receive buffer of a page."""

    def __init__(self, rate=500):
        Cutter.__init__(self, rate)
        self.server = socket.socket()
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, PIPE_PAGE)
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(1)
        self.port = self.server.getsockname()[1]
        self.conn = None
        self.start()

    def read(self, n):
        if self.conn is None:
            if not select.select([self.server], [], [], 0.1)[0]:
                return b""
            self.conn, _ = self.server.accept()
        if not select.select([self.conn], [], [], 0.1)[0]:
            return b""
        data = self.conn.recv(n)
        if not data:
            # the port closed: the next job connects anew
            self.conn.close()
            self.conn = None
        return data

    def close(self):
        Cutter.close(self)
        if self.conn:
            self.conn.close()
        self.server.close()


class SerialCutter(Cutter):
    """A pseudo-terminal as the serial line; it answers the plot area's question as a cutter does."""

    def __init__(self, rate=1024):
        Cutter.__init__(self, rate)
        self.master, self.slave = os.openpty()
        self.name = os.ttyname(self.slave)
        self.asked = b""
        self.slack = self.terminal_holds() + PIPE_PAGE
        self.start()

    @staticmethod
    def terminal_holds():
        """What a terminal of this system takes unread (a line's queue tells the port less: a
        pseudo-terminal tells nothing)."""
        master, slave = os.openpty()
        tty.setraw(slave)
        fcntl.fcntl(slave, fcntl.F_SETFL, fcntl.fcntl(slave, fcntl.F_GETFL) | os.O_NONBLOCK)
        held = 0
        try:
            while True:
                held += os.write(slave, b"x" * 512)
        except BlockingIOError:
            pass
        os.close(slave)
        os.close(master)
        return held

    def read(self, n):
        if not select.select([self.master], [], [], 0.1)[0]:
            return b""
        try:
            return os.read(self.master, n)
        except OSError:
            return None

    def answer(self, data):
        self.asked += data
        while b"OH;" in self.asked:
            os.write(self.master, b"0,0,40000,24000\r")
            self.asked = self.asked[self.asked.index(b"OH;") + 3:]

    def close(self):
        Cutter.close(self)
        os.close(self.master)
        os.close(self.slave)


class StopJob(signjob.Job):
    # ------------------------------------------------------------ helpers

    def open_sample(self):
        if self.prog:
            return
        self.start(self.doc)
        self.win = signjob.window_named("schild", signjob.STARTUP_PATIENCE)
        focus(self.win)
        self.doc_name = self.prog.report().document["name"].split(".")[0]

    def reference(self):
        """The sample's job undisturbed, plotted into a file once."""
        if getattr(self, "whole", None):
            return self.whole
        self.open_sample()
        path = os.path.join(self.work, "whole.plt")
        self.choose_plotter_and_port("file", path)
        pw = self.press_plot()
        wait_for("the whole job in the file", lambda: os.path.exists(path) and
                 open(path, "rb").read().endswith(JOB_END[-7:]))
        self.close_plot_window(pw)
        with open(path, "rb") as f:
            self.whole = f.read()
        shutil.copy(path, os.path.join(self.out, "whole.plt"))
        if not self.whole.startswith(b"IN;") or len(self.whole) < 20000:
            raise Failure("the undisturbed job: %d bytes %r" % (len(self.whole), self.whole[:40]))
        return self.whole

    def job_note(self, r):
        for p in r.panels:
            for it in p["items"]:
                if it["placed"] and (it["text"].startswith("Unterbrochen") or it["text"].startswith("Gesendet")):
                    return it["text"]
        return None

    def press_stop(self, how, pw):
        """The user's stop of the running job: the window's stop button, Escape or its close box."""
        r = self.prog.wait_report("the plot window's stop button during the job",
                                  lambda r: r.panel_item("01 HPGL", "Unterbrechen"))
        if how == "button":
            click(*centre(r.panel_item("01 HPGL", "Unterbrechen")["box"]))
        elif how == "escape":
            focus(pw)
            key("Escape")
        else:
            subprocess.run([self.x11probe, "close", pw])

    def stopped_job(self, kind, cutter, where, how):
        """The sample plotted to the cutter and stopped as the user does once it has taken a little: what
        the cutter got after the stop and what the window says are checked against the job undisturbed."""
        whole = self.reference()
        self.choose_plotter_and_port(kind, where)
        before_job = cutter.count()
        pw = self.press_plot()
        wait_for("the cutter taking the job", lambda: cutter.count() - before_job >= STOP_AFTER)
        r = self.prog.wait_report("the plot window painting the running job", lambda r: any(
            it["id"] == 0 and it["placed"] for p in r.panels if "01 HPGL" in p["window"] for it in p["items"]))
        self.shot("%s-%s-running" % (kind, how))
        self.press_stop(how, pw)
        # What the cutter had taken once the stop was handed to the desktop (a busy machine may take a
        # while to start the tool that closes the window): from here on the program's reaction counts.
        taken = cutter.count() - before_job
        d = self.prog.wait_dialog(DLG_INTERRUPT)
        self.shot("%s-%s-question" % (kind, how))
        click(*control(d, INTERRUPT))
        r = self.prog.wait_report("the plot window's word on the stop", self.job_note)
        note = self.job_note(r)
        wait_for("the job's end at the cutter", lambda: cutter.bytes()[before_job:].endswith(JOB_END))
        got = cutter.bytes()[before_job:]
        got = got[got.find(b"IN;"):]
        with open(os.path.join(self.out, "%s-%s.plt" % (kind, how)), "wb") as f:
            f.write(got)
        self.shot("%s-%s-stopped" % (kind, how))
        self.check_stopped(kind, whole, got, taken, note, getattr(cutter, "slack", SLACK.get(kind)))
        self.close_plot_window(pw)

    def check_stopped(self, kind, whole, got, taken, note, slack):
        body = got[:-len(JOB_END)]
        print("%s: %d bytes taken at the stop, %d of the job's %d went out, then %r; the window says %r"
              % (kind, taken, len(body), len(whole), got[len(body):], note))
        if whole[:len(body)] != body:
            at = next(i for i in range(len(body)) if whole[i] != body[i])
            raise Failure("the cutter got other bytes than the job's at %d: %r" % (at, body[at:at + 60]))
        if not hpgl_command_end(whole, len(body), True):
            raise Failure("the job was cut inside a command: %r | %r" % (body[-40:], whole[len(body):len(body) + 40]))
        if len(body) > taken + slack + LONGEST_COMMAND:
            raise Failure("%d bytes of the job went out after the stop (%d taken then)" % (len(body) - taken, taken))
        if got.count(b"SP0;") != 1:
            raise Failure("the job's end went out %d times: %r" % (got.count(b"SP0;"), got[-80:]))
        m = re.fullmatch(r"(Unterbrochen|Gesendet): (\d+) %", note or "")
        if not m:
            raise Failure("the plot window says %r" % note)
        # The file port cannot tell what its device took: the window says how much was sent; the
        # line and the connection say what the cutter took. The share counts the job's units (its
        # objects, a text's letters), whose bytes differ widely: a job stopped this early has not
        # reached its end (how far a connection's device got is checked against the device's own
        # count in the port's tests).
        want = "Gesendet" if kind == "file" else "Unterbrochen"
        if m.group(1) != want:
            raise Failure("the plot window says %r, not %s" % (note, want))
        if not 0 <= int(m.group(2)) < 100:
            raise Failure("the plot window says %r for a job stopped after %d of its %d bytes"
                          % (note, len(body), len(whole)))

    # ------------------------------------------------------------ steps

    def step_stop_file(self):
        """A device file read at 2 KB/s: the stop button."""
        cutter = FifoCutter(os.path.join(self.work, "langsam.plt"))
        try:
            for how in ("button", "escape", "close"):
                self.stopped_job("file", cutter, cutter.path, how)
        finally:
            cutter.close()

    def step_stop_tcp(self):
        """A network cutter reading 500 B/s: the stop button."""
        cutter = TcpCutter()
        try:
            self.stopped_job("tcp", cutter, cutter.port, "button")
        finally:
            cutter.close()

    def step_stop_serial(self):
        """A serial cutter reading 1 KB/s: the stop button."""
        cutter = SerialCutter()
        try:
            self.stopped_job("serial", cutter, cutter.name, "button")
        finally:
            cutter.close()

    def step_send_stop(self):
        """ "Datei senden..." of the undisturbed job to the slow device file, stopped by its "Stop": the
        command in flight goes out whole, then the abort."""
        whole = self.reference()
        docs = os.path.join(self.home, "docs")
        os.makedirs(docs, exist_ok=True)
        with open(os.path.join(docs, "auftrag.plt"), "wb") as f:
            f.write(whole)
        cutter = FifoCutter(os.path.join(self.work, "senden.plt"))
        try:
            self.choose_plotter_and_port("file", cutter.path)
            focus(self.win)
            self.menu_item("alt+d", "d", "Return")
            d = self.prog.wait_dialog(DLG_SENDFILE)
            click(*control(d, SENDFILE_CHOOSE))
            self.choose_file("^Öffnen$", "~/docs/auftrag.plt")
            self.prog.wait_report("the file chosen", lambda r: r.dialog(DLG_SENDFILE) and
                                  r.dialog(DLG_SENDFILE)["controls"][1]["text"] == "auftrag.plt")
            click(*control(self.prog.report().dialog(DLG_SENDFILE), SENDFILE_START))
            wait_for("the cutter taking the file", lambda: cutter.count() >= STOP_AFTER)
            taken = cutter.count()
            r = self.prog.wait_report("Stop", lambda r: r.dialog(DLG_SENDFILE)["controls"][SENDFILE_START]["text"] == "Stop")
            click(*control(r.dialog(DLG_SENDFILE), SENDFILE_START))
            self.prog.wait_report("the transfer ended", lambda r: r.dialog(DLG_SENDFILE)["controls"][SENDFILE_START]["text"] == "Start")
            wait_for("the abort at the cutter", lambda: cutter.bytes().endswith(ABORT))
            got = cutter.bytes()
            with open(os.path.join(self.out, "send-stopped.plt"), "wb") as f:
                f.write(got)
            self.shot("send-stopped")
            body = got[:-len(ABORT)]
            print("Datei senden: %d bytes taken at the stop, %d went out, then %r" % (taken, len(body), got[len(body):]))
            if whole[:len(body)] != body:
                raise Failure("the cutter got other bytes than the file's")
            if not hpgl_command_end(whole, len(body), False):
                raise Failure("the file was cut inside a command: %r | %r" % (body[-40:], whole[len(body):len(body) + 40]))
            if len(body) > taken + SLACK["file"] + LONGEST_COMMAND:
                raise Failure("%d bytes of the file went out after the stop" % (len(body) - taken))
            click(*control(self.prog.report().dialog(DLG_SENDFILE), SENDFILE_CLOSE))
            self.prog.wait_no_dialog(DLG_SENDFILE)
        finally:
            cutter.close()


def main():
    return signjob.main_of(StopJob, ["stop_file", "stop_tcp", "stop_serial", "send_stop"], "xdotool", "python3")


if __name__ == "__main__":
    sys.exit(main())
