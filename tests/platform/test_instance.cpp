// Single instance and hand-over: real processes on a real local socket.
#include "platform/os/instance.h"
#include "tests/support/files.h"

#include "platform/os/bytes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../support/env_var.h"

namespace {

// Points XDG_RUNTIME_DIR at a fresh private directory (or removes it) for
// one test and puts the old value back afterwards.
class RuntimeDir {
  public:
    explicit RuntimeDir(bool use, mode_t mode = 0700)
        : dir_(use ? make(mode) : std::string()), env_("XDG_RUNTIME_DIR", use ? dir_.c_str() : nullptr)
    {
    }
    ~RuntimeDir()
    {
        if (!dir_.empty()) {
            std::string cmd = "rm -rf '" + dir_ + "'";
            if (std::system(cmd.c_str()) != 0) {}
        }
    }
    const std::string& dir() const { return dir_; }

  private:
    static std::string make(mode_t mode)
    {
        std::string tmpl = test_files::temp_root() + "/morvek-rt-XXXXXX";
        std::string dir = mkdtemp(tmpl.data());
        chmod(dir.c_str(), mode);
        return dir;
    }
    std::string dir_;
    EnvVar env_;
};

// A name no other test run uses at the same time (abstract names are
// machine-wide).
std::string unique_name(const char* tag)
{
    return std::string("morvek7-test-") + tag + "-" + std::to_string(getpid());
}

// A second start in its own process: claims the name, and when it is the
// second, hands its arguments over. Exit code 0 when the first acknowledged,
// 10 when it was not the second, 20 when the hand-over failed.
pid_t start_second(const std::string& name, const InstanceArgs& args)
{
    pid_t pid = fork();
    if (pid == 0) {
        OsInstance* inst = nullptr;
        int r = os_instance_claim(name.c_str(), &inst);
        if (r != INSTANCE_SECOND) {
            os_instance_release(inst);
            _exit(10);
        }
        _exit(os_instance_send(name.c_str(), args, 5000) == 0 ? 0 : 20);
    }
    return pid;
}

int wait_exit(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

InstanceArgs sample_args()
{
    InstanceArgs a;
    a.cwd = "/home/user/Schilder 2026";
    a.args = {"/home/user/Schilder 2026/Bäckerei Müller.mor", "", "/PLUGID=7", "a b  c"};
    return a;
}

}  // namespace

TEST(InstanceWire, RoundTripKeepsEveryArgumentWhole)
{
    InstanceArgs in = sample_args(), out;
    std::vector<uint8_t> msg = os_instance_encode(in);
    ASSERT_EQ(os_instance_decode(msg.data(), msg.size(), &out), 0);
    EXPECT_EQ(out.cwd, in.cwd);
    EXPECT_EQ(out.args, in.args);

    InstanceArgs empty;
    msg = os_instance_encode(empty);
    EXPECT_EQ(msg.size(), 16u);  // magic, length, empty directory, no arguments
    out = sample_args();
    ASSERT_EQ(os_instance_decode(msg.data(), msg.size(), &out), 0);
    EXPECT_TRUE(out.cwd.empty());
    EXPECT_TRUE(out.args.empty());
}

TEST(InstanceWire, EveryTruncationIsRefused)
{
    std::vector<uint8_t> msg = os_instance_encode(sample_args());
    for (size_t n = 0; n < msg.size(); ++n) {
        std::vector<uint8_t> cut(msg.begin(), msg.begin() + n);
        // The outer length is made to agree, so the inner fields must be checked.
        if (n >= 8) put_le32(cut.data() + 4, (uint32_t)(n - 8));
        InstanceArgs out;
        EXPECT_EQ(os_instance_decode(cut.data(), cut.size(), &out), INSTANCE_ERR_PROTOCOL) << "length " << n;
    }
}

TEST(InstanceWire, LyingFieldsAreRefused)
{
    const std::vector<uint8_t> good = os_instance_encode(sample_args());
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
    } cases[] = {
        {"bad magic", 0, 0x58585858},
        {"outer length too large", 4, (uint32_t)good.size()},
        {"outer length too small", 4, 3},
        {"directory length past the end", 8, 0x7fffffff},
        {"argument count huge", 12 + (uint32_t)sample_args().cwd.size(), 0xffffffff},
        {"argument count too large for the data", 12 + (uint32_t)sample_args().cwd.size(), 1000},
        {"argument count too small", 12 + (uint32_t)sample_args().cwd.size(), 1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> msg = good;
        put_le32(msg.data() + c.offset, c.value);
        InstanceArgs out;
        EXPECT_EQ(os_instance_decode(msg.data(), msg.size(), &out), INSTANCE_ERR_PROTOCOL) << c.what;
    }
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    put_le32(trailing.data() + 4, (uint32_t)(trailing.size() - 8));
    InstanceArgs out;
    EXPECT_EQ(os_instance_decode(trailing.data(), trailing.size(), &out), INSTANCE_ERR_PROTOCOL);
}

class InstanceProcesses : public ::testing::TestWithParam<bool> {};

TEST_P(InstanceProcesses, SecondStartHandsOverAndEnds)
{
    RuntimeDir rt(GetParam());
    std::string name = unique_name("handover");
    if (GetParam()) {
        EXPECT_EQ(os_instance_address(name.c_str()), rt.dir() + "/" + name + ".sock");
    } else {
        EXPECT_EQ(os_instance_address(name.c_str())[0], '@');
    }

    OsInstance* first = nullptr;
    ASSERT_EQ(os_instance_claim(name.c_str(), &first), INSTANCE_FIRST);
    ASSERT_GE(os_instance_fd(first), 0);
    if (GetParam()) {
        struct stat st;
        ASSERT_EQ(stat((rt.dir() + "/" + name + ".sock").c_str(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }

    InstanceArgs got;
    EXPECT_EQ(os_instance_receive(first, &got, 0), 0) << "nobody has called yet";

    // Two later starts one after the other, each handing over its own vector.
    for (int round = 0; round < 2; ++round) {
        InstanceArgs sent = sample_args();
        sent.args.push_back("round " + std::to_string(round));
        pid_t pid = start_second(name, sent);
        ASSERT_GT(pid, 0);
        ASSERT_EQ(os_instance_receive(first, &got, 10000), 1);
        EXPECT_EQ(got.cwd, sent.cwd);
        EXPECT_EQ(got.args, sent.args);
        EXPECT_EQ(wait_exit(pid), 0) << "the second start ends after the first acknowledged";
    }

    // After the first ends, the next start is the first again.
    os_instance_release(first);
    OsInstance* again = nullptr;
    ASSERT_EQ(os_instance_claim(name.c_str(), &again), INSTANCE_FIRST);
    os_instance_release(again);
}

INSTANTIATE_TEST_SUITE_P(RuntimeDirAndAbstract, InstanceProcesses, ::testing::Bool());

// The display in the instance's name: an X display by its host and number
// (the screen and the local host's names left out), a Wayland display as
// given; characters a file name should not hold replaced.
TEST(InstanceDisplays, TheNameTellsDisplaysApart)
{
    struct Case {
        const char* x;
        const char* wayland;
        const char* key;
    } cases[] = {
        {nullptr, nullptr, ""},
        {":0", nullptr, "x_0"},
        {":0.1", nullptr, "x_0"},
        {"unix:0", nullptr, "x_0"},
        {"localhost:10.0", nullptr, "x_10"},
        {"werkstatt.example:3", nullptr, "xwerkstatt.example_3"},
        {"[::1]:2", nullptr, "x___1__2"},
        {nullptr, "wayland-1", "wwayland-1"},
        {":1", "/run/user/1000/wayland-0", "x_1-w_run_user_1000_wayland-0"},
    };
    RuntimeDir rt(true);
    const std::string name = unique_name("display");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.x ? c.x : "-") + " " + (c.wayland ? c.wayland : "-"));
        EnvVar x("DISPLAY", c.x), w("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(os_instance_display(), c.key);
        const std::string want = rt.dir() + "/" + name + (*c.key ? "-" : "") + c.key + ".sock";
        if (want.size() < sizeof(sockaddr_un::sun_path)) EXPECT_EQ(os_instance_address(name.c_str()), want);
    }
    // Without a runtime directory: the user and the display in the
    // abstract name; a display name too long for a name is replaced by a
    // hash of it, still one per display.
    RuntimeDir none(false);
    EnvVar x("DISPLAY", ":7");
    EXPECT_EQ(os_instance_address(name.c_str()), "@" + name + "-" + std::to_string(getuid()) + "-x_7");
    std::string shown[2];
    for (int i = 0; i < 2; ++i) {
        EnvVar w("WAYLAND_DISPLAY", (std::string(60, 'w') + char('a' + i)).c_str());
        shown[i] = os_instance_address(name.c_str());
        EXPECT_LT(shown[i].size(), 100u);
    }
    EXPECT_NE(shown[0], shown[1]);
}

// A start on another display runs on its own; a start on the same
// display (another screen of it) hands over. While instances on two
// displays run, neither is alone (os_instance_held); once the other has
// ended, the first is.
TEST_P(InstanceProcesses, AStartOnAnotherDisplayRunsOnItsOwn)
{
    RuntimeDir rt(GetParam());
    const std::string cache = test_files::temp_root() + "/cache-" + std::to_string(getpid());
    EnvVar cache_home("XDG_CACHE_HOME", cache.c_str());
    std::string name = unique_name("displays");
    EnvVar x("DISPLAY", ":91");
    OsInstance* first = nullptr;
    ASSERT_EQ(os_instance_claim(name.c_str(), &first), INSTANCE_FIRST);
    EXPECT_TRUE(os_instance_held()) << "alone";

    // Another display: its own first instance, which stays until told.
    int told[2], said[2];
    ASSERT_EQ(pipe(told), 0);
    ASSERT_EQ(pipe(said), 0);
    pid_t other = fork();
    if (other == 0) {
        setenv("DISPLAY", ":92.0", 1);
        OsInstance* inst = nullptr;
        const char answer = os_instance_claim(name.c_str(), &inst) == INSTANCE_FIRST ? 'F' : 'S';
        if (write(said[1], &answer, 1) != 1) _exit(30);
        char go = 0;
        if (read(told[0], &go, 1) != 1) _exit(31);
        os_instance_release(inst);
        _exit(answer == 'F' ? 0 : 10);
    }
    ASSERT_GT(other, 0);
    char answer = 0;
    ASSERT_EQ(read(said[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'F') << "a start on another display is the first there";
    EXPECT_FALSE(os_instance_held()) << "another display's instance runs";

    // Another screen of the first display hands over.
    InstanceArgs sent = sample_args();
    {
        EnvVar screen("DISPLAY", ":91.1");
        pid_t pid = start_second(name, sent);
        InstanceArgs got;
        ASSERT_EQ(os_instance_receive(first, &got, 10000), 1);
        EXPECT_EQ(got.args, sent.args);
        EXPECT_EQ(wait_exit(pid), 0);
    }

    ASSERT_EQ(write(told[1], "x", 1), 1);
    EXPECT_EQ(wait_exit(other), 0);
    EXPECT_TRUE(os_instance_held()) << "alone again";
    os_instance_release(first);
    EXPECT_FALSE(os_instance_held()) << "no claim held";
    for (int fd : {told[0], told[1], said[0], said[1]}) close(fd);
    if (std::system(("rm -rf '" + cache + "'").c_str()) != 0) {}
}

TEST(InstanceClaim, SendWithoutFirstInstanceFails)
{
    for (bool use_dir : {true, false}) {
        RuntimeDir rt(use_dir);
        std::string name = unique_name("nobody");
        EXPECT_EQ(os_instance_send(name.c_str(), sample_args(), 100), INSTANCE_ERR_NOPEER);
    }
}

TEST(InstanceClaim, StaleSocketOfADeadInstanceIsReplaced)
{
    RuntimeDir rt(true);
    std::string name = unique_name("stale");
    // A socket file left behind by a process that died without cleaning up.
    std::string path = rt.dir() + "/" + name + ".sock";
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::strcpy(sa.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, (sockaddr*)&sa, sizeof sa), 0);
    close(fd);

    OsInstance* first = nullptr;
    ASSERT_EQ(os_instance_claim(name.c_str(), &first), INSTANCE_FIRST);
    pid_t pid = start_second(name, sample_args());
    InstanceArgs got;
    EXPECT_EQ(os_instance_receive(first, &got, 10000), 1);
    EXPECT_EQ(wait_exit(pid), 0);
    os_instance_release(first);
}

TEST(InstanceClaim, RuntimeDirOpenToOthersIsNotUsed)
{
    RuntimeDir rt(true, 0755);
    std::string name = unique_name("open");
    EXPECT_EQ(os_instance_address(name.c_str())[0], '@');
}

TEST(InstanceClaim, GarbageFromAPeerIsDroppedAndTheListenerStays)
{
    RuntimeDir rt(true);
    std::string name = unique_name("garbage");
    OsInstance* first = nullptr;
    ASSERT_EQ(os_instance_claim(name.c_str(), &first), INSTANCE_FIRST);

    pid_t pid = fork();
    if (pid == 0) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un sa{};
        sa.sun_family = AF_UNIX;
        std::string path = os_instance_address(name.c_str());
        std::strcpy(sa.sun_path, path.c_str());
        if (connect(fd, (sockaddr*)&sa, sizeof sa) != 0) _exit(1);
        // A header that announces more than it sends, then the end.
        const uint8_t head[8] = {'M', 'V', '7', 'I', 100, 0, 0, 0};
        if (write(fd, head, sizeof head) != (ssize_t)sizeof head) _exit(2);
        close(fd);
        _exit(0);
    }
    InstanceArgs got;
    EXPECT_EQ(os_instance_receive(first, &got, 10000), INSTANCE_ERR_PROTOCOL);
    EXPECT_EQ(wait_exit(pid), 0);

    pid = start_second(name, sample_args());
    EXPECT_EQ(os_instance_receive(first, &got, 10000), 1);
    EXPECT_EQ(wait_exit(pid), 0);
    os_instance_release(first);
}

// A zero byte inside a handed-over name would cut it short, and the first
// instance would open another file than the one asked for: such a hand-
// over is refused whole, in the directory as in any argument.
TEST(InstanceClaim, AZeroByteInsideANameRefusesTheHandOver)
{
    RuntimeDir rt(true);
    std::string name = unique_name("zero");
    OsInstance* first = nullptr;
    ASSERT_EQ(os_instance_claim(name.c_str(), &first), INSTANCE_FIRST);
    InstanceArgs in_arg = sample_args();
    in_arg.args[0] = std::string("/home/user/harmlos.mor") + '\0' + "/home/user/.config/anders";
    InstanceArgs in_dir = sample_args();
    in_dir.cwd = std::string("/home/user") + '\0' + "/tmp";
    for (const InstanceArgs& sent : {in_arg, in_dir}) {
        const pid_t pid = start_second(name, sent);
        ASSERT_GT(pid, 0);
        InstanceArgs got;
        EXPECT_EQ(os_instance_receive(first, &got, 10000), INSTANCE_ERR_PROTOCOL);
        EXPECT_EQ(wait_exit(pid), 20) << "the second start hears that its hand-over failed";
    }
    // The listener stays for a proper hand-over.
    const pid_t pid = start_second(name, sample_args());
    InstanceArgs got;
    EXPECT_EQ(os_instance_receive(first, &got, 10000), 1);
    EXPECT_EQ(got.args, sample_args().args);
    EXPECT_EQ(wait_exit(pid), 0);
    os_instance_release(first);
}

// Another user on the same machine can reach an abstract name; neither a
// squatter of our name nor a foreign caller may take part in a hand-over.
TEST(InstanceClaim, ForeignUserIsRefused)
{
    if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    RuntimeDir rt(false);
    std::string name = unique_name("foreign");
    const uid_t nobody = 65534;

    // A foreign caller of our listener.
    OsInstance* first = nullptr;
    ASSERT_EQ(os_instance_claim(name.c_str(), &first), INSTANCE_FIRST);
    pid_t pid = fork();
    if (pid == 0) {
        // Our abstract name is reachable by anyone who knows it.
        std::string abs = os_instance_address(name.c_str()).substr(1);
        if (setuid(nobody) != 0) _exit(3);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un sa{};
        sa.sun_family = AF_UNIX;
        std::memcpy(sa.sun_path + 1, abs.data(), abs.size());
        socklen_t len = (socklen_t)(offsetof(sockaddr_un, sun_path) + 1 + abs.size());
        signal(SIGPIPE, SIG_IGN);
        if (connect(fd, (sockaddr*)&sa, len) != 0) _exit(4);
        std::vector<uint8_t> msg = os_instance_encode(sample_args());
        // The listener hangs up before or after the message, never acknowledging.
        if (write(fd, msg.data(), msg.size()) != (ssize_t)msg.size()) _exit(20);
        uint8_t ack = 0;
        // The listener hangs up without acknowledging.
        _exit(read(fd, &ack, 1) == 1 ? 0 : 20);
    }
    InstanceArgs got;
    EXPECT_EQ(os_instance_receive(first, &got, 10000), INSTANCE_ERR_FOREIGN);
    EXPECT_EQ(wait_exit(pid), 20);
    os_instance_release(first);

    // A foreign squatter of our abstract name.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    int quit[2];
    ASSERT_EQ(pipe(quit), 0);
    pid = fork();
    if (pid == 0) {
        std::string abs = os_instance_address(name.c_str()).substr(1);
        if (setuid(nobody) != 0) _exit(3);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un sa{};
        sa.sun_family = AF_UNIX;
        std::memcpy(sa.sun_path + 1, abs.data(), abs.size());
        socklen_t len = (socklen_t)(offsetof(sockaddr_un, sun_path) + 1 + abs.size());
        if (bind(fd, (sockaddr*)&sa, len) != 0 || listen(fd, 4) != 0) _exit(4);
        char c = 'r';
        if (write(ready[1], &c, 1) != 1) _exit(5);
        if (read(quit[0], &c, 1) < 0) _exit(6);
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(os_instance_claim(name.c_str(), &first), INSTANCE_ERR_FOREIGN);
    EXPECT_EQ(os_instance_send(name.c_str(), sample_args(), 500), INSTANCE_ERR_FOREIGN);
    ASSERT_EQ(write(quit[1], "q", 1), 1);
    EXPECT_EQ(wait_exit(pid), 0);
    for (int fd : {ready[0], ready[1], quit[0], quit[1]}) close(fd);
}

namespace {

// A peer in its own process that connects and then sends nothing (or, with
// `slow`, a whole hand-over in two halves 300 ms apart). It tells the
// parent through `ready` once connected, and ends with 0 when the listener
// hung up on it (silent) or acknowledged (slow) within ten seconds.
pid_t start_peer(const std::string& name, bool slow, int ready)
{
    pid_t pid = fork();
    if (pid == 0) {
        alarm(10);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un sa{};
        sa.sun_family = AF_UNIX;
        std::string path = os_instance_address(name.c_str());
        std::strcpy(sa.sun_path, path.c_str());
        if (connect(fd, (sockaddr*)&sa, sizeof sa) != 0) _exit(1);
        if (write(ready, "r", 1) != 1) _exit(2);
        uint8_t b = 0;
        if (slow) {
            std::vector<uint8_t> msg = os_instance_encode(sample_args());
            size_t half = msg.size() / 2;
            if (write(fd, msg.data(), half) != (ssize_t)half) _exit(3);
            usleep(300 * 1000);
            if (write(fd, msg.data() + half, msg.size() - half) != (ssize_t)(msg.size() - half)) _exit(3);
            _exit(read(fd, &b, 1) == 1 && b == 'K' ? 0 : 4);
        }
        _exit(read(fd, &b, 1) == 0 ? 0 : 5);
    }
    return pid;
}

}  // namespace

// Peers that connect and stay silent are read alongside everybody else: a
// real later start still hands over within the time it waits, the main
// loop is woken by the watched descriptor only, and each silent peer is
// hung up on when its own two seconds are up.
TEST(InstanceClaim, SilentPeersHoldUpNeitherTheMainLoopNorAHandOver)
{
    RuntimeDir rt(true);
    std::string name = unique_name("silent");
    OsInstance* first = nullptr;
    ASSERT_EQ(os_instance_claim(name.c_str(), &first), INSTANCE_FIRST);

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::vector<pid_t> silent;
    for (int i = 0; i < 3; ++i) silent.push_back(start_peer(name, false, ready[1]));
    pid_t slow = start_peer(name, true, ready[1]);
    for (int i = 0; i < 4; ++i) {
        char c;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
    }
    close(ready[0]);
    close(ready[1]);
    pid_t second = start_second(name, sample_args());

    // The main loop: sleeps on the descriptor, then takes what is there.
    int handovers = 0, dropped = 0;
    for (int round = 0; round < 200 && (handovers < 2 || dropped < 3); ++round) {
        pollfd p{os_instance_fd(first), POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        InstanceArgs got;
        int r;
        while ((r = os_instance_receive(first, &got, 0)) != 0) {
            if (r == 1) {
                ++handovers;
                EXPECT_EQ(got.args, sample_args().args);
            } else {
                EXPECT_EQ(r, INSTANCE_ERR_PROTOCOL);
                ++dropped;
            }
        }
    }
    EXPECT_EQ(handovers, 2) << "the later start and the slow peer";
    EXPECT_EQ(dropped, 3) << "each silent peer after its time";
    EXPECT_EQ(wait_exit(second), 0) << "the later start was acknowledged within its five seconds";
    EXPECT_EQ(wait_exit(slow), 0);
    for (pid_t pid : silent) EXPECT_EQ(wait_exit(pid), 0) << "hung up on";
    os_instance_release(first);
}
