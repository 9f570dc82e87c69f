#!/usr/bin/env python3
"""Checks that every string the program loads is among its resources.

A string the program asks for by its id and the resources lack shows as
nothing: a question without its text, a dialog without its title, a
tooltip without a word. This check reads the sources of the program's
floors and lists the string ids they load:

- the id argument of every call to a function that loads a string by its
  id (LOADERS: the function and the position of its id argument; a
  function of a file that hands one of its own int parameters to a loader
  is a loader within that file too), as a number or as a named constant of
  the sources (constexpr, const, enum, #define; every name an argument
  holds counts, so both ids of `a ? STR_X : STR_Y` are checked, and a sum
  `BASE + n` is left out: it names a range, not one string);
- every named constant with the word STR in its name (DIGI_STR_WRITE,
  STR_ROTATE_ANGLE) whose value is a string id (1000 and above), and every
  element of such an array, unless its name says it is the base of a range
  (NAMES, BASE, FIRST);
- the string fields of the rows of tables of the records in TABLES (a
  panel's items, a dialog's field templates), as the record's field
  position says.

Each id must be defined by a `string` line of resources/*.res. The
converter (fontconv/) has resources of its own and is not checked here.

usage: check_strings.py [ROOT]   (ROOT defaults to the tree above this file)
Exit status 0 when every id loaded is defined, 1 when one is not (each
named with the file and line that loads it).
"""

import os
import re
import sys

# The floors of the main program whose sources are read (fontconv/ has its
# own strings).
SOURCE_FOLDERS = ("platform", "core", "geometry", "document", "render", "fonts", "text", "plot", "exchange",
                  "colour", "tools", "docfile", "pointedit", "tablet", "ui", "app", "prevhandler", "samplegen")
SOURCE_ENDINGS = (".cpp", ".h")

# Functions that load a string by its id: name -> positions (0-based) of
# the arguments that may be an id. An argument that is a text (a quoted
# string, a variable) names no constant and is passed over.
LOADERS = {
    "sys_load_text": (0,),
    "sys_load_string": (0,),
    "sys_load_string_n": (0,),
    "xvt_res_get_str": (0,),
    "dlg_message_res": (0,),
    "dlg_message_res_value": (0,),
    "dlg_res_fill": (0,),
    "dlg_res_fill_values": (0,),
    "dlg_info_open": (0,),
    "dlg_refuse": (2,),
    "textfmt_res": (2,),
    "res_text": (0,),
    "set_text_res": (2,),
    "show_message_res": (0,),
    "font_select_dlg_title": (0,),
    "FdText": (0,),
    "filedlg_open": (1, 2),
    "filedlg_save": (1, 2),
    "doc_open_dialog": (1, 2),
    "doc_save_dialog": (1, 2),
    "doc_import_name": (3,),
    "dlg_import_name": (3,),
    "dlg_input_value": (1, 2),
    "doc_input_value": (1, 2),
}

# Records whose tables hold string ids: record -> positions of the fields
# (a field that is an array counts with all its elements). A new table of
# string ids adds its record here.
TABLES = {
    "PanelRow": (4,),  # id, type, flags, value, tooltip, width, gap
    "ItemDef": (2,),  # the plot window's panels: id, type, text, image, width, flags
    "FieldTemplate": (7,),  # the spacing editor's fields: ..., label, limit
    "GradModeRow": (2, 3),  # a gradient mode's name and its parameters' labels
    "SlicePatternRow": (2,),  # a slice pattern's parameters' labels
}

STRING_MIN = 1000  # ids below are controls, menus and counts, not strings
RANGE_WORDS = ("NAMES", "BASE", "FIRST")

STRING_LINE = re.compile(r'^\s*string\s+(\d+)\s')
CONSTANT = re.compile(r"\b([A-Za-z_]\w*)\s*=\s*(0x[0-9A-Fa-f]+|\d+)\b(?!\s*[+\-*/<|&])")
DEFINE = re.compile(r"^\s*#\s*define\s+([A-Za-z_]\w*)\s+\(?(0x[0-9A-Fa-f]+|\d+)\)?\s*(?://.*)?$", re.M)
STR_ARRAY = re.compile(r"\b([A-Z0-9_]*STR[A-Z0-9_]*)\s*\[[^\]]*\]\s*=?\s*\{")
FUNCTION = re.compile(r"\b([A-Za-z_]\w*)\s*\(([^()]*)\)\s*(?:const\s*)?\{")
WORD = re.compile(r"[A-Za-z_]\w*|\d+")


