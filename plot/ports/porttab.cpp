// The one list of port kinds.
#include "plot/ports/portkind.h"

namespace {

// The order is free: port_kind_class compares the kind field of the entries and does not use a
// position as index.
const PortKindClass* const port_kinds[] = {
    &port_serial_class, &port_parallel_class, &port_queue_class, &port_file_class,
    &port_none_class,   &port_tcp_class,      &port_usb_class,
};

}  // namespace

const PortKindClass* port_kind_class(int32_t kind)
{
    for (const PortKindClass* c : port_kinds)
        if (c->kind == kind) return c;
    return nullptr;
}
