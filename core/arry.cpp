/*
 * Implements growable arrays of fixed-size elements and their stored form. Each header is the
 * payload of an entry in one module-wide list, with its element storage allocated separately, so
 * arry_init_module must come before any array is created. Storing past the capacity reallocates,
 * which may move the storage. The stored form is a little-endian header followed by the raw bytes
 * of the used elements; both readers check that header against size limits before they allocate
 * element storage.
 */
#include "core/arry.h"

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/bytes.h"

// An array's data stays below 2 GiB, so its stored size fits an int32.
static constexpr int64_t ARRY_MAX_BYTES = INT32_MAX - ARRY_STORED_HEADER;
// Room a stored form may ask for beyond the elements it actually holds
// (its unused capacity): generous for real arrays, small enough that a
// lying header cannot make the reader allocate gigabytes.
static constexpr int64_t ARRY_READ_SLACK = 16 << 20;

// Null until the first arry_init_module succeeds and again after the last cleanup; without it
// arry_create, arry_read and arry_take return null.
static ArryModule* arry_module = nullptr;

static ListEntry* arry_entry(const ArryHeader* a)
{
    return list_entry_of(const_cast<ArryHeader*>(a));
}

// The product is taken in 64 bits, so a capacity and element size of 65536 each are refused
// instead of wrapping to 0. A capacity of 0 is allowed, an element size of 0 is not.
static bool arry_bytes_ok(int64_t capacity, int64_t elem_size)
{
    return capacity >= 0 && elem_size > 0 && capacity * elem_size <= ARRY_MAX_BYTES;
}

// Calls nest: the first builds the record and starts the list module, later ones just raise
// init_count, and each needs its own arry_cleanup_module. A failed step undoes those before it.
int arry_init_module()
{
    if (arry_module) {
        ++arry_module->init_count;
        return 0;
    }
    int r = list_init_module();
    if (r < 0) return r;
    arry_module = static_cast<ArryModule*>(std::calloc(1, sizeof(ArryModule)));
    if (!arry_module) {
        list_cleanup_module();
        return -1;
    }
    arry_module->arrays = list_new(sizeof(ArryHeader));
    if (!arry_module->arrays) {
        std::free(arry_module);
        arry_module = nullptr;
        list_cleanup_module();
        return -2;
    }
    arry_module->init_count = 1;
    return 0;
}

int arry_cleanup_module()
{
    if (!arry_module) return -1;
    if (--arry_module->init_count > 0) return 0;
    while (ListEntry* e = list_first(arry_module->arrays)) arry_destroy(static_cast<ArryHeader*>(list_payload(e)));
    // The list goes only after the arrays, since arry_destroy removes each one's entry from it and
    // the loop above ends when none is left.
    list_free(arry_module->arrays);
    std::free(arry_module);
    arry_module = nullptr;
    return list_cleanup_module();
}

ArryModule* arry_get_module()
{
    return arry_module;
}

// The header is the payload of a new list entry, so the list owns it and the caller releases it
// through arry_destroy. The storage starts zeroed with a count of 0, whatever the capacity.
ArryHeader* arry_create(int32_t capacity, int32_t elem_size, int32_t type)
{
    if (!arry_module || !arry_bytes_ok(capacity, elem_size)) return nullptr;
    ListEntry* e = list_append(arry_module->arrays, nullptr);
    if (!e) return nullptr;
    auto* a = static_cast<ArryHeader*>(list_payload(e));
    // at least one byte, so an empty array still has storage of its own
    const size_t bytes = static_cast<size_t>(capacity) * static_cast<size_t>(elem_size);
    a->data = static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1));
    if (!a->data) {
        list_remove(arry_module->arrays, e);
        return nullptr;
    }
    a->magic = ARRY_MAGIC;
    a->version = ARRY_VERSION;
    a->type = type;
    a->reserved = 0;
    a->count = 0;
    a->capacity = capacity;
    a->elem_size = elem_size;
    a->compare = nullptr;
    return a;
}

int arry_destroy(ArryHeader* a)
{
    if (!a) return ARRY_ERR_NULL;
    // The data goes first because the header that points to it belongs to the list entry removed
    // below; the caller must not use the header afterwards.
    std::free(a->data);
    a->data = nullptr;
    if (arry_module) list_remove(arry_module->arrays, arry_entry(a));
    return 0;
}

