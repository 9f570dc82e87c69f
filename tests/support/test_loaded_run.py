#!/usr/bin/env python3
"""The loaded run on small fixture build trees written into $TMPDIR (a ctest
list of entries, without load): an entry without a limit of its own that
hangs is stopped at the default limit and named as failed; at the overall
limit the running entry is stopped and the next one, never started, is
named as not run, as is an entry skipped with exit code 77; a passing
entry is not named. Each run ends."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))

# name -> the entry's lines of a CTestTestfile.cmake
ENTRIES = {
    "passes": 'add_test(passes "/bin/true")\nset_tests_properties(passes PROPERTIES TIMEOUT 600)\n',
    "skips": 'add_test(skips "/bin/sh" "-c" "exit 77")\n'
             'set_tests_properties(skips PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)\n',
    # (a high cost runs it first)
    "hangs": 'add_test(hangs "/bin/sleep" "100000")\nset_tests_properties(hangs PROPERTIES COST 100)\n',
    "follows": 'add_test(follows "/bin/true")\nset_tests_properties(follows PROPERTIES TIMEOUT 600 COST 1)\n',
}


def loaded_run(entries, *args):
    """The run's exit status and its lines naming entries, by entry."""
    build = tempfile.mkdtemp(prefix="loaded-run-fixture-", dir=os.environ.get("TMPDIR"))
    with open(os.path.join(build, "CTestTestfile.cmake"), "w") as f:
        f.write("".join(ENTRIES[e] for e in entries))
    r = subprocess.run([sys.executable, os.path.join(HERE, "loaded_run.py"), "--build", build, "--workers", "0",
                        "--jobs", "1", "--keep", os.path.join(build, "keep")] + list(args),
                       capture_output=True, text=True, timeout=600)
    named = {}
    for line in r.stdout.splitlines():
        words = line.split()
        if len(words) > 2 and words[0] in ("FAILED", "slow", "NOT") and words[-1] != "limit":
            name = words[2] if words[0] == "NOT" else words[1]
            named[name] = words[0] if words[0] != "NOT" else "NOT RUN"
    return r.returncode, named, r.stdout + r.stderr


class LoadedRun(unittest.TestCase):
    def test_limits_and_entries_not_run(self):
        cases = [
            # what, entries, arguments, the entries named and how
            ("an entry without a limit of its own stops at the default one; a skipped one did not run",
             ["passes", "skips", "hangs"], ["--timeout", "3"], {"hangs": "FAILED", "skips": "NOT RUN"}),
            ("at the overall limit the running entry stops and the next never starts",
             ["hangs", "follows"], ["--limit", "10"], {"hangs": "FAILED", "follows": "NOT RUN"}),
            ("entries that pass are not named", ["passes", "follows"], [], {}),
        ]
        for what, entries, args, wanted in cases:
            with self.subTest(what):
                status, named, out = loaded_run(entries, *args)
                self.assertEqual(named, wanted, out)
                self.assertEqual(status, 1 if wanted else 0, out)


if __name__ == "__main__":
    unittest.main()
