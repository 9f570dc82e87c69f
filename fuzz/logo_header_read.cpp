// Feeds arbitrary bytes as a logo file to the header reader of every layout
// and to the reading of an object's geometry from its point file.
#include "document/object.h"
#include "exchange/logo.h"
#include "exchange/logoobj.h"
#include "geometry/layer.h"

#include "fuzz_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = layr_init() == 0;
    if (!ready) return 0;
    static const std::string path = fuzz_temp_dir() + "/fuzz_logo_header_" + std::to_string(getpid()) + ".LGO";
    if (!fuzz_write_file(path.c_str(), data, size)) return 0;

    double ox, oy, w, h;
    int32_t count = -1;
    int64_t offset = -1;
    LgoHeader header{};
    if (logo_read_header(nullptr, path.c_str(), &ox, &oy, &w, &h, &count, &offset, &header) == 1) {
        // What the header claims lies in the file.
        if (count < 0 || offset < 0 || uint64_t(offset) > size) __builtin_trap();
    } else if (w != 0 || h != 0) {
        __builtin_trap();  // a refused file has no size
    }

    LogoRef ref{};
    std::snprintf(ref.file, sizeof ref.file, "%s", path.c_str());
    DocObject obj{};
    obj.type = OBJ_VECTOR;
    obj.logo_refs = &ref;
    obj.logo_ref_count = 1;
    if (PathLayer* layer = logo_obj_read_layer(nullptr, &obj)) layr_free(layer);
    std::remove(path.c_str());
    return 0;
}
