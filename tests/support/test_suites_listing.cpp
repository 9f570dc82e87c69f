// How ctest learns and runs the tests: every suite of GoogleTest's listing
// becomes one test that runs only that suite (tests/gtest_suites.cmake),
// typed and parameterised suites included, and an executable whose listing
// fails becomes a failing test instead of vanishing; every entry of the
// tree runs in fresh directories of its own (tests/support/isolate.sh).
#include "files.h"
#include "run_tool.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

struct Listing {
    std::string dir = test_files::make_scratch_dir("suites");
    ~Listing() { test_files::remove_scratch_dir(dir); }
    // What ctest would add for an executable printing `listing` and ending
    // with `code`.
    std::string tests_for(const std::string& listing, int code)
    {
        const std::string exe = dir + "/fake_exe", inc = dir + "/inc.cmake";
        test_files::spit(exe, "#!/bin/sh\ncat <<'EOF'\n" + listing + "EOF\nexit " + std::to_string(code) + "\n");
        chmod(exe.c_str(), 0755);
        test_files::spit(inc, "set(SUITES_EXE [=[" + exe + "]=])\nset(SUITES_TARGET test_fake)\n"
                              "set(SUITES_LIST [=[" + dir + "/list.cmake]=])\nset(SUITES_ENV A=1)\n"
                              "set(SUITES_LAUNCHER [=[launch]=] [=[root]=])\n"
                              "macro(add_test)\n  message(\"add_test ${ARGV}\")\nendmacro()\n"
                              "macro(set_tests_properties)\nendmacro()\n"
                              "include([=[" MORVEK_SOURCE_DIR "/tests/gtest_suites.cmake]=])\n");
        int st = 0;
        std::string out = run_tool::run_output("cmake -P " + run_tool::shell_quoted(inc) + " 2>&1", &st);
        std::remove((dir + "/list.cmake").c_str());
        return out;
    }
};

TEST(SuitesListing, EverySuiteIsOneTestOfItsOwn)
{
    Listing l;
    std::string out = l.tests_for("Formats.\n"
                                  "  Png\n"
                                  "  Jpeg\n"
                                  "Decoders/Formats.\n"
                                  "  Same/png_rgb  # GetParam() = 48-byte object <00>\n"
                                  "Typed/0.  # TypeParam = int\n"
                                  "  Works\n",
                                  0);
    for (const char* want : {"add_test test_fake.Formats;launch;root;", "--gtest_filter=Formats.*",
                             "add_test test_fake.Decoders/Formats;", "--gtest_filter=Decoders/Formats.*",
                             "add_test test_fake.Typed/0;", "--gtest_filter=Typed/0.*"}) {
        EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
    }
    size_t n = 0;
    for (size_t at = out.find("add_test"); at != std::string::npos; at = out.find("add_test", at + 1)) n++;
    EXPECT_EQ(n, 3u) << out;
}

TEST(SuitesListing, AListingThatFailsIsAFailingTest)
{
    Listing l;
    std::string out = l.tests_for("", 1);
    EXPECT_NE(out.find("add_test test_fake.listing;launch;root;"), std::string::npos) << out;
    EXPECT_NE(out.find("--gtest_list_tests"), std::string::npos) << out;
}

// What one entry of the tree sees, run through the isolation: its
// environment's directories, printed by the shell, and what it finds in
// its temporary directory and home.
struct Isolated {
    std::string root = test_files::make_scratch_dir("isolate");
    ~Isolated() { test_files::remove_scratch_dir(root); }
    std::string run(const std::string& script, int* status, const std::string& args = "")
    {
        const std::string cmd = "MORVEK_TEST_ROOT= " MORVEK_SOURCE_DIR "/tests/support/isolate.sh " +
                                run_tool::shell_quoted(root) + " sh -c " + run_tool::shell_quoted(script) + " " +
                                args + " 2>&1";
        int st = 0;
        std::string out = run_tool::run_output(cmd, &st);
        *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return out;
    }
    // The entries left under the root.
    std::string left()
    {
        int st = 0;
        return run_tool::run_output("ls -A " + run_tool::shell_quoted(root), &st);
    }
};

