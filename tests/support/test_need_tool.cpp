// The tests' own rule for outside tools: a missing tool skips a test with
// its reason, but fails it in continuous integration (CI=true), in the
// GoogleTest suites and in the shell tests alike.
#include "env_var.h"
#include "need_tool.h"
#include "run_tool.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

namespace {

void check_for(const char* tool)
{
    NEED_TOOL(run_tool::on_path(tool), tool << " (package morvek-test-tool)");
}

// What a check for the tool reports, caught before it reaches the running
// test.
void check_into(const char* tool, testing::TestPartResultArray& results)
{
    testing::ScopedFakeTestPartResultReporter catcher(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    check_for(tool);
}

struct CiCase {
    const char* ci;  // value of CI, null: unset
    bool fails;      // else the test is skipped
};

const CiCase ci_cases[] = {{"true", true}, {nullptr, false}, {"false", false}, {"", false}, {"1", false}};

TEST(NeedTool, AMissingToolFailsUnderCiAndSkipsElsewhere)
{
    for (const CiCase& c : ci_cases) {
        SCOPED_TRACE(c.ci ? c.ci : "(unset)");
        EnvVar ci("CI", c.ci);
        testing::TestPartResultArray r;
        check_into("morvek-no-such-tool", r);
        ASSERT_EQ(r.size(), 1);
        const testing::TestPartResult& p = r.GetTestPartResult(0);
        EXPECT_EQ(p.fatally_failed(), c.fails);
        EXPECT_EQ(p.skipped(), !c.fails);
        EXPECT_NE(std::string(p.message()).find("morvek-no-such-tool (package morvek-test-tool)"), std::string::npos)
            << p.message();
        // a tool that is there lets the test go on, in CI or not
        testing::TestPartResultArray there;
        check_into("sh", there);
        EXPECT_EQ(there.size(), 0);
    }
}

// The shell tests' helper: exit 77 (ctest's skip) outside CI, 1 under
// CI=true, 0 when every tool is there; the reason on standard error.
TEST(NeedTool, ShellTestsEndTheSameWay)
{
    const std::string helper = std::string(MORVEK_SOURCE_DIR) + "/tests/support/need_tool.sh";
    struct {
        const char* ci;
        const char* tools;
        int code;
    } cases[] = {
        {"true", "sh morvek-no-such-tool", 1},
        {nullptr, "sh morvek-no-such-tool", 77},
        {"false", "morvek-no-such-tool", 77},
        {"true", "sh cat", 0},
        {nullptr, "sh", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ci ? c.ci : "(unset)") + ": " + c.tools);
        EnvVar ci("CI", c.ci);
        int status = 0;
        std::string out = run_tool::run_output(
            "sh -c '. " + helper + " && need_tool " + c.tools + " && echo went on' 2>&1", &status);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.code) << out;
        EXPECT_EQ(out.find("went on") != std::string::npos, c.code == 0) << out;
        if (c.code != 0) {
            EXPECT_NE(out.find("missing: morvek-no-such-tool"), std::string::npos) << out;
        }
    }
}

}  // namespace
