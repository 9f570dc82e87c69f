// Feeds arbitrary bytes to the GIF decoder of the imaging kit.
#include "img_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_image_bytes(data, size, "GIF89a", 6);
    return 0;
}
