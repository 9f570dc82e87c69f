// Feeds arbitrary bytes to the PNG decoder of the imaging kit.
#include "img_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_image_bytes(data, size, "\x89PNG\r\n\x1a\n", 8);
    return 0;
}
