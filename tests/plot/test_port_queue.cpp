// A printer-queue channel against a real IPP printer: ippeveprinter (CUPS)
// on 127.0.0.1 taking raw documents and keeping them in its spool
// directory. The job it keeps holds exactly the bytes written.
#include "portfixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <vector>

extern char** environ;

namespace {

bool installed(const char* path)
{
    return access(path, X_OK) == 0;
}

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env_add, const std::string& log)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env_s;
    for (char** e = environ; *e; ++e) env_s.emplace_back(*e);
    for (const std::string& e : env_add) env_s.push_back(e);
    std::vector<char*> envp;
    for (std::string& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

void end_process(pid_t& pid)
{
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(20000);
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    pid = -1;
}

int free_port()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

bool accepts(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

// ippeveprinter needs a message bus for its DNS-SD client (it advertises
// nothing here, but will not start without one): a private bus of the test.
class QueuePort : public PortTest {
  protected:
    void SetUp() override
    {
        PortTest::SetUp();
        if (!installed("/usr/sbin/ippeveprinter") || !installed("/usr/bin/dbus-daemon"))
            GTEST_SKIP() << "ippeveprinter (cups-ipp-utils) or dbus-daemon missing";
        spool_ = dir_ + "/spool";
        std::filesystem::create_directory(spool_);
        std::string bus = "unix:path=" + dir_ + "/bus";
        bus_ = spawn({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + bus}, {},
                     dir_ + "/dbus.log");
        for (int i = 0; i < 100 && !std::filesystem::exists(dir_ + "/bus"); ++i) sleep_ms(20);
        port_ = free_port();
        printer_ = spawn({"/usr/sbin/ippeveprinter", "-p", std::to_string(port_), "-d", spool_, "-k", "-r", "off", "-f",
                          "application/vnd.cups-raw", "-n", "localhost", "Schneideplotter"},
                         {"DBUS_SYSTEM_BUS_ADDRESS=" + bus}, dir_ + "/ipp.log");
        for (int i = 0; i < 250 && !accepts(port_); ++i) sleep_ms(20);
        ASSERT_TRUE(accepts(port_)) << read_file(dir_ + "/ipp.log");
    }
    void TearDown() override
    {
        end_process(printer_);
        end_process(bus_);
        PortTest::TearDown();
    }
    // The document the printer kept, once it is there.
    std::string kept_job()
    {
        for (int i = 0; i < 500; ++i) {
            for (const auto& e : std::filesystem::directory_iterator(spool_))
                if (e.is_regular_file() && e.file_size() > 0) {
                    sleep_ms(100);  // let the printer finish writing it
                    return read_file(e.path());
                }
            sleep_ms(20);
        }
        return "";
    }
    std::string spool_;
    int port_ = 0;
    pid_t bus_ = -1, printer_ = -1;
};

TEST_F(QueuePort, RawJobHoldsExactlyWhatWasWritten)
{
    PortChannel ch = channel(PORT_KIND_QUEUE);
    set_path(ch, "ipp://127.0.0.1:" + std::to_string(port_) + "/ipp/print");
    std::snprintf(ch.job_name, sizeof ch.job_name, "TestPlot");
    ASSERT_EQ(port_open(&ch, 20, 450), 0) << read_file(dir_ + "/ipp.log");
    EXPECT_EQ(ch.handle, 1);
    std::string head = "IN;SP1;PU0,0;PD1000,1000;";
    std::string body = pattern(50000);  // binary, with zero bytes
    EXPECT_EQ(port_write(&ch, head.c_str(), 0), int(head.size()));
    EXPECT_EQ(port_write(&ch, body.data(), int32_t(body.size())), int(body.size()));
    port_close(&ch);
    EXPECT_EQ(ch.handle, -1);
    std::string job = kept_job();
    EXPECT_EQ(job.size(), head.size() + body.size());
    EXPECT_TRUE(job == head + body);
}

TEST_F(QueuePort, OpeningWithoutWritingMakesNoJob)
{
    PortChannel ch = channel(PORT_KIND_QUEUE);
    set_path(ch, "ipp://127.0.0.1:" + std::to_string(port_) + "/ipp/print");
    ASSERT_EQ(port_open(&ch, 20, 450), 0);
    port_close(&ch);
    sleep_ms(300);
    EXPECT_TRUE(std::filesystem::is_empty(spool_));
}

}  // namespace
