// A display that cannot tell where the keyboard is: GDK's Broadway backend,
// which has no X server to ask. The program goes by its own focus there: a
// window the desktop gave the keyboard holds it as far as the program can
// know, and a window of its own that it moved the keyboard to does too.
// Once the backend answered there that another program's window had the
// keyboard, and the start picture and the about box closed on every focus
// change, at their start too.
//
// The test starts a Broadway display of its own (broadwayd), its runtime
// folder under $TMPDIR. Exit 0 when all holds, 1 with
// a message when not; without broadwayd 77 (skipped), but 1 under CI=true.
#include "platform/gtk/xvt_gtk.h"
#include "platform/toolkit/backend.h"
#include "platform/toolkit/xvt.h"

#include "../support/gtk_dialog.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace gtk_dialog;

long quiet(WINDOW, EVENT*)
{
    return 0;
}

bool in_ci()
{
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

bool on_path(const char* tool)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', at), dirs.size());
        const std::string file = dirs.substr(at, end - at) + "/" + tool;
        if (access(file.c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

// Whether the daemon says on its output (the read end of a pipe) that it
// listens, within 20 s; false when it ended first (its web port taken by
// another run) or said nothing.
bool says_listening(int fd)
{
    std::string said;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0) return false;
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        said.append(buf, size_t(n));
        if (said.find("Listening on") != std::string::npos) return true;
    }
}

// A Broadway display of its own, its socket named after `runtime`: the
// daemon's process, or 0 when none could be started. A display number
// whose web port another run holds makes the daemon end at once; the next
// is tried.
pid_t start_broadway(int* display)
{
    // Each call goes on from the displays the calls before tried.
    static int tried = 0;
    for (int tries = 0; tries < 40; ++tries) {
        const int n = 100 + int((getpid() * 7 + tried++ * 13) % 800);
        const std::string name = ":" + std::to_string(n);
        int out[2];
        if (pipe(out) != 0) return 0;
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execlp("broadwayd", "broadwayd", name.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        const bool listening = pid > 0 && says_listening(out[0]);
        close(out[0]);
        if (pid < 0) return 0;
        if (listening) {
            *display = n;
            return pid;
        }
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    return 0;
}

// The window the desktop gives the keyboard (as GDK's focus event tells
// the toolkit) is the one that holds it; a window of the program that it
// moves the keyboard to holds it next.
void keyboard_by_the_programs_own_focus()
{
    RCT r1{100, 100, 300, 500}, r2{150, 150, 350, 550};
    WINDOW first = xvt_win_create(WD_MODELESS, &r1, "Erstes", 0, NULL_WIN, 0, EM_ALL, quiet, 0);
    WINDOW second = xvt_win_create(WD_MODELESS, &r2, "Zweites", 0, NULL_WIN, 0, EM_ALL, quiet, 0);
    check(settle([&] { return shown_window("Erstes") && shown_window("Zweites"); }, 20000),
          "the windows did not appear");
    for (WINDOW w : {first, second, first}) {
        xvt_input_focus(w);
        xvt_app_process_pending_events();
        const WINDOW told = xvt_scr_get_keyboard_top();
        check(told == w, std::string("the keyboard was said to be ") + (told ? "in another window" : "nowhere") +
                             ", not in the window the desktop gave it");
    }
    xvt_scr_set_focus_vobj(second);
    check(xvt_scr_get_keyboard_top() == second, "the keyboard did not follow the program's own focus");
    xvt_vobj_destroy(second);
    xvt_vobj_destroy(first);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!on_path("broadwayd")) {
        std::fprintf(stderr, "missing: broadwayd (package libgtk-3-bin)%s\n",
                     in_ci() ? " (CI=true: the install step must provide it)" : "");
        return in_ci() ? 1 : 77;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string runtime = std::string(tmp && *tmp ? tmp : ".") + "/broadway-XXXXXX";
    if (!mkdtemp(runtime.data())) {
        std::fprintf(stderr, "no runtime folder\n");
        return 1;
    }
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // A daemon says it listens on its socket before it takes its web port:
    // when another run holds that port, it ends a moment later and the
    // display cannot be opened. Another display is tried then.
    setenv("GDK_BACKEND", "broadway", 1);
    pid_t daemon = 0;
    bool opened = false;
    for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
        int display = 0;
        daemon = start_broadway(&display);
        if (!daemon) {
            std::fprintf(stderr, "broadwayd did not start\n");
            return 1;
        }
        setenv("BROADWAY_DISPLAY", (":" + std::to_string(display)).c_str(), 1);
        opened = xvt_gtk_open(&argc, &argv);
        if (!opened) {
            std::fprintf(stderr, "the program found no Broadway display on :%d\n", display);
            kill(daemon, SIGTERM);
            waitpid(daemon, nullptr, 0);
            daemon = 0;
        }
    }
    if (!opened) return 1;
    int rc = 1;
    {
#ifdef GDK_WINDOWING_X11
        check(!GDK_IS_X11_DISPLAY(gdk_display_get_default()), "the display is an X display");
#endif
        keyboard_by_the_programs_own_focus();
        xvt_gtk_close();
        if (!failures) std::printf("the keyboard on a display that cannot tell: passed\n");
        rc = failures ? 1 : 0;
    }
    kill(daemon, SIGTERM);
    int status = 0;
    waitpid(daemon, &status, 0);
    return rc;
}
