#!/usr/bin/env python3
"""Checks that the real-window scripts wait for a state, never for a time.

A script that drives the real program on a virtual display acts once the
state it needs is there: the window, the dialog or the focused control in
the program's state report, the file it writes. A fixed pause before a key,
a click, a check or a screenshot is too short on a busy machine and too
long on an idle one. Polling belongs in the few shared wait helpers listed
below, each with a deadline and a failure naming what it waited for; the
check fails on every other pause and names its line.

The scripts checked are every shell and Python script in the folders of
the real-window tests (REAL_WINDOW_FOLDERS), every script a ctest entry
runs on a virtual display (`${MORVEK_ON_XVFB}` in a CMakeLists.txt under
tests/), and every script under tests/ that starts a display itself
(xvfb-run). A pause is `time.sleep` (or `sleep` taken from `time`) and a
"sleep" handed to a command in Python; the `sleep` command and xdotool's
`sleep` in a shell script.

usage: check_pauses.py [ROOT]   (ROOT defaults to the tree above this file)
Exit status 0 when no script pauses outside the wait helpers, 1 when one
does.
"""

import ast
import os
import re
import sys

REAL_WINDOW_FOLDERS = ("tests/smoke", "tests/acceptance", "tests/install", "tests/text/gtk_edit")
SCRIPT_ENDINGS = (".sh", ".py")

# The shared wait helpers: the functions that may poll, by the file that
# defines them. A helper of the same name elsewhere does not count: each
# kind of script has one copy.
WAIT_HELPERS = {
    "tests/acceptance/signjob.py": {"wait_for", "steady"},
    "tests/smoke/probe_session.sh": {"poll"},
}


# ------------------------------------------------------------ which scripts


def scripts_in(root, folder):
    found = []
    for base, dirs, files in os.walk(os.path.join(root, folder)):
        dirs[:] = sorted(d for d in dirs if not d.startswith("."))
        found += [os.path.join(base, f) for f in sorted(files) if f.endswith(SCRIPT_ENDINGS)]
    return found


ADD_TEST = re.compile(r"morvek_add_test\s*\((.*?)\)\s*(?:\n|$)", re.S)
SCRIPT_WORD = re.compile(r"\$\{CMAKE_CURRENT_SOURCE_DIR\}/([\w./-]+\.(?:sh|py))")


def scripts_on_xvfb(root):
    """The scripts that ctest entries under tests/ run on a virtual display."""
    found = []
    for base, dirs, files in os.walk(os.path.join(root, "tests")):
        dirs[:] = sorted(d for d in dirs if not d.startswith("."))
        if "CMakeLists.txt" not in files:
            continue
        with open(os.path.join(base, "CMakeLists.txt"), encoding="utf-8") as f:
            text = f.read()
        text = "\n".join(line.split("#", 1)[0] for line in text.splitlines())
        # a function that wraps morvek_add_test runs its script on the display too
        for call in ADD_TEST.findall(text):
            if "MORVEK_ON_XVFB" in call:
                found += [os.path.join(base, s) for s in SCRIPT_WORD.findall(call)]
        for call in re.findall(r"\$\{MORVEK_ON_XVFB\}(.*?)\)", text, re.S):
            found += [os.path.join(base, s) for s in SCRIPT_WORD.findall(call)]
    return found


def scripts_starting_a_display(root):
    found = []
    for path in scripts_in(root, "tests"):
        with open(path, encoding="utf-8", errors="replace") as f:
            if re.search(r"(^|[\s;&|(])xvfb-run\s", f.read(), re.M):
                found.append(path)
    return found


def real_window_scripts(root):
    paths = [p for folder in REAL_WINDOW_FOLDERS for p in scripts_in(root, folder)]
    paths += scripts_on_xvfb(root) + scripts_starting_a_display(root)
    seen, out = set(), []
    for p in paths:
        rel = os.path.relpath(os.path.normpath(p), root)
        if rel not in seen and os.path.isfile(p):
            seen.add(rel)
            out.append(rel)
    return sorted(out)


# ------------------------------------------------------------ Python


