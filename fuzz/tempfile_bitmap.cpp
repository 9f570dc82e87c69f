// Feeds arbitrary bytes to the vector-file renderer as a temporary file.
#include "geometry/vecbitmap.h"

#include "fuzz_file.h"

#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = fuzz_temp_dir() + "/fuzz_tempfile_bitmap_" + std::to_string(getpid()) + ".tmp";
    if (!fuzz_write_file(path.c_str(), data, size)) return 0;
    double origin[2] = {0, 0}, scale = 1;
    // The parity of the input length picks the flag, so both settings get exercised: 10 bytes pass
    // true, 11 pass false.
    PICTURE p = sys_tempfile_bitmap(path.c_str(), 64, 48, size % 2 == 0, origin, &scale);
    // Only a non-null picture is destroyed; the file is removed either way.
    if (p) xvt_pict_destroy(p);
    std::remove(path.c_str());
    return 0;
}
