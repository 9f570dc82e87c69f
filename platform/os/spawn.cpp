#include "platform/os/spawn.h"

#include "platform/os/charset.h"

#include <glib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Reaps finished children that nobody waits for.
void reap(int)
{
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

void reap_in_background()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction sa {};
    sa.sa_handler = reap;
    sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGCHLD, &sa, nullptr);
}

}  // namespace

int os_spawn(const std::vector<std::string>& argv, const std::string& dir)
{
    if (argv.empty() || argv[0].empty()) return -1;
    std::vector<std::string> utf8;
    for (const std::string& a : argv) utf8.push_back(cp1252_to_utf8(a));
    std::vector<char*> args;
    for (std::string& a : utf8) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    const std::string where = cp1252_to_utf8(dir);
    if (!where.empty()) posix_spawn_file_actions_addchdir_np(&fa, where.c_str());
    reap_in_background();
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? 0 : -1;
}

bool os_split_args(const std::string& text, std::vector<std::string>* out)
{
    out->clear();
    if (text.find_first_not_of(" \t\n") == std::string::npos) return true;
    // GLib's parser works on bytes; Windows-1252 text passes through as it is.
    gint argc = 0;
    gchar** argv = nullptr;
    if (!g_shell_parse_argv(text.c_str(), &argc, &argv, nullptr)) return false;
    for (gint i = 0; i < argc; ++i) out->push_back(argv[i]);
    g_strfreev(argv);
    return true;
}