TEST(Isolation, EveryRunHasFreshEmptyDirectoriesOfItsOwn)
{
    Isolated iso;
    const char* show = "for v in TMPDIR TEST_TMPDIR HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME "
                       "XDG_STATE_HOME XDG_RUNTIME_DIR; do eval echo $v=\\$$v; done; "
                       "echo found=$(ls -A \"$TMPDIR\")$(ls -A \"$HOME\"); "
                       "echo runtime=$(stat -c %a \"$XDG_RUNTIME_DIR\"); echo display=${DISPLAY-none}; "
                       "echo xvfb=$(command -v xvfb-run); "
                       "touch \"$TMPDIR/left-behind\" \"$HOME/.left-behind\"";
    int status = -1;
    const std::string first = iso.run(show, &status);
    ASSERT_EQ(status, 0) << first;
    EXPECT_EQ(iso.left(), "") << "a passed run leaves nothing";
    const std::string second = iso.run(show, &status);
    ASSERT_EQ(status, 0) << second;
    EXPECT_NE(first, second) << "two runs share their directories";
    for (const std::string& out : {first, second}) {
        for (const char* var : {"TMPDIR=", "TEST_TMPDIR=", "HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=",
                                "XDG_CACHE_HOME=", "XDG_STATE_HOME=", "XDG_RUNTIME_DIR="})
            EXPECT_NE(out.find(std::string(var) + iso.root + "/"), std::string::npos) << var << "\n" << out;
        EXPECT_NE(out.find("found=\n"), std::string::npos) << "the directories start empty\n" << out;
        EXPECT_NE(out.find("runtime=700\n"), std::string::npos) << out;
        EXPECT_NE(out.find("display=none\n"), std::string::npos) << "the caller's display is not the test's\n" << out;
        EXPECT_NE(out.find("xvfb=" MORVEK_SOURCE_DIR "/tests/support/bin/xvfb-run\n"), std::string::npos)
            << "a display number of its own\n" << out;
    }
}

TEST(Isolation, AFailedRunKeepsItsDirectoriesAndItsCode)
{
    struct Case {
        const char* script;
        int code;
        bool kept;
    };
    for (const Case& c : {Case{"touch \"$TMPDIR/x\"; exit 3", 3, true}, Case{"exit 77", 77, false},
                          Case{"kill -SEGV $$", 128 + 11, true}}) {
        Isolated iso;
        int status = -1;
        const std::string out = iso.run(c.script, &status);
        EXPECT_EQ(status, c.code) << c.script << "\n" << out;
        EXPECT_EQ(!iso.left().empty(), c.kept) << c.script << "\n" << out;
        if (c.kept) {
            EXPECT_NE(out.find("kept in " + iso.root + "/"), std::string::npos) << out;
        }
    }
}

// What an entry keeps for a look goes to an output folder under its run's
// root: two runs side by side, each with a root of its own, never write
// into one folder or read each other's screenshots and reports.
TEST(Isolation, OutputFoldersLieUnderTheRunsOwnRoot)
{
    Isolated a, b;
    const char* job = "echo out=$0 other=$1; touch \"$0/shot.png\"";
    const std::string args = "@out@/job-out x@out@/kept";
    int status = -1;
    const std::string first = a.run(job, &status, args);
    ASSERT_EQ(status, 0) << first;
    const std::string second = b.run(job, &status, args);
    ASSERT_EQ(status, 0) << second;
    EXPECT_NE(first.find("out=" + a.root + "/out/job-out other=x@out@/kept\n"), std::string::npos) << first;
    EXPECT_NE(second.find("out=" + b.root + "/out/job-out other=x@out@/kept\n"), std::string::npos) << second;
    struct stat st {};
    EXPECT_EQ(stat((a.root + "/out/job-out/shot.png").c_str(), &st), 0) << "the output is kept after a pass";
    EXPECT_EQ(stat((b.root + "/out/job-out/shot.png").c_str(), &st), 0);
}

// Every entry that ctest runs in this build tree goes through the isolation,
// the suites of the test executables and the real-window scripts alike.
TEST(Isolation, EveryEntryOfTheTreeRunsIsolated)
{
    if (!run_tool::on_path("ctest") || !run_tool::on_path("python3")) {
        if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true") FAIL() << "ctest or python3 missing";
        GTEST_SKIP() << "ctest or python3 missing";
    }
    const std::string check =
        "import json, sys\n"
        "tests = json.load(sys.stdin)['tests']\n"
        "bad = [t['name'] for t in tests if not t.get('command') or "
        "not t['command'][0].endswith('/tests/support/isolate.sh')]\n"
        // A folder of the build tree named in a command (after the isolation
        // and its root) is one that two runs at once would share (the tree
        // itself, which the installation reads, aside): outputs go to the
        // run's own root (@out@).
        "import os\n"
        "tree = sys.argv[1]\n"
        "bad += [t['name'] + ':' + a for t in tests for a in t.get('command', [])[2:] "
        "if a.startswith(tree + '/') and not os.path.isfile(a)]\n"
        "print(len(tests), *bad)\n";
    int st = 0;
    const std::string out = run_tool::run_output(
        "cd " + run_tool::shell_quoted(MORVEK_BINARY_DIR) + " && ctest --show-only=json-v1 | python3 -c " +
            run_tool::shell_quoted(check) + " " + run_tool::shell_quoted(MORVEK_BINARY_DIR),
        &st);
    ASSERT_EQ(st, 0) << out;
    const long entries = std::atol(out.c_str());
    EXPECT_GT(entries, 100) << out;
    EXPECT_EQ(out.find(' '), std::string::npos)
        << "entries run without their own directories or writing into the build tree: " << out;
}

}  // namespace
