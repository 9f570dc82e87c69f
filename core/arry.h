// Growable arrays of fixed-size elements ("ARRY" arrays). Every array
// header is the payload of an entry of one module-wide list, so the
// module's last cleanup frees every array still alive. Arrays are written
// to and read from an open file descriptor in a fixed little-endian form:
//
//   offset  size   field
//        0     4   magic 0x41525259 ("YRRA" in file order)
//        4     4   version (1)
//        8     4   type tag
//       12     4   reserved (0)
//       16     4   count n
//       20     4   capacity
//       24     4   element size s
//       28  n x s  the counted elements
#pragma once

#include <cstdint>

#include "core/list.h"

class ByteSource;
class ByteWriter;

constexpr int32_t ARRY_MAGIC = 0x41525259;
constexpr int32_t ARRY_VERSION = 1;
constexpr int32_t ARRY_STORED_HEADER = 28;

// Error codes.
constexpr int ARRY_ERR_NOMEM = -3;   // growth failed; the array is unchanged
constexpr int ARRY_ERR_NULL = -10;   // no array given
constexpr int ARRY_ERR_WRITE = -20;  // the stored form could not be written

// Orders or matches two elements: negative, 0 (equal) or positive.
typedef int (*ArryCompare)(const void* a, const void* b);

// The header of one array; an array handle points at it.
struct ArryHeader {
    int32_t magic;
    int32_t version;
    int32_t type;
    int32_t reserved;
    int32_t count;        // elements in use
    int32_t capacity;     // elements allocated
    int32_t elem_size;    // bytes per element
    uint8_t* data;        // capacity x elem_size bytes
    ArryCompare compare;  // for arry_sort; null until set
};

struct ArryModule {
    int32_t init_count;
    ListHeader* arrays;        // every ArryHeader alive
    ArryCompare sort_compare;  // during a sort
    uint8_t* scratch_a;
    uint8_t* scratch_b;
};

// Selectors of arry_info.
enum { ARRY_INFO_CAPACITY = 1, ARRY_INFO_COUNT = 2, ARRY_INFO_ELEM_SIZE = 3, ARRY_INFO_TYPE = 4 };

int arry_init_module();
int arry_cleanup_module();
ArryModule* arry_get_module();

ArryHeader* arry_create(int32_t capacity, int32_t elem_size, int32_t type);
int arry_destroy(ArryHeader* a);
int arry_grow(ArryHeader* a, int32_t new_capacity);
ArryHeader* arry_clone(const ArryHeader* a);
int arry_clear(ArryHeader* a);

int arry_info(const ArryHeader* a, int selector);
int32_t arry_count(const ArryHeader* a);
void* arry_data(ArryHeader* a);

// Copy elements out; the index must be below the count.
int arry_get(const ArryHeader* a, int32_t index, void* dest);
int arry_get_range(const ArryHeader* a, int32_t index, void* dest, int32_t n);

// Store elements, growing the array and extending the count as needed.
int arry_set(ArryHeader* a, int32_t index, const void* src);
int arry_append(ArryHeader* a, const void* src);
int arry_set_range(ArryHeader* a, int32_t index, const void* src, int32_t n);
int arry_insert(ArryHeader* a, int32_t index, const void* src, int32_t n);
int arry_delete(ArryHeader* a, int32_t index, int32_t n);

// Index of the first counted element equal to the key (bytewise without a
// comparator, comparator answering 0 with one), or -1.
int32_t arry_find(const ArryHeader* a, ArryCompare compare, const void* key);

int arry_set_compare(ArryHeader* a, ArryCompare compare);
int arry_sort(ArryHeader* a);

// With fd -1: writes nothing and returns the stored size in bytes.
// Otherwise writes the stored form at the descriptor's position and returns
// 0, or ARRY_ERR_WRITE when the write failed.
int arry_write(const ArryHeader* a, int fd);
// Reads a stored form from the descriptor's position into a new array; null
// for fd -1, for a stored form that is short, inconsistent or larger than
// the file, and when the array cannot be allocated.
ArryHeader* arry_read(int fd);
// The same stored form into and out of memory: arry_put appends exactly
// the bytes arry_write writes (0, or ARRY_ERR_NULL); arry_take reads one
// stored form at the source's position into a new array, null on the same
// grounds as arry_read (the source's remaining bytes bound the count).
int arry_put(const ArryHeader* a, ByteWriter& w);
ArryHeader* arry_take(ByteSource& in);
