#include "platform/os/instance.h"

#include "platform/os/bytes.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A connection whose hand-over is still arriving.
struct PendingPeer {
    int fd = -1;
    std::chrono::steady_clock::time_point deadline;  // dropped when not complete by then
    std::vector<uint8_t> got;                        // the message so far
};

}  // namespace

struct OsInstance {
    int listen_fd = -1;
    int lock_fd = -1;
    // What a main loop watches: an epoll set of the listener, every
    // connection still arriving and the deadline timer.
    int watch_fd = -1;
    int timer_fd = -1;
    std::vector<PendingPeer> peers;
    std::string sock_path;  // empty for an abstract socket
    std::string lock_path;
    // The user's guard, held shared by every instance of the user (on
    // every display): -1 when it could not be had.
    int user_fd = -1;
};

// A peer has this long to deliver its whole hand-over.
constexpr int HANDOVER_LIMIT_MS = 2000;
// Connections read at the same time; more are refused until one ends.
constexpr size_t MAX_PENDING_PEERS = 16;

static const char INSTANCE_MAGIC[4] = {'M', 'V', '7', 'I'};

// ---------------------------------------------------------------------------
// Addresses

// The user's runtime directory when it is safe to put a socket there: a
// directory we own that nobody else may enter or write.
static bool runtime_dir(std::string* dir)
{
    const char* env = std::getenv("XDG_RUNTIME_DIR");
    if (!env || env[0] != '/') return false;
    struct stat st;
    if (stat(env, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (st.st_uid != getuid() || (st.st_mode & 077) != 0) return false;
    *dir = env;
    while (dir->size() > 1 && dir->back() == '/') dir->pop_back();
    return true;
}

namespace {

struct Address {
    sockaddr_un sa{};
    socklen_t len = 0;
    bool abstract = false;
    std::string path;       // socket path, when not abstract
    std::string lock_path;  // guard file, when not abstract
};

}  // namespace

static bool valid_name(const char* name)
{
    if (!name || !*name) return false;
    for (const char* p = name; *p; ++p)
        if (*p == '/' || (unsigned char)*p < 0x20) return false;
    return std::strlen(name) < 64;
}

// The display a start shows its windows on, as a part of a name: the X
// display's host and number (its screen left out; "unix" and "localhost"
// name this host) and the Wayland display, each as given; empty without
// either. Characters a file name should not hold become '_'.
std::string os_instance_display()
{
    std::string key;
    if (const char* x = std::getenv("DISPLAY"); x && *x) {
        std::string d = x;
        const size_t colon = d.rfind(':');
        std::string host = colon == std::string::npos ? std::string() : d.substr(0, colon);
        std::string number = colon == std::string::npos ? d : d.substr(colon + 1);
        if (host == "unix" || host == "localhost") host.clear();
        if (const size_t dot = number.find('.'); dot != std::string::npos) number.erase(dot);
        key = "x" + host + "_" + number;
    }
    if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w) key += std::string(key.empty() ? "" : "-") + "w" + w;
    for (char& c : key)
        if (!std::isalnum((unsigned char)c) && c != '_' && c != '-' && c != '.') c = '_';
    return key;
}

// The name of a display's instance: "<name>-<display>", or the name alone
// without a display; a display too long to stand in a name is replaced by
// its hash.
static std::string display_name(const char* name)
{
    const std::string key = os_instance_display();
    if (key.empty()) return name;
    std::string full = std::string(name) + "-" + key;
    if (full.size() < 48) return full;
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : key) h = (h ^ c) * 1099511628211ULL;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)h);
    return std::string(name) + "-" + hex;
}

static bool make_address(const char* name, Address* a)
{
    if (!valid_name(name)) return false;
    const std::string shown = display_name(name);
    a->sa.sun_family = AF_UNIX;
    std::string dir;
    if (runtime_dir(&dir)) {
        std::string path = dir + "/" + shown + ".sock";
        if (path.size() < sizeof(a->sa.sun_path)) {
            std::memcpy(a->sa.sun_path, path.c_str(), path.size() + 1);
            a->len = (socklen_t)(offsetof(sockaddr_un, sun_path) + path.size() + 1);
            a->path = path;
            a->lock_path = dir + "/" + shown + ".lock";
            return true;
        }
    }
    // Abstract name: a leading zero byte, then "<name>-<uid>[-<display>]"
    // without a terminator.
    std::string abs = std::string(name) + "-" + std::to_string((unsigned long)getuid()) + shown.substr(std::strlen(name));
    a->sa.sun_path[0] = '\0';
    std::memcpy(a->sa.sun_path + 1, abs.data(), abs.size());
    a->len = (socklen_t)(offsetof(sockaddr_un, sun_path) + 1 + abs.size());
    a->abstract = true;
    return true;
}

