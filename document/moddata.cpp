// Module data blocks attached to document objects.
#include "document/moddata.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/os/bytes.h"

// Keeps a growable table of data blocks tagged by owner and turns it into a byte stream and back.
// A slot is free when its owner is 0, so removing a block leaves the others at their index, while
// an add that grows the table may move it and make earlier item pointers stale. Copying and
// reading both build their list by adding a slot and then allocating its data; when memory or
// input fails they drop the half-filled last slot and hand back the blocks finished before it. A
// null list stands for an empty one and is created by the first add.
int module_data_add(ModuleDataList** list_ref, int32_t owner)
{
    if (!list_ref) return -1;
    ModuleDataList* list = *list_ref;
    if (!list) {
        list = static_cast<ModuleDataList*>(std::calloc(1, sizeof(ModuleDataList)));
        if (!list) return -1;
        *list_ref = list;
    }
    int index = -1;
    for (int i = 0; i < list->count; ++i) {
        if (list->items[i].owner == 0) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        if (list->count >= list->capacity) {
            const int32_t cap = list->capacity + 2;
            void* grown = std::realloc(list->items, sizeof(ModuleDataItem) * static_cast<size_t>(cap));
            if (!grown) return -1;
            list->items = static_cast<ModuleDataItem*>(grown);
            list->capacity = cap;
        }
        index = list->count++;
    }
    ModuleDataItem* item = &list->items[index];
    std::memset(item, 0, sizeof(*item));
    item->owner = owner;
    return index;
}

// The count is not lowered, so the index of later slots does not change: after removing index 1 of
// 3 the count is still 3, and the next add returns 1. Removing a slot that is already free does no
// harm.
int module_data_remove(ModuleDataList* list, int index)
{
    if (!list || index < 0 || index >= list->count) return -1;
    ModuleDataItem* item = &list->items[index];
    std::free(item->data);
    std::memset(item, 0, sizeof(*item));
    return 0;
}

// Freed slots are compared as well, so a search for owner 0 returns the first free slot.
int module_data_find(const ModuleDataList* list, int32_t owner)
{
    if (!list) return -1;
    for (int i = 0; i < list->count; ++i)
        if (list->items[i].owner == owner) return i;
    return -1;
}

int module_data_alloc(ModuleDataItem* item, int32_t size)
{
    if (!item || size < 0) return -1;
    // One byte at least, so a block of size 0 still has an address.
    uint8_t* data = static_cast<uint8_t*>(std::calloc(size > 0 ? static_cast<size_t>(size) : 1, 1));
    if (!data) return -1;
    // The old block goes only once the new one is there, which is why a failed call loses nothing.
    // Its contents are not carried over.
    std::free(item->data);
    item->data = data;
    item->size = size;
    return 0;
}

int module_data_free_block(ModuleDataItem* item)
{
    if (!item) return 0;
    std::free(item->data);
    item->data = nullptr;
    item->size = 0;
    return 0;
}

int module_data_free_all(ModuleDataList** list_ref)
{
    if (!list_ref || !*list_ref) return 0;
    ModuleDataList* list = *list_ref;
    int rc = 0;
    for (int i = 0; i < list->count; ++i) rc = module_data_remove(list, i);
    std::free(list->items);
    std::free(list);
    *list_ref = nullptr;
    return rc;
}

ModuleDataList* module_data_copy(const ModuleDataList* list)
{
    if (!list) return nullptr;
    ModuleDataList* copy = nullptr;
    for (int i = 0; i < list->count; ++i) {
        const ModuleDataItem& src = list->items[i];
        // Free slots are left out, so an index into the source need not fit the copy: owners 5, 0,
        // 7 become 5, 7, and the last block moves from index 2 to 1.
        if (src.owner == 0) continue;
        const int index = module_data_add(&copy, src.owner);
        if (index < 0) break;
        ModuleDataItem* dst = &copy->items[index];
        dst->value = src.value;
        if (src.data && src.size >= 0) {
            if (module_data_alloc(dst, src.size) != 0) {
                // Without its data the block would lie about its size.
                module_data_remove(copy, index);
                // The copy has no free slots, so the new slot is the last one and lowering the
                // count takes it off the list.
                copy->count = index;
                break;
            }
            if (src.size > 0) std::memcpy(dst->data, src.data, static_cast<size_t>(src.size));
        }
    }
    if (copy && copy->count == 0) module_data_free_all(&copy);
    return copy;
}

