// Most-recently-used tables: bounded lists of fixed-size entries, the most
// recent first, each looked up with its own comparator. All tables live in
// one registry that list_mru_exit frees.
#pragma once

#include <cstdint>

#include "core/arry.h"

// One table; a table handle points at it.
struct MruList {
    ArryHeader* entries;  // entry 0 is the most recent
    int32_t elem_size;    // bytes per entry
    int32_t max_entries;
    ArryCompare compare;  // (entry, key): 0 when they are the same
};

// Selector of list_mru_count.
enum { MRU_COUNT_ENTRIES = 1 };

int list_mru_init();
int list_mru_exit();

MruList* list_mru_create(int32_t elem_size, int32_t max_entries, ArryCompare compare);
int list_mru_destroy(MruList* mru);
int list_mru_count(const MruList* mru, int selector);
// Puts the entry first: moved up when it is there, else added in front
// (the oldest entry goes when the table is full).
int list_mru_touch(MruList* mru, const void* entry);
// Copies up to n entries (at most the maximum) into the buffer, zeroing
// those n entries first; returns how many were copied.
int list_mru_get(const MruList* mru, void* buffer, int32_t n);
// Stores n entries in order from index 0; entries behind n stay.
int list_mru_set(MruList* mru, const void* entries, int32_t n);