// The user's guard file, the same for every display: in the runtime
// directory, else in the user's cache directory (made private when it is
// made). -1 when it cannot be had as a plain file of the user's own.
static int open_user_guard(const char* name)
{
    std::string dir;
    if (!runtime_dir(&dir)) {
        const char* cache = std::getenv("XDG_CACHE_HOME");
        const char* home = std::getenv("HOME");
        if (cache && cache[0] == '/')
            dir = cache;
        else if (home && home[0] == '/')
            dir = std::string(home) + "/.cache";
        else
            return -1;
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    }
    // (A display's own guard is "<name>-x...", "<name>-w..." or, without a
    // display, "<name>.lock": this one is none of them.)
    const std::string path = dir + "/" + name + "-all.lock";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid() || flock(fd, LOCK_SH) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string os_instance_address(const char* name)
{
    Address a;
    if (!make_address(name, &a)) return std::string();
    if (!a.abstract) return a.path;
    return "@" + std::string(a.sa.sun_path + 1, a.len - offsetof(sockaddr_un, sun_path) - 1);
}

// The user id of the process at the other end of a connected socket.
static bool peer_is_us(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
    return cred.uid == getuid();
}

// ---------------------------------------------------------------------------
// Wire form

std::vector<uint8_t> os_instance_encode(const InstanceArgs& args)
{
    ByteWriter w;
    w.bytes(INSTANCE_MAGIC, 4);
    w.le32(0);  // payload length, patched below
    w.le32((uint32_t)args.cwd.size());
    w.bytes(args.cwd.data(), args.cwd.size());
    w.le32((uint32_t)args.args.size());
    for (const std::string& s : args.args) {
        w.le32((uint32_t)s.size());
        w.bytes(s.data(), s.size());
    }
    w.patch_le32(4, (uint32_t)(w.size() - 8));
    return w.data();
}

// One text of the message; a zero byte inside it refuses the message: the
// program would cut the name there and open another file.
static bool read_string(BufferReader& r, std::string* s)
{
    uint32_t n = 0;
    if (!r.le32(n) || !r.fits(n, 1)) return false;
    s->resize(n);
    if (n > 0 && !r.bytes(s->data(), n)) return false;
    return s->find('\0') == std::string::npos;
}

int os_instance_decode(const uint8_t* data, size_t size, InstanceArgs* out)
{
    if (!data || !out || size < 8 || size > INSTANCE_MAX_MESSAGE) return INSTANCE_ERR_PROTOCOL;
    if (std::memcmp(data, INSTANCE_MAGIC, 4) != 0) return INSTANCE_ERR_PROTOCOL;
    if (get_le32(data + 4) != size - 8) return INSTANCE_ERR_PROTOCOL;
    BufferReader r(data + 8, size - 8);
    InstanceArgs a;
    if (!read_string(r, &a.cwd)) return INSTANCE_ERR_PROTOCOL;
    uint32_t count = 0;
    // Each argument takes at least its four length bytes.
    if (!r.le32(count) || count > INSTANCE_MAX_ARGS || !r.fits(count, 4)) return INSTANCE_ERR_PROTOCOL;
    a.args.resize(count);
    for (std::string& s : a.args)
        if (!read_string(r, &s)) return INSTANCE_ERR_PROTOCOL;
    if (r.remaining() != 0) return INSTANCE_ERR_PROTOCOL;
    *out = std::move(a);
    return 0;
}

// ---------------------------------------------------------------------------
// Socket helpers

using Clock = std::chrono::steady_clock;

static int ms_left(Clock::time_point end)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? (int)left : 0;
}

