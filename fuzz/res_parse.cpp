// Language packs are resource texts from outside the program: the parser
// must take any bytes without crashing, hanging or growing without bound.
#include "platform/toolkit/res.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string err;
    res_parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.res", err);
    res_reset();
    return 0;
}
