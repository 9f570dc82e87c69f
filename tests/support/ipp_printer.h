// A real IPP printer for tests: ippeveprinter (Debian cups-ipp-utils) on
// 127.0.0.1, keeping every job's document in a spool directory. It needs a
// message bus for its DNS-SD client (it advertises nothing here, but will
// not start without one), so the test starts a private one.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace ipp_printer {

inline bool installed(const char* path)
{
    return access(path, X_OK) == 0;
}

// Whether the printer can be started here.
inline bool available()
{
    return installed("/usr/sbin/ippeveprinter") && installed("/usr/bin/dbus-daemon");
}

inline pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env_add,
                   const std::string& log)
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

inline void end_process(pid_t& pid)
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

inline int free_port()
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

inline bool accepts(int port)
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

inline std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void sleep_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// One printer taking the document formats (comma-separated MIME types) in
// a directory of the test's: its bus, its spool and its logs live there.
class Printer {
  public:
    // False when it did not start (the log says why).
    bool start(const std::string& dir, const std::string& formats, const std::string& name = "Drucker")
    {
        dir_ = dir;
        spool_ = dir + "/spool";
        std::filesystem::create_directories(spool_);
        std::string bus = "unix:path=" + dir + "/bus";
        bus_ = spawn({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + bus}, {},
                     dir + "/dbus.log");
        for (int i = 0; i < 100 && !std::filesystem::exists(dir + "/bus"); ++i) sleep_ms(20);
        port_ = free_port();
        printer_ = spawn({"/usr/sbin/ippeveprinter", "-p", std::to_string(port_), "-d", spool_, "-k", "-r", "off", "-f",
                          formats, "-n", "localhost", name},
                         {"DBUS_SYSTEM_BUS_ADDRESS=" + bus}, dir + "/ipp.log");
        for (int i = 0; i < 250 && !accepts(port_); ++i) sleep_ms(20);
        return accepts(port_);
    }
    ~Printer() { stop(); }
    void stop()
    {
        end_process(printer_);
        end_process(bus_);
    }
    std::string uri() const { return "ipp://127.0.0.1:" + std::to_string(port_) + "/ipp/print"; }
    const std::string& spool() const { return spool_; }
    std::string log() const { return read_file(dir_ + "/ipp.log"); }
    // The path of the first document the printer kept, once it is there;
    // empty when none came.
    std::string kept_path(int wait_ms = 10000) const
    {
        for (int waited = 0; waited < wait_ms; waited += 20) {
            for (const auto& e : std::filesystem::directory_iterator(spool_))
                if (e.is_regular_file() && e.file_size() > 0) {
                    sleep_ms(100);  // let the printer finish writing it
                    return e.path().string();
                }
            sleep_ms(20);
        }
        return "";
    }
    std::string kept_job(int wait_ms = 10000) const
    {
        std::string p = kept_path(wait_ms);
        return p.empty() ? "" : read_file(p);
    }

  private:
    std::string dir_, spool_;
    int port_ = 0;
    pid_t bus_ = -1, printer_ = -1;
};

}  // namespace ipp_printer
