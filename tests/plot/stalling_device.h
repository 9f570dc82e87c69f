// The plotter at the far end of a port channel of each kind, for the tests
// of a stopped job: a named pipe standing in for a file, for /dev/lp0 and
// for the USB printer node, a pseudo-terminal as the serial line, a
// connection on the loopback interface. The test reads it in the job's
// events (EventHand), as a slow device reads: a piece a round until it
// has its limit, then it stands still: on_stall runs once (the user's
// stop, say), and it reads again, all there is, once resume answers true
// (never, for a device that takes no more).
#pragma once

#include "platform/os/osport.h"
#include "platform/toolkit/xvt.h"
#include "plot/port.h"
#include "plot/portbuffer.h"
#include "portfixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>

// A window whose user events the job's pumps deliver: the test's hand in
// the running job (the user's stop, the device's reading).
class EventHand {
  public:
    explicit EventHand(std::function<bool()> on_event) : on_event_(std::move(on_event))
    {
        RCT r{0, 0, 100, 100};
        win_ = xvt_win_create(W_DOC, &r, "hand", 0, NULL_WIN, WSF_NONE, EM_ALL, handler, reinterpret_cast<long>(this));
    }
    ~EventHand()
    {
        if (win_ != NULL_WIN) xvt_vobj_destroy(win_);
    }
    EventHand(const EventHand&) = delete;
    EventHand& operator=(const EventHand&) = delete;
    // The next pump runs the hand's action; it comes again while it
    // answers true.
    void post() const
    {
        EVENT ev{};
        ev.type = E_USER;
        xvt_win_post_event(win_, &ev);
    }

  private:
    static long handler(WINDOW win, EVENT* ep)
    {
        auto* self = reinterpret_cast<EventHand*>(xvt_vobj_get_data(win));
        if (ep->type == E_USER && self && self->on_event_()) xvt_win_post_event(win, ep);
        return 0;
    }
    std::function<bool()> on_event_;
    WINDOW win_ = NULL_WIN;
};

class StallingDevice {
  public:
    explicit StallingDevice(size_t limit) : limit(limit) {}
    virtual ~StallingDevice() = default;
    StallingDevice(const StallingDevice&) = delete;
    StallingDevice& operator=(const StallingDevice&) = delete;

    // Sets the channel up for this device (kind, path, numbers); it is not
    // open yet.
    virtual void set_up(PortChannel& ch) = 0;
    // At most the bytes the system holds between the port's writes and
    // the device's reads.
    virtual size_t slack() const = 0;
    // Starts reading in the job's events.
    void start()
    {
        hand_ = std::make_unique<EventHand>([this] {
            round();
            return true;
        });
        hand_->post();
    }
    // Everything the device got, once the port has closed: what there is
    // until the device's end, or until nothing came for a while.
    std::string all()
    {
        hand_.reset();
        for (int quiet = 0; quiet < 10 && !ended_;) {
            if (take(SIZE_MAX, true)) {
                quiet = 0;
                continue;
            }
            if (!ended_) wait_ms(10);
            ++quiet;
        }
        return got;
    }
    bool stalled() const { return state_ != READING; }

    size_t limit;
    std::function<void()> on_stall = [] {};
    std::function<bool()> resume = [] { return true; };
    // What it reads a round up to its limit, and once it reads again: all
    // there is, or a piece.
    size_t piece = 512;
    size_t again_piece = SIZE_MAX;
    std::string got;

  protected:
    // One attempt to read, as read(2): the bytes read, 0 at the end, -1
    // for none now.
    virtual long read_some(char* buf, size_t n) = 0;
    // Waits up to ms for bytes.
    virtual void wait_ms(int ms) = 0;

  private:
    // Reads what is there, at most most bytes: whether any came. At the
    // end (after the port closed) a read of 0 is the device's end.
    bool take(size_t most, bool at_end = false)
    {
        bool any = false;
        char buf[65536];
        while (most > 0) {
            const long r = read_some(buf, std::min(sizeof buf, most));
            if (r == 0 && at_end) ended_ = true;
            if (r <= 0) break;
            got.append(buf, size_t(r));
            most -= size_t(r);
            any = true;
        }
        return any;
    }
    void round()
    {
        if (state_ == READING) {
            take(std::min(piece, limit - std::min(limit, got.size())));
            if (got.size() < limit) return;
            state_ = STALLED;
            on_stall();
        }
        if (state_ == STALLED && resume()) state_ = DRAINING;
        if (state_ == DRAINING) take(again_piece);
    }
    enum { READING, STALLED, DRAINING } state_ = READING;
    bool ended_ = false;
    std::unique_ptr<EventHand> hand_;
};

