#!/usr/bin/env python3
"""A sign maker's whole job in the real program, driven only by real X events.

The program runs under Xvfb with a fresh home and XDG directories; xdotool
sends keys, clicks and drags; the program's state report (MORVEK_PROBE, asked
for with SIGUSR1) tells where the tool strip's cells and the objects are and
how many objects the document holds. Screenshots are read with libpng
(inkbox), plots by hp2xx, exports by ghostscript and ezdxf.

usage: signjob.py PROGRAM X11PROBE INKBOX MORINFO SAMPLE OUTDIR [STEP ...]
Exit 0 when every step passed, 1 on a failure, 77 when a tool is missing
outside CI (under CI=true a missing tool is a failure).
"""
import math
import os
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

ON_CI = os.environ.get("CI") == "true"


class Failure(Exception):
    pass


def need(*tools):
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        print("missing tools: " + " ".join(missing))
        sys.exit(1 if ON_CI else 77)


# How long a wait for the program may take before it counts as a failure:
# long enough for a machine running many tests at once; a passing run
# waits only as long as the program needs. A sanitizer build's start on a
# machine loaded several times over took more than a minute.
PATIENCE = 120.0
STARTUP_PATIENCE = 300.0
# A file chooser is at rest when its state holds this long: GTK's completions come on its own timers
# (a few hundred milliseconds after a key).
CHOOSER_REST = 1.0


def wait_for(what, check, seconds=PATIENCE, step=0.2, slowing=True):
    """The answer of check once it is true; polls after step seconds, then
    (slowing) less and less often, up to once a second: a long wait on a
    busy machine should not keep it busier. Fails naming what it waited for
    after the given time. The one place the job scripts poll."""
    end = time.monotonic() + seconds
    while True:
        got = check()
        if got:
            return got
        if time.monotonic() > end:
            raise Failure("timed out after %.0f s waiting for %s" % (seconds, what))
        time.sleep(step)
        if slowing:
            step = min(step * 1.5, max(step, 1.0))


def steady(what, sample, same, span, seconds=PATIENCE, step=0.3):
    """Waits until what sample() sees stays the same (by same(a, b)) over
    span seconds: answers the first and the last sample of that span.
    Fails naming what it waited for when the samples still change after
    the given time."""
    end = time.monotonic() + seconds
    first = last = sample()
    since = time.monotonic()
    while time.monotonic() - since < span:
        if time.monotonic() > end:
            raise Failure("timed out after %.0f s waiting for %s to stay the same for %.1f s" % (seconds, what, span))
        time.sleep(step)
        now = sample()
        if not same(last, now):
            first, since = now, time.monotonic()
        last = now
    return first, last


class Report:
    """One state report of the program, parsed."""

    def __init__(self, text):
        self.text = text
        self.chooser = None
        self.seq = 0
        self.document = None
        self.client = None
        self.cells = {}
        self.objects = []
        self.messages = []
        self.boxes = 0
        self.page_px = None
        self.dialogs = []
        self.panels = []
        self.windows = []
        self.menus_open = 0
        self.settled = 0
        for line in text.splitlines():
            f = line.split("\t")
            if f[0] == "seq":
                self.seq = int(f[1])
            elif f[0] == "document":
                d = {"name": f[1]}
                for k in range(2, len(f) - 1, 2):
                    d[f[k]] = int(f[k + 1])
                self.document = d
            elif f[0] == "window":
                w = {"title": f[1]}
                at = f.index("px")
                for k in range(2, at, 2):
                    w[f[k]] = int(f[k + 1])
                w["px"] = tuple(int(v) for v in f[at + 1:at + 5])  # left, top, width, height of the client area
                # ... and of the whole window: the client area with the scroll bars beside it
                w["outer"] = tuple(int(v) for v in f[f.index("outer") + 1:][:4]) if "outer" in f else w["px"]
                self.windows.append(w)
            elif f[0] == "client":
                self.client = tuple(int(v) for v in f[1:5])
            elif f[0] == "cell":
                index, tool, x, y, w, h = (int(v) for v in f[1:7])
                self.cells[tool] = (x, y, w, h)
            elif f[0] == "object":
                o = {"index": int(f[1]), "type": int(f[3])}
                o["mm"] = tuple(float(v) for v in f[5:9])  # top, left, bottom, right
                o["px"] = tuple(int(v) for v in f[10:14])  # left, top, right, bottom on the screen
                o["selected"] = int(f[15])
                o["member"] = int(f[17])
                # x, y, width, height and width factor, where the report gives them
                o["at"] = tuple(float(v) for v in f[19:24]) if len(f) > 23 else None
                self.objects.append(o)
            elif f[0] == "page":
                self.page_mm = (float(f[1]), float(f[2]))
                self.page_px = tuple(int(v) for v in f[4:8])  # left, top, right, bottom on the screen
            elif f[0] == "dialog":
                self.dialogs.append({"id": int(f[1]), "title": f[2] if len(f) > 2 else "", "controls": {}})
            elif f[0] == "control" and self.dialogs:
                c = {"id": int(f[1]), "type": int(f[2]), "text": f[3], "box": tuple(int(v) for v in f[4:8]),
                     "enabled": int(f[8])}
                self.dialogs[-1]["controls"][c["id"]] = c
            elif f[0] == "entry" and self.dialogs:
                self.dialogs[-1].setdefault("entries", {}).setdefault(int(f[1]), {})[int(f[2])] = f[3]
            elif f[0] == "row" and self.dialogs:
                # an entry of a list box where the display shows it
                self.dialogs[-1].setdefault("rows", {}).setdefault(int(f[1]), []).append(
                    {"index": int(f[2]), "selected": int(f[3]), "box": tuple(int(v) for v in f[4:8])})
            elif f[0] == "panel":
                self.panels.append({"window": f[1] if len(f) > 1 else "", "items": []})
            elif f[0] == "item" and self.panels:
                self.panels[-1]["items"].append({"id": int(f[1]), "type": int(f[2]), "tip": int(f[3]), "text": f[4],
                                                 "box": tuple(int(v) for v in f[5:9]),
                                                 "focus": int(f[9]) if len(f) > 11 else 0,
                                                 "access": f[10] if len(f) > 11 else "",
                                                 "placed": int(f[11]) if len(f) > 11 else 1})
            elif f[0] == "chooser":
                self.chooser = {"title": f[1], "folder": f[2], "filter": int(f[3]), "accept": f[4], "cancel": f[5],
                                "accepts": int(f[6]), "selected": int(f[7]), "listed": int(f[8]),
                                "location": f[9], "file": f[10], "completing": int(f[11]), "filters": []}
            elif f[0] == "filter" and self.chooser:
                self.chooser["filters"].append(f[2])
            elif f[0] == "message":
                self.messages.append(f[1] if len(f) > 1 else "")
            elif f[0] == "boxes":
                self.boxes = int(f[1])
            elif f[0] == "menus":
                self.menus_open = int(f[1])
            elif f[0] == "settled":
                self.settled = int(f[1])

    def panel_item(self, window_part, text):
        for p in self.panels:
            if window_part in p["window"]:
                for it in p["items"]:
                    if it["text"].strip() == text:
                        return it
        return None

    def open_boxes(self):
        """Message boxes and dialogs open now."""
        return self.boxes + len(self.dialogs)

    def tells(self, text, seen=0):
        """Whether a message box since the first `seen` ones, or a dialog shown now, holds the text."""
        return any(text in m for m in self.messages[seen:]) or any(
            text in c["text"] for d in self.dialogs for c in d["controls"].values())

    def dialog(self, rid):
        for d in self.dialogs:
            if d["id"] == rid:
                return d
        return None

    @property
    def count(self):
        return self.document["objects"] if self.document else -1

    def free_spot(self, margin=40):
        """A point of the page as far as can be from every object's box (frames aside)."""
        l, t, r, b = self.page_px
        best, where = -1, None
        for y in range(t + margin, b - margin, 8):
            for x in range(l + margin, r - margin, 8):
                d = min([max(o["px"][0] - x, x - o["px"][2], o["px"][1] - y, y - o["px"][3])
                         for o in self.objects if not o["member"] and o["type"] != OBJ_FRAME] or [1000])
                if d > best:
                    best, where = d, (x, y)
        if where is None:
            raise Failure("no free spot on the page")
        return where

    def to_screen(self, x_mm, y_mm):
        """World millimetres to screen pixels, from the objects' two boxes."""
        objs = [o for o in self.objects if o["mm"][3] - o["mm"][1] > 1 and o["mm"][0] - o["mm"][2] > 1]
        if not objs:
            raise Failure("no object to take the view's scale from")
        o = max(objs, key=lambda o: o["mm"][3] - o["mm"][1])
        top, left, bottom, right = o["mm"]
        pl, pt, pr, pb = o["px"]
        sx = (pr - pl) / (right - left)
        sy = (pb - pt) / (bottom - top)
        return int(round(pl + (x_mm - left) * sx)), int(round(pt + (y_mm - top) * sy))


