// The milling side files on arbitrary bytes: the input is read as a .VAR
// file, as a .MAT table (for a thickness taken from its first byte) and as
// a job text with placeholders.
#include "plot/drivers/millfiles.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    double param[MILL_PARAMS] = {};
    mill_read_var(text, size, true, param);
    mill_read_var(text, size, false, param);
    double row[5];
    mill_read_mat(text, size, size ? data[0] / 16.0 : 0.0, row);
    char job[MILL_TEXT_SIZE];
    const size_t n = size < sizeof job - 1 ? size : sizeof job - 1;
    std::memcpy(job, text, n);
    job[n] = '\0';
    drv32_fill_placeholders(job, param);
    return 0;
}
