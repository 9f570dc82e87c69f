#!/usr/bin/env python3
"""The string check on small fixture trees written into $TMPDIR: a tree whose
loaded strings are all in its resources passes; a string loaded by every
way the program loads one (a loader's id argument as a number or a named
constant, both sides of a choice, a file's own wrapper of a loader, a
constant or an array named STR, a panel's or a dialog's table) fails when
the resources lack it, naming its file and line; ranges, texts, comments
and ids below 1000 are passed over."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_strings  # noqa: E402

RESOURCES = (
    'string 2101 "Öffnen"\n'
    'string 2102 "Sichern als ..."\n'
    '# string 2999 "a comment defines nothing"\n'
    'string 5500 "Neues Dokument"\n')

BASE = {
    "resources/base.res": RESOURCES,
    "ui/open.cpp": (
        "namespace {\n"
        "constexpr int STR_OPEN = 2101;  // string 2999 in a comment is no load\n"
        "}\n"
        "void open() { dlg_message_res(STR_OPEN); sys_load_text(2102); }\n"
        "void texts() { dlg_message(\"2999 items\"); sys_load_text(STR_NAMES_BASE + 3); }\n"
        "constexpr int STR_NAMES_BASE = 5600;\n"
        "const int sizes[] = {4096, 8192};\n"),
    "ui/panel.cpp": (
        "constexpr std::array<PanelRow, 1> rows{{\n"
        "    {1000, PANEL_ICON_BUTTON, 0x90, 60, 5500, 0, 0},\n"
        "}};\n"),
}


def run(**edits):
    files = dict(BASE)
    files.update({k.replace("__", "/").replace("_dot_", "."): v for k, v in edits.items()})
    root = tempfile.mkdtemp(prefix="strings-", dir=os.environ.get("TMPDIR"))
    try:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        return [(sid, path, line) for sid, path, line, _ in check_strings.missing(root)]
    finally:
        shutil.rmtree(root)


class StringCheck(unittest.TestCase):
    def test_a_tree_whose_strings_are_all_there_passes(self):
        self.assertEqual(run(), [])

    def test_every_way_of_loading_a_missing_string_fails_naming_its_line(self):
        cases = [
            ("a number", "void f() {\n  sys_load_text(2301);\n}\n", [(2301, 2)]),
            ("a constant of its own file",
             "constexpr int STR_ROTATE = 2301;\nvoid f() {\n  dlg_message_res(STR_ROTATE);\n}\n",
             [(2301, 1), (2301, 3)]),
            ("a constant of an enum",
             "enum { MSG_GONE = 2302 };\nvoid f() {\n  dlg_message_res_value(MSG_GONE, \"x\");\n}\n",
             [(2302, 3)]),
            ("both sides of a choice",
             "constexpr int A = 2101, B = 2303;\nvoid f(bool s) {\n  dlg_input_value(doc, s ? A : B, -1, &v);\n}\n",
             [(2303, 3)]),
            ("the id after other arguments",
             "void f() {\n  textfmt_res(out, sizeof out, 2304, \"%s\", x);\n}\n", [(2304, 2)]),
            ("a file's own wrapper",
             "static std::string text_of(int id) { return sys_load_text(id); }\n"
             "void f() {\n  show(text_of(2305));\n}\n", [(2305, 3)]),
            ("a wrapper of a wrapper",
             "static std::string one(int id) { return sys_load_text(id); }\n"
             "static void two(WINDOW w, int which) { set(w, one(which)); }\n"
             "void f() {\n  two(w, 2306);\n}\n", [(2306, 4)]),
            ("a constant named STR that nothing loads yet", "constexpr int DIGI_STR_WRITE = 2148;\n",
             [(2148, 1)]),
            ("an array named STR", "constexpr int STR_KIND[] = {2101,\n 2307};\n", [(2307, 2)]),
            ("a panel row's tooltip",
             "const PanelRow rows[2] = {\n  {1, PANEL_ICON_BUTTON, 0x10, 7, 5501, 0, 0},\n"
             "  {2, PANEL_IMAGE, 0, 8, 0, 0, 0},\n};\n", [(5501, 2)]),
        ]
        for what, text, want in cases:
            with self.subTest(what):
                self.assertEqual(run(ui__more_dot_cpp=text), [(sid, "ui/more.cpp", line) for sid, line in want])

    def test_ranges_texts_and_small_numbers_are_passed_over(self):
        text = ("void f(int n) {\n"
                "  sys_load_text(5100 + n);\n"
                "  dlg_message_res(\"2308\");\n"
                "  // sys_load_text(2309);\n"
                "  xvt_res_get_str(12, buf, 10);\n"
                "}\n"
                "int sys_load_text(int id);\n")
        self.assertEqual(run(ui__more_dot_cpp=text), [])

    def test_the_converter_is_not_the_program(self):
        self.assertEqual(run(fontconv__conv_dot_cpp="void f() { sys_load_text(2310); }\n"), [])


if __name__ == "__main__":
    unittest.main()