static bool wait_fd(int fd, short events, Clock::time_point end)
{
    for (;;) {
        pollfd p{fd, events, 0};
        int r = poll(&p, 1, ms_left(end));
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

// Moves all n bytes through a non-blocking socket, waiting for it (`events`)
// until `end`; false on a time-out, the end of the stream or an error.
template <class Byte, class Io>
static bool move_all(int fd, Byte* p, size_t n, short events, Clock::time_point end, Io io)
{
    while (n > 0) {
        ssize_t k = io(fd, p, n);
        if (k > 0) {
            p += k;
            n -= (size_t)k;
        } else if (k < 0 && errno == EINTR) {
            continue;
        } else if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!wait_fd(fd, events, end)) return false;
        } else {
            return false;
        }
    }
    return true;
}

static bool send_all(int fd, const uint8_t* p, size_t n, Clock::time_point end)
{
    return move_all(fd, p, n, POLLOUT, end,
                    [](int s, const uint8_t* q, size_t m) { return send(s, q, m, MSG_NOSIGNAL | MSG_DONTWAIT); });
}

static bool recv_all(int fd, uint8_t* p, size_t n, Clock::time_point end)
{
    return move_all(fd, p, n, POLLIN, end, [](int s, uint8_t* q, size_t m) { return recv(s, q, m, MSG_DONTWAIT); });
}

