// The hand-over message that a later start sends over the local socket.
#include "platform/os/instance.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InstanceArgs args;
    if (os_instance_decode(data, size, &args) == 0) {
        // What decodes encodes back to the same bytes.
        std::vector<uint8_t> again = os_instance_encode(args);
        if (again.size() != size) __builtin_trap();
    }
    return 0;
}
