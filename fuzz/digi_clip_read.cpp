// Feeds arbitrary bytes as the point editor's clipboard exchange file to
// its paste reader: a file whose counts do not describe its length is
// refused whole, and whatever is accepted becomes loops whose counts fit
// their buffers.
#include "pointedit/digiclip.h"

#include "digi_harness.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_digi::start_once();
    std::string why;
    const int rc = digi_clip_read_data(fuzz_digi::doc, data, size, &why);
    if (rc != 0 && rc != DIGI_CLIP_DAMAGED) __builtin_trap();
    // A refused file pastes nothing.
    if (rc != 0 && digi_state()->table.count != 0) __builtin_trap();
    fuzz_digi::check_loops();
    fuzz_digi::discard();
    return 0;
}