// A named pipe of one page as the file, the parallel port /dev/lp0 or the
// USB printer node /dev/usb/lp1 (through the port layer's device base).
class FifoDevice : public StallingDevice {
  public:
    FifoDevice(int kind, const std::string& dir, size_t limit) : StallingDevice(limit), kind_(kind)
    {
        std::string base = dir + "/dev";
        path_ = base + "-file";
        if (kind == PORT_KIND_PARALLEL) path_ = base + "0";
        if (kind == PORT_KIND_USB) path_ = base + "1";
        if (kind == PORT_KIND_PARALLEL) os_port_set_device_base(OS_PORT_PARALLEL, base.c_str());
        if (kind == PORT_KIND_USB) os_port_set_device_base(OS_PORT_USB, base.c_str());
        mkfifo(path_.c_str(), 0600);
        fd_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd_ >= 0) fcntl(fd_, F_SETPIPE_SZ, 4096);
    }
    ~FifoDevice() override
    {
        if (fd_ >= 0) close(fd_);
    }
    void set_up(PortChannel& ch) override
    {
        ch.kind = kind_;
        ch.sub_kind = kind_ == PORT_KIND_USB ? 1 : 0;
        ch.parallel_number = kind_ == PORT_KIND_USB ? 1 : 0;
        std::snprintf(ch.path, sizeof ch.path, "%s", path_.c_str());
    }
    size_t slack() const override { return size_t(fcntl(fd_, F_GETPIPE_SZ)); }

  protected:
    long read_some(char* buf, size_t n) override { return read(fd_, buf, n); }
    void wait_ms(int ms) override
    {
        pollfd p{fd_, POLLIN, 0};
        poll(&p, 1, ms);
    }

  private:
    int kind_;
    std::string path_;
    int fd_ = -1;
};

// A pseudo-terminal as the serial line: the port opens the slave, the
// device reads the master.
class SerialDevice : public StallingDevice {
  public:
    explicit SerialDevice(size_t limit) : StallingDevice(limit)
    {
        // What a terminal of this system set up as the port sets it up
        // takes unread.
        Pty probe;
        PortChannel ch{};
        set_up(ch);
        OsSerialParams p{};
        p.baud = 9600;
        p.data_bits = 8;
        p.stop_bits = 1;
        p.parity = 'N';
        p.xon_xoff = true;
        p.xon = (unsigned char)ch.xon_char;
        p.xoff = (unsigned char)ch.xoff_char;
        os_serial_setup(probe.slave, p);
        fcntl(probe.slave, F_SETFL, fcntl(probe.slave, F_GETFL) | O_NONBLOCK);
        const std::string block(512, 'x');
        for (long r; (r = write(probe.slave, block.data(), block.size())) > 0;) slack_ += size_t(r);
    }
    void set_up(PortChannel& ch) override
    {
        ch.kind = PORT_KIND_SERIAL;
        ch.baud_index = 8;
        ch.data_bits_index = 3;
        ch.xon_char = 0x11;
        ch.xoff_char = 0x13;
        std::snprintf(ch.path, sizeof ch.path, "%s", pty_.name.c_str());
    }
    // The terminal's buffers take more once the system moved their bytes
    // on towards the reader: a few pages more than a measure at once.
    size_t slack() const override { return slack_ + 16384; }

  protected:
    // The test keeps the slave open too: the master never ends.
    long read_some(char* buf, size_t n) override
    {
        const long r = read(pty_.master, buf, n);
        return r > 0 ? r : -1;
    }
    void wait_ms(int ms) override
    {
        pollfd p{pty_.master, POLLIN, 0};
        poll(&p, 1, ms);
    }

  private:
    Pty pty_;
    size_t slack_ = 0;
};

// A network plotter on 127.0.0.1 that keeps little unread (a receive
// buffer of a page); it takes the port's connection in its first round.
class TcpDevice : public StallingDevice {
  public:
    explicit TcpDevice(size_t limit) : StallingDevice(limit)
    {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int small = 4096;
        setsockopt(listen_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listen_, 1);
        socklen_t len = sizeof a;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~TcpDevice() override
    {
        if (conn_ >= 0) close(conn_);
        close(listen_);
    }
    void set_up(PortChannel& ch) override
    {
        ch.kind = PORT_KIND_TCP;
        ch.ip_address = int32_t(0x7f000001);
        ch.ip_port = port_;
    }
    // The connection's buffers either side, with room to spare: the
    // sender's is small (the port layer keeps it so), the receiver's a
    // page.
    size_t slack() const override { return 256 * 1024; }

  protected:
    long read_some(char* buf, size_t n) override
    {
        if (conn_ < 0) conn_ = accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        return conn_ < 0 ? -1 : read(conn_, buf, n);
    }
    void wait_ms(int ms) override
    {
        pollfd p{conn_ >= 0 ? conn_ : listen_, POLLIN, 0};
        poll(&p, 1, ms);
    }

  private:
    int listen_ = -1, conn_ = -1, port_ = 0;
};

inline std::unique_ptr<StallingDevice> stalling_device(int kind, const std::string& dir, size_t limit)
{
    if (kind == PORT_KIND_SERIAL) return std::make_unique<SerialDevice>(limit);
    if (kind == PORT_KIND_TCP) return std::make_unique<TcpDevice>(limit);
    return std::make_unique<FifoDevice>(kind, dir, limit);
}

inline const char* port_kind_name(int kind)
{
    switch (kind) {
    case PORT_KIND_FILE:
        return "file";
    case PORT_KIND_PARALLEL:
        return "parallel";
    case PORT_KIND_USB:
        return "usb";
    case PORT_KIND_SERIAL:
        return "serial";
    case PORT_KIND_TCP:
        return "tcp";
    default:
        return "?";
    }
}

// The job's end as the plot job sends it after the job's commands: what is
// held flushed, the buffer told whether the job was stopped, the end once,
// the port closed.
inline void send_job_end(PortChannel& ch, const std::string& end)
{
    port_flush(&ch);
    const bool stopped = plot_job().output.plot_abort || plot_job().params.aborted;
    port_buffer_ending(&ch, stopped);
    plot_job().output.plot_abort = 0;
    port_write(&ch, end.data(), int32_t(end.size()));
    port_close(&ch);
    port_buffer_end(&ch);
}
