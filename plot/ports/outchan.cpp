/*
 * Carries output bytes to whatever a name stands for: a TCP/IP connection, a raw print job, a
 * directory, nothing at all, or a plain file or device. The start of the name picks the kind on
 * opening, and from then on the kind decides how writing, reading and closing work. Waits on a
 * connection or a slow device are cut into short slices that run the program's events and ask a
 * hook whether to go on, stop or restart the idle clock. The functions at the end tie this to a
 * port channel: they build the name from its address, install the hook that checks the abort flag
 * and asks the transfer question, and own the channel object.
 */
#include "plot/ports/outchan.h"

#include "core/sysutil.h"
#include "core/systime.h"
#include "platform/os/osdir.h"
#include "platform/os/osfile.h"
#include "platform/os/osport.h"
#include "platform/print/rawjob.h"
#include "platform/toolkit/xvt.h"
#include "plot/port.h"
#include "plot/ports/portkind.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

namespace {

// The longest a wait sleeps before the events run again.
constexpr int k_slice_ms = 20;
// What a connection keeps sent but not yet taken by the peer: a stop
// reaches the device after that much of the job at most, not after the
// megabytes a system buffers by default.
constexpr int k_send_buffer = 16 * 1024;

// Ignores case and compares just the length of the prefix, so "tcp/ip:host:1" matches "TCP".
bool starts_with(const std::string& s, const char* prefix)
{
    return strncasecmp(s.c_str(), prefix, std::strlen(prefix)) == 0;
}

}  // namespace

// ---------------------------------------------------------------- CCgSocket

CCgSocket::~CCgSocket()
{
    Close();
}

// Event handlers run from here in the middle of a transfer, which keeps the program answering
// while a device stands still.
void CCgSocket::OnMessagePending()
{
    xvt_app_process_pending_events();
}

// One slice of waiting. The hook gets the milliseconds since the caller last made progress; a stop
// gives false, and a restart moves the caller's own since forward, so the idle time counts from
// zero again. Without a hook the wait goes on.
bool CCgSocket::wait_round(bool for_write, uint32_t& since)
{
    OnMessagePending();
    if (m_wait) {
        int answer = m_wait(m_wait_ctx, sys_ticks() - since);
        if (answer == OUTCHAN_WAIT_STOP) return false;
        if (answer == OUTCHAN_WAIT_RESTART) since = sys_ticks();
    }
    if (m_fd >= 0) os_dev_wait(m_fd, for_write, k_slice_ms);
    return true;
}

// Starts the connection, then polls until it is decided, the time-out has passed or the hook stops
// it. Except on success the socket is closed again, so a failed call leaves no descriptor behind.
int CCgSocket::Connect(const char* host, int port, int timeout_ms)
{
    Close();
    int fd = os_tcp_connect(host, port);
    if (fd == OS_TCP_NO_SOCKET) return OUTCHAN_ERR_SOCKET;
    if (fd < 0) return OUTCHAN_ERR_CONNECT;
    m_fd = fd;
    os_tcp_set_send_buffer(m_fd, k_send_buffer);
    uint32_t start = sys_ticks(), since = start;
    while (true) {
        // The zero time-out makes this a mere look; the sleeping is done in wait_round.
        int ready = os_dev_wait(m_fd, true, 0);
        if (ready != 0) {
            // A socket also turns ready when its connection attempt has failed, so its error state
            // has to decide.
            if (os_tcp_connect_error(m_fd) == 0) return 0;
            break;
        }
        // Measured from start, not since: a restart answered by the hook does not lengthen the
        // connection time-out.
        if (sys_ticks() - start >= uint32_t(timeout_ms)) break;
        if (!wait_round(true, since)) {
            Close();
            return OUTCHAN_ERR_STOPPED;
        }
    }
    Close();
    return OUTCHAN_ERR_CONNECT;
}

// Repeats step until n bytes have moved. Step gets the count done so far and returns how many more
// went, 0 when nothing moves now, or a negative value for a broken connection. With n = 1000 and a
// first step of 600, the next one starts at offset 600. An error does not tell how many bytes had
// already gone.
template <class Step>
int CCgSocket::move_all(size_t n, bool for_write, Step step)
{
    uint32_t since = sys_ticks();
    size_t done = 0;
    while (done < n) {
        long r = step(done);
        if (r < 0) return OUTCHAN_ERR_DROPPED;
        if (r > 0) {
            done += size_t(r);
            // Progress restarts the idle clock, so a slow but moving transfer does not look like
            // one standing still.
            since = sys_ticks();
            continue;
        }
        if (!wait_round(for_write, since)) return OUTCHAN_ERR_STOPPED;
    }
    return 0;
}