static int new_socket()
{
    return socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

// ---------------------------------------------------------------------------
// Claim and release

static int listen_on(const Address& a, OsInstance* inst)
{
    int fd = new_socket();
    if (fd < 0) return INSTANCE_ERR_SYSTEM;
    if (bind(fd, (const sockaddr*)&a.sa, a.len) != 0) {
        int e = errno;
        close(fd);
        return e == EADDRINUSE ? INSTANCE_SECOND : INSTANCE_ERR_SYSTEM;
    }
    // The runtime directory is private already; the socket itself is
    // made private as well.
    if (!a.abstract && chmod(a.path.c_str(), 0600) != 0) {
        close(fd);
        unlink(a.path.c_str());
        return INSTANCE_ERR_SYSTEM;
    }
    if (listen(fd, 16) != 0) {
        close(fd);
        if (!a.abstract) unlink(a.path.c_str());
        return INSTANCE_ERR_SYSTEM;
    }
    inst->listen_fd = fd;
    inst->watch_fd = epoll_create1(EPOLL_CLOEXEC);
    inst->timer_fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    bool ok = inst->watch_fd >= 0 && inst->timer_fd >= 0;
    ev.data.fd = fd;
    ok = ok && epoll_ctl(inst->watch_fd, EPOLL_CTL_ADD, fd, &ev) == 0;
    ev.data.fd = inst->timer_fd;
    ok = ok && epoll_ctl(inst->watch_fd, EPOLL_CTL_ADD, inst->timer_fd, &ev) == 0;
    if (!ok) {
        if (inst->watch_fd >= 0) close(inst->watch_fd);
        if (inst->timer_fd >= 0) close(inst->timer_fd);
        inst->watch_fd = inst->timer_fd = inst->listen_fd = -1;
        close(fd);
        if (!a.abstract) unlink(a.path.c_str());
        return INSTANCE_ERR_SYSTEM;
    }
    return INSTANCE_FIRST;
}

// Connects to the address within the time left; the first instance may be
// between taking its guard and listening, so a refused connection is
// tried again until the time is up.
static int connect_to(const Address& a, Clock::time_point end, int* out_fd)
{
    for (;;) {
        int fd = new_socket();
        if (fd < 0) return INSTANCE_ERR_SYSTEM;
        int r = connect(fd, (const sockaddr*)&a.sa, a.len);
        if (r != 0 && errno == EINPROGRESS) {
            // A local connect that waits for room in the backlog.
            if (wait_fd(fd, POLLOUT, end)) {
                int err = 0;
                socklen_t len = sizeof err;
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                r = err == 0 ? 0 : -1;
                errno = err;
            } else {
                errno = ETIMEDOUT;
            }
        }
        if (r == 0) {
            if (!peer_is_us(fd)) {
                close(fd);
                return INSTANCE_ERR_FOREIGN;
            }
            *out_fd = fd;
            return 0;
        }
        int e = errno;
        close(fd);
        if ((e != ECONNREFUSED && e != ENOENT && e != EAGAIN) || ms_left(end) == 0) return INSTANCE_ERR_NOPEER;
        usleep(20 * 1000);
    }
}

// The user's guards this process holds (one per claim), each shared.
static std::vector<int> g_user_guards;

bool os_instance_held()
{
    // Alone when one guard can be held exclusively: no other instance of
    // the user holds it, on any display. (A failed change of a lock leaves
    // none: the shared one is taken again.)
    for (int fd : g_user_guards) {
        const bool alone = flock(fd, LOCK_EX | LOCK_NB) == 0;
        flock(fd, LOCK_SH);
        return alone;
    }
    return false;
}

int os_instance_claim(const char* name, OsInstance** out)
{
    if (!out) return INSTANCE_ERR_SYSTEM;
    *out = nullptr;
    Address a;
    if (!make_address(name, &a)) return INSTANCE_ERR_SYSTEM;
    auto* inst = new (std::nothrow) OsInstance;
    if (!inst) return INSTANCE_ERR_SYSTEM;
    if (!a.abstract) {
        int lfd = open(a.lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lfd < 0) {
            delete inst;
            return INSTANCE_ERR_SYSTEM;
        }
        if (flock(lfd, LOCK_EX | LOCK_NB) != 0) {
            int e = errno;
            close(lfd);
            delete inst;
            return e == EWOULDBLOCK ? INSTANCE_SECOND : INSTANCE_ERR_SYSTEM;
        }
        inst->lock_fd = lfd;
        inst->lock_path = a.lock_path;
        inst->sock_path = a.path;
        // We hold the guard: a socket file left by an instance that died is stale.
        unlink(a.path.c_str());
    }
    int r = listen_on(a, inst);
    if (r == INSTANCE_SECOND && a.abstract) {
        // The abstract name is taken: by one of our own instances, or by
        // another user squatting it.
        int fd = -1;
        int c = connect_to(a, Clock::now() + std::chrono::milliseconds(500), &fd);
        if (c == 0) close(fd);
        if (c == INSTANCE_ERR_FOREIGN) r = INSTANCE_ERR_FOREIGN;
    }
    if (r != INSTANCE_FIRST) {
        if (inst->lock_fd >= 0) close(inst->lock_fd);
        delete inst;
        return r;
    }
    inst->user_fd = open_user_guard(name);
    if (inst->user_fd >= 0) g_user_guards.push_back(inst->user_fd);
    *out = inst;
    return INSTANCE_FIRST;
}

void os_instance_release(OsInstance* inst)
{
    if (!inst) return;
    if (inst->user_fd >= 0) {
        g_user_guards.erase(std::remove(g_user_guards.begin(), g_user_guards.end(), inst->user_fd),
                            g_user_guards.end());
        close(inst->user_fd);
    }
    for (PendingPeer& p : inst->peers) close(p.fd);
    if (inst->watch_fd >= 0) close(inst->watch_fd);
    if (inst->timer_fd >= 0) close(inst->timer_fd);
    if (inst->listen_fd >= 0) close(inst->listen_fd);
    if (!inst->sock_path.empty()) unlink(inst->sock_path.c_str());
    // The lock file stays: removing it while another start waits on it
    // would let two instances hold different files.
    if (inst->lock_fd >= 0) close(inst->lock_fd);
    delete inst;
}

int os_instance_fd(const OsInstance* inst)
{
    return inst ? inst->watch_fd : -1;
}

// ---------------------------------------------------------------------------
// Hand-over

int os_instance_send(const char* name, const InstanceArgs& args, int timeout_ms)
{
    Address a;
    if (!make_address(name, &a)) return INSTANCE_ERR_SYSTEM;
    std::vector<uint8_t> msg = os_instance_encode(args);
    if (msg.size() > INSTANCE_MAX_MESSAGE || args.args.size() > INSTANCE_MAX_ARGS) return INSTANCE_ERR_PROTOCOL;
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms > 0 ? timeout_ms : 0);
    int fd = -1;
    int r = connect_to(a, end, &fd);
    if (r != 0) return r;
    uint8_t ack = 0;
    bool ok = send_all(fd, msg.data(), msg.size(), end) && recv_all(fd, &ack, 1, end) && ack == 'K';
    close(fd);
    return ok ? 0 : INSTANCE_ERR_NOPEER;
}

// Stops reading a connection.
static void drop_peer(OsInstance* inst, size_t i)
{
    epoll_ctl(inst->watch_fd, EPOLL_CTL_DEL, inst->peers[i].fd, nullptr);
    close(inst->peers[i].fd);
    inst->peers.erase(inst->peers.begin() + (std::ptrdiff_t)i);
}

