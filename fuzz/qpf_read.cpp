// Feeds arbitrary bytes to the reader of bitmap preview cache files.
#include "render/bitmaps/bmppreview.h"

#include "fuzz_file.h"

#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The process id in the name keeps fuzzers running side by side from overwriting each other's
    // file.
    static const std::string path = fuzz_temp_dir() + "/fuzz_qpf_" + std::to_string(getpid()) + ".qpf";
    // The comma expression makes the limit call run once, on the first input and before any
    // decoding; 64 << 20 is 67108864.
    static bool once = (IMG_set_decode_limit(uint64_t(64) << 20), true);
    (void)once;
    if (!fuzz_write_file(path.c_str(), data, size)) return 0;
    PreviewInfo info{};
    ImageHandle h = bmp_preview_read_path(path.c_str(), &info);
    if (h >= 0) bmp_free(h);
    std::remove(path.c_str());
    return 0;
}