int CCgSocket::Send(const char* data, size_t n)
{
    if (m_fd < 0) return OUTCHAN_ERR_DROPPED;
    return move_all(n, true, [&](size_t done) -> long {
        // A connection the peer has ended would swallow the bytes.
        if (os_tcp_dropped(m_fd)) return -1;
        return os_tcp_send(m_fd, data + done, n - done);
    });
}

// A single attempt without waiting. The count may be less than n, and the caller has to offer the
// rest again.
int CCgSocket::SendSome(const char* data, size_t n)
{
    if (m_fd < 0 || os_tcp_dropped(m_fd)) return OUTCHAN_ERR_DROPPED;
    long r = os_tcp_send(m_fd, data, n);
    return r < 0 ? OUTCHAN_ERR_DROPPED : int(r);
}

int CCgSocket::Receive(char* buf, size_t n)
{
    if (m_fd < 0) return OUTCHAN_ERR_DROPPED;
    return move_all(n, false, [&](size_t done) { return os_dev_read(m_fd, buf + done, n - done); });
}

void CCgSocket::Close()
{
    if (m_fd >= 0) os_dev_close(m_fd);
    m_fd = -1;
}

// ---------------------------------------------------------------- COutputChannel

COutputChannel::~COutputChannel()
{
    // An aborted channel skips the orderly close, and the lines below free what it still holds.
    // After Close the handle is -1 and the job null, so nothing is closed twice.
    if (!m_aborted) Close();
    // An aborted channel is left as it is, but nothing may outlive it.
    if (m_job) prn_raw_close(m_job);
    // Descriptors 0 to 2 are the standard streams and stay open.
    if (m_handle > 2 && m_kind == OUTCHAN_FILE) os_dev_close(m_handle);
    delete m_socket;
}

// Takes effect at the next Open; a null name becomes an empty one, which Open refuses.
int COutputChannel::SetName(const char* name)
{
    m_name = name ? name : "";
    return 0;
}

void COutputChannel::SetJobTitle(const char* title)
{
    m_title = title ? title : "";
}

// Works before and after Open: an existing socket gets the hook here, a later one copies it in
// open_tcp.
void COutputChannel::SetWaitHook(OutChanWaitFn fn, void* ctx)
{
    m_wait = fn;
    m_wait_ctx = ctx;
    if (m_socket) {
        m_socket->m_wait = fn;
        m_socket->m_wait_ctx = ctx;
    }
}

std::string COutputChannel::after_colon() const
{
    size_t c = m_name.find(':');
    return c == std::string::npos ? std::string() : m_name.substr(c + 1);
}

// Splits what follows the first colon at the next one: "TCP/IP:plotter:9000" gives host "plotter"
// and port 9000. Without a second colon the port is 0.
int COutputChannel::open_tcp()
{
    m_socket = new CCgSocket;
    m_socket->m_wait = m_wait;
    m_socket->m_wait_ctx = m_wait_ctx;
    std::string rest = after_colon();
    size_t c = rest.find(':');
    std::string host = rest.substr(0, c);
    if (host.empty()) return OUTCHAN_ERR_NAME;
    int port = c == std::string::npos ? 0 : std::atoi(rest.c_str() + c + 1);
    int r = m_socket->Connect(host.c_str(), port, OUTCHAN_CONNECT_MS);
    if (r < 0) return r;
    // Just a mark for "open", as for the other kinds without a descriptor. Close checks the kind
    // before it closes a handle, so descriptor 1 is not touched.
    m_handle = 1;
    return 0;
}

