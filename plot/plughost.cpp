// A module's TCP/IP output channels through the port layer's connection
// glue. The host keeps the channels it opened, so a module can only close
// or write what it holds.
#include "plot/plughost.h"

#include "document/plugin.h"
#include "plot/port.h"
#include "plot/ports/outchan.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Milliseconds a write may stand still before the user is asked.
constexpr int32_t MODULE_CHANNEL_TIMEOUT_MS = 30000;

std::vector<PortChannel*>& open_channels()
{
    static std::vector<PortChannel*> channels;
    return channels;
}

// The record's channel when the host opened it and it is still open.
PortChannel* held(const HostChannelRec* r)
{
    auto& v = open_channels();
    auto* ch = static_cast<PortChannel*>(r->channel);
    return ch && std::find(v.begin(), v.end(), ch) != v.end() ? ch : nullptr;
}

void forget(PortChannel* ch)
{
    auto& v = open_channels();
    v.erase(std::remove(v.begin(), v.end(), ch), v.end());
    delete ch;
}

int32_t open_channel(HostChannelRec* r)
{
    if (r->ip_port <= 0 || r->ip_port > 65535) return -1;
    auto* ch = new PortChannel{};
    ch->kind = PORT_KIND_TCP;
    ch->handle = ch->answer_handle = -1;
    ch->timeout = MODULE_CHANNEL_TIMEOUT_MS;
    ch->ip_address = r->ip_address;
    ch->ip_port = r->ip_port;
    if (port_tcp_open(ch) < 0) {
        port_tcp_close(ch);
        delete ch;
        r->channel = nullptr;
        return -1;
    }
    open_channels().push_back(ch);
    r->channel = ch;
    return 0;
}

}  // namespace

int32_t plot_host_request(int32_t request, void* p, void*)
{
    if (request < 0x620 || request > 0x623) return PLUGIN_REQUEST_PASSED;
    auto* r = plugin_record<HostChannelRec>(p, HOSTREC_CHANNEL);
    if (!r) return -1;
    if (request == 0x620) return open_channel(r);
    PortChannel* ch = held(r);
    if (!ch) return -1;
    if (request == 0x622) {
        if (!r->data || r->length < 0) return -1;
        const auto n = r->length ? r->length : static_cast<int32_t>(std::strlen(r->data));
        return port_tcp_write(ch, r->data, n) < 0 ? -1 : 0;
    }
    if (request == 0x621)
        port_tcp_close(ch);
    else
        port_tcp_abort(ch);
    forget(ch);
    r->channel = nullptr;
    return 0;
}

int plot_host_init()
{
    plugin_host_set_group(HOST_APPINFO, plot_host_request);
    return 0;
}

int plot_host_exit()
{
    plugin_host_unset_group(HOST_APPINFO, plot_host_request);
    while (!open_channels().empty()) {
        port_tcp_close(open_channels().back());
        forget(open_channels().back());
    }
    return 0;
}
