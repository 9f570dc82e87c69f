#!/usr/bin/env python3
"""The type name check on small fixtures written into $TMPDIR.

The fault it exists for: two files each define `struct OutlinePoint` and
use `std::vector<OutlinePoint>`. The pair is compiled, and its objects show
that both files emit the same weak vector functions, which the linker
merges into one copy for records of different sizes; the check fails on
the pair, naming the record in both files. With each record in an
anonymous namespace the functions are the files' own and the check passes.
Then the cases the scan must get right."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_type_names  # noqa: E402

OUTLINE_A = """#include <vector>
%s
struct OutlinePoint {
    int x, y;
};
%s
int first_count(int n)
{
    std::vector<OutlinePoint> v;
    for (int i = 0; i < n; ++i) v.push_back({i, i});
    return (int)v.size();
}
"""

OUTLINE_B = """#include <vector>
%s
struct OutlinePoint {
    double x, y;
    unsigned char flags;
};
%s
int second_count(int n)
{
    std::vector<OutlinePoint> v;
    for (int i = 0; i < n; ++i) v.push_back({1.0 * i, 0.0, 0});
    return (int)v.size();
}
"""


def compiler():
    for name in (os.environ.get("CXX"), "c++", "g++", "clang++"):
        if name and shutil.which(name):
            return name
    return None


class TypeNameFixture(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="typenames-", dir=os.environ.get("TMPDIR"))
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def write(self, name, text):
        path = os.path.join(self.dir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def check(self, *paths):
        return check_type_names.scan(list(paths))

    def shared_vector_symbols(self, *paths):
        """The weak (shared between objects) symbols of std::vector over an
        OutlinePoint that every one of the compiled files defines."""
        cxx = compiler()
        if not cxx:
            if os.environ.get("CI") == "true":
                self.fail("no C++ compiler")
            self.skipTest("no C++ compiler")
        common = None
        for path in paths:
            obj = path + ".o"
            subprocess.run([cxx, "-std=c++20", "-O0", "-c", path, "-o", obj], check=True)
            out = subprocess.run(["nm", "-C", "--defined-only", obj], check=True,
                                 capture_output=True, text=True).stdout
            weak = {line.split(None, 2)[2] for line in out.splitlines()
                    if line.split(None, 2)[1:2] and line.split(None, 2)[1] in "WVu"
                    and "vector<OutlinePoint" in line}
            common = weak if common is None else common & weak
        return common

    def test_two_files_defining_one_record_name_fail_and_share_code(self):
        a = self.write("a.cpp", OUTLINE_A % ("", ""))
        b = self.write("b.cpp", OUTLINE_B % ("", ""))
        self.assertTrue(self.shared_vector_symbols(a, b),
                        "the fixture must show the linker's sharing")
        local, twice = self.check(a, b)
        self.assertEqual(sorted(n for _, _, n in local), ["OutlinePoint", "OutlinePoint"])
        self.assertEqual(list(twice), ["OutlinePoint"])
        self.assertEqual(sorted(os.path.basename(p) for p, _ in twice["OutlinePoint"]),
                         ["a.cpp", "b.cpp"])
        self.assertEqual(check_type_names.main(["check", "--files", a, b]), 1)

    def test_records_in_anonymous_namespaces_pass_and_share_nothing(self):
        a = self.write("a.cpp", OUTLINE_A % ("namespace {", "}  // namespace"))
        b = self.write("b.cpp", OUTLINE_B % ("namespace {", "}  // namespace"))
        self.assertEqual(self.shared_vector_symbols(a, b), set())
        self.assertEqual(self.check(a, b), ([], {}))
        self.assertEqual(check_type_names.main(["check", "--files", a, b]), 0)

    def test_scan_cases(self):
        # (files {name: text}, names local with external linkage, names twice)
        cases = [
            # A header's record, defined once and used by two files, is sound.
            ({"p.h": "#pragma once\nnamespace geo {\nstruct Point { int x; };\n}\n",
              "a.cpp": '#include "p.h"\nint f(geo::Point p) { return p.x; }\n',
              "b.cpp": '#include "p.h"\nint g(geo::Point p) { return p.x; }\n'}, [], []),
            # One name in two named namespaces is two names.
            ({"a.cpp": "namespace one {\nnamespace {\nstruct Run { int n; };\n}\n}\n",
              "b.cpp": "namespace two { namespace { struct Run { int n; }; } }\n"}, [], []),
            # Records in a named namespace of two files collide.
            ({"a.h": "namespace w { class Walk { int n; }; }\n",
              "b.h": "namespace w {\ntemplate <typename T>\nclass Walk : public T {\n};\n}\n"},
             [], ["w::Walk"]),
            # Records inside functions and records have no linkage of their own;
            # a nested record defined outside its class is its class's member.
            ({"a.cpp": "void f() {\n  struct Box { int a; };\n  Box b{};\n}\n"
                       "namespace {\nstruct Outer { struct Inner; };\n}\n"
                       "struct Outer::Inner { int x; };\n",
              "b.cpp": "static int g() { struct Box { double a; }; return sizeof(Box); }\n"}, [], []),
            # A header that names the record (an opaque handle) makes it shared.
            ({"h.h": "typedef struct Slist* SLIST;\n",
              "a.cpp": "struct Slist { int n; };\n"}, [], []),
            # Comments, strings and preprocessor lines do not count; enums do.
            ({"a.cpp": '// struct Fake { };\nconst char* s = "struct Fake2 {";\n'
                       "#define MAKE struct Fake3 {\n"
                       "enum class Mode : unsigned char { A, B };\n"
                       "extern \"C\" {\nunion Cell { int i; float f; };\n}\n"},
             ["Cell", "Mode"], []),
            # A function returning a record is no record definition.
            ({"a.cpp": "namespace {\nstruct Pair { int a; };\n}\n"
                       "struct Pair make_pair_of(int a) { return Pair{a}; }\n"}, [], []),
        ]
        for number, (files, local_names, twice_names) in enumerate(cases):
            sub = os.path.join(self.dir, "case%d" % number)
            paths = [self.write(os.path.join(sub, n), t) for n, t in files.items()]
            local, twice = self.check(*paths)
            with self.subTest(case=number):
                self.assertEqual(sorted(n for _, _, n in local), local_names)
                self.assertEqual(sorted(twice), twice_names)

    def test_the_program_tree_is_read(self):
        root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
        files = check_type_names.program_files(root)
        self.assertTrue(any(f.endswith(os.path.join("geometry", "overlay.cpp")) for f in files))
        self.assertFalse(any(os.sep + "tests" + os.sep in f for f in files))


if __name__ == "__main__":
    unittest.main(verbosity=2)