int COutputChannel::Open()
{
    // Must come before m_kind changes, since the old handle is closed according to its old kind.
    Close();
    if (m_name.empty()) return OUTCHAN_ERR_NO_NAME;
    // Later tests override earlier ones.
    m_kind = OUTCHAN_FILE;
    if (starts_with(m_name, "TCP")) m_kind = OUTCHAN_TCP;
    if (starts_with(m_name, "PRINTER_DRIVER")) m_kind = OUTCHAN_PRINTER;
    // The null flag overrides a connection, a printer or a file, but a "PATH" name still wins over
    // it.
    if (starts_with(m_name, "NULL") || m_null_output) m_kind = OUTCHAN_NULL;
    if (starts_with(m_name, "PATH")) m_kind = OUTCHAN_DIRECTORY;

    int r = 0;
    switch (m_kind) {
    case OUTCHAN_TCP:
        r = open_tcp();
        break;
    case OUTCHAN_PRINTER: {
        std::string queue = after_colon();
        if (queue.empty()) {
            r = OUTCHAN_ERR_NAME;
        } else if ((m_job = prn_raw_open(queue.c_str(), m_title.c_str())) == nullptr) {
            r = OUTCHAN_ERR_OPEN;
        } else {
            m_handle = 1;
        }
        break;
    }
    case OUTCHAN_NULL:
        m_handle = 1;
        break;
    case OUTCHAN_DIRECTORY: {
        std::string dir = after_colon();
        if (dir.empty())
            r = OUTCHAN_ERR_NAME;
        else if (!os_dir_exists(dir.c_str()) && sys_make_dirs(dir.c_str()) < 0)
            r = OUTCHAN_ERR_OPEN;
        else
            m_handle = 1;
        break;
    }
    default: {
        // An existing file or device first, else a new file. A file's old
        // bytes go: a shorter output must not end in the rest of an older one.
        unsigned flags = OS_DEV_WRITE | OS_DEV_EXCLUSIVE | OS_DEV_TRUNCATE_FILE;
        int fd = os_dev_open(m_name.c_str(), flags);
        if (fd < 0) fd = os_dev_open(m_name.c_str(), flags | OS_DEV_CREATE);
        if (fd < 0)
            r = OUTCHAN_ERR_OPEN;
        else
            m_handle = fd;
        break;
    }
    }
    // Drops the socket that a failed connection leaves behind; the error in r is kept.
    if (r < 0) Close();
    return r;
}

// May be called repeatedly. A failing close of a file or print job is reported as a write error,
// because output can still fail at that point.
int COutputChannel::Close()
{
    int r = 0;
    if (m_handle >= 0) {
        if (m_kind == OUTCHAN_PRINTER && m_job) r = prn_raw_close(m_job) == 0 ? 0 : OUTCHAN_ERR_WRITE;
        if (m_kind == OUTCHAN_FILE && os_dev_close(m_handle, true) != 0) r = OUTCHAN_ERR_WRITE;
        m_job = nullptr;
        m_handle = -1;
    }
    delete m_socket;
    m_socket = nullptr;
    return r;
}

// Returns 0 when everything went, not a count. Null and directory channels accept the bytes and
// drop them.
int COutputChannel::Write(const void* bytes, int32_t length)
{
    if (length <= 0 || !bytes) return 0;
    const char* data = static_cast<const char*>(bytes);
    switch (m_kind) {
    case OUTCHAN_FILE: {
        if (m_handle < 0) return OUTCHAN_ERR_NO_NAME;
        // A plain file takes everything at once; a device may take it in
        // parts, and a full disk is reported, not ignored.
        int32_t done = 0;
        uint32_t since = sys_ticks();
        while (done < length) {
            long w = os_dev_write(m_handle, data + done, size_t(length - done));
            if (w < 0) return OUTCHAN_ERR_WRITE;
            if (w > 0) {
                done += int32_t(w);
                // As in move_all, idle time counts from the last bytes taken, not from the start
                // of the write.
                since = sys_ticks();
                continue;
            }
            xvt_app_process_pending_events();
            if (m_wait) {
                int answer = m_wait(m_wait_ctx, sys_ticks() - since);
                if (answer == OUTCHAN_WAIT_STOP) return OUTCHAN_ERR_STOPPED;
                if (answer == OUTCHAN_WAIT_RESTART) since = sys_ticks();
            }
            os_dev_wait(m_handle, true, k_slice_ms);
        }
        return 0;
    }
    case OUTCHAN_TCP:
        if (!m_socket || !m_socket->IsOpen()) return OUTCHAN_ERR_NO_SOCKET_FILE;
        // The socket's own flag, separate from the channel's. Once it is set the channel closes
        // and the bytes count as written, so the writer sees no error.
        if (m_socket->m_aborted) {
            Close();
            return 0;
        }
        return m_socket->Send(data, size_t(length));
    case OUTCHAN_PRINTER:
        if (m_handle < 0 || !m_job) return OUTCHAN_ERR_NO_NAME;
        return prn_raw_write(m_job, data, size_t(length)) == 0 ? 0 : OUTCHAN_ERR_WRITE;
    default:
        return 0;
    }
}

int COutputChannel::Write(const char* text)
{
    return text ? Write(text, int32_t(std::strlen(text))) : 0;
}

// Unlike Write, answers the number of bytes taken. On a connection that may be fewer than length;
// the other kinds finish the whole write first, so their 0 is turned into length.
int COutputChannel::WriteSome(const void* bytes, int32_t length)
{
    if (length <= 0 || !bytes) return 0;
    if (m_kind != OUTCHAN_TCP) {
        int r = Write(bytes, length);
        return r < 0 ? r : length;
    }
    if (!m_socket || !m_socket->IsOpen()) return OUTCHAN_ERR_NO_SOCKET_FILE;
    return m_socket->SendSome(static_cast<const char*>(bytes), size_t(length));
}

