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

// The time the waits' events took (milliseconds, counted by the outermost
// wait): none of it is a device's.
uint32_t s_events_ms = 0;
int s_events_depth = 0;
// What runs in every round of a wait.
void (*s_wait_hook)() = nullptr;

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

}  // namespace

void port_drain(PortChannel* ch, const PortKindClass* cls)
{
    if (!cls->queued) return;
    PortClock clock;
    clock.restart();
    long left = cls->queued(ch);
    bool stopped = port_job_channel_stopped(ch);
    while (ch->handle >= 0 && left > 0) {
        port_wait_round(-1, true);
        if (ch->handle < 0) return;
        const long now = cls->queued(ch);
        if (now < left || stopped != port_job_channel_stopped(ch)) clock.restart();
        left = now;
        stopped = port_job_channel_stopped(ch);
        if (left <= 0) return;
        if (stopped) {
            if (clock.elapsed() > uint32_t(std::max(ch->timeout, 0))) {
                port_end_unfinished(ch);
                return;
            }
            continue;
        }
        if (port_stalled(ch, clock)) {
            if (port_ask_give_up()) {
                port_job_note_unsent(ch);
                if (cls->purge) cls->purge(ch, true, true);
                port_mark_aborted();
                return;
            }
            clock.restart();
        }
    }
}

namespace {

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
    events_since = s_events_ms;
}

uint32_t PortClock::elapsed() const
{
    const uint32_t all = sys_ticks() - since, events = s_events_ms - events_since;
    return events < all ? all - events : 0;
}

bool port_job_aborted()
{
    return plot_job().output.plot_abort != 0;
}

void port_wait_round(int fd, bool for_write)
{
    const uint32_t before = sys_ticks();
    ++s_events_depth;
    xvt_app_process_pending_events();
    if (s_wait_hook) s_wait_hook();
    if (--s_events_depth == 0) s_events_ms += sys_ticks() - before;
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

void port_first_transfer_done(PortChannel* ch)
{
    if (!s_first_write) return;
    s_first_write = false;
    port_set_timeout(ch, ch->later_timeout);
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
    port_flush(ch);
    if (ch->handle < 0) {
        port_buffer_end(ch);
        plot_job().output.plot_abort = 0;
        if (ch->channel_object) release(ch);  // a connection whose opening failed
        return ch;
    }
    const PortKindClass* cls = class_of(ch);
    // The output is waited for, never discarded: what the line reports as
    // sent may still be on its way (a pseudo-terminal, a USB adapter),
    // and discarding it would cut the end of the job.
    if (cls && owns_device(ch)) port_drain(ch, cls);
    port_buffer_end(ch);
    if (ch->handle >= 0) release(ch);  // not closed while the events ran
    return ch;
}

void port_abort_close(PortChannel* ch, DocContext* ctx)
{
    if (!ch || ch->handle < 0) return;
    if (plot_job().hooks.drv_job_abort) plot_job().hooks.drv_job_abort(ctx);
    port_close(ch);
}

int port_write(PortChannel* ch, const char* data, int32_t length)
{
    if (!ch || ch->handle < 0) return PORT_ERR_CLOSED;
    const bool queued = port_queued(ch);
    const PortKindClass* cls = queued ? nullptr : class_of(ch);
    if (!queued && (!cls || !cls->write_now)) return PORT_ERR_CLOSED;
    if (!data) return 0;
    if (length <= 0) length = int32_t(strnlen(data, INT_MAX));
    if (queued) return port_queue_write(ch, data, length);
    // Another channel writes nothing for a stopped job.
    if (port_job_aborted()) return 0;
    PortOutgoing out;
    port_append_write(out, data, length);
    const int r = port_send(ch, cls, out, PORT_SEND_PLAIN);
    if (r >= 0) port_first_transfer_done(ch);
    return r;
}

int port_write_stopped(PortChannel* ch, const char* data, int32_t length)
{
    const PortKindClass* cls = class_of(ch);
    if (!ch || ch->handle < 0 || !cls || !cls->write_now) return PORT_ERR_CLOSED;
    if (!data || length <= 0) return 0;
    PortOutgoing out;
    port_append_write(out, data, length);
    out.stopped = true;
    const int r = port_send(ch, cls, out, PORT_SEND_PLAIN);
    return ch->handle < 0 ? PORT_ERR_CLOSED : r;
}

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

void port_set_wait_hook(void (*hook)())
{
    s_wait_hook = hook;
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
