// Feeds arbitrary bytes to the module data reader, through a file and
// through a pipe; whatever it accepts must survive a write and a second
// read unchanged.
#include "document/moddata.h"

#include "fuzz_file.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

static void check_round_trip(const ModuleDataList* a)
{
    int fd = memfd_create("moddata-out", 0);
    if (fd < 0) return;
    if (module_data_write(fd, a) == 0) {
        lseek(fd, 0, SEEK_SET);
        ModuleDataList* b = module_data_read(fd);
        if (!b || b->count != a->count) __builtin_trap();
        for (int i = 0; i < a->count; ++i) {
            const ModuleDataItem& x = a->items[i];
            const ModuleDataItem& y = b->items[i];
            if (x.owner != y.owner || x.value != y.value || x.size != y.size) __builtin_trap();
            if (x.size > 0 && std::memcmp(x.data, y.data, size_t(x.size)) != 0) __builtin_trap();
        }
        module_data_free_all(&b);
    }
    close(fd);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int fd = fuzz_memfile("moddata-in", data, size);
    if (fd >= 0) {
        // several lists may follow each other, as in an undo record
        while (ModuleDataList* a = module_data_read(fd)) {
            check_round_trip(a);
            module_data_free_all(&a);
        }
        close(fd);
    }
    // The same bytes through a pipe, where the size of the rest is unknown.
    fuzz_through_pipe(data, size, 4096, [](int in) {
        while (ModuleDataList* a = module_data_read(in)) module_data_free_all(&a);
    });
    return 0;
}
