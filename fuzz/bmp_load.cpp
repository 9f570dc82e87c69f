// Feeds arbitrary bytes to bmp_load as a BMP file (the kit's own BMP
// reader), and a packed DIB to the kit's handle maker.
#include "platform/toolkit/xvt.h"
#include "render/bitmaps/bmpimage.h"

#include "fuzz_file.h"
#include "img_format.h"

#include <algorithm>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = fuzz_temp_dir() + "/fuzz_bmp_load_" + std::to_string(getpid()) + ".bmp";
    static bool once = (IMG_set_decode_limit(uint64_t(64) << 20), true);
    (void)once;
    std::string bytes = "BM";
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') bytes.clear();
    bytes.append(reinterpret_cast<const char*>(data), size);
    if (!fuzz_write_file(path.c_str(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) return 0;
    FILE_SPEC fs{};
    if (xvt_fsys_convert_str_to_fspec(path.c_str(), &fs)) {
        ImageHandle h = bmp_load(&fs, size % 2 ? BMP_LOAD_PREVIEW : 0);
        if (h >= 0) {
            // quarter turns keep the size; other angles only for small
            // images (a turned strip fills a large square)
            int w = 0, ht = 0;
            IMG_bitmap_info(h, &w, &ht, nullptr);
            bmp_rotate(h, std::max(w, ht) < 256 ? double(size % 360) : double(90 * (size % 4)));
            bmp_make_grey(h, 40);
            bmp_free(h);
        }
    }
    // the same bytes as a packed DIB
    int d = IMG_create_handle(data, size);
    if (d >= 0) IMG_delete_bitmap(d);
    std::remove(path.c_str());
    return 0;
}