// Reallocates the data for a new capacity; storage gained is zero-filled.
static int arry_realloc(ArryHeader* a, int64_t new_capacity)
{
    if (!arry_bytes_ok(new_capacity, a->elem_size)) return ARRY_ERR_NOMEM;
    const size_t old_bytes = static_cast<size_t>(a->capacity) * static_cast<size_t>(a->elem_size);
    const size_t bytes = static_cast<size_t>(new_capacity) * static_cast<size_t>(a->elem_size);
    // A request for 0 bytes could make realloc free the block and return null, which would read as
    // a failure here. On a real failure the old block and the header stay as they were.
    auto* p = static_cast<uint8_t*>(std::realloc(a->data, bytes ? bytes : 1));
    if (!p) return ARRY_ERR_NOMEM;
    if (bytes > old_bytes) std::memset(p + old_bytes, 0, bytes - old_bytes);
    a->data = p;
    a->capacity = static_cast<int32_t>(new_capacity);
    return 0;
}

int arry_grow(ArryHeader* a, int32_t new_capacity)
{
    // a capacity below the count would lose elements: refused
    if (!a || new_capacity < a->count) return ARRY_ERR_NOMEM;
    return arry_realloc(a, new_capacity);
}

// The copy keeps type and capacity but not the compare function, which arry_create leaves null, so
// arry_sort does nothing on it until one is set.
ArryHeader* arry_clone(const ArryHeader* a)
{
    if (!a) return nullptr;
    ArryHeader* c = arry_create(a->capacity, a->elem_size, a->type);
    if (!c) return nullptr;
    std::memcpy(c->data, a->data, static_cast<size_t>(a->count) * static_cast<size_t>(a->elem_size));
    c->count = a->count;
    return c;
}

int arry_clear(ArryHeader* a)
{
    if (a) a->count = 0;
    return 0;
}

int arry_info(const ArryHeader* a, int selector)
{
    if (!a) return 0;
    switch (selector) {
    case ARRY_INFO_CAPACITY:
        return a->capacity;
    case ARRY_INFO_COUNT:
        return a->count;
    case ARRY_INFO_ELEM_SIZE:
        return a->elem_size;
    case ARRY_INFO_TYPE:
        return a->type;
    default:
        return 0;
    }
}

int32_t arry_count(const ArryHeader* a)
{
    return a ? a->count : 0;
}

// The pointer holds only until the next call that changes the capacity, as reallocation may move
// the storage.
void* arry_data(ArryHeader* a)
{
    return a ? a->data : nullptr;
}

static uint8_t* arry_at(const ArryHeader* a, int64_t index)
{
    return a->data + static_cast<size_t>(index) * static_cast<size_t>(a->elem_size);
}

int arry_get(const ArryHeader* a, int32_t index, void* dest)
{
    std::memcpy(dest, arry_at(a, index), static_cast<size_t>(a->elem_size));
    return 0;
}

int arry_get_range(const ArryHeader* a, int32_t index, void* dest, int32_t n)
{
    if (n > 0) std::memcpy(dest, arry_at(a, index), static_cast<size_t>(n) * static_cast<size_t>(a->elem_size));
    return 0;
}

// An index at or past the count extends the array, and the count becomes index + 1. With capacity
// 4, storing at index 6 asks for 6 + 4 + 1 = 11 elements; the storage gained is zero-filled.
int arry_set(ArryHeader* a, int32_t index, const void* src)
{
    if (index < 0) return ARRY_ERR_NOMEM;
    if (index >= a->capacity) {
        int r = arry_realloc(a, int64_t(index) + a->capacity + 1);
        if (r < 0) return r;
    }
    std::memcpy(arry_at(a, index), src, static_cast<size_t>(a->elem_size));
    if (index >= a->count) a->count = index + 1;
    return 0;
}

// Storing at the count makes a full array of capacity c grow to 2c + 1, so from 0 the capacity
// runs 1, 3, 7 and long runs of appends seldom reallocate.
int arry_append(ArryHeader* a, const void* src)
{
    return arry_set(a, a->count, src);
}

