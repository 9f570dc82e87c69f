// Feeds arbitrary bytes to bmp_read_dib as a file holding BMP images one
// after the other.
#include "render/bitmaps/bmpimage.h"

#include "fuzz_file.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = (IMG_set_decode_limit(uint64_t(64) << 20), true);
    (void)once;
    int fd = fuzz_memfile("dib", data, size);
    if (fd < 0) return 0;
    FILE* f = fdopen(fd, "rb");
    if (!f) {
        close(fd);
        return 0;
    }
    for (int i = 0; i < 3; i++) {
        ImageHandle h = bmp_read_dib(f);
        if (h < 0) break;
        bmp_free(h);
    }
    std::fclose(f);
    return 0;
}