static bool write_all(int fd, const uint8_t* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take only part of the bytes: of 10 with 4 taken, the next turn starts 4
        // further on with 6 left.
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

int module_data_write(int fd, const ModuleDataList* list)
{
    ByteWriter w;
    if (list) {
        for (int i = 0; i < list->count; ++i) {
            const ModuleDataItem& item = list->items[i];
            if (item.owner == 0) continue;
            // An item without data is stored with size 0 whatever its size field says; otherwise
            // the reader would take the following heads for its data.
            const int32_t size = item.data ? item.size : 0;
            w.le32(static_cast<uint32_t>(item.owner));
            w.le32(static_cast<uint32_t>(item.value));
            w.le32(static_cast<uint32_t>(size));
            w.le32(0);
            if (size > 0) w.bytes(item.data, static_cast<size_t>(size));
        }
    }
    // The zero head has owner 0, which stops module_data_read. One item with 5 data bytes thus
    // gives 16 + 5 + 16 = 37 bytes.
    w.zeros(MODULE_DATA_HEAD_SIZE);
    return write_all(fd, w.data().data(), w.size()) ? 0 : -1;
}

static bool read_all(int fd, uint8_t* p, size_t n)
{
    while (n > 0) {
        const ssize_t r = ::read(fd, p, n);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // End of file before n bytes counts as failure, though the start of the buffer may have
        // been filled by then.
        if (r == 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// Reads n bytes in pieces of at most 64 KB; false at a short read.
static bool read_piecewise(int fd, size_t n, std::vector<uint8_t>& out)
{
    constexpr size_t piece = 65536;
    while (out.size() < n) {
        const size_t want = std::min(piece, n - out.size());
        const size_t at = out.size();
        out.resize(at + want);
        if (!read_all(fd, out.data() + at, want)) return false;
    }
    return true;
}

// Bytes between the descriptor's position and the end of the file, or -1
// when that cannot be told (a pipe): then sizes are checked by reading.
static long long bytes_left(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    const off_t pos = lseek(fd, 0, SEEK_CUR);
    if (pos < 0) return -1;
    return st.st_size > pos ? static_cast<long long>(st.st_size - pos) : 0;
}

ModuleDataList* module_data_read(int fd)
{
    ModuleDataList* list = nullptr;
    for (;;) {
        uint8_t head[MODULE_DATA_HEAD_SIZE];
        if (!read_all(fd, head, sizeof(head))) break;
        const int32_t owner = static_cast<int32_t>(get_le32(head));
        const int32_t value = static_cast<int32_t>(get_le32(head + 4));
        const int32_t size = static_cast<int32_t>(get_le32(head + 8));
        // The whole end mark has been consumed here, so the descriptor stands at whatever follows
        // the blocks.
        if (owner == 0) break;
        if (size < 0) break;
        const long long left = bytes_left(fd);
        if (left >= 0 && size > left) break;  // the head promises more than the file holds
        // Where the rest cannot be measured (a pipe) the data are read in
        // pieces first, so that a lying size never allocates more than
        // what really arrives.
        std::vector<uint8_t> piecewise;
        if (left < 0 && size > 0 && !read_piecewise(fd, static_cast<size_t>(size), piecewise)) break;
        const int index = module_data_add(&list, owner);
        if (index < 0) break;
        ModuleDataItem* item = &list->items[index];
        item->value = value;
        if (size > 0) {
            bool ok = module_data_alloc(item, size) == 0;
            if (ok && left < 0)
                std::memcpy(item->data, piecewise.data(), piecewise.size());
            else if (ok)
                ok = read_all(fd, item->data, static_cast<size_t>(size));
            if (!ok) {
                module_data_remove(list, index);
                list->count = index;
                break;
            }
        }
    }
    // A list left without items, because its first block failed, becomes null, so the caller never
    // gets an empty list.
    if (list && list->count == 0) module_data_free_all(&list);
    return list;
}