def python_pauses(text, helpers):
    """(line, code) of every pause in a Python script outside the helpers."""
    tree = ast.parse(text)
    sleep_names = {a.asname or a.name for node in ast.walk(tree) if isinstance(node, ast.ImportFrom)
                   and node.module == "time" for a in node.names if a.name == "sleep"}
    found = []

    def is_pause(call):
        f = call.func
        if isinstance(f, ast.Attribute) and f.attr == "sleep" and isinstance(f.value, ast.Name) \
                and f.value.id == "time":
            return True
        if isinstance(f, ast.Name) and f.id in sleep_names:
            return True
        # a "sleep" handed to a command: subprocess.run(["sleep", ...]), xdo("sleep", 1)
        words = list(call.args)
        for a in call.args:
            if isinstance(a, (ast.List, ast.Tuple)):
                words += a.elts
        return any(isinstance(w, ast.Constant) and w.value == "sleep" for w in words)

    def visit(node, inside_helper):
        if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef)):
            inside_helper = inside_helper or node.name in helpers
        if isinstance(node, ast.Call) and not inside_helper and is_pause(node):
            found.append(node.lineno)
        for child in ast.iter_child_nodes(node):
            visit(child, inside_helper)

    visit(tree, False)
    lines = text.splitlines()
    return [(n, lines[n - 1].strip()) for n in sorted(set(found))]


# ------------------------------------------------------------ shell

FUNCTION = re.compile(r"^\s*(?:function\s+)?([A-Za-z_][\w-]*)\s*\(\)\s*\{?")
OPEN = re.compile(r"(?:^|(?<=[\s;&|()]))\{(?=\s|$)")
CLOSE = re.compile(r"(?:^|(?<=[\s;&|]))\}(?=[\s;&|)]|$)")
COMMENT = re.compile(r"(?:^|(?<=\s))#.*$")
# `sleep` where a command starts; xdotool's own sleep in a command chain
SLEEP = re.compile(r"(?:^|[;&|({`]|\$\(|\b(?:do|then|else|time|exec|nice)\s)\s*sleep\b")
XDOTOOL_SLEEP = re.compile(r"\bxdotool\b[^;&|]*\ssleep\s")


def shell_pauses(text, helpers):
    """(line, code) of every pause in a shell script outside the helpers.
    A function's body runs from its `name() {` line to the brace that
    closes it, on the same line or a later one."""
    found = []
    stack = []  # [name, depth before it, whether its body has opened]
    depth = 0
    for n, raw in enumerate(text.splitlines(), 1):
        code = COMMENT.sub("", raw)
        m = FUNCTION.match(code)
        if m:
            stack.append([m.group(1), depth, False])
        if not any(name in helpers for name, _, _ in stack) and (SLEEP.search(code) or XDOTOOL_SLEEP.search(code)):
            found.append((n, raw.strip()))
        opens = len(OPEN.findall(code))
        depth += opens - len(CLOSE.findall(code))
        for f in stack:
            f[2] = f[2] or depth > f[1] or (opens > 0 and f is stack[-1] and m is not None)
        while stack and stack[-1][2] and depth <= stack[-1][1]:
            stack.pop()
    return found


# ------------------------------------------------------------ the check


def check(root):
    """Returns (problems, report): the pauses outside the wait helpers, each
    naming its script and line, and what was checked."""
    problems = []
    scripts = real_window_scripts(root)
    for rel in scripts:
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            text = f.read()
        helpers = WAIT_HELPERS.get(rel, set())
        try:
            pauses = python_pauses(text, helpers) if rel.endswith(".py") else shell_pauses(text, helpers)
        except SyntaxError as e:
            problems.append("%s: cannot be read as Python: %s" % (rel, e))
            continue
        for n, code in pauses:
            problems.append("%s:%d: a fixed pause; wait for the state the next step needs: %s" % (rel, n, code))
    return problems, ["%d real-window scripts checked, %d fixed pauses outside the wait helpers"
                      % (len(scripts), len(problems))]


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    problems, report = check(os.path.abspath(root))
    for line in report:
        print(line)
    for line in problems:
        print("PAUSES: " + line, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
