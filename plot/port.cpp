#include "plot/port.h"
#include "plot/portbuffer.h"

#include "core/dlg.h"
#include "core/systime.h"
#include "platform/os/osport.h"
#include "platform/toolkit/xvt.h"
#include "plot/driver.h"
#include "plot/plot.h"
#include "plot/ports/outchan.h"
#include "plot/ports/portkind.h"

#include <unistd.h>

#include <algorithm>
#include <vector>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace {

constexpr PortChannel closed_channel()
{
    PortChannel c{};
    c.handle = -1;
    c.answer_handle = -1;
    return c;
}

// The longest one round of a wait sleeps before the events run again.
constexpr int k_slice_ms = 10;
// The first answer after opening: 2 s, or 45 s with PORT_FLAG_SLOW_ANSWER.
constexpr int32_t k_first_answer_ms = 2000;
constexpr int32_t k_slow_answer_ms = 45000;
// USB answers: pieces of 64 bytes, 20 ms apart; 10 s without data asks.
constexpr int32_t k_usb_answer_piece = 64;
constexpr int k_usb_answer_pause_ms = 20;
constexpr uint32_t k_usb_answer_wait_ms = 10000;

// Set by every successful open, cleared by the first write and the first
// read after it.
bool s_first_write = false;
bool s_first_read = false;

const PortKindClass* class_of(const PortChannel* ch)
{
    return ch ? port_kind_class(ch->kind) : nullptr;
}

// Descriptors 0 to 2 are never a port's: a zero-filled channel record must
// not close the program's standard streams.
bool owns_device(const PortChannel* ch)
{
    return ch->handle > 2 || ch->channel_object;
}

// Releases the device and marks the channel closed.
void release(PortChannel* ch)
{
    const PortKindClass* cls = class_of(ch);
    if (cls && cls->release && owns_device(ch)) cls->release(ch);
    ch->handle = -1;
    ch->answer_handle = -1;
}

// A serial or parallel line first sends what it holds; after the time-out
// the user may give up (the queues are then discarded and the job
// aborted).
void drain_output(PortChannel* ch, const PortKindClass* cls)
{
    if (!cls->queued) return;
    PortClock clock;
    clock.restart();
    while (ch->handle >= 0 && cls->queued(ch) > 0) {
        port_wait_round(-1, true);
        if (ch->handle < 0) return;
        if (port_stalled(ch, clock)) {
            if (port_ask_give_up()) {
                if (cls->purge) cls->purge(ch, true, true);
                port_mark_aborted();
                return;
            }
            clock.restart();
        }
    }
}

int16_t read_line_usb(PortChannel* ch, char* buffer)
{
    if (ch->sub_kind != 1 || ch->answer_handle < 0) return 0;
    const PortKindClass* cls = class_of(ch);
    int len = 0;
    PortClock clock;
    clock.restart();
    while (true) {
        char piece[k_usb_answer_piece];
        int r = cls->read_now(ch, piece, k_usb_answer_piece);
        if (r > 0) {
            int keep = std::min(r, PORT_ANSWER_MAX - 1 - len);
            std::memcpy(buffer + len, piece, size_t(keep));
            len += keep;
            buffer[len] = 0;
            if (piece[r - 1] == '\r') return 1;
            clock.restart();
            sys_delay_ms(k_usb_answer_pause_ms);
            continue;
        }
        port_wait_round(ch->answer_handle, false);
        if (clock.elapsed() > k_usb_answer_wait_ms) {
            if ((ch->flags & PORT_FLAG_NEVER_ASK) || port_ask_give_up()) return 0;
            clock.restart();
        }
    }
}

