#!/usr/bin/env python3
"""Checks that no record type name is defined twice with external linkage.

Two .cpp files that each define `struct OutlinePoint` at namespace scope
break the one-definition rule: the linker keeps one copy of every inline
or template function made for the name (a `std::vector<OutlinePoint>`'s
growth, say) and hands it to both files, whatever each one's record looks
like. Nothing warns; the program writes past its heap. So a record type
(struct, class, union, enum) that only one .cpp uses lives in an anonymous
namespace there, and a name declared in a header is defined once.

The check reads the C++ sources (every .cpp and .h of the folders on the
floors of floors.txt, or the files named) and fails when

  - a .cpp defines a record type at namespace scope outside an anonymous
    namespace, and no header declares that name (it is local to the file
    and must not have external linkage);
  - one qualified name is defined at namespace scope outside an anonymous
    namespace in two files.

Types defined inside functions or other records follow their scope and are
not looked at. The scan follows braces after comments, strings and
preprocessor lines are taken out; it takes well under a second.

usage: check_type_names.py ROOT           (the program's folders of ROOT)
       check_type_names.py --files F...   (just these files)
Prints what it found; exit status 0 when every name is sound, 1 when not.
"""

import os
import re
import sys

CPP_ENDINGS = (".cpp", ".cc")
HEADER_ENDINGS = (".h", ".hpp")

TOKENS = re.compile(
    r'//[^\n]*'                     # line comment
    r'|/\*.*?\*/'                   # block comment
    r'|R"([^(\s]*)\(.*?\)\1"'       # raw string
    r'|"(?:\\.|[^"\\\n])*"'         # string
    r"|'(?:\\.|[^'\\\n])*'",        # character
    re.S)
NAMESPACE = re.compile(r'(?:\binline\s+)?\bnamespace\b\s*([\w:]*)\s*(?:\[\[[^\]]*\]\]\s*)?$')
EXTERN_C = re.compile(r'\bextern\s*""\s*$')  # extern "C", its string blanked
RECORD = re.compile(
    r'(?:^|[\s;>])(?:struct|class|union|enum(?:\s+(?:class|struct))?)\s+'
    r'(?:\[\[[^\]]*\]\]\s*|alignas\s*\([^)]*\)\s*)*'
    r'(\w+(?:\s*::\s*\w+)*)\s*(?:final\s*)?(?::(?!:)[^;{}()=]*)?$')
MENTION = re.compile(r'\b(?:struct|class|union|enum(?:\s+(?:class|struct))?)\s+(\w+)')


def plain_text(text):
    """The text with comments, strings and preprocessor lines blanked (kept
    line breaks, so that positions still give line numbers)."""
    def blank(m):
        s = m.group(0)
        if s.startswith("/"):
            return re.sub(r'[^\n]', " ", s)
        return '""'
    text = TOKENS.sub(blank, text)
    lines = text.split("\n")
    joined = False
    for i, line in enumerate(lines):
        if joined or line.lstrip().startswith("#"):
            joined = line.rstrip().endswith("\\")
            lines[i] = ""
    return "\n".join(lines)


def definitions(text):
    """Yields (qualified name, line, in_anonymous) for every record type
    defined at namespace scope."""
    text = plain_text(text)
    stack = []   # one entry per open brace: ("ns", name) / ("anon",) / ("extern",) / ("record",) / ("block",)
    start = 0    # where the text before the next brace starts
    for m in re.finditer(r'[{};]', text):
        ch = m.group(0)
        before = text[start:m.start()]
        start = m.end()
        if ch == ";":
            continue
        if ch == "}":
            if stack:
                stack.pop()
            continue
        at_namespace_scope = all(s[0] in ("ns", "anon", "extern") for s in stack)
        head = " ".join(before.split())
        ns = NAMESPACE.search(head)
        if at_namespace_scope and ns:
            name = ns.group(1)
            stack.append(("ns", name) if name else ("anon",))
            continue
        if at_namespace_scope and EXTERN_C.search(head):
            stack.append(("extern",))
            continue
        rec = RECORD.search(head) if at_namespace_scope else None
        if rec and "(" not in head.split("template", 1)[-1].split("<", 1)[0]:
            stack.append(("record",))
            name = rec.group(1)
            if "::" in name:
                continue  # a nested record defined outside its class
            path = [s[1] for s in stack[:-1] if s[0] == "ns"]
            anonymous = any(s[0] == "anon" for s in stack)
            line = text.count("\n", 0, m.start()) + 1
            yield "::".join(path + [name]), line, anonymous
            continue
        stack.append(("block",))


def mentioned_names(text):
    """The unqualified names a file names as records: declared, defined or
    used as `struct X*` (an opaque handle of a header)."""
    return set(MENTION.findall(plain_text(text)))


def scan(files):
    """Returns (local, twice): local lists (file, line, name) of records a
    .cpp defines at namespace scope with external linkage though no header
    names them; twice maps a qualified name defined in more than one file
    to its [(file, line)]."""
    defined = {}          # qualified name -> [(file, line)]
    cpp_records = []      # (file, line, qualified name)
    header_names = set()  # unqualified names a header declares or defines
    for path in files:
        with open(path, encoding="cp1252", errors="replace") as f:
            text = f.read()
        header = path.endswith(HEADER_ENDINGS)
        if header:
            header_names |= mentioned_names(text)
        for name, line, anonymous in definitions(text):
            if anonymous:
                continue
            defined.setdefault(name, []).append((path, line))
            if not header:
                cpp_records.append((path, line, name))
    local = [(p, l, n) for p, l, n in cpp_records
             if n.rsplit("::", 1)[-1] not in header_names]
    twice = {n: w for n, w in defined.items() if len({p for p, _ in w}) > 1}
    return local, twice


def program_files(root):
    """Every C++ source of the folders on the floors of ROOT/floors.txt."""
    folders, section = [], None
    with open(os.path.join(root, "floors.txt"), encoding="utf-8") as f:
        for raw in f:
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("["):
                section = line
            elif section == "[floors]":
                folders += line.split()
    files = []
    for folder in folders:
        for base, dirs, names in os.walk(os.path.join(root, folder)):
            dirs.sort()
            files += [os.path.join(base, n) for n in sorted(names)
                      if n.endswith(CPP_ENDINGS + HEADER_ENDINGS)]
    return files


def main(argv):
    if len(argv) >= 2 and argv[1] == "--files":
        files, root = argv[2:], None
    elif len(argv) == 2:
        root = argv[1]
        files = program_files(root)
    else:
        print(__doc__)
        return 2
    local, twice = scan(files)

    def show(path):
        return os.path.relpath(path, root) if root else path

    for path, line, name in local:
        print("%s:%d: record type %s is local to this file but has external "
              "linkage: put it in an anonymous namespace" % (show(path), line, name))
    for name in sorted(twice):
        where = ", ".join("%s:%d" % (show(p), l) for p, l in twice[name])
        print("record type %s is defined in more than one file: %s" % (name, where))
    print("type names: %d files read, %d records local to one file with external "
          "linkage, %d names defined twice" % (len(files), len(local), len(twice)))
    return 1 if local or twice else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