int arry_set_range(ArryHeader* a, int32_t index, const void* src, int32_t n)
{
    if (index < 0 || n < 0) return ARRY_ERR_NOMEM;
    if (n == 0) return 0;
    const int64_t end = int64_t(index) + n;  // one past the last element stored
    // Starting at 0 and reaching at least the count means that no old element survives. With
    // capacity 4 and count 4, storing six elements gives a capacity of 6 + 4 = 10.
    if (end - 1 >= a->capacity && index == 0 && end >= a->count) {
        // Everything stored is replaced: new storage of the same size the
        // growth below gives, without copying the old contents over first.
        const int64_t capacity = end + a->capacity;
        if (!arry_bytes_ok(capacity, a->elem_size)) return ARRY_ERR_NOMEM;
        const size_t bytes = static_cast<size_t>(capacity) * static_cast<size_t>(a->elem_size);
        const size_t used = static_cast<size_t>(n) * static_cast<size_t>(a->elem_size);
        auto* p = static_cast<uint8_t*>(std::malloc(bytes));
        if (!p) return ARRY_ERR_NOMEM;
        std::memcpy(p, src, used);
        std::memset(p + used, 0, bytes - used);
        std::free(a->data);
        a->data = p;
        a->capacity = static_cast<int32_t>(capacity);
        a->count = static_cast<int32_t>(end);
        return 0;
    }
    if (end - 1 >= a->capacity) {
        int r = arry_realloc(a, end + a->capacity);
        if (r < 0) return r;
    }
    std::memcpy(arry_at(a, index), src, static_cast<size_t>(n) * static_cast<size_t>(a->elem_size));
    if (end - 1 >= a->count) a->count = static_cast<int32_t>(end);
    return 0;
}

// Moves the tail that starts at index b to index a, growing the array when
// a gap is opened and the tail would not fit; the count changes by a - b.
static int arry_move(ArryHeader* arr, int32_t a, int32_t b)
{
    const int64_t count = arr->count;
    // Only an insertion (a > b) can need room. With capacity 8, count 8 and a gap of 2 the need is
    // 10, and the new capacity is 2 + 8 + 2 + 1 = 13, which leaves spare room for further
    // insertions.
    if (a > b && arr->capacity < int64_t(a) + count - b) {
        const int64_t cap = arr->capacity;
        int r = arry_realloc(arr, int64_t(a) + cap + cap / 4 - b + 1);
        if (r < 0) return r;
    }
    if (count - b > 0)
        std::memmove(arry_at(arr, a), arry_at(arr, b),
                     static_cast<size_t>(count - b) * static_cast<size_t>(arr->elem_size));
    arr->count = static_cast<int32_t>(count + a - b);
    return 0;
}

int arry_insert(ArryHeader* a, int32_t index, const void* src, int32_t n)
{
    if (index < 0 || n < 0) return ARRY_ERR_NOMEM;
    if (n == 0) return 0;
    // Behind the count there is no tail to move: store the elements there
    // (the tail move alone would leave them outside the array).
    if (index > a->count) return arry_set_range(a, index, src, n);
    // arry_move takes int32 positions, so index + n must be known to fit before it is formed.
    if (int64_t(index) + n > INT32_MAX) return ARRY_ERR_NOMEM;
    int r = arry_move(a, index + n, index);
    if (r < 0) return r;
    std::memcpy(arry_at(a, index), src, static_cast<size_t>(n) * static_cast<size_t>(a->elem_size));
    return 0;
}

int arry_delete(ArryHeader* a, int32_t index, int32_t n)
{
    if (index < 0 || index >= a->count || n <= 0) return 0;
    // Comparing by subtraction avoids an overflow of index + n. Deleting 10 from index 3 of 5
    // elements is cut to 2, which leaves no tail to move and a count of 3.
    if (n > a->count - index) n = a->count - index;
    return arry_move(a, index, index + n);
}

// Searches from the front for the first match. The compare function is the one passed in, not the
// array's own, and gets the element first, then the key; without one, all elem_size bytes must be
// equal, padding included.
int32_t arry_find(const ArryHeader* a, ArryCompare compare, const void* key)
{
    if (!a || !key) return -1;
    for (int32_t i = 0; i < a->count; ++i) {
        const uint8_t* e = arry_at(a, i);
        if (compare ? compare(e, key) == 0 : std::memcmp(e, key, static_cast<size_t>(a->elem_size)) == 0) return i;
    }
    return -1;
}

int arry_set_compare(ArryHeader* a, ArryCompare compare)
{
    if (!a) return -1;
    a->compare = compare;
    return 0;
}

