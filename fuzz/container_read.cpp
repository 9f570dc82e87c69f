// Feeds arbitrary bytes to the outline container reader (and through it the
// layer and pool readers), from a file, from memory and from a pipe.
// Whatever it accepts must have taken exactly its stored size and read back
// the same after a write; from memory it must accept the same containers,
// taking the same bytes.
#include "geometry/container.h"
#include "geometry/stored.h"

#include "fuzz_file.h"
#include "ui/floorserve.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

static std::vector<uint8_t> written(OutlineContainer* c)
{
    std::vector<uint8_t> out;
    int fd = memfd_create("cnta-out", 0);
    if (fd < 0) return out;
    if (cnta_write(c, fd) == 0) {
        off_t n = lseek(fd, 0, SEEK_CUR);
        out.resize(size_t(n));
        if (pread(fd, out.data(), out.size(), 0) != ssize_t(out.size())) out.clear();
    }
    close(fd);
    return out;
}

static void check(OutlineContainer* c, off_t consumed)
{
    if (cnta_write(c, -1) != consumed) __builtin_trap();
    std::vector<uint8_t> once = written(c);
    int fd = fuzz_memfile("cnta-again", once.data(), once.size());
    if (fd < 0) return;
    OutlineContainer* d = cnta_read(fd);
    if (!d || written(d) != once) __builtin_trap();
    cnta_free(d);
    close(fd);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (layr_init() != 0) return 0;
    floors_serve_document();
    int fd = fuzz_memfile("cnta-in", data, size);
    if (fd >= 0) {
        off_t at = 0;
        while (OutlineContainer* c = cnta_read(fd)) {
            off_t now = lseek(fd, 0, SEEK_CUR);
            check(c, now - at);
            at = now;
            cnta_free(c);
        }
        close(fd);
    }
    // The same bytes from memory, beside the file.
    fd = fuzz_memfile("cnta-beside", data, size);
    if (fd >= 0) {
        GeoInput in;
        in.data = data;
        in.size = size;
        for (;;) {
            OutlineContainer* m = cnta_read_from(in);
            OutlineContainer* f = cnta_read(fd);
            if (!m != !f) __builtin_trap();
            if (!m) break;
            if (off_t(in.pos) != lseek(fd, 0, SEEK_CUR) || written(m) != written(f)) __builtin_trap();
            cnta_free(m);
            cnta_free(f);
        }
        close(fd);
    }
    // The same bytes as a stream of unknown length.
    fuzz_through_pipe(data, size, 32768, [](int in) {
        while (OutlineContainer* c = cnta_read(in)) cnta_free(c);
    });
    layr_exit();
    return 0;
}
