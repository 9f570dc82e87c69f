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
import subprocess
import sys
import tempfile

# The helpers of the real-window scripts: the program with its state
# report, waits with a deadline, xdotool.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "acceptance"))
from signjob import Failure, Program, need, window_named, xdo  # noqa: E402


def inputs(report):
    """How many input events (keys, buttons, wheel turns) the program took."""
    for line in report.text.splitlines():
        f = line.split("\t")
        if f[0] == "input":
            return int(f[1])
    raise Failure("the state report counts no input")


def focus_title(report):
    for line in report.text.splitlines():
        f = line.split("\t")
        if f[0] == "focus":
            return f[1] if len(f) > 1 else ""
    return None


def wheel(program, button, control):
    """Turns the wheel once (with Control held) and returns the page's pixel
    rectangle once the program has taken the turn."""
    want = inputs(program.report()) + (2 if control else 1)
    if control:
        xdo("keydown", "ctrl")
    xdo("click", button)
    if control:
        xdo("keyup", "ctrl")
    return program.wait_report("the wheel turn taken", lambda r: inputs(r) >= want).page_px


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
        task = window_named("^Morvek")
        # Running: its state report is answered.
        program.report()

        # Two files in one drop: both documents open.
        r = subprocess.run([dropper, task] + paths, capture_output=True, text=True)
        if r.returncode != 0:
            raise Failure("the drop was not taken: " + r.stderr.strip())
        for n in names:
            window_named("^" + n.split(";")[0])
        r = program.wait_report("a dropped document current", lambda r: r.document and r.page_px)
        doc = r.document["name"]
        if doc not in names:
            raise Failure("no dropped document is current: %s" % doc)

        # The wheel over the current document's window, which has the
        # focus.
        title = "^" + doc.split(";")[0]
        win = window_named(title)
        xdo("windowraise", win)
        xdo("windowfocus", "--sync", win)
        shown = xdo("getwindowname", win)
        r = program.wait_report("the keyboard in the window of " + doc, lambda r: focus_title(r) == shown)
        page = r.page_px
        xdo("mousemove", "--sync", (page[0] + page[2]) // 2, (page[1] + page[3]) // 2)
        checks = [
            # button, Control, what must change: (axis, sign), the says
            (5, True, None, "settles the horizontal position"),
            (4, True, (0, +1), "Control + away: one line left (the page moves right)"),
            (5, True, (0, -1), "Control + towards: one line right"),
            (5, False, None, "settles the vertical position"),
            (4, False, (1, +1), "away: one line up (the page moves down)"),
            (5, False, (1, -1), "towards: one line down"),
        ]
        before = program.report().page_px
        for button, control, change, says in checks:
            after = wheel(program, button, control)
            if change:
                axis, sign = change
                moved = (after[axis] - before[axis]) * sign
                other = after[1 - axis] - before[1 - axis]
                if moved <= 0 or other != 0:
                    raise Failure("%s: page %s -> %s" % (says, before, after))
                print("%s: page %s -> %s" % (says, before, after))
            before = after
    finally:
        program.quit()
        shutil.rmtree(work, ignore_errors=True)
    print("smoke test passed: " + out)


if __name__ == "__main__":
    try:
        main()
    except Failure as e:
        print("FAIL: %s" % e)
        sys.exit(1)
