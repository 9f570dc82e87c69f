// Feeds arbitrary bytes to the point file reader as a file, and writes
// what it read back out with the closing of paths.
#include "exchange/logo.h"
#include "geometry/layer.h"

#include "fuzz_file.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = layr_init() == 0;
    if (!ready) return 0;
    static const std::string in = fuzz_temp_dir() + "/fuzz_logo_in_" + std::to_string(getpid()) + ".tmp";
    static const std::string out = fuzz_temp_dir() + "/fuzz_logo_out_" + std::to_string(getpid()) + ".tmp";
    if (!fuzz_write_file(in.c_str(), data, size)) return 0;

    uint8_t head[LOGO_HEADER_SIZE];
    PathLayer* layer = logo_read(in.c_str(), head);
    if (layer) {
        logo_write(out.c_str(), nullptr, layer, 2);
        logo_write(out.c_str(), head, layer, 3);
        PathLayer* back = logo_read(out.c_str(), nullptr);
        if (back) layr_free(back);
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    return 0;
}