int16_t read_line_serial(PortChannel* ch, char* buffer)
{
    const PortKindClass* cls = class_of(ch);
    int len = 0;
    PortClock clock;
    clock.restart();
    while (ch->handle >= 0) {
        char c = 0;
        int r = cls->read_now(ch, &c, 1);
        if (r > 0) {
            // An answer longer than the buffer is cut; its rest is read and
            // dropped so the next answer starts clean.
            if (len < PORT_ANSWER_MAX - 1) buffer[len++] = c;
            buffer[len] = 0;
            if (c == '\r') return 1;
            continue;
        }
        // "Go on" gives the device a whole time-out again; a channel that
        // never asks gives up after one.
        if (clock.elapsed() > uint32_t(std::max(ch->timeout, 0))) {
            if ((ch->flags & PORT_FLAG_NEVER_ASK) || port_ask_give_up()) break;
            clock.restart();
        }
        port_wait_round(ch->handle, false);
    }
    buffer[0] = 0;
    return 0;
}

// The second port record.
PortChannel g_channels[2] = {closed_channel(), closed_channel()};

}  // namespace

PortChannel& port_channel(int which)
{
    return g_channels[which];
}

// ---------------------------------------------------------------- helpers of the kinds

void PortClock::restart()
{
    since = sys_ticks();
}

uint32_t PortClock::elapsed() const
{
    return sys_ticks() - since;
}

bool port_job_aborted()
{
    return plot_job().output.plot_abort != 0;
}

void port_wait_round(int fd, bool for_write)
{
    xvt_app_process_pending_events();
    // A device that says it is ready but takes nothing (DSR off) must not
    // turn the wait into a busy loop.
    if (fd < 0 || os_dev_wait(fd, for_write, k_slice_ms) != 0) usleep(k_slice_ms * 200);
}

bool port_stalled(const PortChannel* ch, const PortClock& clock)
{
    return !(ch->flags & PORT_FLAG_NEVER_ASK) && clock.elapsed() > uint32_t(std::max(ch->timeout, 0));
}

bool port_ask_give_up()
{
    // The user gave this job's transfer up once: a device that stands
    // still again while the job is wound up is given up without a second
    // question.
    if (plot_job().params.aborted) return true;
    return dlg_ask_interrupt_transfer() == 1;
}

void port_mark_aborted()
{
    plot_job().output.plot_abort = 1;
    plot_job().params.aborted = 1;
}

void port_give_up(PortChannel* ch)
{
    const PortKindClass* cls = class_of(ch);
    if (ch->handle >= 0 && cls && cls->purge && owns_device(ch)) cls->purge(ch, true, true);
    release(ch);
    port_mark_aborted();
}

int port_write_pieces(PortChannel* ch, const PortKindClass* cls, const char* data, int32_t n, int32_t piece,
                      bool stop_on_failure)
{
    int32_t total = 0;
    PortClock clock;
    clock.restart();
    while (total < n && ch->handle >= 0 && !port_job_aborted()) {
        int r = cls->write_now(ch, data + total, std::min(piece, n - total));
        if (r > 0) {
            total += r;
            clock.restart();
            continue;
        }
        if (r < 0 && stop_on_failure) return r;
        port_wait_round(ch->handle, true);
        if (ch->handle < 0 || port_job_aborted()) break;
        if (port_stalled(ch, clock)) {
            if (port_ask_give_up()) {
                port_give_up(ch);
                break;
            }
            clock.restart();
        }
    }
    return total;
}

// ---------------------------------------------------------------- the port calls

int port_module_init()
{
    // A peer that hangs up must give an error code, never end the program.
    signal(SIGPIPE, SIG_IGN);
    port_channel(PORT_CHANNEL_SENDER) = closed_channel();
    port_channel(PORT_CHANNEL_TABLET) = closed_channel();
    s_first_write = s_first_read = false;
    return 0;
}

void port_module_exit()
{
    for (PortChannel& ch : g_channels) {
        if (ch.handle >= 0 || ch.channel_object) release(&ch);
        delete ch.channel_object;
        ch.channel_object = nullptr;
    }
}

