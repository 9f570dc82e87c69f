// Feeds arbitrary bytes to the TIFF decoder of the imaging kit.
#include "img_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // both byte orders are tried by the fuzzer's own inputs; bare bytes get
    // the little-endian signature
    if (size >= 4 && std::memcmp(data, "MM\0*", 4) == 0)
        fuzz_image_bytes(data, size, "MM\0*", 4);
    else
        fuzz_image_bytes(data, size, "II*\0", 4);
    return 0;
}
