// A print server of the test's own for the headless tests: the CUPS
// scheduler with queues that send to IPP printers keeping every document
// (tests/acceptance/printserver.py, which the real-window print test uses
// too), run in a directory of the test's. It serves while this object
// lives: closing the fixture's standard input ends it and its printers.
// The program reaches it through CUPS_SERVER (the library reads it again
// after cupsSetServer(nullptr)).
#pragma once

#include "env_var.h"
#include "ipp_printer.h"

#include <cups/cups.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace print_server {

inline std::string fixture()
{
    return std::string(MORVEK_SOURCE_DIR) + "/tests/acceptance/printserver.py";
}

// Whether the scheduler, its backend, lpadmin and the IPP printer are here.
inline bool available()
{
    for (const char* tool : {"/usr/sbin/cupsd", "/usr/sbin/lpadmin", "/usr/lib/cups/backend/ipp",
                             "/usr/lib/cups/daemon/cups-exec", "/usr/bin/python3"})
        if (!ipp_printer::installed(tool)) return false;
    return ipp_printer::available();
}

class Server {
  public:
    // Queues as "NAME" or "NAME=FORMATS" (the MIME types its printer
    // takes), the first the default. False when it did not come up.
    bool start(const std::string& dir, const std::vector<std::string>& queues)
    {
        dir_ = dir;
        std::filesystem::create_directories(dir);
        int in[2];
        if (pipe(in) != 0) return false;
        std::vector<std::string> args{"/usr/bin/python3", fixture(), dir};
        args.insert(args.end(), queues.begin(), queues.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_addclose(&fa, in[1]);
        const std::string log = dir + "/fixture.log";
        posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
        input_ = in[1];
        const std::string ready = dir + "/server.txt";
        for (int waited = 0; waited < 60000 && pid_ > 0 && !std::filesystem::exists(ready); waited += 50) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) pid_ = -1;
            ipp_printer::sleep_ms(50);
        }
        if (!std::filesystem::exists(ready)) return false;
        std::istringstream lines(ipp_printer::read_file(ready));
        std::string word, name, spool;
        while (lines >> word) {
            if (word == "server") lines >> address_;
            if (word == "queue" && lines >> name >> spool) spools_[name] = spool;
        }
        return !address_.empty();
    }
    ~Server()
    {
        if (input_ >= 0) close(input_);
        if (pid_ > 0) {
            int status = 0;
            for (int i = 0; i < 500 && waitpid(pid_, &status, WNOHANG) == 0; ++i) ipp_printer::sleep_ms(20);
            if (waitpid(pid_, &status, WNOHANG) == 0) {
                kill(pid_, SIGTERM);
                waitpid(pid_, &status, 0);
            }
        }
    }
    // The server as CUPS_SERVER names it: "127.0.0.1:PORT", "localhost:PORT"
    // or its socket ("socket").
    std::string named(const std::string& by) const
    {
        if (by == "socket") return dir_ + "/cups/sock";
        return by + address_.substr(address_.find(':'));
    }
    // The documents the queue's printer kept.
    std::vector<std::string> documents(const std::string& queue) const
    {
        std::vector<std::string> out;
        auto at = spools_.find(queue);
        if (at == spools_.end() || !std::filesystem::exists(at->second)) return out;
        for (const auto& e : std::filesystem::directory_iterator(at->second))
            if (e.is_regular_file() && e.file_size() > 0) out.push_back(e.path().string());
        return out;
    }
    // Waits up to ten seconds for the printer to hold that many documents.
    std::vector<std::string> wait_documents(const std::string& queue, size_t count) const
    {
        for (int waited = 0; waited < 10000 && documents(queue).size() < count; waited += 20) ipp_printer::sleep_ms(20);
        ipp_printer::sleep_ms(100);  // the printer finishes writing the last one
        return documents(queue);
    }
    std::string log() const { return ipp_printer::read_file(dir_ + "/fixture.log"); }
    // The scheduler drops out (its queues and jobs kept) or comes back:
    // true once it has.
    bool stop_scheduler() { return tell("stop", "stopped"); }
    bool start_scheduler() { return tell("start", "started"); }

  private:
    bool tell(const std::string& what, const std::string& done)
    {
        const std::string line = what + "\n";
        if (input_ < 0 || write(input_, line.data(), line.size()) != ssize_t(line.size())) return false;
        const std::string want = done + " " + std::to_string(++told_) + "\n";
        for (int waited = 0; waited < 30000; waited += 20) {
            if (ipp_printer::read_file(dir_ + "/state.txt") == want) return true;
            ipp_printer::sleep_ms(20);
        }
        return false;
    }
    int told_ = 0;
    std::string dir_, address_;
    std::map<std::string, std::string> spools_;
    pid_t pid_ = -1;
    int input_ = -1;
};

// The server the print system's clients of this process use, for the life
// of the object.
class Using {
  public:
    explicit Using(const std::string& server) : env_("CUPS_SERVER", server.c_str()) { cupsSetServer(nullptr); }
    ~Using() { cupsSetServer(nullptr); }

  private:
    EnvVar env_;
};

}  // namespace print_server