int port_open(PortChannel* ch, int32_t first_timeout, int32_t later_timeout)
{
    if (!ch) return PORT_ERR_OPEN;
    port_close(ch);
    const PortKindClass* cls = class_of(ch);
    int r = cls && cls->open ? cls->open(ch) : 0;
    if (r < 0) {
        release(ch);
        return r;
    }
    ch->later_timeout = later_timeout;
    port_set_timeout(ch, first_timeout);
    s_first_write = s_first_read = true;
    return 0;
}

PortChannel* port_close(PortChannel* ch)
{
    if (!ch) return ch;
    port_buffer_end(ch);
    if (ch->handle < 0) {
        plot_job().output.plot_abort = 0;
        if (ch->channel_object) release(ch);  // a connection whose opening failed
        return ch;
    }
    const PortKindClass* cls = class_of(ch);
    // The output is waited for, never discarded: what the line reports as
    // sent may still be on its way (a pseudo-terminal, a USB adapter),
    // and discarding it would cut the end of the job.
    if (cls && owns_device(ch)) {
        drain_output(ch, cls);
        if (ch->handle < 0) return ch;  // closed while the events ran
    }
    release(ch);
    return ch;
}

void port_abort_close(PortChannel* ch, DocContext* ctx)
{
    if (!ch || ch->handle < 0) return;
    if (plot_job().hooks.drv_job_abort) plot_job().hooks.drv_job_abort(ctx);
    port_close(ch);
}