// Exchange sort: the element at each position is exchanged with every later
// element that orders before it, which then stands at that position.
static void arry_sort_range(ArryHeader* arr, uint8_t* ba, uint8_t* bb)
{
    const size_t s = static_cast<size_t>(arr->elem_size);
    // ba mirrors the element at position a. For 3, 1, 2 the first pass exchanges 3 and 1, the
    // second 3 and 2. Equal elements can change their relative order, and the comparisons grow
    // with the square of the count.
    for (int32_t a = 0; a < arr->count - 1; ++a) {
        std::memcpy(ba, arry_at(arr, a), s);
        for (int32_t i = a + 1; i < arr->count; ++i) {
            std::memcpy(bb, arry_at(arr, i), s);
            if (arr->compare(bb, ba) < 0) {
                std::memcpy(arry_at(arr, i), ba, s);
                std::memcpy(arry_at(arr, a), bb, s);
                // Without this refresh, later elements would be compared with the one just moved
                // away.
                std::memcpy(ba, bb, s);
            }
        }
    }
}

int arry_sort(ArryHeader* a)
{
    if (!a) return ARRY_ERR_NULL;
    if (!a->compare || a->count <= 1) return 0;
    const size_t s = static_cast<size_t>(a->elem_size);
    auto* ba = static_cast<uint8_t*>(std::malloc(s));
    auto* bb = static_cast<uint8_t*>(std::malloc(s));
    if (!ba || !bb) {
        std::free(ba);
        std::free(bb);
        return ARRY_ERR_NOMEM;
    }
    if (arry_module) {
        arry_module->sort_compare = a->compare;
        arry_module->scratch_a = ba;
        arry_module->scratch_b = bb;
    }
    arry_sort_range(a, ba, bb);
    // Cleared before the buffers are freed, so the module record does not keep pointers to
    // released memory.
    if (arry_module) {
        arry_module->sort_compare = nullptr;
        arry_module->scratch_a = nullptr;
        arry_module->scratch_b = nullptr;
    }
    std::free(ba);
    std::free(bb);
    return 0;
}

