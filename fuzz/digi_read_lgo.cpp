// Feeds arbitrary bytes of any loop-file layout to the point editor's loop
// reader, with the editor set up on an object turned, slanted and mirrored
// so that every transform runs. Whatever it accepts becomes loops whose
// counts must match their buffers.
#include "pointedit/digilgo.h"

#include "digi_harness.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_digi::start_once();
    const uint32_t flags = size > 0 ? (data[0] & 0x01 ? uint32_t(DLGO_READ_SELECT) : 0) |
                                          (data[0] & 0x02 ? uint32_t(DLGO_READ_LOCAL_200) : 0) |
                                          (data[0] & 0x04 ? uint32_t(DLGO_READ_FRAME) : 0)
                                    : 0;
    std::string why;
    const int got = digi_read_lgo_data(fuzz_digi::doc, data, size, 0, 0, 0, flags, &why);
    if (got < 0) __builtin_trap();
    fuzz_digi::check_loops();
    fuzz_digi::discard();
    return 0;
}