int COutputChannel::Read(void* buffer, int32_t length)
{
    if (length <= 0 || !buffer) return 0;
    char* buf = static_cast<char*>(buffer);
    if (m_kind == OUTCHAN_TCP) {
        if (!m_socket || !m_socket->IsOpen()) return OUTCHAN_ERR_NO_SOCKET_FILE;
        return m_socket->Receive(buf, size_t(length));
    }
    if (m_kind != OUTCHAN_FILE || m_handle < 0) return OUTCHAN_ERR_NO_NAME;
    int32_t done = 0;
    while (done < length) {
        long r = os_dev_read(m_handle, buf + done, size_t(length - done));
        // The end of the file counts as an error too: the caller gets exactly length bytes or a
        // failure.
        if (r <= 0) return OUTCHAN_ERR_WRITE;
        done += int32_t(r);
    }
    return 0;
}

// ---------------------------------------------------------------- glue of the port layer

namespace {

// Tells a stop chosen in the transfer question from one caused by the abort flag, as both reach
// the writer as OUTCHAN_ERR_STOPPED.
bool s_given_up = false;

// Waits of a TCP/IP channel: the abort flag ends them; standing still
// longer than the channel's time-out asks the transfer question.
int tcp_wait(void* ctx, uint32_t idle_ms)
{
    auto* ch = static_cast<PortChannel*>(ctx);
    if (port_job_aborted()) return OUTCHAN_WAIT_STOP;
    // With a time-out of 5000, an idle time of 5000 still waits and 5001 asks. A time-out of zero
    // or less asks as soon as any idle time is measured.
    if ((ch->flags & PORT_FLAG_NEVER_ASK) || idle_ms <= uint32_t(ch->timeout > 0 ? ch->timeout : 0))
        return OUTCHAN_WAIT_ON;
    if (port_ask_give_up()) {
        s_given_up = true;
        return OUTCHAN_WAIT_STOP;
    }
    return OUTCHAN_WAIT_RESTART;
}

}  // namespace

// The highest byte comes first: 0x01020304 prints as 1, 2, 3, 4. The longest result, with an int
// port of 11 characters, needs 35 bytes with its terminator, so 64 are enough.
std::string port_tcp_name(const PortChannel* ch)
{
    uint32_t a = uint32_t(ch->ip_address);
    int port = ch->ip_port ? ch->ip_port : PORT_TCP_DEFAULT_PORT;
    char name[64];
    std::snprintf(name, sizeof name, "TCP/IP:%u.%u.%u.%u:%d", (a >> 24) & 0xff, (a >> 16) & 0xff, (a >> 8) & 0xff,
                  a & 0xff, port);
    return name;
}

// Also serves as the reconnect, hence the delete of the old object first. After a failure the new
// object stays without a socket, and writes answer OUTCHAN_ERR_NO_SOCKET_FILE. The hook keeps the
// pointer ch, so the channel must outlive the object.
int port_tcp_open(PortChannel* ch)
{
    delete ch->channel_object;
    ch->channel_object = new COutputChannel;
    ch->channel_object->SetName(port_tcp_name(ch).c_str());
    ch->channel_object->SetWaitHook(tcp_wait, ch);
    int r = ch->channel_object->Open();
    if (r < 0) return r;
    ch->handle = ch->channel_object->m_handle;
    return 0;
}

int port_tcp_close(PortChannel* ch)
{
    if (ch->channel_object) {
        ch->channel_object->Close();
        delete ch->channel_object;
        ch->channel_object = nullptr;
        ch->handle = -1;
    }
    return 0;
}

int port_tcp_write(PortChannel* ch, const char* bytes, int32_t length)
{
    if (!ch->channel_object) return 0;
    // A question answered while connecting may have left the flag set, so it is cleared before the
    // write.
    s_given_up = false;
    int r = ch->channel_object->Write(bytes, length);
    if (r == OUTCHAN_ERR_STOPPED && s_given_up) r = PORT_TCP_GIVEN_UP;
    s_given_up = false;
    return r < 0 ? r : 0;
}

// The flag alone would make the destructor skip Close, but port_tcp_close calls Close itself, so
// the connection ends here all the same.
int port_tcp_abort(PortChannel* ch)
{
    if (ch->channel_object) ch->channel_object->m_aborted = 1;
    return port_tcp_close(ch);
}
