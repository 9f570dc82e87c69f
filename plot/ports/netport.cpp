// The port kinds that go through an output channel object: TCP/IP (kind 5)
// and a printer queue (kind 2, a raw job of the queue named in the
// channel's path). Their commands go as the writers send them. A
// connection that breaks asks the transfer question: "go on" connects
// anew and sends the failed write again whole, "give up" closes the
// channel and aborts the job (the port layer's write loop).
#include "platform/os/osport.h"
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

int tcp_open(PortChannel* ch)
{
    return port_tcp_open(ch);
}

void tcp_release(PortChannel* ch)
{
    port_tcp_close(ch);
}

// What the connection takes now (a queue's raw job takes all or fails).
int net_write_now(PortChannel* ch, const char* data, int32_t n)
{
    return ch->channel_object ? ch->channel_object->WriteSome(data, n) : OUTCHAN_ERR_NO_SOCKET_FILE;
}

int tcp_wait_fd(const PortChannel* ch)
{
    return ch->channel_object ? ch->channel_object->WaitFd() : -1;
}

long tcp_unsent(PortChannel* ch)
{
    const int fd = tcp_wait_fd(ch);
    return fd >= 0 ? os_tcp_unsent(fd) : 0;
}

}  // namespace

const PortKindClass port_queue_class = {
    .name = "queue",
    .kind = PORT_KIND_QUEUE,
    .open = queue_open,
    .release = queue_release,
    .gathers = false,
    .piece = 0,
    .write_now = net_write_now,
    .on_failure = PORT_FAILURE_RECONNECTS,
    .reconnect = queue_connect,
    .wait_fd = [](const PortChannel*) { return -1; },
};

const PortKindClass port_tcp_class = {
    .name = "tcp",
    .kind = PORT_KIND_TCP,
    .open = tcp_open,
    .release = tcp_release,
    .gathers = false,
    .piece = 0,
    .write_now = net_write_now,
    .on_failure = PORT_FAILURE_RECONNECTS,
    .reconnect = tcp_open,
    .unsent = tcp_unsent,
    .wait_fd = tcp_wait_fd,
};
