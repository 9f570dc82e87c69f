// Runs a program of the build or of the system as a child with an argument
// vector (no shell): its exit status and what it wrote. The environment is
// the test's with some variables removed and others set; a file-size limit
// lets a test make the child's writes fail.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../support/files.h"

extern char** environ;

namespace tool_run {

struct Result {
    int status = -1;  // the exit status, -1 when the child did not exit normally
    std::string out;
    std::string err;
};

struct Options {
    std::map<std::string, std::string> set;  // variables set for the child
    std::vector<std::string> unset;          // variables removed (prefix match with a trailing '*')
    long file_size_limit = -1;               // bytes, -1 none
    std::string scratch;                     // where stdout and stderr are caught
};

inline bool removed(const std::string& entry, const Options& o)
{
    const std::string name = entry.substr(0, entry.find('='));
    if (o.set.count(name)) return true;
    for (const std::string& u : o.unset) {
        if (!u.empty() && u.back() == '*' ? name.compare(0, u.size() - 1, u, 0, u.size() - 1) == 0 : name == u)
            return true;
    }
    return false;
}

inline Result run(const std::vector<std::string>& argv, const Options& o)
{
    Result r;
    const std::string out_path = o.scratch + "/child.out", err_path = o.scratch + "/child.err";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!removed(*e, o)) env.push_back(*e);
    for (const auto& [k, v] : o.set) env.push_back(k + "=" + v);
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0) _exit(126);
        dup2(out, 1);
        dup2(err, 2);
        if (o.file_size_limit >= 0) {
            signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing
            const rlimit lim{rlim_t(o.file_size_limit), rlim_t(o.file_size_limit)};
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    r.out = test_files::slurp(out_path);
    r.err = test_files::slurp(err_path);
    unlink(out_path.c_str());
    unlink(err_path.c_str());
    return r;
}

// The full path of a program on the PATH, "" when there is none.
inline std::string which(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string full = dir + "/" + name;
        if (!dir.empty() && access(full.c_str(), X_OK) == 0) return full;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return "";
}

}  // namespace tool_run