// Takes the connections waiting on the listener. 0, or
// INSTANCE_ERR_FOREIGN for a caller of another user (dropped at once).
static int accept_peers(OsInstance* inst)
{
    for (;;) {
        int fd = accept4(inst->listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return 0;  // nobody more waiting (or the listener fails: the watch tells again)
        }
        if (!peer_is_us(fd)) {
            close(fd);
            return INSTANCE_ERR_FOREIGN;
        }
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        if (inst->peers.size() >= MAX_PENDING_PEERS || epoll_ctl(inst->watch_fd, EPOLL_CTL_ADD, fd, &ev) != 0) {
            close(fd);
            continue;
        }
        PendingPeer p;
        p.fd = fd;
        p.deadline = Clock::now() + std::chrono::milliseconds(HANDOVER_LIMIT_MS);
        inst->peers.push_back(std::move(p));
    }
}

// Reads what a connection has sent so far, never waiting. 1 with *out when
// its hand-over is complete (acknowledged), 0 while it is still arriving,
// 2 when the peer ended without sending anything (a start that only
// looked whether we run), or INSTANCE_ERR_PROTOCOL.
static int read_peer(PendingPeer& p, InstanceArgs* out)
{
    for (;;) {
        size_t need = 8;
        if (p.got.size() >= 8) {
            if (std::memcmp(p.got.data(), INSTANCE_MAGIC, 4) != 0) return INSTANCE_ERR_PROTOCOL;
            const uint32_t len = get_le32(p.got.data() + 4);
            if (len > INSTANCE_MAX_MESSAGE - 8) return INSTANCE_ERR_PROTOCOL;
            need = 8 + (size_t)len;
        }
        if (p.got.size() == need && need > 8) break;
        uint8_t buf[4096];
        const size_t want = std::min(sizeof buf, need - p.got.size());
        ssize_t r = recv(p.fd, buf, want, MSG_DONTWAIT);
        if (r > 0) {
            p.got.insert(p.got.end(), buf, buf + r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
        if (r == 0 && p.got.empty()) return 2;
        return INSTANCE_ERR_PROTOCOL;  // ended inside the message, or failed
    }
    if (os_instance_decode(p.got.data(), p.got.size(), out) != 0) return INSTANCE_ERR_PROTOCOL;
    const uint8_t ack = 'K';
    send_all(p.fd, &ack, 1, Clock::now() + std::chrono::milliseconds(100));
    return 1;
}

// Sets the timer to the earliest deadline of the connections still
// arriving, or stops it.
static void arm_timer(OsInstance* inst)
{
    itimerspec t{};
    if (!inst->peers.empty()) {
        Clock::time_point first = inst->peers.front().deadline;
        for (const PendingPeer& p : inst->peers) first = std::min(first, p.deadline);
        auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(first - Clock::now()).count();
        if (left < 1000000) left = 1000000;  // already due: wake soon
        t.it_value.tv_sec = (time_t)(left / 1000000000);
        t.it_value.tv_nsec = (long)(left % 1000000000);
    }
    timerfd_settime(inst->timer_fd, 0, &t, nullptr);
}

// One pass over everything that is ready, never waiting: the first
// complete hand-over (1) or failure (an error code), else 0.
static int receive_pass(OsInstance* inst, InstanceArgs* out)
{
    uint64_t expirations;
    while (read(inst->timer_fd, &expirations, sizeof expirations) > 0) {}
    int result = accept_peers(inst);
    const Clock::time_point now = Clock::now();
    for (size_t i = 0; result == 0 && i < inst->peers.size();) {
        int r = read_peer(inst->peers[i], out);
        if (r == 0 && now >= inst->peers[i].deadline) r = INSTANCE_ERR_PROTOCOL;  // stalled: dropped
        if (r == 0) {
            ++i;
            continue;
        }
        drop_peer(inst, i);
        if (r != 2) result = r;
    }
    arm_timer(inst);
    return result;
}

int os_instance_receive(OsInstance* inst, InstanceArgs* out, int timeout_ms)
{
    if (!inst || inst->listen_fd < 0 || inst->watch_fd < 0 || !out) return INSTANCE_ERR_SYSTEM;
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms > 0 ? timeout_ms : 0);
    for (;;) {
        int r = receive_pass(inst, out);
        if (r != 0) return r;
        if (timeout_ms <= 0 || !wait_fd(inst->watch_fd, POLLIN, end)) return 0;
    }
}
