// Feeds arbitrary bytes to the preview picture reader as a logo file and as
// a BMP file: a clear refusal or a picture, never a read outside the bytes.
#include "core/syspict.h"
#include "platform/imaging/image.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = (IMG_set_decode_limit(uint64_t(64) << 20), true);
    (void)once;
    // an exact copy, so that the sanitizer sees any read past the end
    std::vector<uint8_t> bytes(data, data + size);
    sys_free_pict(sys_pict_from_file_bytes("F.LGO", bytes.data(), bytes.size()));
    sys_free_pict(sys_pict_from_file_bytes("f.bmp", bytes.data(), bytes.size()));
    sys_logo_preview_offset(bytes.data(), bytes.size(), bytes.size());
    return 0;
}