static bool fd_write_all(int fd, const uint8_t* p, size_t n)
{
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Reads up to n bytes; returns how many arrived before the end of the data.
static size_t fd_read_some(int fd, uint8_t* p, size_t n)
{
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::read(fd, p + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        // End of data and a read error both stop here, so callers detect a short read by comparing
        // the returned count.
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    return got;
}

int arry_write(const ArryHeader* a, int fd)
{
    if (!a) return ARRY_ERR_NULL;
    const size_t elems = static_cast<size_t>(a->count) * static_cast<size_t>(a->elem_size);
    // With fd -1 nothing is written and the stored size is returned; ARRY_MAX_BYTES leaves room
    // for the header, so the sum fits an int.
    if (fd == -1) return static_cast<int>(ARRY_STORED_HEADER + elems);
    uint8_t head[ARRY_STORED_HEADER];
    put_le32(head + 0, static_cast<uint32_t>(a->magic));
    put_le32(head + 4, static_cast<uint32_t>(a->version));
    put_le32(head + 8, static_cast<uint32_t>(a->type));
    put_le32(head + 12, static_cast<uint32_t>(a->reserved));
    put_le32(head + 16, static_cast<uint32_t>(a->count));
    put_le32(head + 20, static_cast<uint32_t>(a->capacity));
    put_le32(head + 24, static_cast<uint32_t>(a->elem_size));
    if (!fd_write_all(fd, head, sizeof head) || !fd_write_all(fd, a->data, elems)) return ARRY_ERR_WRITE;
    return 0;
}

// Writes the same seven fields in the same order as arry_write; a change to the layout must be
// made in both writers and in arry_read and arry_take.
int arry_put(const ArryHeader* a, ByteWriter& w)
{
    if (!a) return ARRY_ERR_NULL;
    w.le32(static_cast<uint32_t>(a->magic));
    w.le32(static_cast<uint32_t>(a->version));
    w.le32(static_cast<uint32_t>(a->type));
    w.le32(static_cast<uint32_t>(a->reserved));
    w.le32(static_cast<uint32_t>(a->count));
    w.le32(static_cast<uint32_t>(a->capacity));
    w.le32(static_cast<uint32_t>(a->elem_size));
    w.bytes(a->data, static_cast<size_t>(a->count) * static_cast<size_t>(a->elem_size));
    return 0;
}

// Bytes between the descriptor's position and the end of its file, or -1
// when that is not known (a pipe or a socket).
static int64_t fd_remaining(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    off_t pos = lseek(fd, 0, SEEK_CUR);
    if (pos < 0) return -1;
    return st.st_size > pos ? int64_t(st.st_size - pos) : 0;
}

ArryHeader* arry_read(int fd)
{
    if (fd == -1 || !arry_module) return nullptr;
    uint8_t head[ARRY_STORED_HEADER];
    if (fd_read_some(fd, head, sizeof head) != sizeof head) return nullptr;
    BufferReader r(head, sizeof head);
    int32_t magic, version, type, reserved, count, capacity, elem_size;
    r.le_i32(magic);
    r.le_i32(version);
    r.le_i32(type);
    r.le_i32(reserved);
    r.le_i32(count);
    r.le_i32(capacity);
    r.le_i32(elem_size);
    if (!r.ok()) return nullptr;
    (void)magic;
    (void)version;
    // A capacity of at least the count guarantees that the elements read below fit the storage
    // that arry_create makes.
    if (count < 0 || capacity < count || !arry_bytes_ok(capacity, elem_size)) return nullptr;
    const int64_t elems = int64_t(count) * elem_size;
    // Ten elements of 4 bytes allow 4 * 40 bytes + 16 MiB = 16777376 bytes, a capacity of 4194344;
    // anything above is refused.
    if (int64_t(capacity) * elem_size > 4 * elems + ARRY_READ_SLACK) return nullptr;

    const int64_t remaining = fd_remaining(fd);
    if (remaining >= 0) {
        // a regular file: the elements must be there before anything is allocated
        if (elems > remaining) return nullptr;
        ArryHeader* a = arry_create(capacity, elem_size, type);
        if (!a) return nullptr;
        if (fd_read_some(fd, a->data, static_cast<size_t>(elems)) != static_cast<size_t>(elems)) {
            arry_destroy(a);
            return nullptr;
        }
        a->count = count;
        a->reserved = reserved;
        return a;
    }

    // A stream of unknown length: take the elements in pieces as they
    // arrive, so a stored count that the stream does not hold costs no
    // more memory than the stream delivered.
    std::vector<uint8_t> buf;
    while (static_cast<int64_t>(buf.size()) < elems) {
        // Pieces are at most 1 MiB: 2.5 MiB of elements arrive as 1, 1 and 0.5 MiB. fd_read_some
        // keeps reading until the piece is full, so a smaller result means that the stream ended
        // or failed.
        const size_t want = static_cast<size_t>(std::min<int64_t>(elems - int64_t(buf.size()), 1 << 20));
        const size_t at = buf.size();
        buf.resize(at + want);
        const size_t got = fd_read_some(fd, buf.data() + at, want);
        if (got != want) return nullptr;
    }
    ArryHeader* a = arry_create(capacity, elem_size, type);
    if (!a) return nullptr;
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (elems) std::memcpy(a->data, buf.data(), static_cast<size_t>(elems));
    a->count = count;
    a->reserved = reserved;
    return a;
}

ArryHeader* arry_take(ByteSource& in)
{
    if (!arry_module) return nullptr;
    int32_t magic, version, type, reserved, count, capacity, elem_size;
    in.le_i32(magic);
    in.le_i32(version);
    in.le_i32(type);
    in.le_i32(reserved);
    in.le_i32(count);
    in.le_i32(capacity);
    in.le_i32(elem_size);
    if (!in.ok()) return nullptr;
    if (count < 0 || capacity < count || !arry_bytes_ok(capacity, elem_size)) return nullptr;
    const int64_t elems = int64_t(count) * elem_size;
    if (int64_t(capacity) * elem_size > 4 * elems + ARRY_READ_SLACK) return nullptr;
    // Asked before arry_create, so a refusal by the source costs no allocation.
    if (!in.fits(uint64_t(count), uint64_t(elem_size))) return nullptr;
    ArryHeader* a = arry_create(capacity, elem_size, type);
    if (!a) return nullptr;
    if (!in.bytes(a->data, static_cast<size_t>(elems))) {
        arry_destroy(a);
        return nullptr;
    }
    a->count = count;
    a->reserved = reserved;
    return a;
}