namespace {

// The write buffer of a plot job's channel: what the writers send in many
// small commands goes out in large blocks. Anything that waits for the
// device (a read, a purge, a writer's pause) and the close write it out
// first, so the device has everything it is to answer or act on.
constexpr size_t k_write_block = size_t(1) << 18;

// A block of bytes, room for k_write_block of them made once.
class Block {
  public:
    void allocate()
    {
        bytes_.clear();
        bytes_.reserve(k_write_block);
    }
    void release() { std::vector<char>().swap(bytes_); }
    const char* data() const { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    void clear() { bytes_.clear(); }
    void append(const char* bytes, size_t n) { bytes_.insert(bytes_.end(), bytes, bytes + n); }
    // Drops the first n bytes.
    void drop_front(size_t n) { bytes_.erase(bytes_.begin(), bytes_.begin() + std::ptrdiff_t(std::min(n, size()))); }
    void swap(Block& other) { bytes_.swap(other.bytes_); }

  private:
    std::vector<char> bytes_;
};

struct WriteBuffer {
    PortChannel* ch = nullptr;
    int32_t kind = 0;  // the channel's kind when its buffering began
    Block bytes;
    // The block being written: what arrives meanwhile (the events run
    // while a device is waited for) goes into bytes.
    Block out;
};
WriteBuffer s_buffer;

int write_through(PortChannel* ch, const PortKindClass* cls, const char* data, int32_t length);

// The job's stop, as the block's write sees it: the user (or a writer)
// stopped the job, but the transfer was not given up.
bool job_stopped_here()
{
    return port_job_aborted() && !plot_job().params.aborted;
}

// Writes the block's bytes: the count the device took. Every byte the
// writers handed over goes out, also after the job was stopped, so that
// the device never holds half a command and the job's end follows what
// it did get. A device that takes nothing while the job is stopped ends
// the write; the rest waits in the block for the job's end. After the
// time-out the user may give the transfer up: the job is then aborted,
// and the device gets one more time-out to take the rest before the
// channel is closed.
int32_t write_block(PortChannel* ch, const PortKindClass* cls, const char* data, int32_t n)
{
    int32_t total = 0;
    PortClock clock;
    clock.restart();
    while (total < n && ch->handle >= 0) {
        const int r = cls->write_now(ch, data + total, std::min(cls->piece, n - total));
        if (r > 0) {
            total += r;
            clock.restart();
            continue;
        }
        if (job_stopped_here()) break;
        port_wait_round(ch->handle, true);
        if (ch->handle < 0 || job_stopped_here()) break;
        if (!port_stalled(ch, clock)) continue;
        if (port_ask_give_up()) {
            if (plot_job().params.aborted) {
                port_give_up(ch);
                break;
            }
            port_mark_aborted();
        }
        clock.restart();
    }
    return total;
}

// Writes the buffered block of the channel of that class: what the device
// did not take stays in front of what was buffered meanwhile. The count
// written, or a negative code for a closed channel.
int flush_block(PortChannel* ch, const PortKindClass* cls)
{
    s_buffer.out.swap(s_buffer.bytes);
    if (ch->handle < 0 || !cls || !cls->write_now) {
        s_buffer.out.clear();
        return PORT_ERR_CLOSED;
    }
    const int32_t written = write_block(ch, cls, s_buffer.out.data(), int32_t(s_buffer.out.size()));
    if (written > 0 && s_first_write) {
        s_first_write = false;
        port_set_timeout(ch, ch->later_timeout);
    }
    if (ch->handle < 0) {
        s_buffer.out.clear();
        s_buffer.bytes.clear();
        return written;
    }
    s_buffer.out.drop_front(size_t(written));
    s_buffer.out.append(s_buffer.bytes.data(), s_buffer.bytes.size());
    s_buffer.bytes.clear();
    s_buffer.bytes.swap(s_buffer.out);
    return written;
}

}  // namespace

void port_buffer_begin(PortChannel* ch)
{
    port_buffer_end(s_buffer.ch);
    // Kinds with a write of their own (serial lines with their flow
    // control and spooler, network and USB connections that report a
    // dropped peer at once) are written as the writers send.
    const PortKindClass* cls = ch ? class_of(ch) : nullptr;
    if (!cls || cls->write || plot_job().output.spool_mode) return;
    s_buffer.ch = ch;
    s_buffer.kind = ch->kind;
    s_buffer.bytes.allocate();
    s_buffer.out.allocate();
}

int port_flush(PortChannel* ch)
{
    // A flush under way (its device waited for) takes what comes meanwhile
    // into the block after it.
    if (!ch || ch != s_buffer.ch || s_buffer.bytes.empty() || !s_buffer.out.empty()) return 0;
    return flush_block(ch, class_of(ch));
}

void port_buffer_end(PortChannel* ch)
{
    if (!ch || ch != s_buffer.ch) return;
    port_flush(ch);
    s_buffer.ch = nullptr;
    s_buffer.bytes.release();
    s_buffer.out.release();
}

int port_write(PortChannel* ch, const char* data, int32_t length)
{
    if (!ch || ch->handle < 0) return PORT_ERR_CLOSED;
    // The buffered channel's class was found when its buffering began: the
    // job's many small commands skip the look-up.
    const bool known = ch == s_buffer.ch && ch->kind == s_buffer.kind;
    const PortKindClass* cls = known ? nullptr : class_of(ch);
    if (!known && !cls) return PORT_ERR_CLOSED;
    if (!data) return 0;
    if (length <= 0) length = int32_t(strnlen(data, INT_MAX));
    if (ch != s_buffer.ch) return write_through(ch, cls, data, length);
    // The buffered channel takes the writers' bytes also after the job
    // was stopped: they go out with the job's end (port_flush).
    if (s_buffer.bytes.size() + size_t(length) > k_write_block) {
        const int r = port_flush(ch);
        if (r < 0) return r;
        if (ch->handle < 0) return PORT_ERR_CLOSED;
    }
    s_buffer.bytes.append(data, size_t(length));
    return length;
}

namespace {

int write_through(PortChannel* ch, const PortKindClass* cls, const char* data, int32_t length)
{
    int r = 0;
    if (cls->write)
        r = cls->write(ch, data, length);
    else if (!port_job_aborted() && cls->write_now)
        r = port_write_pieces(ch, cls, data, length, cls->piece, false);
    if (r >= 0 && s_first_write) {
        s_first_write = false;
        port_set_timeout(ch, ch->later_timeout);
    }
    return r;
}

}  // namespace

int port_write_byte(PortChannel* ch, int byte)
{
    char c = char(byte);
    return port_write(ch, &c, 1);
}

int16_t port_read_line(PortChannel* ch, char* buffer)
{
    if (!buffer) return 0;
    buffer[0] = 0;
    port_flush(ch);
    if (!ch || ch->handle < 0) return 0;
    if (ch->kind == PORT_KIND_USB) return read_line_usb(ch, buffer);
    if (plot_job().output.spool_mode || !port_can_read(ch)) return 0;
    bool keep = (ch->flags & PORT_FLAG_KEEP_TIMEOUT) != 0;
    if (s_first_read && !keep) ch->timeout = (ch->flags & PORT_FLAG_SLOW_ANSWER) ? k_slow_answer_ms : k_first_answer_ms;
    int16_t r = read_line_serial(ch, buffer);
    if (s_first_read) {
        s_first_read = false;
        if (!keep) port_set_timeout(ch, ch->later_timeout);
    }
    return r;
}

int16_t port_read_byte(PortChannel* ch, char* byte)
{
    port_flush(ch);
    if (!ch || !byte || ch->handle < 0 || ch->kind == PORT_KIND_USB) return 0;
    const PortKindClass* cls = class_of(ch);
    if (!cls || !cls->read_now) return 0;
    PortClock clock;
    clock.restart();
    while (ch->handle >= 0) {
        int r = cls->read_now(ch, byte, 1);
        if (r > 0) return 1;
        if (r < 0 && port_ask_give_up()) return 0;
        if (clock.elapsed() > uint32_t(std::max(ch->timeout, 0))) return 0;
        port_wait_round(ch->handle, false);
    }
    return 0;
}

void port_set_timeout(PortChannel* ch, int32_t tenths)
{
    if (!ch) return;
    ch->timeout = std::clamp(tenths, 0, INT32_MAX / 100) * 100;
}

void port_purge_input(PortChannel* ch)
{
    port_flush(ch);
    if (!ch || ch->handle < 0 || !owns_device(ch)) return;
    if (ch->kind == PORT_KIND_QUEUE || ch->kind == PORT_KIND_FILE) return;
    const PortKindClass* cls = class_of(ch);
    if (cls && cls->purge) cls->purge(ch, true, false);
}

bool port_can_read(const PortChannel* ch)
{
    return ch && (ch->kind == PORT_KIND_SERIAL || (ch->kind == PORT_KIND_USB && ch->sub_kind == 1));
}

void port_ask_abort(PortChannel* ch, DocContext* ctx)
{
    char text[256], ok[256];
    sys_load_string(2119, text);
    sys_load_string(2120, ok);
    if (dlg_ask(ok, nullptr, nullptr, "%s", text) == 0) port_abort_close(ch, ctx);
}

void port_describe(const PortChannel* ch, char* buf, int size)
{
    if (!buf || size <= 0) return;
    std::string name;
    if (ch) {
        const std::string path(ch->path, strnlen(ch->path, sizeof ch->path));
        switch (ch->kind) {
        case PORT_KIND_SERIAL:
            name = path.compare(0, 5, "/dev/") == 0 ? path : os_port_device_name(OS_PORT_SERIAL, ch->port_number);
            break;
        case PORT_KIND_PARALLEL:
            name = os_port_device_name(OS_PORT_PARALLEL, ch->parallel_number);
            break;
        case PORT_KIND_TCP:
            name = port_tcp_name(ch);
            break;
        case PORT_KIND_USB:
            name = os_port_device_name(OS_PORT_USB, ch->parallel_number);
            break;
        default:
            name = path;
            break;
        }
    }
    std::snprintf(buf, size_t(size), "%s", name.c_str());
}
