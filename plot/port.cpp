#include "plot/port.h"

#include "core/pending.h"

namespace {

constexpr PortChannel closed_channel()
{
    PortChannel c{};
    c.handle = -1;
    c.answer_handle = -1;
    return c;
}

}  // namespace

PortChannel port_channels[2] = {closed_channel(), closed_channel()};

int port_init()
{
    PENDING_COMPONENT("port");
    return 0;
}

void port_exit()
{
    PENDING_COMPONENT("port");
}
