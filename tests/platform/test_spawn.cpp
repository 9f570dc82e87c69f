// Starting outside programs: real children that report what they got,
// and the background reaping that must leave other children alone.
#include "platform/os/spawn.h"

#include "../support/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class Spawn : public ::testing::Test {
  protected:
    std::string dir;
    void SetUp() override
    {
        dir = test_files::make_scratch_dir("spawn");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { test_files::remove_scratch_dir(dir); }

    // The text a started shell wrote to `name` (written beside and renamed,
    // so it is whole once it is there); empty when it never came.
    std::string result(const std::string& name)
    {
        const std::string path = dir + "/" + name;
        for (int i = 0; i < 400 && !test_files::exists(path); ++i) usleep(10000);
        return test_files::slurp(path);
    }
    // A shell command that writes its output to `name` in the scratch
    // directory.
    std::vector<std::string> shell(const std::string& command, const std::string& name)
    {
        const std::string out = dir + "/" + name;
        return {"/bin/sh", "-c", "{ " + command + "; } > '" + out + ".part' && mv '" + out + ".part' '" + out + "'"};
    }
};

// A descriptor some library left open without close-on-exec does not reach
// the started program: it gets standard input, output and error only.
TEST_F(Spawn, TheProgramInheritsOnlyTheStandardDescriptors)
{
    // Far above what the shell uses for its own redirections.
    const int opened = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(opened, 0);
    const int leaked = fcntl(opened, F_DUPFD, 50);
    close(opened);
    ASSERT_GE(leaked, 50);
    const std::string fd = std::to_string(leaked);
    ASSERT_EQ(os_spawn(shell("if [ -e /proc/self/fd/" + fd + " ]; then echo offen; else echo zu; fi", "fds"), ""),
              0);
    EXPECT_EQ(result("fds"), "zu\n");
    close(leaked);
}

// Only an absolute program path starts: a bare name would be looked for in
// the start directory.
TEST_F(Spawn, ARelativeProgramIsRefused)
{
    test_files::spit(dir + "/true", "#!/bin/sh\ntouch ran\n");
    chmod((dir + "/true").c_str(), 0755);
    EXPECT_EQ(os_spawn({"true"}, dir), -1);
    EXPECT_EQ(os_spawn({"./true"}, dir), -1);
    EXPECT_EQ(os_spawn({}, dir), -1);
    ASSERT_EQ(os_spawn(shell("echo fertig", "done"), dir), 0);
    EXPECT_EQ(result("done"), "fertig\n");
    EXPECT_FALSE(test_files::exists(dir + "/ran"));
}

// A child that other code starts and waits for is its own: the background
// reaping of started programs does not take it away, and a SIGCHLD leaves
// errno as it was.
TEST_F(Spawn, ReapingLeavesOtherChildrenAndErrnoAlone)
{
    ASSERT_EQ(os_spawn(shell("echo da", "first"), ""), 0);  // the reaping is in place
    EXPECT_EQ(result("first"), "da\n");
    int gone[2];
    ASSERT_EQ(pipe(gone), 0);
    const pid_t own = fork();
    ASSERT_GE(own, 0);
    if (own == 0) _exit(7);
    close(gone[1]);
    char c;
    while (read(gone[0], &c, 1) > 0) {
    }
    close(gone[0]);
    // The child has ended; give its SIGCHLD time to arrive and be handled.
    usleep(200000);
    int status = 0;
    ASSERT_EQ(waitpid(own, &status, 0), own) << "the child was reaped by someone else";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);

    errno = EDOM;
    raise(SIGCHLD);
    EXPECT_EQ(errno, EDOM);
}

}  // namespace
