// The port kinds that go through an output channel object: TCP/IP (kind 5)
// and a printer queue (kind 2, a raw job of the queue named in the
// channel's path). A connection that breaks asks the transfer question:
// "go on" connects anew and sends the failed write again whole, "give up"
// closes the channel and aborts the job.
#include "plot/ports/outchan.h"
#include "plot/ports/portkind.h"

#include <string>

namespace {

int queue_connect(PortChannel* ch)
{
    delete ch->channel_object;
    ch->channel_object = new COutputChannel;
    std::string name = std::string("PRINTER_DRIVER:") + ch->path;
    ch->channel_object->SetName(name.c_str());
    if (ch->job_name[0]) ch->channel_object->SetJobTitle(ch->job_name);
    int r = ch->channel_object->Open();
    if (r < 0) return r;
    ch->handle = ch->channel_object->m_handle;
    return 0;
}

int queue_open(PortChannel* ch)
{
    if (!ch->path[0] || queue_connect(ch) < 0) {
        delete ch->channel_object;
        ch->channel_object = nullptr;
        return PORT_ERR_OPEN;
    }
    return 0;
}

void queue_release(PortChannel* ch)
{
    if (ch->channel_object) ch->channel_object->Close();
    delete ch->channel_object;
    ch->channel_object = nullptr;
}

int queue_send(PortChannel* ch, const char* data, int32_t n)
{
    return ch->channel_object ? ch->channel_object->Write(data, n) : OUTCHAN_ERR_NO_NAME;
}

int tcp_open(PortChannel* ch)
{
    return port_tcp_open(ch);
}

void tcp_release(PortChannel* ch)
{
    port_tcp_close(ch);
}

int tcp_send(PortChannel* ch, const char* data, int32_t n)
{
    return ch->channel_object ? port_tcp_write(ch, data, n) : OUTCHAN_ERR_NO_SOCKET_FILE;
}

// The whole write of both kinds, with the connection made anew after a
// break for as long as the user goes on.
int write_reconnecting(PortChannel* ch, const char* data, int32_t n, int (*send)(PortChannel*, const char*, int32_t),
                       int (*connect)(PortChannel*))
{
    while (true) {
        int r = send(ch, data, n);
        if (r >= 0) return n;
        if (r == PORT_TCP_GIVEN_UP) {
            port_give_up(ch);
            return 0;
        }
        if (r == OUTCHAN_ERR_STOPPED || port_job_aborted()) return 0;
        if (!(ch->flags & PORT_FLAG_NEVER_ASK) && port_ask_give_up()) {
            port_give_up(ch);
            return 0;
        }
        // A connection that fails again leaves no object; the next send
        // fails at once and the question comes again.
        if (connect(ch) < 0) {
            port_wait_round(-1, true);
            if (port_job_aborted()) return 0;
        }
    }
}

int queue_write(PortChannel* ch, const char* data, int32_t n)
{
    return write_reconnecting(ch, data, n, queue_send, queue_connect);
}

int tcp_write(PortChannel* ch, const char* data, int32_t n)
{
    return write_reconnecting(ch, data, n, tcp_send, tcp_open);
}

// The spooler's write: what the connection takes now.
int net_write_now(PortChannel* ch, const char* data, int32_t n)
{
    return ch->channel_object ? ch->channel_object->WriteSome(data, n) : OUTCHAN_ERR_NO_SOCKET_FILE;
}

}  // namespace

const PortKindClass port_queue_class = {
    "queue",       PORT_KIND_QUEUE, queue_open, queue_release, queue_write, 0,
    net_write_now, nullptr,         nullptr,    nullptr,       nullptr,
};

const PortKindClass port_tcp_class = {
    "tcp", PORT_KIND_TCP, tcp_open, tcp_release, tcp_write, 0, net_write_now, nullptr, nullptr, nullptr, nullptr,
};
