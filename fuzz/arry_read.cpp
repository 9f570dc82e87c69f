// Feeds arbitrary bytes to the array reader, through a file and through a
// pipe; whatever it accepts must survive a write and a second read.
#include "core/arry.h"

#include "fuzz_file.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

static void check_round_trip(ArryHeader* a)
{
    int fd = memfd_create("arry-out", 0);
    if (fd < 0) return;
    if (arry_write(a, fd) == 0) {
        lseek(fd, 0, SEEK_SET);
        ArryHeader* b = arry_read(fd);
        if (!b || arry_count(b) != arry_count(a) ||
            std::memcmp(arry_data(b), arry_data(a),
                        size_t(arry_count(a)) * size_t(arry_info(a, ARRY_INFO_ELEM_SIZE))) != 0)
            __builtin_trap();
        arry_destroy(b);
    }
    close(fd);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (arry_init_module() != 0) return 0;
    int fd = fuzz_memfile("arry-in", data, size);
    if (fd >= 0) {
        // a stream may hold several arrays one after the other
        while (ArryHeader* a = arry_read(fd)) {
            check_round_trip(a);
            arry_destroy(a);
        }
        close(fd);
    }
    // the same bytes as a stream of unknown length
    fuzz_through_pipe(data, size, 32768, [](int in) {
        while (ArryHeader* a = arry_read(in)) arry_destroy(a);
    });
    arry_cleanup_module();
    return 0;
}
