// Feeds arbitrary bytes to the JPEG decoder of the imaging kit.
#include "img_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_image_bytes(data, size, "\xFF\xD8\xFF", 3);
    return 0;
}
