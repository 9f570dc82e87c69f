#include "platform/os/spawn.h"

#include "platform/os/charset.h"

#include <atomic>
#include <cerrno>
#include <glib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The children started here that have not been reaped yet: a process id,
// 0 for a free slot, -1 for a slot taken while its child is being started.
// The signal handler reads the table, so it holds lock-free atomics only.
constexpr int MAX_CHILDREN = 64;
constexpr pid_t SLOT_FREE = 0, SLOT_STARTING = -1;
std::atomic<pid_t> g_children[MAX_CHILDREN];
static_assert(std::atomic<pid_t>::is_always_lock_free, "the signal handler needs lock-free slots");

// What SIGCHLD did before: called after ours, so that a library that
// watches its own children still hears of them.
struct sigaction g_previous {};

// Reaps the children of the table that have ended; every other child is
// left to whoever waits for it.
void reap_ours()
{
    for (std::atomic<pid_t>& slot : g_children) {
        pid_t pid = slot.load();
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == pid) slot.compare_exchange_strong(pid, SLOT_FREE);
    }
}

void on_child(int sig, siginfo_t* info, void* context)
{
    const int saved = errno;
    reap_ours();
    if (g_previous.sa_flags & SA_SIGINFO) {
        if (g_previous.sa_sigaction) g_previous.sa_sigaction(sig, info, context);
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(sig);
    }
    errno = saved;
}

void reap_in_background()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction sa {};
    sa.sa_sigaction = on_child;
    sa.sa_flags = SA_RESTART | SA_NOCLDSTOP | SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGCHLD, &sa, &g_previous);
}

// A slot for the next child; -1 when as many children as the table holds
// are running.
int take_slot()
{
    reap_ours();
    for (int i = 0; i < MAX_CHILDREN; ++i) {
        pid_t expected = SLOT_FREE;
        if (g_children[i].compare_exchange_strong(expected, SLOT_STARTING)) return i;
    }
    return -1;
}

}  // namespace

int os_spawn(const std::vector<std::string>& argv, const std::string& dir)
{
    if (argv.empty() || argv[0].empty() || argv[0][0] != '/') return -1;
    std::vector<std::string> utf8;
    for (const std::string& a : argv) utf8.push_back(cp1252_to_utf8(a));
    std::vector<char*> args;
    for (std::string& a : utf8) args.push_back(a.data());
    args.push_back(nullptr);
    reap_in_background();
    const int slot = take_slot();
    if (slot < 0) return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    const std::string where = cp1252_to_utf8(dir);
    if (!where.empty()) posix_spawn_file_actions_addchdir_np(&fa, where.c_str());
    // Only standard input, output and error reach the program, whatever a
    // library of ours left open without close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&fa, STDERR_FILENO + 1);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    g_children[slot].store(rc == 0 ? pid : SLOT_FREE);
    // A child that ended before its slot held its id was not reaped by
    // the handler.
    if (rc == 0) reap_ours();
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

std::string os_file_arg(const std::string& name)
{
    return !name.empty() && name[0] == '-' ? "./" + name : name;
}
