#!/usr/bin/env python3
"""The floor check on small fixture trees written into $TMPDIR: a tree that
keeps its floors passes; a new upward or sideways include, an exception
that no longer occurs, a folder on no floor and a grown include cycle each
fail, naming what is wrong."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_floors  # noqa: E402

LIST = """# fixture floors
[floors]
low
mid
high side

[outside]
tests

[exceptions]
%s

[largest-cycle]
modules %d
files %d
"""

# A tree that keeps its floors: mid/b includes low/a, high/c includes both,
# and the pair mid/b.cpp <-> mid/b2.h is the one cycle (two modules, three
# files).
BASE = {
    "low/CMakeLists.txt": "",
    "low/a.h": "#pragma once\n",
    "low/a.cpp": '#include "low/a.h"\n',
    "mid/CMakeLists.txt": "",
    "mid/b.h": '#pragma once\n#include "low/a.h"\n',
    "mid/b.cpp": '#include "mid/b.h"\n#include "mid/b2.h"\n',
    "mid/b2.h": '#pragma once\n#include "mid/b.h"\n',
    "high/CMakeLists.txt": "",
    "high/c.cpp": '#include "mid/b.h"\n#include <vector>\n  #  include "low/a.h"\n',
    "side/CMakeLists.txt": "",
    "side/d.cpp": '#include "low/a.h"\n',
    "tests/CMakeLists.txt": "",
    "tests/t.cpp": '#include "high/c.cpp"\n',
}


def write_tree(files, exceptions="", modules=2, file_count=3):
    root = tempfile.mkdtemp(prefix="floors-", dir=os.environ.get("TMPDIR"))
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)
    with open(os.path.join(root, "floors.txt"), "w") as f:
        f.write(LIST % (exceptions, modules, file_count))
    return root


def run(files, **kw):
    root = write_tree(files, **kw)
    return check_floors.check(root, os.path.join(root, "floors.txt"))


def changed(**edits):
    files = dict(BASE)
    files.update(edits)
    return files


class FloorCheck(unittest.TestCase):
    def test_a_tree_that_keeps_its_floors_passes(self):
        problems, report = run(BASE)
        self.assertEqual(problems, [])
        self.assertIn("0 includes run upward or sideways", report[1])
        self.assertIn("largest include cycle: 2 modules, 3 files", report[2])

    def test_includes_that_leave_the_floors_fail_naming_file_and_include(self):
        cases = [
            ("upward", "low/e.cpp", '#include "low/a.h"\n#include "mid/b.h"\n', "mid/b.h", "upward"),
            ("upward two floors", "mid/e.cpp", '#include "high/c.cpp"\n', "high/c.cpp", "upward"),
            ("upward from a subfolder", "low/sub/e.cpp", '#include "mid/b.h"\n', "mid/b.h", "upward"),
            ("sideways", "side/d.cpp", '#include "high/c.cpp"\n', "high/c.cpp", "sideways"),
            ("beside the file", "low/f.cpp", '#include "../mid/b.h"\n', "../mid/b.h", "upward"),
        ]
        for name, path, text, target, how in cases:
            with self.subTest(name):
                problems, _ = run(changed(**{path: text}))
                self.assertEqual(len(problems), 1, problems)
                self.assertIn("%s includes %s" % (path, target), problems[0])
                self.assertIn("runs " + how, problems[0])

    def test_a_listed_exception_passes_and_a_stale_one_fails(self):
        upward = changed(**{"low/a.cpp": '#include "mid/b.h"\n'})
        problems, report = run(upward, exceptions="low/a.cpp | mid/b.h | the fixture's own debt",
                               modules=4, file_count=6)
        self.assertEqual(problems, [])
        self.assertIn("1 includes run upward or sideways, 1 listed as exceptions", report[1])
        problems, _ = run(BASE, exceptions="low/a.cpp | mid/b.h | mended since")
        self.assertEqual(len(problems), 1, problems)
        self.assertIn("low/a.cpp | mid/b.h no longer occurs", problems[0])

    def test_a_grown_cycle_fails(self):
        # low/a.cpp -> mid/b.h closes the cycle low/a, mid/b, mid/b2 (three
        # modules, five files) against the two modules recorded.
        cycle = changed(**{"low/a.cpp": '#include "mid/b.h"\n'})
        problems, _ = run(cycle, exceptions="low/a.cpp | mid/b.h | allowed here to grow the cycle")
        self.assertEqual(len(problems), 1, problems)
        self.assertIn("grew to 3 modules (5 files)", problems[0])

    def test_a_folder_on_no_floor_fails_and_build_trees_are_not_scanned(self):
        problems, _ = run(changed(**{"extra/CMakeLists.txt": "", "extra/g.cpp": ""}))
        self.assertEqual(len(problems), 1, problems)
        self.assertIn("extra/ holds sources but is on no floor", problems[0])
        problems, _ = run(changed(**{"build/gen.cpp": '#include "high/c.cpp"\n'}))
        self.assertEqual(problems, [])

    def test_a_broken_list_is_refused(self):
        root = write_tree(BASE, exceptions="low/a.cpp | mid/b.h")
        with self.assertRaises(check_floors.ListError):
            check_floors.check(root, os.path.join(root, "floors.txt"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
