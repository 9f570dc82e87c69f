// Feeds arbitrary bytes to the module data reader, through a file and
// through a pipe; whatever it accepts must survive a write and a second
// read unchanged.
#include "document/moddata.h"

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
        if (!b || b->count != a->count)
            __builtin_trap();
        for (int i = 0; i < a->count; ++i) {
            const ModuleDataItem& x = a->items[i];
            const ModuleDataItem& y = b->items[i];
            if (x.owner != y.owner || x.value != y.value || x.size != y.size)
                __builtin_trap();
            if (x.size > 0 && std::memcmp(x.data, y.data, size_t(x.size)) != 0)
                __builtin_trap();
        }
        module_data_free_all(&b);
    }
    close(fd);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int fd = memfd_create("moddata-in", 0);
    if (fd >= 0) {
        if (size == 0 || write(fd, data, size) == ssize_t(size)) {
            lseek(fd, 0, SEEK_SET);
            // several lists may follow each other, as in an undo record
            while (ModuleDataList* a = module_data_read(fd)) {
                check_round_trip(a);
                module_data_free_all(&a);
            }
        }
        close(fd);
    }
    // The same bytes through a pipe, where the size of the rest is unknown.
    int p[2];
    if (size <= 4096 && pipe(p) == 0) {
        if (size == 0 || write(p[1], data, size) == ssize_t(size)) {
            close(p[1]);
            p[1] = -1;
            while (ModuleDataList* a = module_data_read(p[0]))
                module_data_free_all(&a);
        }
        if (p[1] >= 0) close(p[1]);
        close(p[0]);
    }
    return 0;
}