def resource_strings(root):
    ids = set()
    folder = os.path.join(root, "resources")
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".res"):
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            for line in f:
                m = STRING_LINE.match(line)
                if m:
                    ids.add(int(m.group(1)))
    return ids


def source_files(root):
    for folder in SOURCE_FOLDERS:
        for base, dirs, files in os.walk(os.path.join(root, folder)):
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
            for f in sorted(files):
                if f.endswith(SOURCE_ENDINGS):
                    yield os.path.join(base, f)


def without_comments(text):
    """The text with comments and the insides of quoted texts blanked (lines kept)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + re.sub(r"[^\n]", " ", text[i + 1:j]) + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def constants_of(text):
    found = {}
    for m in CONSTANT.finditer(text):
        found.setdefault(m.group(1), int(m.group(2), 0))
    for m in DEFINE.finditer(text):
        found.setdefault(m.group(1), int(m.group(2), 0))
    return found


def call_arguments(text, start):
    """The arguments of the call whose '(' is at start, and where each begins."""
    depth, args, begin, i = 0, [], start + 1, start
    while i < len(text):
        c = text[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append((text[begin:i], begin))
                return args
        elif c == "," and depth == 1:
            args.append((text[begin:i], begin))
            begin = i + 1
        i += 1
    return args


def argument_ids(arg, names):
    """The string ids an argument names: numbers and constants, unless it is a sum (a range)."""
    if re.search(r"[+\-*/]", arg) or '"' in arg:
        return []
    ids = []
    for w in WORD.findall(arg):
        if w.isdigit():
            ids.append(int(w))
        elif w in names:
            ids.append(names[w])
    return ids


def block_end(text, at):
    """Where the bracketed block opening at `at` closes."""
    depth = 0
    for i in range(at, len(text)):
        if text[i] in "([{":
            depth += 1
        elif text[i] in ")]}":
            depth -= 1
            if depth == 0:
                return i
    return len(text)


def top_level_parts(inner):
    """The parts of a bracketed list's inside, split at its own commas."""
    parts, depth, begin = [], 0, 0

    def take(end):
        part = inner[begin:end]
        parts.append((part, begin + len(part) - len(part.lstrip())))

    for i, c in enumerate(inner):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            take(i)
            begin = i + 1
    if inner[begin:].strip():
        take(len(inner))
    return parts


def calls(text, loaders):
    """(name, arguments) of every call of a loader, declarations left out."""
    if not loaders:
        return
    pattern = re.compile(r"(?<![\w.:>])(" + "|".join(sorted(loaders)) + r")\s*\(")
    for m in pattern.finditer(text):
        before = text[max(0, m.start() - 40):m.start()]
        if re.search(r"(\bint|\bvoid|\bstd::string|\bbool|\bWINDOW|\bchar\s*\*|\bauto)\s*$", before):
            continue
        yield m.group(1), call_arguments(text, m.end() - 1)


def wrappers(text, loaders):
    """The functions of a file that hand one of their int parameters to a loader: name -> positions."""
    found = {}
    for m in FUNCTION.finditer(text):
        params = [p.strip() for p in m.group(2).split(",")] if m.group(2).strip() else []
        ints = {}
        for k, p in enumerate(params):
            pm = re.match(r"(?:const\s+)?(?:int|int32_t|long|intptr_t)\s+(\w+)(?:\s*=.*)?$", p)
            if pm:
                ints[pm.group(1)] = k
        if not ints or m.group(1) in loaders or m.group(1) in ("if", "for", "while", "switch"):
            continue
        body = text[m.end() - 1:block_end(text, m.end() - 1) + 1]
        for name, args in calls(body, loaders):
            for pos in loaders[name]:
                if pos < len(args) and args[pos][0].strip() in ints:
                    found.setdefault(m.group(1), set()).add(ints[args[pos][0].strip()])
    return {k: tuple(sorted(v)) for k, v in found.items()}


