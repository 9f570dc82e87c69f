/*
 * Gives non-blocking access to serial lines, printer devices, plain files and TCP connections
 * through bare descriptors that the caller owns. Device names are listed or built first; a
 * descriptor is then opened, set up if it is a serial line, and polled around reads and writes.
 * The transfer calls share one rule: a positive count is progress, 0 means nothing could move now,
 * and -1 is a failure. A TCP connect may return before it has finished, so its outcome is asked
 * for separately. The only state kept between calls is the table of device name bases.
 */
#include "platform/os/osport.h"

#include "platform/os/charset.h"
#include "platform/os/osfile.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <linux/sockios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

// Odd rates go through termios2 in a module of their own (its kernel
// header clashes with <termios.h>).
int os_serial_set_custom_baud(int fd, long baud);
long os_serial_read_baud(int fd);

namespace {

// Indexed by OsPortDevice, so the order here must follow the values of that enum.
const char* const k_default_base[OS_PORT_DEVICE_KINDS] = {"/dev/ttyS", "/dev/lp", "/dev/usb/lp"};
// Bases set by the caller; an empty entry falls back to the default of the same index.
std::string s_base[OS_PORT_DEVICE_KINDS];

speed_t standard_speed(long baud)
{
    static const struct {
        long baud;
        speed_t speed;
    } table[] = {{300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},    {2400, B2400},
                 {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},  {57600, B57600},
                 {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600}};
    for (const auto& t : table)
        if (t.baud == baud) return t.speed;
    // B0 marks a rate outside the table. It must not reach cfsetospeed, where it would mean
    // hanging up the line.
    return B0;
}

// Names of entries of dir that begin with prefix and go on (or, with an
// empty prefix, any name but the dot entries), natural order: the digits
// at the end compare as numbers.
std::vector<std::string> entries_with_prefix(const std::string& dir, const std::string& prefix)
{
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
    }
    closedir(d);
    auto number_of = [&](const std::string& n) {
        size_t i = n.size();
        while (i > prefix.size() && std::isdigit((unsigned char)n[i - 1])) --i;
        // "ttyS10" gives ("ttyS", 10) and so sorts after ("ttyS", 2); a name without final digits
        // gets -1 and comes before numbered ones. At most nine digits are read, which keeps stol
        // from overflowing.
        return std::make_pair(n.substr(0, i), i < n.size() ? std::stol(n.substr(i, 9)) : -1L);
    };
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        auto x = number_of(a), y = number_of(b);
        // Names with equal keys, such as "ttyS1" and "ttyS01", fall back to plain text order, so
        // the result does not depend on the order of readdir.
        return x != y ? x < y : a < b;
    });
    return names;
}

}  // namespace

std::vector<std::string> os_serial_devices(const char* dev_dir)
{
    const std::string dev = dev_dir ? dev_dir : "/dev";
    std::vector<std::string> out;
    for (const char* prefix : {"ttyS", "ttyUSB", "ttyACM"})
        for (const std::string& n : entries_with_prefix(dev, prefix)) out.push_back(utf8_to_cp1252(dev + "/" + n));
    // These entries are links to devices, so one adapter can be listed twice, by its tty name and
    // by its lasting id.
    for (const std::string& n : entries_with_prefix(dev + "/serial/by-id", ""))
        out.push_back(utf8_to_cp1252(dev + "/serial/by-id/" + n));
    return out;
}

// The number is appended to the base as it stands: "/dev/usb/lp" and 0 give "/dev/usb/lp0".
// Nothing checks that the device exists.
std::string os_port_device_name(OsPortDevice kind, int number)
{
    if (kind < 0 || kind >= OS_PORT_DEVICE_KINDS || number < 0) return "";
    const std::string& base = s_base[kind];
    return (base.empty() ? std::string(k_default_base[kind]) : base) + std::to_string(number);
}

void os_port_set_device_base(OsPortDevice kind, const char* base)
{
    if (kind < 0 || kind >= OS_PORT_DEVICE_KINDS) return;
    s_base[kind] = base ? base : "";
}

