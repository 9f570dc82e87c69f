#!/usr/bin/env python3
"""Checks the program's floors against its sources.

Reads the one list of floors (floors.txt at the root of the tree, described
in ARCHITECTURE.md), scans every `#include "..."` line of the production
sources and fails when

  - an include runs upward (to a higher floor) or sideways (to another
    folder of the same floor) and is not listed as a known exception;
  - a listed exception no longer occurs (the list is kept true);
  - a folder holding sources is on no floor and not listed as outside;
  - the largest include cycle between modules (a module is a .cpp/.h pair
    of one name) holds more modules or files than the list records.

usage: check_floors.py [ROOT]   (ROOT defaults to the tree above this file)
Prints the figures it measured; exit status 0 when the tree keeps its
floors, 1 when it does not, 2 when the list cannot be read.
"""

import os
import re
import sys

SOURCE_ENDINGS = (".cpp", ".h", ".c", ".hpp")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


class ListError(Exception):
    pass


def read_list(path):
    """Returns (floors, outside, exceptions, cycle) from floors.txt (lines
    starting with # are comments):
    floors as a list of lists of folders (lowest first), outside as a set,
    exceptions as {(file, include): reason}, cycle as {"modules": n,
    "files": n}."""
    floors, outside, exceptions, cycle = [], set(), {}, {}
    section = None
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            where = "%s:%d" % (path, number)
            if line.startswith("[") and line.endswith("]"):
                section = line[1:-1]
                if section not in ("floors", "outside", "exceptions", "largest-cycle"):
                    raise ListError("%s: unknown section [%s]" % (where, section))
                continue
            if section == "floors":
                floors.append(line.split())
            elif section == "outside":
                outside.update(line.split())
            elif section == "exceptions":
                parts = [p.strip() for p in line.split("|")]
                if len(parts) != 3 or not all(parts):
                    raise ListError("%s: an exception is 'file | include | reason'" % where)
                if (parts[0], parts[1]) in exceptions:
                    raise ListError("%s: %s | %s listed twice" % (where, parts[0], parts[1]))
                exceptions[(parts[0], parts[1])] = parts[2]
            elif section == "largest-cycle":
                parts = line.split()
                if len(parts) != 2 or parts[0] not in ("modules", "files") or not parts[1].isdigit():
                    raise ListError("%s: write 'modules N' or 'files N'" % where)
                cycle[parts[0]] = int(parts[1])
            else:
                raise ListError("%s: text before the first section" % where)
    if not floors:
        raise ListError("%s: no [floors]" % path)
    if set(cycle) != {"modules", "files"}:
        raise ListError("%s: [largest-cycle] needs 'modules N' and 'files N'" % path)
    return floors, outside, exceptions, cycle


def source_files(root, folders):
    """Every production source under the given top-level folders, as paths
    relative to root with '/' separators, sorted."""
    found = []
    for top in folders:
        for here, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in files:
                if name.endswith(SOURCE_ENDINGS):
                    found.append(os.path.relpath(os.path.join(here, name), root).replace(os.sep, "/"))
    return sorted(found)


def includes_of(root, path):
    out = []
    with open(os.path.join(root, path), encoding="latin-1") as f:
        for line in f:
            m = INCLUDE.match(line)
            if m:
                out.append(m.group(1))
    return out


def resolve(root, path, target):
    """The tree file an include names (from the root, as the build's include
    path has it, or beside the including file), or None."""
    if os.path.isfile(os.path.join(root, target)):
        return os.path.normpath(target).replace(os.sep, "/")
    beside = os.path.normpath(os.path.join(os.path.dirname(path), target)).replace(os.sep, "/")
    if os.path.isfile(os.path.join(root, beside)):
        return beside
    return None


def largest_cycle(edges):
    """The largest strongly connected set of the module graph (iterative
    Tarjan), as a sorted list of modules."""
    index, low, on_stack, stack, best = {}, {}, set(), [], []
    counter = 0
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > len(best):
                    best = group
    return sorted(best) if len(best) > 1 else []


