#!/usr/bin/env python3
"""Runs the whole ctest suite while the machine is kept busy, and names every
entry that failed, came within half of its time limit or did not run.

A contributor's machine is seldom idle: an entry that passes alone but fails
or nearly runs out of time beside other work is a red run waiting to happen.
This runs ctest in a build tree that `make build` made, beside CPU load
(stress-ng with twice as many workers as cores; without stress-ng, as many
busy processes of our own), optionally as several ctest runs at once, each
in a fresh test root, and prints one line per entry that needs looking at.
Every run has limits: an entry without a TIMEOUT of its own gets the
default one (--timeout), and a run stops at the overall limit (--limit):
ctest starts no entry after it and stops those still running; an entry that
never started or was skipped (its tool missing, exit code 77) is named as
not run.

usage: loaded_run.py [--build DIR] [--workers N] [--jobs J] [--runs R]
                     [--regex RE] [--keep DIR] [--timeout S] [--limit S]

Exit 0 when every entry of every run ran and passed within half its limit,
1 otherwise, 2 when the build tree has no tests.
"""
import argparse
import json
import math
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
# project does not include the CTest module): a run gives them this one,
# the longest an entry of the suite has, unless told otherwise.
DEFAULT_TIMEOUT = 1500
# A run of the whole suite beside the load takes well under an hour.
OVERALL_LIMIT = 7200
# How long after its overall limit a run that has not ended is ended.
GRACE = 300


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


def limits(build, regex, default):
    """Each entry a run takes (ctest's own listing, with -R) and its time limit: its TIMEOUT property, else
    the default."""
    cmd = ["ctest", "--show-only=json-v1"] + (["-R", regex] if regex else [])
    out = subprocess.run(cmd, cwd=build, check=True, capture_output=True, text=True).stdout
    result = {}
    for test in json.loads(out).get("tests", []):
        limit = float(default)
        for prop in test.get("properties", []):
            if prop.get("name") == "TIMEOUT":
                limit = float(prop["value"])
        result[test["name"]] = limit
    return result


def start_run(build, root, junit, args, stop_at, log):
    """A ctest run in its own process group: entries without a limit get the default one, and after stop_at
    (seconds since the epoch) ctest starts none and stops those running."""
    env = dict(os.environ, MORVEK_TEST_ROOT=root)
    # ctest takes a stop time of day that has passed as the next day's: the whole second after it.
    stop = time.strftime("%H:%M:%S", time.localtime(math.ceil(stop_at)))
    cmd = ["ctest", "-j", str(args.jobs), "--output-junit", junit, "--output-on-failure",
           "--timeout", str(args.timeout), "--stop-time", stop]
    if args.regex:
        cmd += ["-R", args.regex]
    return subprocess.Popen(cmd, cwd=build, env=env, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)


def end_run(proc):
    """Ends a run that outlived its limit, with the entries it runs."""
    for sig, wait in ((signal.SIGINT, 30), (signal.SIGKILL, 10)):
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            return
        try:
            proc.wait(wait)
            return
        except subprocess.TimeoutExpired:
            pass


def read_junit(path):
    """name -> (status, seconds, why) of one run's JUnit file: status "failed", "passed" or "not run" (skipped,
    exit code 77, disabled; why says which)."""
    entries = {}
    if not os.path.exists(path):
        return entries
    for case in ET.parse(path).getroot().iter("testcase"):
        status, why = "passed", ""
        skipped = case.find("skipped")
        if case.get("status") == "fail" or case.find("failure") is not None or case.find("error") is not None:
            status = "failed"
        elif skipped is not None or case.get("status") in ("notrun", "disabled"):
            status = "not run"
            why = (skipped.get("message") if skipped is not None else "") or case.get("status")
        entries[case.get("name")] = (status, float(case.get("time", "0") or 0), why)
    return entries


def judge(runs, limit_of):
    """Lines for entries that failed, took more than half their limit or did not run (in a run's results as
    not run, or missing from them: never started)."""
    lines = []
    for name in sorted(limit_of):
        worst = None
        for i, run in enumerate(runs, 1):
            status, secs, why = run.get(name, ("not run", 0.0, "never started"))
            limit = limit_of[name]
            if status == "not run":
                worst = worst or "%-7s %-60s run %d: %s" % ("NOT RUN", name, i, why)
            elif status == "failed" or secs > limit / 2:
                what = "FAILED" if status == "failed" else "slow"
                worst = "%-7s %-60s run %d: %7.1f s (limit %.0f s)" % (what, name, i, secs, limit)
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
    ap.add_argument("--timeout", type=int, default=DEFAULT_TIMEOUT,
                    help="seconds an entry without a TIMEOUT of its own may run (default %d)" % DEFAULT_TIMEOUT)
    ap.add_argument("--limit", type=int, default=OVERALL_LIMIT,
                    help="seconds after which a run starts no entry and stops those running (default %d)"
                    % OVERALL_LIMIT)
    args = ap.parse_args()

    build = os.path.abspath(args.build)
    limit_of = limits(build, args.regex, args.timeout)
    if not limit_of:
        print("no tests in %s: run `make build` first" % build)
        return 2
    keep = os.path.abspath(args.keep or tempfile.mkdtemp(prefix="loaded-run-", dir=build))
    os.makedirs(keep, exist_ok=True)

    t0 = time.time()
    stop_at = t0 + args.limit
    ended = []
    with Load(args.workers) as load:
        procs = []
        for i in range(1, args.runs + 1):
            root = os.path.join(keep, "root%d" % i)
            shutil.rmtree(root, ignore_errors=True)
            os.makedirs(root)
            log = open(os.path.join(keep, "run%d.log" % i), "w")
            junit = os.path.join(keep, "run%d.xml" % i)
            procs.append((start_run(build, root, junit, args, stop_at, log), junit, log))
        peak = 0.0
        while any(p.poll() is None for p, _, _ in procs):
            peak = max(peak, os.getloadavg()[0])
            if time.time() > stop_at + GRACE:
                for i, (p, _, _) in enumerate(procs, 1):
                    if p.poll() is None:
                        end_run(p)
                        ended.append(i)
            try:
                next(p for p, _, _ in procs if p.poll() is None).wait(5)
            except (subprocess.TimeoutExpired, StopIteration):
                pass
        for _, _, log in procs:
            log.close()
        kind = getattr(load, "kind", "no load")

    runs = [read_junit(junit) for _, junit, _ in procs]
    lines = judge(runs, limit_of)
    counted = sum(len(r) for r in runs)
    print("loaded run: %d run(s) of ctest -j %d beside %s on %d cores, %.0f s (limit %d s), highest load average %.1f"
          % (args.runs, args.jobs, kind, cores, time.time() - t0, args.limit, peak))
    print("entries: %d in each run, %d results; failed, over half their limit or not run: %d; logs in %s"
          % (len(limit_of), counted, len(lines), keep))
    for line in lines:
        print(line)
    for i in ended:
        print("run %d had not ended %d s after its limit and was ended" % (i, GRACE))
    missing = [i + 1 for i, r in enumerate(runs) if not r]
    for i in missing:
        print("run %d left no results (see %s/run%d.log)" % (i, keep, i))
    return 1 if lines or missing or ended else 0


if __name__ == "__main__":
    sys.exit(main())