// ---------------------------------------------------------------- devices and files

int os_dev_open(const char* path, unsigned flags)
{
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    int mode = (flags & OS_DEV_READ) && (flags & OS_DEV_WRITE) ? O_RDWR : (flags & OS_DEV_WRITE) ? O_WRONLY : O_RDONLY;
    // O_NONBLOCK also keeps the open itself from waiting for a modem's carrier, and O_NOCTTY keeps
    // a serial line from becoming the controlling terminal.
    int oflags = mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (flags & OS_DEV_CREATE) oflags |= O_CREAT;
    int fd = open(os_path_to_native(path).c_str(), oflags, 0666);
    if (fd < 0) return -1;
    struct stat st {};
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (flags & OS_DEV_EXCLUSIVE) {
        // Terminals are claimed with TIOCEXCL, plain files with an flock that binds only programs
        // that also use flock. Other devices, such as a printer node, are opened without a claim.
        bool held = isatty(fd) ? ioctl(fd, TIOCEXCL) != 0 : (regular && flock(fd, LOCK_EX | LOCK_NB) != 0);
        if (held) {
            int e = errno;
            close(fd);
            errno = e;
            return -1;
        }
    }
    // Emptying waits until the lock is held; O_TRUNC in the open would wipe a file that another
    // holder is still using.
    if ((flags & OS_DEV_TRUNCATE_FILE) && regular && ftruncate(fd, 0) != 0) {
        // close may overwrite errno, and the caller needs the reason of the first failure.
        int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

long os_dev_write(int fd, const void* data, size_t n)
{
    if (n == 0) return 0;
    ssize_t r = write(fd, data, n);
    if (r >= 0) return long(r);
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

long os_dev_read(int fd, void* buf, size_t n)
{
    if (n == 0) return 0;
    ssize_t r = read(fd, buf, n);
    if (r > 0) return long(r);
    if (r == 0) {
        // A FIFO or terminal without a writer reads as empty, not as an end.
        struct stat st {};
        if (fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) return 0;
        return -1;
    }
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

int os_dev_wait(int fd, bool for_write, int ms)
{
    pollfd p{fd, short(for_write ? POLLOUT : POLLIN), 0};
    int r = poll(&p, 1, ms < 0 ? 0 : ms);
    if (r < 0) return errno == EINTR ? 0 : -1;
    if (r == 0) return 0;
    // Readiness is tested before hang-up, so bytes still waiting after the other side has gone can
    // be read first.
    if (p.revents & (POLLOUT | POLLIN)) return 1;
    return (p.revents & (POLLERR | POLLHUP | POLLNVAL)) ? -1 : 0;
}

int os_dev_close(int fd, bool sync)
{
    if (fd < 0) return -1;
    int r = 0;
    struct stat st {};
    if (sync && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && fsync(fd) != 0) r = -1;
    // Linux has released the descriptor even when close reports EINTR; a retry could close one
    // that was just reused.
    if (close(fd) != 0 && errno != EINTR) r = -1;
    return r;
}

// ---------------------------------------------------------------- serial lines

int os_serial_setup(int fd, const OsSerialParams& p)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0) return -1;
    if (p.data_bits < 5 || p.data_bits > 8 || p.baud <= 0) return -1;
    // Raw binary: no line editing, no translation, no echo, no signals.
    t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    t.c_oflag &= ~tcflag_t(OPOST);
    t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    // CLOCAL ignores the modem control lines, so a device that raises no carrier still works;
    // CREAD turns the receiver on.
    t.c_cflag |= CREAD | CLOCAL;
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    // The range check above keeps the index within 0 to 3; 7 data bits pick sizes[2], CS7.
    t.c_cflag |= sizes[p.data_bits - 5];
    if (p.stop_bits >= 2) t.c_cflag |= CSTOPB;
    if (p.parity == 'E') t.c_cflag |= PARENB;
    if (p.parity == 'O') t.c_cflag |= PARENB | PARODD;
    if (p.xon_xoff) {
        t.c_iflag |= IXON | IXOFF;
        t.c_cc[VSTART] = p.xon;
        t.c_cc[VSTOP] = p.xoff;
    }
    if (p.rts_cts) t.c_cflag |= CRTSCTS;
    // With both at zero a read returns at once with what is there, possibly nothing, which
    // os_dev_read reports as 0.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    speed_t speed = standard_speed(p.baud);
    if (speed != B0) {
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
    }
    if (tcsetattr(fd, TCSANOW, &t) != 0) return -1;
    // An odd rate goes last because t still holds the speed read at the start, which tcsetattr
    // would write back over it. If this step fails, the other settings have already been applied.
    if (speed == B0 && os_serial_set_custom_baud(fd, p.baud) != 0) return -1;
    return 0;
}

long os_serial_get_baud(int fd)
{
    return os_serial_read_baud(fd);
}

// A failed query also gives 0, so 0 alone does not prove that the bytes have left.
long os_serial_out_queue(int fd)
{
    int n = 0;
    if (ioctl(fd, TIOCOUTQ, &n) != 0 || n < 0) return 0;
    return n;
}

int os_serial_dsr(int fd)
{
    int status = 0;
    if (ioctl(fd, TIOCMGET, &status) != 0) return -1;
    return (status & TIOCM_DSR) ? 1 : 0;
}

void os_serial_purge(int fd, bool input, bool output)
{
    if (input && output)
        tcflush(fd, TCIOFLUSH);
    else if (input)
        tcflush(fd, TCIFLUSH);
    else if (output)
        tcflush(fd, TCOFLUSH);
}

// ---------------------------------------------------------------- TCP

int os_tcp_connect(const char* host, int port)
{
    if (!host || !*host || port <= 0 || port > 65535) return OS_TCP_BAD_ADDRESS;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    if (getaddrinfo(os_path_to_native(host).c_str(), service.c_str(), &hints, &found) != 0 || !found)
        return OS_TCP_BAD_ADDRESS;
    // Only the first address found is tried. The name lookup above can block; the connect below
    // does not.
    int fd = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        freeaddrinfo(found);
        return OS_TCP_NO_SOCKET;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int r = connect(fd, found->ai_addr, found->ai_addrlen);
    freeaddrinfo(found);
    // EINPROGRESS is the usual result here: the descriptor is returned while the handshake runs,
    // and the caller waits until it is writable before asking os_tcp_connect_error.
    if (r != 0 && errno != EINPROGRESS) {
        close(fd);
        return OS_TCP_REFUSED;
    }
    return fd;
}

int os_tcp_connect_error(int fd)
{
    int err = 0;
    socklen_t len = sizeof err;
    // Reading SO_ERROR also clears it, so the caller must keep the value returned.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
    if (err) return err;
    sockaddr_storage peer{};
    socklen_t plen = sizeof peer;
    // No pending error does not yet mean connected; a handshake still under way has no peer and
    // yields ENOTCONN.
    return getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &plen) == 0 ? 0 : ENOTCONN;
}

int os_tcp_set_send_buffer(int fd, int bytes)
{
    // The kernel doubles the size for its own bookkeeping and caps it at a system limit, so the
    // buffer may differ from what was asked.
    return setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) == 0 ? 0 : -1;
}

long os_tcp_send(int fd, const void* data, size_t n)
{
    if (n == 0) return 0;
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a SIGPIPE
    // that would end the process.
    ssize_t r = send(fd, data, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (r >= 0) return long(r);
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

long os_tcp_unsent(int fd)
{
    int n = 0;
    // Bytes count here until the peer acknowledges them, not merely until they are sent.
    if (ioctl(fd, SIOCOUTQ, &n) != 0 || n < 0) return 0;
    return n;
}

bool os_tcp_dropped(int fd)
{
    pollfd p{fd, short(POLLOUT | POLLRDHUP), 0};
    if (poll(&p, 1, 0) < 0) return errno != EINTR;
    // POLLRDHUP makes a peer that has closed just its sending side count as dropped too.
    return (p.revents & (POLLHUP | POLLERR | POLLRDHUP | POLLNVAL)) != 0;
}
