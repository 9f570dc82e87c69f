// How ctest learns the suites of a test executable (tests/gtest_suites.cmake):
// every suite of GoogleTest's listing becomes one test that runs only that
// suite, typed and parameterised suites included, and an executable whose
// listing fails becomes a failing test instead of vanishing.
#include "files.h"
#include "run_tool.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

struct Listing {
    std::string dir;
    Listing()
    {
        char t[] = "/tmp/morvek-suites-XXXXXX";
        if (mkdtemp(t)) dir = t;
    }
    ~Listing()
    {
        int st = 0;
        run_tool::run_output("rm -rf " + run_tool::shell_quoted(dir), &st);
    }
    // What ctest would add for an executable printing `listing` and ending
    // with `code`.
    std::string tests_for(const std::string& listing, int code)
    {
        const std::string exe = dir + "/fake_exe", inc = dir + "/inc.cmake";
        test_files::spit(exe, "#!/bin/sh\ncat <<'EOF'\n" + listing + "EOF\nexit " + std::to_string(code) + "\n");
        chmod(exe.c_str(), 0755);
        test_files::spit(inc, "set(SUITES_EXE [=[" + exe + "]=])\nset(SUITES_TARGET test_fake)\n"
                              "set(SUITES_LIST [=[" + dir + "/list.cmake]=])\nset(SUITES_ENV A=1)\n"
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
    for (const char* want : {"add_test test_fake.Formats;", "--gtest_filter=Formats.*",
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
    EXPECT_NE(out.find("add_test test_fake.listing;"), std::string::npos) << out;
    EXPECT_NE(out.find("--gtest_list_tests"), std::string::npos) << out;
}

}  // namespace