def check(root, list_path):
    """Returns (problems, report): problems is a list of lines, empty when
    the tree keeps its floors; report the figures measured."""
    floors, outside, exceptions, recorded = read_list(list_path)
    rank = {}
    problems = []
    for level, folders in enumerate(floors):
        for folder in folders:
            if folder in rank:
                problems.append("floors: %s is on two floors" % folder)
            rank[folder] = level
            if not os.path.isdir(os.path.join(root, folder)):
                problems.append("floors: %s/ does not exist" % folder)
    for entry in sorted(os.listdir(root)):
        if entry.startswith(".") or entry in rank or entry in outside:
            continue
        # A folder of the build (one with a CMakeLists.txt) that holds
        # sources; build trees and other leftovers are not the program.
        if os.path.isfile(os.path.join(root, entry, "CMakeLists.txt")) and source_files(root, [entry]):
            problems.append("%s/ holds sources but is on no floor and not listed as outside" % entry)

    files = source_files(root, [f for fl in floors for f in fl])
    upward, seen_exceptions = [], set()
    edges = {}
    for path in files:
        folder = path.split("/", 1)[0]
        module = os.path.splitext(path)[0]
        edges.setdefault(module, set())
        for target in includes_of(root, path):
            resolved = resolve(root, path, target)
            if resolved is None:
                continue
            to_folder = resolved.split("/", 1)[0]
            if to_folder != folder:
                if to_folder not in rank:
                    problems.append("%s includes %s, which is on no floor" % (path, target))
                elif rank[to_folder] >= rank[folder]:
                    upward.append((path, target))
                    if (path, target) in exceptions:
                        seen_exceptions.add((path, target))
                    else:
                        how = ("upward: %s/ is below %s/" if rank[to_folder] > rank[folder]
                               else "sideways: %s/ and %s/ share a floor") % (folder, to_folder)
                        problems.append("%s includes %s, which runs %s; call up through a hook slot, "
                                        "move the code, or list it with its reason in floors.txt"
                                        % (path, target, how))
            to_module = os.path.splitext(resolved)[0]
            if to_module != module:
                edges[module].add(to_module)
    for key in sorted(set(exceptions) - seen_exceptions):
        problems.append("exception %s | %s no longer occurs: remove it from floors.txt" % key)

    cycle = largest_cycle(edges)
    members = set(cycle)
    cycle_files = sum(1 for path in files if os.path.splitext(path)[0] in members)
    if len(cycle) > recorded["modules"] or cycle_files > recorded["files"]:
        problems.append("the largest include cycle grew to %d modules (%d files), the list records %d (%d)"
                        % (len(cycle), cycle_files, recorded["modules"], recorded["files"]))
    folders_in_cycle = sorted({m.split("/", 1)[0] for m in cycle})
    report = ["%d production sources on %d floors" % (len(files), len(floors)),
              "%d includes run upward or sideways, %d listed as exceptions" % (len(upward), len(exceptions)),
              "largest include cycle: %d modules, %d files, in %d folders (%s); recorded %d modules, %d files"
              % (len(cycle), cycle_files, len(folders_in_cycle), " ".join(folders_in_cycle),
                 recorded["modules"], recorded["files"])]
    if len(cycle) < recorded["modules"] or cycle_files < recorded["files"]:
        report.append("the cycle shrank: lower the figures in floors.txt to %d modules, %d files"
                      % (len(cycle), cycle_files))
    return problems, report


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    root = os.path.abspath(root)
    try:
        problems, report = check(root, os.path.join(root, "floors.txt"))
    except (ListError, OSError) as e:
        print("check_floors: %s" % e, file=sys.stderr)
        return 2
    for line in report:
        print(line)
    for line in problems:
        print("FLOORS: " + line, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
