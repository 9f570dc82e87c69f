#!/usr/bin/env python3
"""Runs the whole ctest suite while the machine is kept busy, and names every
entry that failed or came within half of its time limit.

A contributor's machine is seldom idle: an entry that passes alone but fails
or nearly runs out of time beside other work is a red run waiting to happen.
This runs ctest in a build tree that `make build` made, beside CPU load
(stress-ng with twice as many workers as cores; without stress-ng, as many
busy processes of our own), optionally as several ctest runs at once, each
in a fresh test root, and prints one line per entry that needs looking at.

usage: loaded_run.py [--build DIR] [--workers N] [--jobs J] [--runs R]
                     [--regex RE] [--keep DIR]

Exit 0 when every entry of every run passed within half its limit, 1
otherwise, 2 when the build tree has no tests.
"""
import argparse
import json
import multiprocessing
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

# ctest gives an entry without a TIMEOUT property no limit at all (the
# project does not include the CTest module): such entries are reported
# only when they fail.
NO_LIMIT = None


def spin():
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    x = 0
    while True:
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF


class Load:
    """CPU load beside the runs: stress-ng when installed, else our own."""

    def __init__(self, workers):
        self.workers = workers
        self.proc = None
        self.spinners = []

    def __enter__(self):
        if self.workers <= 0:
            return self
        if shutil.which("stress-ng"):
            self.proc = subprocess.Popen(["stress-ng", "--cpu", str(self.workers), "--quiet"],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.kind = "stress-ng --cpu %d" % self.workers
        else:
            ctx = multiprocessing.get_context("fork")
            self.spinners = [ctx.Process(target=spin, daemon=True) for _ in range(self.workers)]
            for p in self.spinners:
                p.start()
            self.kind = "%d busy processes" % self.workers
        return self

    def __exit__(self, *exc):
        if self.proc:
            self.proc.terminate()
            self.proc.wait()
        for p in self.spinners:
            p.terminate()
            p.join()


def limits(build):
    """Each entry's TIMEOUT property from ctest's own listing."""
    out = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, check=True,
                         capture_output=True, text=True).stdout
    result = {}
    for test in json.loads(out).get("tests", []):
        limit = NO_LIMIT
        for prop in test.get("properties", []):
            if prop.get("name") == "TIMEOUT":
                limit = float(prop["value"])
        result[test["name"]] = limit
    return result


def start_run(build, root, junit, jobs, regex, log):
    env = dict(os.environ, MORVEK_TEST_ROOT=root)
    cmd = ["ctest", "-j", str(jobs), "--output-junit", junit, "--output-on-failure"]
    if regex:
        cmd += ["-R", regex]
    return subprocess.Popen(cmd, cwd=build, env=env, stdout=log, stderr=subprocess.STDOUT)


def read_junit(path):
    """name -> (status, seconds) of one run's JUnit file."""
    entries = {}
    if not os.path.exists(path):
        return entries
    for case in ET.parse(path).getroot().iter("testcase"):
        status = case.get("status", "run")
        if status == "fail" or case.find("failure") is not None or case.find("error") is not None:
            status = "failed"
        elif case.find("skipped") is not None:
            status = "skipped" if status != "disabled" else status
        entries[case.get("name")] = (status, float(case.get("time", "0") or 0))
    return entries


def judge(runs, limit_of):
    """Lines for entries that failed or took more than half their limit."""
    lines = []
    for name in sorted({n for run in runs for n in run}):
        worst = None
        for i, run in enumerate(runs, 1):
            if name not in run:
                continue
            status, secs = run[name]
            limit = limit_of.get(name)
            near = limit is not None and secs > limit / 2
            if status == "failed" or near:
                what = "FAILED" if status == "failed" else "slow"
                shown = "no limit" if limit is None else "limit %.0f s" % limit
                worst = "%-7s %-60s run %d: %7.1f s (%s)" % (what, name, i, secs, shown)
                if status == "failed":
                    break
        if worst:
            lines.append(worst)
    return lines


def main():
    cores = os.cpu_count() or 2
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default="build/sanitize", help="build tree (default build/sanitize)")
    ap.add_argument("--workers", type=int, default=2 * cores, help="CPU load workers (default twice the cores)")
    ap.add_argument("--jobs", type=int, default=cores, help="ctest -j of each run (default the cores)")
    ap.add_argument("--runs", type=int, default=1, help="ctest runs at once (default 1)")
    ap.add_argument("--regex", help="only the entries matching (ctest -R)")
    ap.add_argument("--keep", help="folder for the runs' logs and roots (default a fresh one)")
    args = ap.parse_args()

    build = os.path.abspath(args.build)
    limit_of = limits(build)
    if not limit_of:
        print("no tests in %s: run `make build` first" % build)
        return 2
    keep = args.keep or tempfile.mkdtemp(prefix="loaded-run-", dir=os.path.join(build, "."))
    os.makedirs(keep, exist_ok=True)

    t0 = time.time()
    with Load(args.workers) as load:
        procs = []
        for i in range(1, args.runs + 1):
            root = os.path.join(keep, "root%d" % i)
            shutil.rmtree(root, ignore_errors=True)
            os.makedirs(root)
            log = open(os.path.join(keep, "run%d.log" % i), "w")
            junit = os.path.join(keep, "run%d.xml" % i)
            procs.append((start_run(build, root, junit, args.jobs, args.regex, log), junit, log))
        peak = 0.0
        while any(p.poll() is None for p, _, _ in procs):
            peak = max(peak, os.getloadavg()[0])
            time.sleep(5)
        for _, _, log in procs:
            log.close()
        kind = getattr(load, "kind", "no load")

    runs = [read_junit(junit) for _, junit, _ in procs]
    lines = judge(runs, limit_of)
    counted = sum(len(r) for r in runs)
    print("loaded run: %d run(s) of ctest -j %d beside %s on %d cores, %.0f s, highest load average %.1f"
          % (args.runs, args.jobs, kind, cores, time.time() - t0, peak))
    print("entries run: %d; failed or over half their limit: %d; logs in %s" % (counted, len(lines), keep))
    for line in lines:
        print(line)
    missing = [i + 1 for i, r in enumerate(runs) if not r]
    for i in missing:
        print("run %d left no results (see %s/run%d.log)" % (i, keep, i))
    return 1 if lines or missing else 0


if __name__ == "__main__":
    sys.exit(main())
