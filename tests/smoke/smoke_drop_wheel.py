#!/usr/bin/env python3
"""Files dropped on the program's window and the mouse wheel, on a real
(virtual) display. Two copies of the sample, named with a blank and a
semicolon, are dropped at once on the task window by an XDND source (as a
file manager drops them): both open as documents. Then the wheel is turned
over the document window with xdotool: away from the user it scrolls one
line back (up; left with Control), towards the user one line forward. The
program's state report (MORVEK_PROBE, SIGUSR1) tells where the page lies.

Arguments: the program, the XDND helper, the sample document, a directory
for what the test leaves. Runs under xvfb-run."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time


class Failure(Exception):
    pass


def need(tool):
    if shutil.which(tool):
        return
    print("missing: %s" % tool, file=sys.stderr)
    sys.exit(1 if os.environ.get("CI") == "true" else 77)


def wait_for(what, check, seconds=20, step=0.2):
    end = time.time() + seconds
    while time.time() < end:
        got = check()
        if got:
            return got
        time.sleep(step)
    raise Failure("waited in vain for " + what)


def xdotool(*args):
    return subprocess.run(["xdotool"] + list(args), capture_output=True, text=True).stdout.split()


class Program:
    def __init__(self, argv, env, out):
        self.probe_file = os.path.join(out, "probe.txt")
        self.log = open(os.path.join(out, "program.log"), "ab")
        self.proc = subprocess.Popen(argv, env=dict(env, MORVEK_PROBE=self.probe_file), stdout=self.log,
                                     stderr=subprocess.STDOUT)

    def read(self):
        try:
            with open(self.probe_file, encoding="utf-8") as f:
                lines = [l.rstrip("\n").split("\t") for l in f]
        except FileNotFoundError:
            return 0, []
        seq = int(lines[0][1]) if lines and lines[0][0] == "seq" and len(lines[0]) > 1 else 0
        return seq, lines

    def report(self):
        """The lines of a report asked for now (never one asked before)."""
        if self.proc.poll() is not None:
            raise Failure("the program ended (exit %s)" % self.proc.returncode)
        want = self.read()[0] + 1
        asked = [0.0]

        def fresh():
            if time.time() - asked[0] > 3:
                self.proc.send_signal(signal.SIGUSR1)
                asked[0] = time.time()
            seq, lines = self.read()
            return lines if seq >= want else None

        lines = wait_for("the state report", fresh, 20, 0.1)
        # A report asked again meanwhile is awaited too, so that the next
        # one is not an old one.
        time.sleep(0.2)
        return self.read()[1] if self.read()[0] > want else lines

    def page(self):
        """The current document's name and its page's pixel rectangle."""
        lines = self.report()
        doc = next((l[1] for l in lines if l[0] == "document"), None)
        page = next((tuple(int(v) for v in l[4:8]) for l in lines if l[0] == "page"), None)
        return doc, page

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()


def wheel(button, control):
    if control:
        xdotool("keydown", "ctrl")
    xdotool("click", str(button))
    if control:
        xdotool("keyup", "ctrl")
    time.sleep(0.4)


def main():
    prog, dropper, sample, out = sys.argv[1:5]
    need("xdotool")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    work = tempfile.mkdtemp(prefix="morvek-drop-")
    env = dict(os.environ)
    for name in ("config", "data", "run", "cache", "docs"):
        os.makedirs(os.path.join(work, name), mode=0o700)
    env.update(XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"),
               XDG_RUNTIME_DIR=os.path.join(work, "run"), XDG_CACHE_HOME=os.path.join(work, "cache"))
    names = ["Schild eins.mor", "zwei;drei.mor"]
    paths = [os.path.join(work, "docs", n) for n in names]
    for p in paths:
        shutil.copy(sample, p)
    program = Program([prog], env, out)
    try:
        task = wait_for("the task window", lambda: xdotool("search", "--onlyvisible", "--name", "^Morvek"), 30)[0]
        time.sleep(1)

        # Two files in one drop: both documents open.
        r = subprocess.run([dropper, task] + paths, capture_output=True, text=True)
        if r.returncode != 0:
            raise Failure("the drop was not taken: " + r.stderr.strip())
        for n in names:
            wait_for("the window of " + n, lambda: xdotool("search", "--onlyvisible", "--name", "^" + n.split(";")[0]), 30)
        doc, page = program.page()
        if doc not in names or page is None:
            raise Failure("no dropped document is current: %s" % doc)

        # The wheel over the current document's window, which has the
        # focus.
        win = xdotool("search", "--onlyvisible", "--name", "^" + doc.split(";")[0])[0]
        xdotool("windowraise", win)
        xdotool("windowfocus", "--sync", win)
        time.sleep(0.5)
        doc, page = program.page()
        xdotool("mousemove", str((page[0] + page[2]) // 2), str((page[1] + page[3]) // 2))
        time.sleep(0.3)
        checks = [
            # button, Control, what must change: (axis, sign), the says
            (5, True, None, "settles the horizontal position"),
            (4, True, (0, +1), "Control + away: one line left (the page moves right)"),
            (5, True, (0, -1), "Control + towards: one line right"),
            (5, False, None, "settles the vertical position"),
            (4, False, (1, +1), "away: one line up (the page moves down)"),
            (5, False, (1, -1), "towards: one line down"),
        ]
        before = program.page()[1]
        for button, control, change, says in checks:
            wheel(button, control)
            after = program.page()[1]
            if change:
                axis, sign = change
                moved = (after[axis] - before[axis]) * sign
                other = after[1 - axis] - before[1 - axis]
                if moved <= 0 or other != 0:
                    raise Failure("%s: page %s -> %s" % (says, before, after))
                print("%s: page %s -> %s" % (says, before, after))
            before = after
    finally:
        program.stop()
        shutil.rmtree(work, ignore_errors=True)
    print("smoke test passed: " + out)


if __name__ == "__main__":
    try:
        main()
    except Failure as e:
        print("FAIL: %s" % e)
        sys.exit(1)
