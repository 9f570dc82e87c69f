/*
 * Sends a file in timed pieces: a tick offers the next bytes of the buffer to the channel kind's
 * write_now and moves buf_pos and left on by what the device took. A used-up buffer costs a tick
 * of its own, which refills it or, with nothing left, sets finished. Pausing stops the timer but
 * keeps the position, so send_resume goes on from there.
 */
#include "plot/ports/spooler.h"

#include "platform/toolkit/xvt.h"
#include "plot/port.h"
#include "plot/ports/portkind.h"
#include "plot/sendfile.h"

#include <algorithm>
#include <cstdio>

// At most 640, 1280 and 2560 bytes a second: 128 bytes every 200 ms make 5 ticks of 128.
const SendSpeedStep send_speed_steps[3] = {{128, 200}, {192, 150}, {256, 100}};

namespace {

// The text control of the send-file dialog that shows the percentage.
constexpr int k_percent_control = 4;

const SendSpeedStep& step_of(const SendFileState* s)
{
    // Without a state the middle step applies; a speed outside 0 to 2 takes the nearest step.
    return send_speed_steps[std::clamp(s ? s->speed : 1, 0, 2)];
}

void tick(long id, void* data)
{
    send_timer_proc(id, data);
}

void show_percent(const SendFileState* s)
{
    if (!sendfile_job().dialog || !s->show_progress) return;
    WINDOW ctl = xvt_win_get_ctl(sendfile_job().dialog, k_percent_control);
    if (!ctl) return;
    char text[16];
    std::snprintf(text, sizeof text, "%i", int(s->percent));
    xvt_vobj_set_title(ctl, text);
}

}  // namespace

void send_timer_start()
{
    // Starting twice must not leave an earlier timer running with its id overwritten.
    send_timer_stop();
    sendfile_job().timer_id = xvt_timer_create_proc(step_of(sendfile_job().state).period_ms, tick, nullptr);
}

void send_timer_stop()
{
    if (sendfile_job().timer_id != -1) xvt_timer_destroy(sendfile_job().timer_id);
    sendfile_job().timer_id = -1;
}

int send_pause()
{
    send_timer_stop();
    xvt_app_process_pending_events();
    if (sendfile_job().state) sendfile_job().state->paused = 1;
    return 1;
}

int send_resume()
{
    if (!sendfile_job().state || !sendfile_job().state->paused) return 0;
    send_timer_start();
    sendfile_job().state->paused = 0;
    return 1;
}

int send_timer_proc(long, void*)
{
    SendFileState* s = sendfile_job().state;
    if (!s) return 1;
    if (s->buf_pos >= s->buf_len) {
        if (s->left > 0)
            sendfile_refill();
        else
            sendfile_job().finished = 1;
        return 1;
    }
    PortChannel* ch = &port_channel(PORT_CHANNEL_SENDER);
    const PortKindClass* cls = port_kind_class(ch->kind);
    int32_t n = std::min(step_of(s).bytes, s->buf_len - s->buf_pos);
    if (!s->buffer || !cls || !cls->write_now || ch->handle < 0) return 1;
    // A serial line whose queue is full or whose handshake holds the
    // output lets the tick pass; the next one tries again.
    if (cls->must_wait && cls->must_wait(ch, n)) return 1;
    // A partial write is normal: bytes not taken stay at buf_pos and are offered again next tick.
    int written = cls->write_now(ch, s->buffer + s->buf_pos, n);
    if (written > 0) {
        s->buf_pos += written;
        s->left -= written;
    }
    // Files over 21 MB would overflow 32 bits here.
    if (s->file_size > 0) s->percent = int32_t((int64_t(s->file_size) - s->left) * 100 / s->file_size);
    show_percent(s);
    return 1;
}
