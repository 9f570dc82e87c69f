#!/usr/bin/env python3
"""The pause check on small fixture trees written into $TMPDIR: scripts
that wait only through the shared helpers pass; a fixed pause in a Python
or shell script of the real-window tests, in a script an entry runs on the
virtual display or in one that starts a display itself fails, naming its
script and line; a script that never meets a display may pause."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_pauses  # noqa: E402

# The shared helpers poll; the scripts call them.
BASE = {
    "tests/acceptance/signjob.py": (
        "import time\n"
        "def wait_for(what, check, seconds=60, step=0.2):\n"
        "    end = time.time() + seconds\n"
        "    while not check():\n"
        "        if time.time() > end:\n"
        "            raise Exception(what)\n"
        "        time.sleep(step)\n"
        "def key(k):\n"
        "    run(['xdotool', 'key', k])\n"),
    "tests/acceptance/deskjob.py": (
        "from signjob import wait_for\n"
        "def step():\n"
        "    wait_for('the window', lambda: True)\n"),
    "tests/smoke/probe_session.sh": (
        "# shared\n"
        "poll() {\n"
        "  local end=$((SECONDS + 90))\n"
        "  until \"$@\"; do  # sleep here is a comment\n"
        "    [ $SECONDS -lt $end ] || { echo \"${1}\"; return 1; }\n"
        "    sleep 0.1\n"
        "  done\n"
        "}\n"
        "wait_window() { poll shows_window \"$1\" && xdotool search --name \"$1\"; }\n"
        "report() { poll report_written; }\n"),
    "tests/smoke/smoke_open.sh": (
        "#!/bin/bash\n"
        "xvfb-run -a bash -c '\n"
        ". probe_session.sh\n"
        "win=$(wait_window schild)\n"
        "echo \"no sleep in a text\"\n"
        "'\n"),
    "tests/other/CMakeLists.txt": (
        "morvek_add_test(NAME Other.Window COMMAND ${MORVEK_ON_XVFB} ${CMAKE_CURRENT_SOURCE_DIR}/window.sh)\n"
        "morvek_add_test(NAME Other.Plain COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/plain.sh)\n"),
    "tests/other/window.sh": "#!/bin/sh\nxdotool key Return\n",
    "tests/other/plain.sh": "#!/bin/sh\n# no display here: a server is given its time\nsleep 1\n",
}


def run(**edits):
    files = dict(BASE)
    files.update(edits)
    root = tempfile.mkdtemp(prefix="pauses-", dir=os.environ.get("TMPDIR"))
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)
    return check_pauses.check(root)


class PauseCheck(unittest.TestCase):
    def test_scripts_that_wait_through_the_helpers_pass(self):
        problems, report = run()
        self.assertEqual(problems, [])
        self.assertIn("5 real-window scripts checked, 0 fixed pauses", report[0])

    def test_a_pause_fails_naming_its_script_and_line(self):
        cases = [
            ("time.sleep in a step", "tests/acceptance/deskjob.py",
             "import time\ndef step():\n    key('Return')\n    time.sleep(0.5)\n", 4),
            ("sleep taken from time", "tests/acceptance/deskjob.py",
             "from time import sleep as nap\ndef step():\n    nap(1)\n", 3),
            ("a sleep command from Python", "tests/acceptance/deskjob.py",
             "import subprocess\ndef step():\n    subprocess.run(['sleep', '1'])\n", 3),
            ("xdotool's sleep from Python", "tests/acceptance/deskjob.py",
             "def step():\n    xdo('key', 'Return', 'sleep', 1)\n", 2),
            ("a helper's name in another file", "tests/acceptance/deskjob.py",
             "import time\ndef wait_for(check):\n    time.sleep(1)\n", 3),
            ("a pause beside a helper in the shared file", "tests/acceptance/signjob.py",
             BASE["tests/acceptance/signjob.py"] + "def click(x, y):\n    time.sleep(0.3)\n", 11),
            ("sleep on a line of its own", "tests/smoke/smoke_open.sh",
             "#!/bin/bash\nxdotool key Return\n  sleep 0.5\n", 3),
            ("sleep after a key", "tests/smoke/smoke_open.sh",
             "#!/bin/bash\nxdotool key Return; sleep 1\n", 2),
            ("xdotool's sleep", "tests/smoke/smoke_open.sh",
             "#!/bin/bash\nxdotool key Return sleep 1 key Tab\n", 2),
            ("a one-line function of the script's own", "tests/smoke/smoke_open.sh",
             "#!/bin/bash\ngone() { for i in 1 2; do sleep 0.2; done; }\nwin=x\n", 2),
            ("after a helper's end", "tests/smoke/probe_session.sh",
             BASE["tests/smoke/probe_session.sh"] + "end() {\n  close\n  sleep 0.5\n}\n", 13),
            ("inside the display's inner script", "tests/smoke/smoke_open.sh",
             "#!/bin/bash\nxvfb-run -a bash -c '\nwin=$(wait_window x)\n  sleep 3\n'\n", 4),
            ("a script an entry runs on the display", "tests/other/window.sh",
             "#!/bin/sh\nxdotool key Return\nsleep 1\n", 3),
            ("a script that starts a display", "tests/other/plain.sh",
             "#!/bin/sh\nxvfb-run -a sh -c 'xdotool key a; sleep 2'\n", 2),
        ]
        for name, path, text, line in cases:
            with self.subTest(name):
                problems, _ = run(**{path: text})
                self.assertEqual(len(problems), 1, problems)
                self.assertIn("%s:%d:" % (path, line), problems[0])

    def test_helpers_and_what_is_no_pause_pass(self):
        cases = [
            ("a nested function of a helper", "tests/acceptance/signjob.py",
             BASE["tests/acceptance/signjob.py"] + "def steady(s):\n    def inner():\n        time.sleep(s)\n"),
            ("a multi-line helper with braces in it", "tests/smoke/probe_session.sh",
             "poll() {\n  if [ -n \"${x}\" ]; then\n    { sleep 0.1; }\n  fi\n  sleep 0.1\n}\n"),
            ("sleep in a comment, a text or another word", "tests/smoke/smoke_open.sh",
             "#!/bin/bash\n# sleep 1\necho \"no sleep here\"\nsleepy=1\nawk '{print}' f\n"),
            ("a script beside the real-window ones with no display", "tests/other/plain.sh",
             "#!/bin/sh\nsleep 1\n"),
        ]
        for name, path, text in cases:
            with self.subTest(name):
                problems, _ = run(**{path: text})
                self.assertEqual(problems, [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