class Program:
    def __init__(self, argv, env, out):
        self.out = out
        self.probe_file = os.path.join(out, "probe.txt")
        # A report left by a program that ran before would ask this one for as many reports as that
        # one wrote before the first counts.
        if os.path.exists(self.probe_file):
            os.remove(self.probe_file)
        env = dict(env, MORVEK_PROBE=self.probe_file)
        self.log = open(os.path.join(out, "program.log"), "ab")
        self.proc = subprocess.Popen(argv, env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.seq = 0

    def alive(self):
        return self.proc.poll() is None

    def report(self):
        """A report written after this call: the program has handled the keys and clicks sent before it
        and painted what they changed (unless it is busy for longer, then `settled` is 0)."""
        if not self.alive():
            raise Failure("the program ended (exit %s)" % self.proc.returncode)
        # Only a report written after this call shows the state now: one
        # asked for earlier may still lie in the file with a higher number
        # than the last one taken.
        want = max(self.seq, self.written_seq()) + 1
        asked = [0.0]

        def fresh():
            # The program answers every ask it has not answered yet with one report; asking again now
            # and then only covers an ask that came before it listened.
            if time.monotonic() - asked[0] > 2:
                if not self.alive():
                    raise Failure("the program ended (exit %s)" % self.proc.returncode)
                if not self.listening():
                    return None
                self.proc.send_signal(signal.SIGUSR1)
                asked[0] = time.monotonic()
            if self.written_seq() < want:
                return None
            try:
                with open(self.probe_file, encoding="utf-8") as f:
                    r = Report(f.read())
            except (FileNotFoundError, ValueError):
                return None
            return r if r.seq >= want else None

        # (reading the report's first line costs the program nothing)
        r = wait_for("the state report", fresh, PATIENCE, 0.02, slowing=False)
        self.seq = r.seq
        return r

    def listening(self):
        """Whether the program has set up its state report: until then the signal that asks for one
        would end it."""
        try:
            with open("/proc/%d/status" % self.proc.pid) as f:
                caught = next(int(l.split()[1], 16) for l in f if l.startswith("SigCgt:"))
        except (OSError, StopIteration, ValueError):
            return False
        return bool(caught & (1 << (signal.SIGUSR1 - 1)))

    def written_seq(self):
        """The number of the report in the file, 0 when there is none yet."""
        try:
            with open(self.probe_file, encoding="utf-8") as f:
                first = f.readline().split("\t")
            return int(first[1]) if first[0] == "seq" else 0
        except (FileNotFoundError, ValueError, IndexError):
            return 0

    def wait_report(self, what, check, seconds=PATIENCE):
        """The first report, written with the program caught up, for which check holds."""
        holder = {}

        def ok():
            r = self.report()
            holder["r"] = r
            return r if r.settled and check(r) else None

        try:
            return wait_for(what, ok, seconds, 0.05)
        except Failure:
            if not self.alive():
                raise Failure("the program ended (exit %s) while waiting for %s" % (self.proc.returncode, what))
            last = holder.get("r")
            raise Failure("timed out after %.0f s waiting for %s; last report%s: %s"
                          % (seconds, what, "" if not last or last.settled else " (the program busy)",
                             last.document if last else None))

    def settled(self, what="the program to catch up"):
        """A report written with the program caught up: every key and click sent is handled and painted."""
        return self.wait_report(what, lambda r: True)

    def wait_dialog(self, rid, seconds=PATIENCE):
        r = self.wait_report("dialog %d" % rid, lambda r: r.dialog(rid) is not None, seconds)
        return r.dialog(rid)

    def wait_no_dialog(self, rid, seconds=PATIENCE):
        self.wait_report("dialog %d to close" % rid, lambda r: r.dialog(rid) is None, seconds)

    def quit(self):
        stop_process(self.proc)


def stop_process(proc, seconds=10):
    """Asks the process to end, and ends it when it has not within the time."""
    if proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(seconds)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def xdo(*args):
    r = subprocess.run(["xdotool"] + [str(a) for a in args], capture_output=True, text=True)
    return r.stdout.strip()


def window_named(pattern, seconds=PATIENCE):
    def find():
        ids = xdo("search", "--onlyvisible", "--name", pattern).split()
        return ids[-1] if ids else None

    return wait_for("a window named %r" % pattern, find, seconds)


def font_file_of(name):
    """The font file the TrueType list names so (its file name without extension), else
    fontconfig's match for the name as a family."""
    files = subprocess.run(["fc-list", ":", "file"], capture_output=True, text=True).stdout.split()
    for f in (f.rstrip(":") for f in files):
        if os.path.splitext(os.path.basename(f))[0].lower() == name.lower():
            return f
    return subprocess.run(["fc-match", "-f", "%{file}", name], capture_output=True, text=True).stdout


def no_window_named(pattern, seconds=PATIENCE):
    wait_for("the window %r to close" % pattern, lambda: not xdo("search", "--onlyvisible", "--name", pattern), seconds)


def focus(win):
    """Gives the window the keyboard and waits until the display says it has it."""
    focused(win)


def focused(win):
    """Gives the window the keyboard and waits until the display says it has
    it: keys typed before that would go to whichever window had it."""
    wait_for("the keyboard focus in window %s" % win,
             lambda: xdo("windowfocus", "--sync", win, "getwindowfocus").strip() == str(win))


# Keys, typing, clicks and drags reach the program in the order they are
# sent; a step that needs their outcome waits for it in the state report,
# which the program writes only once it has handled them. (Each xdotool
# run costs the loaded machine a process: one run sends all of a step's.)
def key(*keys):
    if keys:
        xdo("key", "--clearmodifiers", *keys)


def type_text(text):
    xdo("type", "--delay", 30, text)


# Where the pointer is: asked of the display once, then kept (the program
# never moves it).
_pointer = []


def pointer_moves(x, y):
    """The xdotool words that bring the pointer to x, y and wait until the display has it there; none
    when it is there already (xdotool's --sync waits for the pointer to leave where it is, for many
    seconds when it is there)."""
    if not _pointer:
        at = dict(line.split("=", 1) for line in xdo("getmouselocation", "--shell").splitlines() if "=" in line)
        _pointer.append((int(at.get("X", -1)), int(at.get("Y", -1))))
    if _pointer[0] == (x, y):
        return []
    _pointer[0] = (x, y)
    return ["mousemove", "--sync", x, y]


def move_pointer(x, y):
    words = pointer_moves(x, y)
    if words:
        xdo(*words)


def click(x, y, button=1, repeat=1):
    xdo(*pointer_moves(x, y), "click", "--repeat", repeat, "--delay", 80, button)


def drag(x0, y0, x1, y1, steps=10, release=True):
    """The button pressed at the first point, moved to the second in steps and (unless told not to)
    released there. Each step is an xdotool run of its own, as a hand's moves come one by one; one
    step is a quick hand's drag, whose moves reach the program merged into one."""
    xdo(*pointer_moves(x0, y0), "mousedown", 1)
    for k in range(1, steps + 1):
        move_pointer(x0 + (x1 - x0) * k // steps, y0 + (y1 - y0) * k // steps)
    if release:
        xdo("mouseup", 1)


# The photographs' process: pictures grabbed from the display, held and
# compared in one PIL process, written to files only when asked. Each
# command is a line of words split by tabs; each answer a line.
PICTURES = r"""
import sys
from PIL import ImageChops, ImageGrab
SOFT = 2
held = {}
for line in sys.stdin:
    w = line.rstrip("\n").split("\t")
    try:
        if w[0] == "grab":
            held[w[1]] = ImageGrab.grab(bbox=tuple(int(v) for v in w[2:6])).convert("RGB")
            answer = "ok"
        elif w[0] == "differ":
            a, b = held[w[1]], held[w[2]]
            if a.size != b.size:
                answer = "-1"
            else:
                # A pixel differs where a channel does; inside the soft box (given after the
                # picture's name) only where a channel differs by more than SOFT levels.
                diff = ImageChops.difference(a, b)
                d = diff.convert("L").point(lambda v: 255 if v else 0)
                if len(w) > 7:
                    box = tuple(int(v) for v in w[4:8])
                    loud = diff.crop(box).point(lambda v: 255 if v > SOFT else 0).convert("L")
                    d.paste(loud.point(lambda v: 255 if v else 0), box[:2])
                answer = str(d.histogram()[255])
                if answer != "0" and len(w) > 3:
                    d.save(w[3])
        elif w[0] == "save":
            held[w[1]].save(w[2])
            answer = "ok"
        elif w[0] == "diffbox":
            # the box where two pictures of one size differ: left, top, right, bottom
            box = ImageChops.difference(held[w[1]], held[w[2]]).convert("L").point(lambda v: 255 if v else 0).getbbox()
            answer = " ".join(str(v) for v in box) if box else "none"
        elif w[0] == "darkbox":
            # the box of the picture's dark pixels (lightness below 100): left, top, right, bottom
            box = held[w[1]].convert("L").point(lambda v: 255 if v < 100 else 0).getbbox()
            answer = " ".join(str(v) for v in box) if box else "none"
        else:
            answer = "error: no command " + w[0]
    except Exception as e:
        answer = "error: %r" % e
    print(answer, flush=True)
"""


class Pictures:
    """Photographs of parts of the screen held in one PIL process (a photograph written to a file and
    read back costs a loaded machine a lot more)."""

    def __init__(self, python="/usr/bin/python3"):
        self.proc = subprocess.Popen([python, "-c", PICTURES], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True)

    def ask(self, *words):
        self.proc.stdin.write("\t".join(str(w) for w in words) + "\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline().strip()
        if not answer or answer.startswith("error"):
            raise Failure("PIL: %s" % (answer or "the photographs' process ended"))
        return answer

    def grab(self, name, box):
        """The screen's pixels in box (left, top, right, bottom) held as name."""
        self.ask("grab", name, *box)

    def differ(self, a, b, diff_png, soft=None):
        """How many pixels of the two differ; where they do, a picture of where in diff_png. Inside
        the soft box (left, top, right, bottom of the pictures) a pixel differs only by more than
        two levels of a colour."""
        n = int(self.ask("differ", a, b, diff_png, *(soft or ())))
        if n < 0:
            raise Failure("the photographs %s and %s differ in size" % (a, b))
        return n

    def save(self, name, path):
        self.ask("save", name, path)

    def differ_box(self, a, b):
        """The box (left, top, right, bottom, the right and bottom edges outside) of the pixels where
        the two pictures differ, None where they do not."""
        answer = self.ask("diffbox", a, b)
        return None if answer == "none" else tuple(int(v) for v in answer.split())

    def dark_box(self, name):
        """The box (left, top, right, bottom, the right and bottom edges outside) of the picture's dark
        pixels, None when it has none."""
        answer = self.ask("darkbox", name)
        return None if answer == "none" else tuple(int(v) for v in answer.split())

    def close(self):
        self.proc.stdin.close()
        stop_process(self.proc)


def read_line(fd):
    """What a pseudo-terminal's master has to read within a moment: b"" when nothing, None when the
    line is gone."""
    if not select.select([fd], [], [], 0.2)[0]:
        return b""
    try:
        return os.read(fd, 4096)
    except OSError:
        return None


def control(dlg, cid):
    c = dlg["controls"].get(cid)
    if c is None:
        raise Failure("dialog %d has no control %d" % (dlg["id"], cid))
    return centre(c["box"])


def set_field(dlg, cid, text):
    x, y = control(dlg, cid)
    click(x, y, repeat=3)
    key("ctrl+a")
    type_text(text)


def centre(box):
    x, y, w, h = box
    return x + w // 2, y + h // 2


class Job:
    def __init__(self, tools, out):
        self.prog_path, self.x11probe, self.inkbox, self.morinfo, self.sample = tools
        self.out = out
        self.work = tempfile.mkdtemp(prefix="morvek-signjob-")
        self.home = os.path.join(self.work, "home")
        self.docs = os.path.join(self.home, "Schilder")
        for d in ("config", "data", "cache"):
            os.makedirs(os.path.join(self.home, "." + d), exist_ok=True)
        run = os.path.join(self.work, "run")
        os.makedirs(run, mode=0o700)
        os.makedirs(self.docs)
        self.doc = os.path.join(self.docs, "schild.mor")
        shutil.copy(self.sample, self.doc)
        self.env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        XDG_DATA_HOME=os.path.join(self.home, ".data"), XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                        XDG_RUNTIME_DIR=run, ASAN_OPTIONS="detect_leaks=0")
        self.prog = None
        self.shots = 0

    def start(self, *args):
        self.prog = Program([self.prog_path] + list(args), self.env, self.out)

    def shot(self, name):
        path = os.path.join(self.out, "%02d-%s.png" % (self.shots, name))
        self.shots += 1
        if subprocess.run([self.x11probe, "shot", "root", path]).returncode != 0:
            raise Failure("no screenshot " + name)
        return path

    def ink(self, png, box):
        l, t, r, b = box
        out = subprocess.run([self.inkbox, png, str(l), str(t), str(r), str(b)], capture_output=True, text=True)
        if out.returncode != 0:
            raise Failure("inkbox: " + out.stderr)
        return int(out.stdout)

    def doc_window(self, name, seconds=PATIENCE):
        win = window_named(name, seconds)
        focus(win)
        return win

    def chooser_window(self, pattern):
        """The file chooser's window once it shows a folder, with the keyboard."""
        win = window_named(pattern)
        # (GTK names the folder once it has begun to read it.)
        self.prog.wait_report("the file chooser " + pattern, lambda r: r.chooser and r.chooser["folder"])
        focus(win)
        return win

    def choose_file(self, pattern, path, select="ctrl+l", first=()):
        """In the file chooser whose window is named so: the keys first, then the path typed where select
        puts the keyboard (the pointer aside), and Return once, when the chooser has taken the whole path
        as its file and its accept button takes a press (GTK takes typed text a moment after the keys,
        and a Return before that goes nowhere). The report once the chooser has answered: closed, or a
        question over it."""
        self.chooser_window(pattern)
        # The pointer out of the way of the list of completions that GTK opens under the typed path: a
        # row it rests on is chosen by Return instead of the path.
        width, height = (int(v) for v in xdo("getdisplaygeometry").split())
        move_pointer(width - 1, height - 1)
        key(*first)
        key(select)
        type_text(path)
        name = os.path.basename(path)

        def taken(r):
            return r.chooser and r.chooser["accepts"] and os.path.basename(r.chooser["file"]) == name

        def at_rest(what):
            """The settled report once the chooser's state has held for CHOOSER_REST seconds: GTK opens
            and fills its list of completions on timers of its own, which the program's catching up
            does not cover."""
            def sample():
                r = self.prog.settled(what)
                c = r.chooser
                return r, c and (c["location"], c["file"], c["accepts"], c["completing"])
            return steady(what, sample, lambda a, b: a[1] == b[1], CHOOSER_REST)[1][0]

        self.prog.wait_report("the file chooser %s to take %s as its file" % (pattern, path), taken)
        r = at_rest("the file chooser %s with %s typed" % (pattern, path))
        if taken(r) and r.chooser["completing"]:
            # GTK's list of completions under the path may take a Return for one of its rows: Right
            # closes it and leaves the path as typed.
            key("Right")
            r = at_rest("the completions closed")
        if not taken(r) or r.chooser["completing"]:
            raise Failure("the file chooser %s does not hold %s as typed: %s" % (pattern, path, r.chooser))
        asked = len(r.dialogs)
        key("Return")
        seen = {}

        def answered(r):
            seen["chooser"] = r.chooser
            return not r.chooser or r.boxes or len(r.dialogs) > asked
        try:
            return self.prog.wait_report("the file chooser to take " + path, answered)
        except Failure as e:
            raise Failure("%s; the chooser: %s" % (e, seen.get("chooser")))

    def menu_item(self, opener, *items):
        """A menu opened by its access key, and an item chosen by its keys once the menu is open."""
        key(opener)
        self.prog.wait_report("the menu of " + opener, lambda r: r.menus_open)
        key(*items)

    # ------------------------------------------------------------ steps

    def open_sample(self):
        if self.prog:
            return
        self.start(self.doc)
        self.win = self.doc_window("schild", STARTUP_PATIENCE)

    def step_start(self):
        """The program starts on the sample and reports its state."""
        self.open_sample()
        self.prog.wait_report("the sample's objects", lambda r: r.count > 0 and len(r.objects) == r.count)

    def border_ink(self, png, box, band=6):
        l, t, r, b = box
        return min(self.ink(png, (l - band, t - band, r + band, t + band)),
                   self.ink(png, (l - band, b - band, r + band, b + band)),
                   self.ink(png, (l - band, t - band, l + band, b + band)),
                   self.ink(png, (r - band, t - band, r + band, b + band)))

    def step_sample(self):
        """The sample opens and every object's ink is inside its box (a frame's along its edges)."""
        self.open_sample()
        r = self.prog.wait_report("the sample's objects", lambda r: r.count > 0 and len(r.objects) == r.count)
        tops = [o for o in r.objects if not o["member"]]
        if len(tops) != 5:
            raise Failure("the sample shows %d objects, not five" % len(tops))
        # The report comes once the window is painted: one photograph shows it.
        png = self.shot("sample")
        inks = [self.border_ink(png, o["px"]) if o["type"] == OBJ_FRAME else self.ink(png, o["px"]) for o in tops]
        if not all(v > 20 for v in inks):
            raise Failure("objects without ink on the screen: %s (types %s)" % (inks, [o["type"] for o in tops]))
        self.sample_report = r
        print("sample: ink per object", inks)


    def set_text(self, words, height):
        """The text tool: a click on a free spot of the page, the height in the dialog, the words typed
        into the editor, the editor closed. The report with the new object."""
        r = self.prog.report()
        before = r.count
        if TOOL_TEXT not in r.cells:
            raise Failure("no text tool in the strip: %s" % sorted(r.cells))
        click(*centre(r.cells[TOOL_TEXT]))
        self.prog.wait_report("the text tool chosen", lambda r: r.document["tool"] == TOOL_TEXT)
        x, y = r.free_spot()
        click(x, y)
        dlg = self.prog.wait_dialog(DLG_TEXT_ATTRIBUTES)
        set_field(dlg, ID_HEIGHT, height)
        click(*control(dlg, ID_OK))
        self.prog.wait_no_dialog(DLG_TEXT_ATTRIBUTES)
        focus(self.win)
        type_text(words)
        r = self.prog.report()
        if TOOL_CLOSE_EDITOR not in r.cells:
            raise Failure("the text editor's strip has no close tool: %s" % sorted(r.cells))
        click(*centre(r.cells[TOOL_CLOSE_EDITOR]))
        return self.prog.wait_report("a new text object", lambda r: r.count == before + 1 and r.document["undo"] > 0)

    def step_text(self):
        """The text tool sets a text typed on the page: one more object, one undo step."""
        before = self.prog.report().count
        r = self.set_text("Bäckerei Müller 2026", "10")
        self.text_index = max(o["index"] for o in r.objects if not o["member"])
        self.shot("text")
        key("ctrl+z")
        self.prog.wait_report("undo removes the text", lambda r: r.count == before)
        key("ctrl+y")
        self.prog.wait_report("redo brings the text back", lambda r: r.count == before + 1)

    def step_rectangle(self):
        """The frame tool drags a rectangle: one more object."""
        r = self.prog.report()
        before = r.count
        click(*centre(r.cells[TOOL_FRAME]))
        self.prog.wait_report("the frame tool chosen", lambda r: r.document["tool"] == TOOL_FRAME)
        l, t, rr, b = r.page_px
        x0, y0 = l + (rr - l) // 10, t + (b - t) * 7 // 10
        drag(x0, y0, x0 + 120, y0 + 60)
        dlg = self.prog.wait_dialog(DLG_FRAME)
        click(*control(dlg, ID_OK_FRAME))
        self.prog.wait_no_dialog(DLG_FRAME)
        self.prog.wait_report("a new frame", lambda r: r.count == before + 1)
        self.shot("rectangle")
        click(*centre(r.cells[TOOL_SELECT]))

    def step_edit_text(self):
        """A double click on the new text opens its dialog; a new height makes it taller."""
        r = self.prog.report()
        text = [o for o in r.objects if o["index"] == self.text_index][0]
        old_height = text["px"][3] - text["px"][1]
        # the double click's first press selects the text, its second opens the dialog
        click(*centre((text["px"][0], text["px"][1], text["px"][2] - text["px"][0], old_height)), repeat=2)
        dlg = self.prog.wait_dialog(DLG_TEXT_INPUT)
        click(*control(dlg, ID_WIDTH_RADIO))
        set_field(dlg, ID_HEIGHT, "20")
        click(*control(dlg, ID_OK))
        self.prog.wait_no_dialog(DLG_TEXT_INPUT)

        def taller(r):
            t = [o for o in r.objects if o["index"] == self.text_index]
            return t and t[0]["px"][3] - t[0]["px"][1] > old_height * 1.5

        self.prog.wait_report("the text taller on the screen", taller)
        self.shot("taller-text")

    def step_save_reopen(self):
        """Save as a new file, close, reopen from the recent list: the same objects."""
        r = self.prog.report()
        saved = os.path.join(self.docs, "neu.mor")
        self.menu_item("alt+d", "a")
        self.choose_file("Sichern", saved, "ctrl+a")
        wait_for("the saved file", lambda: os.path.exists(saved))
        info = self.read_doc(saved)
        if info != [o["type"] for o in r.objects]:
            raise Failure("the saved file holds %s, the window showed %s" % (info, [o["type"] for o in r.objects]))
        # the window closes with Ctrl+F4, which goes to it once it has the keyboard back from the file
        # dialog
        self.doc_window("neu")
        self.prog.wait_report("the window neu with the keyboard",
                              lambda r: any(w["title"].startswith("neu") and w["focus"] for w in r.windows))
        key("ctrl+F4")
        no_window_named("neu")
        self.menu_item("alt+d", "1")
        self.win = self.doc_window("neu")
        r2 = self.prog.wait_report("the reopened document", lambda x: x.count == r.count)
        if [o["type"] for o in r2.objects] != [o["type"] for o in r.objects]:
            raise Failure("reopened objects differ")

    def read_doc(self, path):
        out = subprocess.run([self.morinfo, path], capture_output=True, text=True)
        if out.returncode != 0:
            raise Failure("the project's reader cannot read %s: %s" % (path, out.stderr))
        return [int(line.split()[3]) for line in out.stdout.splitlines() if line.startswith("object ")]

    def open_by_dialog(self, path):
        key("ctrl+o")
        self.choose_file("ffnen", path)

    def step_bad_input(self):
        """Damaged files through the open dialog: a message naming the file, nothing else changes."""
        r = self.prog.report()
        before_docs = r.document["name"]
        was_modified, was_count = r.document["modified"], r.count
        truncated = os.path.join(self.docs, "kaputt.mor")
        with open(self.sample, "rb") as f:
            data = f.read()
        with open(truncated, "wb") as f:
            f.write(data[: len(data) // 3])
        text_dxf = os.path.join(self.docs, "brief.dxf")
        with open(text_dxf, "w") as f:
            f.write("Sehr geehrte Damen und Herren,\nanbei das Angebot.\n")
        for bad in (truncated, text_dxf):
            seen = len(r.messages)
            self.open_by_dialog(bad)
            name = os.path.basename(bad)
            r = self.prog.wait_report("a message naming " + name, lambda x: x.tells(name, seen))
            self.shot("bad-" + name)
            # every message box of the file answered: a damaged file may bring more than one; a
            # report with the program caught up after the Return shows the next one if it comes
            for _ in range(5):
                # the program's own message box ("Hinweis") takes the key only with the focus
                box = xdo("search", "--onlyvisible", "--name", "^Hinweis$").split()
                if box:
                    focus(box[-1])
                key("Return")
                r = self.prog.settled("the program after the Return on the message box")
                if r.open_boxes() == 0:
                    break
            else:
                raise Failure("after %s message boxes stay open" % name)
            if r.document is None or r.document["name"] != before_docs:
                raise Failure("after %s the front document is %s" % (name, r.document))
            if r.document["modified"] != was_modified or r.count != was_count:
                raise Failure("after %s the document changed: %s" % (name, r.document))


    def step_euro(self):
        """A euro sign typed in the editor is the font's euro in the plot stream, not a question mark."""
        known = {o["index"] for o in self.prog.report().objects}
        self.set_text("Preis 12,50 €", "20")
        saved = os.path.join(self.docs, "preis.mor")
        self.save_as(saved)
        r = self.prog.report()
        text = [o for o in r.objects if not o["member"] and o["index"] not in known][0]
        fonts = subprocess.run([self.morinfo, saved], capture_output=True, text=True).stdout
        family, directory = [line.split("\t")[1:3] for line in fonts.splitlines() if line.startswith("font ")][-1]
        font_file = font_file_of(family)
        want = self.glyph_ratio(font_file, 0x20AC)
        question = self.glyph_ratio(font_file, ord("?"))
        if abs(want - question) < 0.1:
            raise Failure("the euro and the question mark of %s cannot be told apart by their shape" % font_file)
        job = os.path.join(self.work, "preis.plt")
        self.choose_plotter_and_port("file", job)
        pw = self.press_plot()
        wait_for("the job in the file", lambda: os.path.exists(job) and open(job, "rb").read().rstrip().endswith(b"PU;SP0;"))
        data = open(job, "rb").read()
        self.close_plot_window(pw)
        shutil.copy(job, os.path.join(self.out, "job-euro.plt"))
        paths = hp2xx_paths(data[data.find(b"IN;"):], os.path.join(self.out, "job-euro.hpgl"))
        # the sample's sign plate is cut with the job: its corner is the page's
        page_w, page_h = r.page_mm
        plates = [p for p in paths if abs(max(x for x, _ in p) - min(x for x, _ in p) - page_w * 40) <= 2 and
                  abs(max(y for _, y in p) - min(y for _, y in p) - page_h * 40) <= 2]
        if not plates:
            raise Failure("the euro job cuts no sign plate to find the page by")
        ox = -min(x for x, _ in plates[0]) / 40
        oy = -min(y for _, y in plates[0]) / 40
        top, left, bottom, right = text["mm"]
        box = ((left - ox) * 40 - 40, (bottom - oy) * 40 - 40, (right - ox) * 40 + 40, (top - oy) * 40 + 40)
        inside = [p for p in paths if all(box[0] <= x <= box[2] and box[1] <= y <= box[3] for x, y in p)]
        if not inside:
            raise Failure("the job draws nothing of the price text (%s in font %s, %s)" % (box, family, directory))
        # the last character: the paths that overlap the rightmost one across
        inside.sort(key=lambda p: max(x for x, _ in p), reverse=True)
        lo = min(x for x, _ in inside[0])
        last = [inside[0]]
        for p in inside[1:]:
            if max(x for x, _ in p) >= lo:
                last.append(p)
                lo = min(lo, min(x for x, _ in p))
        xs = [x for p in last for x, _ in p]
        ys = [y for p in last for _, y in p]
        got = (max(xs) - min(xs)) / (max(ys) - min(ys))
        if abs(got - want) > 0.03 * want:
            raise Failure("the plotted last character measures %.3f (width by height), the euro of %s %.3f, "
                          "the question mark %.3f" % (got, os.path.basename(font_file), want, question))
        print("euro: the plotted sign measures %.3f, %s's euro %.3f" % (got, os.path.basename(font_file), want))

    def glyph_ratio(self, font_file, code):
        out = subprocess.run([self.morinfo, "--glyph", font_file, str(code)], capture_output=True, text=True)
        if out.returncode != 0:
            raise Failure("FreeType reads no U+%04X from %s: %s" % (code, font_file, out.stderr))
        _, contours, w, h = out.stdout.split()
        return float(w) / float(h)

    def save_as(self, path):
        focus(self.win)
        self.menu_item("alt+d", "a")
        self.choose_file("Sichern", path, "ctrl+a")
        wait_for("the saved file", lambda: os.path.exists(path))
        no_window_named("Sichern")
        self.doc_name = os.path.basename(path).split(".")[0]
        self.win = self.doc_window(self.doc_name)

    def choose_plotter_and_port(self, kind, where):
        """Datei > Plotter-Einstellung: the first plotter (language-1 HPGL) on the given port."""
        focus(self.win)
        self.menu_item("alt+d", "g")
        selection = window_named("Plotterauswahl")
        focus(selection)
        key("Home")
        key("alt+s")
        focus(window_named("Einstellung Schnittstelle"))
        if kind == "file":
            key("alt+d")
            key("ctrl+a")
            type_text(where)
        elif kind == "tcp":
            key("alt+t")
            key("ctrl+a")
            type_text("127.0.0.1")
            key("Tab")
            key("ctrl+a")
            type_text(str(where))
        else:
            key("alt+s")
            key("ctrl+a")
            type_text(where)
        key("Return")
        no_window_named("Einstellung Schnittstelle")
        focus(selection)
        key("Return")
        no_window_named("Plotterauswahl")

    def press_plot(self):
        focus(self.win)
        key("ctrl+p")
        pw = window_named("01 HPGL")
        self.press_plotten(pw)
        return pw

    def on_window(self, win, what="it"):
        """Waits until the window under the pointer is win's (nothing else lies over the point)."""
        wait_for("the pointer on " + what, lambda: subprocess.run([self.x11probe, "over", win]).returncode == 0)

    def press_plotten(self, pw):
        """Clicks "Plotten" in the plot window's panel once the panel is laid out and the window lies under
        the pointer there."""
        r = self.prog.wait_report("the plot window's panel", lambda r: r.panel_item("01 HPGL", "Plotten"))
        x, y = centre(r.panel_item("01 HPGL", "Plotten")["box"])
        move_pointer(x, y)
        self.on_window(pw, "the plot window")
        click(x, y)

    def close_plot_window(self, pw):
        subprocess.run([self.x11probe, "close", pw])
        no_window_named("01 HPGL")
        self.win = self.doc_window(self.doc_name)

    def check_job(self, name, data):
        path = os.path.join(self.out, "job-%s.plt" % name)
        with open(path, "wb") as f:
            f.write(data)
        text = data.decode("latin-1")
        start = text.find("IN;")
        if start < 0 or not text.rstrip().endswith("PU;SP0;"):
            raise Failure("the %s job does not run from the init to the end string: %r ... %r" % (name, text[:40], text[-40:]))
        paths = hp2xx_paths(data[start:], os.path.join(self.out, "job-%s.hpgl" % name))
        self.compare_with_document(name, paths)

    def compare_with_document(self, name, paths):
        """Every top-level object's box holds pen-down points, and every point lies in some object's box.

        The drawing is compared in plotter units of 1/40 mm with its lower left corner at 0, 0, as hp2xx
        puts it; where the document's sign plate is cut with it, the plate is one more box."""
        pts = [p for path in paths for p in path]
        if not pts:
            raise Failure("the %s job has no pen-down path" % name)
        gx = max(p[0] for p in pts)
        gy = max(p[1] for p in pts)
        tops = [o for o in self.plot_report.objects if not o["member"]]
        boxes = [(o["mm"][1], o["mm"][2], o["mm"][3], o["mm"][0]) for o in tops]
        page_w, page_h = self.plot_report.page_mm
        with_plate = abs(gx - page_w * 40) <= 120 and abs(gy - page_h * 40) <= 120
        if with_plate:
            # the job is the plate: what lies beyond it is clipped
            boxes = [(max(b[0], 0.0), max(b[1], 0.0), min(b[2], page_w), min(b[3], page_h)) for b in boxes]
            boxes.append((0.0, 0.0, page_w, page_h))
        minx = min(b[0] for b in boxes)
        miny = min(b[1] for b in boxes)
        boxes = [((b[0] - minx) * 40, (b[1] - miny) * 40, (b[2] - minx) * 40, (b[3] - miny) * 40) for b in boxes]
        width = max(b[2] for b in boxes)
        height = max(b[3] for b in boxes)
        if abs(gx - width) > 120 or abs(gy - height) > 120:
            raise Failure("the %s job measures %.0f x %.0f units, the document %.0f x %.0f" % (name, gx, gy, width, height))
        tol = 120
        for i, o in enumerate(tops):
            b = boxes[i]
            if b[2] <= b[0] or b[3] <= b[1]:
                continue  # wholly beyond the plate
            if not any(b[0] - tol <= x <= b[2] + tol and b[1] - tol <= y <= b[3] + tol for x, y in pts):
                raise Failure("the %s job draws nothing of object %d" % (name, o["index"]))

        def on_plate(x, y):
            return with_plate and (min(x, y) <= tol or abs(x - width) <= tol or abs(y - height) <= tol)

        stray = [(x, y) for x, y in pts if not on_plate(x, y) and
                 not any(b[0] - tol <= x <= b[2] + tol and b[1] - tol <= y <= b[3] + tol for b in boxes[:len(tops)])]
        if stray:
            raise Failure("the %s job draws outside every object: %s" % (name, stray[:5]))
        self.compare_outlines(name, paths, with_plate, (width, height))
        print("%s: %d paths, %d points, %.0f x %.0f units%s" % (name, len(paths), len(pts), gx, gy,
                                                              ", the sign plate cut too" if with_plate else ""))

    def document_outlines(self):
        """The document's outlines in plotter units, as the HPGL export through the menus writes them
        (curves in chords within 1/8 unit) and hp2xx reads them: its pen-down paths, the drawing's
        lower left corner at 0, 0."""
        r = self.prog.report()
        if r.document["selected"]:
            click(*r.cells[TOOL_SELECT][:2])
            click((r.page_px[0] + r.page_px[2]) // 2, r.page_px[3] + 25)
            self.prog.wait_report("nothing selected", lambda r: r.document["selected"] == 0)
        path = os.path.join(self.work, "outlines.plt")
        self.export_file(path)
        outlines = hp2xx_paths(open(path, "rb").read(), os.path.join(self.out, "outlines.hpgl"))
        if not outlines:
            raise Failure("the document's HPGL export holds no outline")
        return outlines

    def compare_outlines(self, name, paths, with_plate, size):
        """Every outline point on the plate lies within one plotter unit (in each axis) of a pen-down
        path, and every pen-down point lies on the document's outlines (within that unit and the
        sagitta of the export's chord there) or on the line where the job clips what reaches beyond
        the plate."""
        # one plotter unit in each axis: the writers cut coordinates down to whole units
        tol = math.sqrt(2.0)
        width, height = size
        ref = self.plot_outlines
        if with_plate:
            # both drawings hold the plate: its corner ties them together
            def corner(ps):
                for p in ps:
                    xs, ys = [x for x, _ in p], [y for _, y in p]
                    if abs(max(xs) - min(xs) - width) <= 2 and abs(max(ys) - min(ys) - height) <= 2:
                        return min(xs), min(ys)
                raise Failure("no sign plate of %.0f x %.0f units in the %s drawing" % (width, height, name))
            (px, py), (rx, ry) = corner(paths), corner(ref)
            dx, dy = px - rx, py - ry
        else:
            dx = dy = 0.0
        segs = [((a[0] + dx, a[1] + dy), (b[0] + dx, b[1] + dy)) for p in ref for a, b in zip(p, p[1:])]
        drawn = [seg for path in paths for seg in zip(path, path[1:])]
        pts = [q for path in paths for q in path]
        lo_x, hi_x = min(x for x, _ in pts), max(x for x, _ in pts)
        lo_y, hi_y = min(y for _, y in pts), max(y for _, y in pts)

        def clipped(p):
            return with_plate and (abs(p[0] - lo_x) <= tol or abs(p[0] - hi_x) <= tol or
                                   abs(p[1] - lo_y) <= tol or abs(p[1] - hi_y) <= tol)

        # Where the export chords a curve coarsely, a plotted point between two of its vertices may
        # lie off the chord by the chord's sagitta: up to 0.134 of its length for a 60 degree arc.
        far = [p for p in pts if not clipped(p) and excess(segs, p, tol, enough=0.0) > 0]
        if far:
            worst = max(far, key=lambda p: excess(segs, p, tol))
            raise Failure("the %s job draws %d points off the outlines, the worst %.1f units at %s"
                          % (name, len(far), nearest(segs, worst), worst))
        inside = lambda p: lo_x + tol < p[0] < hi_x - tol and lo_y + tol < p[1] < hi_y - tol
        on_outline = [a for a, _ in segs if inside(a)]
        gaps = [nearest(drawn, a) for a in on_outline]
        missing = [a for a, gap in zip(on_outline, gaps) if gap > tol]
        if missing:
            raise Failure("the %s job passes %d of the %d outline points by more than %.2f unit, e.g. %s"
                          % (name, len(missing), len(on_outline), tol, missing[:3]))
        print("%s: all %d outline points within %.2f unit of the pen-down paths" % (name, len(on_outline), max(gaps)))

    def step_plot(self):
        """The plotter and a port chosen in the dialogs; Plotten sends the job to a file, TCP and a serial line."""
        self.doc_name = self.prog.report().document["name"].split(".")[0]
        self.plot_outlines = self.document_outlines()
        self.plot_report = self.prog.report()
        # a file
        job = os.path.join(self.work, "auftrag.plt")
        self.choose_plotter_and_port("file", job)
        pw = self.press_plot()
        wait_for("the job in the file", lambda: os.path.exists(job) and open(job, "rb").read().rstrip().endswith(b"PU;SP0;"))
        self.check_job("file", open(job, "rb").read())
        self.close_plot_window(pw)
        # a TCP listener on the loopback
        server, received, done = tcp_sink()
        self.choose_plotter_and_port("tcp", server.getsockname()[1])
        pw = self.press_plot()
        wait_for("the job over TCP", lambda: done.is_set() or bytes(received).rstrip().endswith(b"PU;SP0;"))
        self.check_job("tcp", bytes(received))
        server.close()
        self.close_plot_window(pw)
        # a serial line: the test holds the master of a pseudo-terminal and
        # answers the plotter's area query as a cutter would
        master, slave = os.openpty()
        slave_name = os.ttyname(slave)
        serial = bytearray()
        stop = threading.Event()

        def device():
            pending = b""
            while not stop.is_set():
                b = read_line(master)
                if b is None:
                    break
                serial.extend(b)
                pending += b
                while b"OH;" in pending:
                    os.write(master, b"0,0,200000,24000\r")
                    pending = pending[pending.index(b"OH;") + 3:]

        threading.Thread(target=device, daemon=True).start()
        self.choose_plotter_and_port("serial", slave_name)
        pw = self.press_plot()
        wait_for("the job on the serial line", lambda: bytes(serial).rstrip().endswith(b"PU;SP0;"))
        data = bytes(serial)
        self.check_job("serial", data[data.find(b"IN;"):])
        stop.set()
        self.close_plot_window(pw)

    def import_file(self, path, kind):
        """Datei > Import as point data ("Punktdaten"), placed at 20, 20 mm: the new object."""
        before = self.prog.report()
        focus(self.win)
        key("ctrl+shift+i")
        self.choose_file("^Import$", path, first=("alt+p", "Down"))
        dlg = self.prog.wait_dialog(DLG_POINT_DATA)
        set_field(dlg, ID_POINT_X, "20")
        set_field(dlg, ID_POINT_Y, "20")
        click(*control(dlg, ID_OK_FRAME))
        self.prog.wait_no_dialog(DLG_POINT_DATA)
        r = self.prog.wait_report("the imported " + kind, lambda r: r.count == before.count + 1)
        known = {o["index"] for o in before.objects}
        new = [o for o in r.objects if not o["member"] and o["index"] not in known] or [r.objects[-1]]
        top, left, bottom, right = new[0]["mm"]
        return right - left, top - bottom

    def name_export(self, path):
        """Datei > Export (Ctrl+Shift+E): the file name typed into the export dialog."""
        focus(self.win)
        key("ctrl+shift+e")
        self.choose_file("^Export$", path, "ctrl+a")

    def export_file(self, path):
        self.name_export(path)
        dlg = self.prog.wait_dialog(DLG_EXPORT_OPTIONS)
        selected = dlg["controls"].get(ID_ONLY_SELECTED)
        if selected and selected["enabled"]:
            raise Failure("the export options offer 'Nur selektierte Felder' with nothing selected")
        click(*control(dlg, ID_OK_FRAME))
        # the export is written before the program goes back to its loop, which the report waits for
        self.prog.wait_no_dialog(DLG_EXPORT_OPTIONS)
        wait_for("the exported " + path, lambda: os.path.exists(path) and os.path.getsize(path) > 0)

    def step_exchange(self):
        """A DXF and an EPS imported as objects and the document exported to EPS and DXF, read back by ezdxf and gs."""
        files = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "smoke", "exchange_files.py")
        imp = os.path.join(self.work, "Import")
        os.makedirs(imp, exist_ok=True)
        dxf, eps = os.path.join(imp, "zeichnung.dxf"), os.path.join(imp, "tropfen.eps")
        box = subprocess.run(["/usr/bin/python3", files, "dxf", dxf], capture_output=True, text=True, check=True).stdout
        x0, y0, x1, y1 = (float(v) for v in box.split()[1:5])
        subprocess.run(["/usr/bin/python3", files, "eps", eps], check=True)
        gs = gs_box(eps)
        w, h = self.import_file(dxf, "DXF drawing")
        if abs(w - (x1 - x0)) > 0.1 or abs(h - (y1 - y0)) > 0.1:
            raise Failure("the DXF import measures %.3f x %.3f mm, ezdxf %.3f x %.3f" % (w, h, x1 - x0, y1 - y0))
        w, h = self.import_file(eps, "EPS path")
        # The import samples the curves, so the sampled points may fall short
        # of the curves' extremes by a little.
        print("EPS import: %.3f x %.3f mm, ghostscript %.3f x %.3f" % (w, h, gs[0], gs[1]))
        if abs(w - gs[0]) > EPS_SAMPLING_MM or abs(h - gs[1]) > EPS_SAMPLING_MM:
            raise Failure("the EPS import measures %.3f x %.3f mm, ghostscript %.3f x %.3f" % (w, h, gs[0], gs[1]))
        self.shot("imported")
        r = self.prog.report()
        click(*r.cells[TOOL_SELECT][:2])
        # a click beside the page selects nothing
        click((r.page_px[0] + r.page_px[2]) // 2, r.page_px[3] + 25)
        r = self.prog.wait_report("nothing selected", lambda r: r.document["selected"] == 0)
        tops = [o for o in r.objects if not o["member"]]
        objects_w = max(o["mm"][3] for o in tops) - min(o["mm"][1] for o in tops)
        objects_h = max(o["mm"][0] for o in tops) - min(o["mm"][2] for o in tops)
        # the document's objects, or its sign plate where that is drawn with them
        # (the export, like the plot, clips what reaches beyond the page)
        pw, ph = r.page_mm
        clipped_w = min(max(o["mm"][3] for o in tops), pw) - max(min(o["mm"][1] for o in tops), 0)
        clipped_h = min(max(o["mm"][0] for o in tops), ph) - max(min(o["mm"][2] for o in tops), 0)
        sizes = [(objects_w, objects_h), (clipped_w, clipped_h), r.page_mm]
        out_eps = os.path.join(self.work, "schild-export.eps")
        self.export_file(out_eps)
        w, h = gs_box(out_eps)
        if not any(abs(w - sw) <= 0.5 and abs(h - sh) <= 0.5 for sw, sh in sizes):
            raise Failure("the exported EPS measures %.2f x %.2f mm, the document %s" % (w, h, sizes))
        out_dxf = os.path.join(self.work, "schild-export.dxf")
        self.export_file(out_dxf)
        check = subprocess.run(["/usr/bin/python3", files, "check", out_dxf], capture_output=True, text=True)
        if check.returncode != 0 or "A 0" not in check.stdout.splitlines():
            raise Failure("ezdxf's audit of the exported DXF: %s %s" % (check.stdout, check.stderr[-400:]))
        for f in (out_eps, out_dxf):
            shutil.copy(f, self.out)


def tcp_sink():
    """A listener on the loopback that takes one connection's bytes and never answers: the socket, the
    bytes received so far and an event set when the connection has ended."""
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    received = bytearray()
    done = threading.Event()

    def serve():
        server.settimeout(90)
        try:
            conn, _ = server.accept()
            conn.settimeout(30)
            while True:
                b = conn.recv(65536)
                if not b:
                    break
                received.extend(b)
            conn.close()
        except OSError:
            pass
        done.set()

    threading.Thread(target=serve, daemon=True).start()
    return server, received, done


def gs_box(path):
    """Width and height in mm of what ghostscript draws of an EPS file."""
    r = subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=bbox", path],
                       capture_output=True, text=True)
    if r.returncode != 0:
        raise Failure("ghostscript cannot read %s: %s" % (path, r.stderr[-400:]))
    for line in r.stderr.splitlines():
        if line.startswith("%%HiResBoundingBox:"):
            x0, y0, x1, y1 = (float(v) for v in line.split()[1:5])
            return (x1 - x0) * 25.4 / 72, (y1 - y0) * 25.4 / 72
    raise Failure("ghostscript finds no marks in " + path)

OBJ_FRAME = 0
TOOL_SELECT = 1
TOOL_CLOSE_EDITOR = 3
TOOL_TEXT = 39
DLG_TEXT_INPUT = 152
DLG_TEXT_ATTRIBUTES = 153
DLG_FRAME = 131
ID_HEIGHT = 5
ID_WIDTH_RADIO = 17
ID_OK = 25
ID_OK_FRAME = 1
DLG_POINT_DATA = 143
ID_POINT_X = 7
ID_POINT_Y = 8
DLG_EXPORT_OPTIONS = 169
ID_ONLY_SELECTED = 1052
EPS_SAMPLING_MM = 0.6
TOOL_FRAME = 38


class SegmentGrid:
    """Segments bucketed on a grid of plotter units, for nearest-distance queries."""
    CELL = 200.0

    def __init__(self, segs):
        self.cells = {}
        for a, b in segs:
            x0, x1 = sorted((a[0], b[0]))
            y0, y1 = sorted((a[1], b[1]))
            for i in range(int(x0 // self.CELL), int(x1 // self.CELL) + 1):
                for j in range(int(y0 // self.CELL), int(y1 // self.CELL) + 1):
                    self.cells.setdefault((i, j), []).append((a, b))

    # the point's own cell first: a query that stops at the first segment near enough mostly finds it there
    AROUND = ((0, 0), (-1, 0), (1, 0), (0, -1), (0, 1), (-1, -1), (-1, 1), (1, -1), (1, 1))

    def near(self, p):
        """The segments at most one cell from p's."""
        i, j = int(p[0] // self.CELL), int(p[1] // self.CELL)
        for di, dj in self.AROUND:
            yield from self.cells.get((i + di, j + dj), ())

    def distance(self, p):
        return min((point_segment(p, a, b) for a, b in self.near(p)), default=float("inf"))


_grids = {}


def nearest(segs, p):
    """Distance from p to the nearest of the segments (at most one grid cell away counts)."""
    return nearest_grid(segs).distance(p)


def excess(segs, p, tol, enough=None):
    """How far p lies beyond tol of the segments, allowing beside each segment the sagitta of the
    curve it may chord (0.134 of its length); 0 or less when within. With enough, the first excess
    at or below it is answered (whether p lies within is known then)."""
    best = float("inf")
    for a, b in nearest_grid(segs).near(p):
        best = min(best, point_segment(p, a, b) - tol - 0.134 * math.hypot(b[0] - a[0], b[1] - a[1]))
        if enough is not None and best <= enough:
            break
    return best


def nearest_grid(segs):
    key = id(segs)
    if key not in _grids or _grids[key][0] is not segs:
        _grids[key] = (segs, SegmentGrid(segs))
    return _grids[key][1]


def point_segment(p, a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    n = dx * dx + dy * dy
    t = 0.0 if n == 0 else max(0.0, min(1.0, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / n))
    return math.hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy)


def hp2xx_paths(data, keep):
    """hp2xx's reading of an HPGL stream: its pen-down paths in plotter units."""
    with tempfile.NamedTemporaryFile(suffix=".plt", delete=False) as f:
        f.write(data)
        src = f.name
    try:
        r = subprocess.run(["hp2xx", "-q", "-t", "-m", "hpgl", "-f", keep, src], stdin=subprocess.DEVNULL,
                           capture_output=True)
        if r.returncode != 0 or not os.path.exists(keep):
            raise Failure("hp2xx cannot read the job: %s" % r.stderr[-300:])
        text = open(keep, encoding="latin-1").read()
    finally:
        os.unlink(src)
    paths, cur, drawn = [], [], False
    for cmd in text.split(";"):
        cmd = cmd.strip()
        if cmd[:2] not in ("PU", "PD") or len(cmd) < 3:
            continue
        try:
            x, y = (float(v) for v in cmd[2:].split(",")[:2])
        except ValueError:
            continue
        if cmd[:2] == "PU":
            if drawn and abs(cur[-1][0] - x) < 1e-3 and abs(cur[-1][1] - y) < 1e-3:
                continue
            if drawn and len(cur) >= 2:
                paths.append(cur)
            cur, drawn = [(x, y)], False
        else:
            if not cur:
                cur = [(x, y)]
            cur.append((x, y))
            drawn = True
    if drawn and len(cur) >= 2:
        paths.append(cur)
    return paths

def main_of(job_class, first_steps, *tools, python_modules=(), python=sys.executable):
    """The command line of a job script: the five tools, the output folder,
    then the steps to run (first_steps when none are named). The outside
    tools the job needs must be there, and the modules it uses with the
    Python it runs them with."""
    if len(sys.argv) < 7:
        print(sys.modules["__main__"].__doc__)
        return 2
    need(*tools)
    for m in python_modules:
        if subprocess.run([python, "-c", "import " + m], capture_output=True).returncode != 0:
            print("missing: the Python module " + m)
            return 1 if ON_CI else 77
    out = sys.argv[6]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    return run_steps(job_class(sys.argv[1:6], out), sys.argv[7:] or first_steps, out)


def main():
    return main_of(Job, ["start"], "xdotool", "hp2xx", "gs", "python3")


def run_steps(job, steps, out):
    """Runs the job's steps in order; on a failure a screenshot and the program's output. 0 or 1."""
    status = 0
    try:
        for s in steps:
            print("== step", s, flush=True)
            began = time.monotonic()
            getattr(job, "step_" + s)()
            print("ok %s (%.1f s)" % (s, time.monotonic() - began), flush=True)
    except Failure as e:
        print("FAIL:", e)
        try:
            job.shot("failure")
        except Failure:
            pass
        status = 1
    finally:
        if job.prog:
            job.prog.quit()
        shutil.rmtree(job.work, ignore_errors=True)
    if status:
        log = os.path.join(out, "program.log")
        if os.path.exists(log):
            print("--- program output:")
            print(open(log, errors="replace").read()[-4000:])
    return status


if __name__ == "__main__":
    sys.exit(main())
