// The INIT file's section reader on arbitrary files and section names: the
// first input byte chooses the buffer size, the next line the name.
#include "plot/drivers/drvutil.h"

#include "fuzz_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const int buf_size = 1 + data[0] * 4;
    ++data, --size;
    const uint8_t* nl = static_cast<const uint8_t*>(std::memchr(data, '\n', size));
    const size_t name_len = nl ? size_t(nl - data) : 0;
    const std::string name(reinterpret_cast<const char*>(data), name_len);
    if (nl) data += name_len + 1, size -= name_len + 1;
    const int fd = fuzz_memfile("initfile", data, size);
    if (fd < 0) return 0;
    std::vector<char> out(size_t(buf_size) + 16, 'G');
    out[0] = 0;
    drv_initfile_section(fd, name.c_str(), out.data(), buf_size);
    if (std::strlen(out.data()) >= size_t(buf_size)) std::abort();
    for (size_t i = size_t(buf_size); i < out.size(); ++i)
        if (out[i] != 'G') std::abort();
    close(fd);
    return 0;
}