def table_rows(text, record):
    """(fields, where) of the rows of every table of `record` in the text."""
    start = re.compile(r"(?:\b" + record + r"\s+\w+\s*\[[^\]]*\]|array\s*<\s*" + record +
                       r"\s*,[^>]*>\s*\w+)\s*=?\s*\{")
    for m in start.finditer(text):
        open_at = m.end() - 1
        inner_at = open_at + 1
        inner = text[inner_at:block_end(text, open_at)]
        # std::array's rows stand in one more pair of braces
        if inner.strip().startswith("{") and "array" in m.group(0):
            first = inner.index("{")
            inner_at += first + 1
            inner = text[inner_at:block_end(text, inner_at - 1)]
        for row, at in top_level_parts(inner):
            row_start = row.find("{")
            if row_start < 0:
                continue
            body = row[row_start + 1:row.rfind("}")]
            yield top_level_parts(body), inner_at + at + row_start + 1


def loaded_ids(root):
    """(id, file, line, how) of every string the sources load."""
    texts = {}
    global_names = {}
    for path in source_files(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            texts[path] = without_comments(f.read())
    for path, text in texts.items():
        for name, value in constants_of(text).items():
            global_names.setdefault(name, value)
    found = []
    for path, text in texts.items():
        rel = os.path.relpath(path, root)
        names = dict(global_names)
        own = constants_of(text)
        names.update(own)
        line_of = lambda at: text.count("\n", 0, at) + 1  # noqa: E731
        loaders = dict(LOADERS)
        while True:
            more = {k: v for k, v in wrappers(text, loaders).items() if k not in loaders}
            if not more:
                break
            loaders.update(more)
        pattern = re.compile(r"(?<![\w.:>])(" + "|".join(sorted(loaders)) + r")\s*\(")
        for m in pattern.finditer(text):
            before = text[max(0, m.start() - 40):m.start()]
            if re.search(r"(\bint|\bvoid|\bstd::string|\bbool|\bWINDOW|\bchar\s*\*|\bauto)\s*$", before):
                continue
            args = call_arguments(text, m.end() - 1)
            for pos in loaders[m.group(1)]:
                if pos < len(args):
                    for sid in argument_ids(args[pos][0], names):
                        found.append((sid, rel, line_of(args[pos][1]), m.group(1)))
        for m in CONSTANT.finditer(text):
            name, value = m.group(1), int(m.group(2), 0)
            if "STR" in name.split("_") and value >= STRING_MIN and not any(w in name for w in RANGE_WORDS):
                found.append((value, rel, line_of(m.start()), "constant " + name))
        for m in STR_ARRAY.finditer(text):
            if any(w in m.group(1) for w in RANGE_WORDS):
                continue
            for part, at in top_level_parts(text[m.end():block_end(text, m.end() - 1)]):
                for sid in argument_ids(part, names):
                    found.append((sid, rel, line_of(m.end() + at), "table " + m.group(1)))
        for record, positions in TABLES.items():
            for fields, at in table_rows(text, record):
                for pos in positions:
                    if pos < len(fields):
                        part, off = fields[pos]
                        for piece, _ in top_level_parts(part.strip().strip("{}")):
                            for sid in argument_ids(piece, names):
                                found.append((sid, rel, line_of(at + off), record + " row"))
    return [f for f in found if f[0] >= STRING_MIN]


def missing(root):
    defined = resource_strings(root)
    return sorted({f for f in loaded_ids(root) if f[0] not in defined}, key=lambda f: (f[1], f[2], f[0]))


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    lost = missing(root)
    for sid, path, line, how in lost:
        print("%s:%d: string %d (%s) is not in resources/*.res" % (path, line, sid, how))
    if lost:
        print("%d string ids the program loads are missing from the resources" % len(lost))
        return 1
    print("every string id the program loads is in the resources (%d loads)" % len(loaded_ids(root)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
