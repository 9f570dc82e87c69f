// Feeds arbitrary bytes as a file to the EPS reader (sections and box) and
// copies the PostScript part it found into a memory sink: every piece must
// come from within the file, no piece may be longer than the buffer, and
// the copy must add up to the part's length.
#include "exchange/epsobj.h"
#include "fuzz_file.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Sink {
    std::vector<uint8_t> bytes;
};

int take(const char* data, int32_t length, void* user)
{
    if (length < 1 || length > 1024) std::abort();
    auto* s = static_cast<Sink*>(user);
    s->bytes.insert(s->bytes.end(), data, data + length);
    return length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = fuzz_memfile("eps", data, size);
    if (fd < 0) return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    EpsFileInfo info;
    const int rc = eps_parse_header(path.c_str(), &info);
    if (rc == 0) {
        if (int64_t(info.ps_offset) + info.ps_length > int64_t(size)) std::abort();
        FILE* f = fdopen(dup(fd), "rb");
        if (f) {
            Sink sink;
            char buffer[1024];
            const int64_t n = eps_copy_part(f, info, buffer, sizeof buffer, take, &sink);
            if (n != info.ps_length || sink.bytes.size() != size_t(n)) std::abort();
            if (n > 0 && std::memcmp(sink.bytes.data(), data + info.ps_offset, size_t(n)) != 0) std::abort();
            std::fclose(f);
        }
    }
    EpsFileInfo mem;
    if (eps_parse_memory(data, size, &mem) != rc && rc != -10) std::abort();
    close(fd);
    return 0;
}
