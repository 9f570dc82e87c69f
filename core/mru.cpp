/*
 * Each table is a MruList stored as the payload of one entry in a registry list, with its elements
 * in a separate array. The handle given out points straight into that entry, so it stays valid
 * until list_mru_destroy or list_mru_exit. The list module must be started before list_mru_init
 * and released after list_mru_exit.
 */
#include "core/mru.h"

#include <cstring>

static ListHeader* mru_registry = nullptr;

// Repeated calls are not counted, so a single list_mru_exit ends them all.
int list_mru_init()
{
    if (mru_registry) return 0;
    if (arry_init_module() < 0) return -1;
    mru_registry = list_new(sizeof(MruList));
    if (!mru_registry) {
        arry_cleanup_module();
        return -1;
    }
    return 0;
}

int list_mru_exit()
{
    if (!mru_registry) return 0;
    while (ListEntry* e = list_first(mru_registry)) {
        // The array goes first, because removing the entry frees the MruList that points to it.
        arry_destroy(static_cast<MruList*>(list_payload(e))->entries);
        list_remove(mru_registry, e);
    }
    list_free(mru_registry);
    mru_registry = nullptr;
    arry_cleanup_module();
    return 0;
}

MruList* list_mru_create(int32_t elem_size, int32_t max_entries, ArryCompare compare)
{
    if (!mru_registry || elem_size <= 0 || max_entries < 1) return nullptr;
    ArryHeader* a = arry_create(max_entries, elem_size, 1);
    if (!a) return nullptr;
    const MruList m{a, elem_size, max_entries, compare};
    ListEntry* e = list_append(mru_registry, &m);
    if (!e) {
        arry_destroy(a);
        return nullptr;
    }
    return static_cast<MruList*>(list_payload(e));
}

int list_mru_destroy(MruList* mru)
{
    if (!mru_registry) return 0;
    if (!mru) return -1;
    arry_destroy(mru->entries);
    // Steps back from the payload to its list entry, so the handle must come from list_mru_create.
    list_remove(mru_registry, list_entry_of(mru));
    return 0;
}

int list_mru_count(const MruList* mru, int selector)
{
    if (!mru_registry || !mru || selector != MRU_COUNT_ENTRIES) return 0;
    return arry_count(mru->entries);
}

int list_mru_touch(MruList* mru, const void* entry)
{
    if (!mru_registry) return 0;
    if (!mru) return -1;
    if (!entry) return -2;
    // Deleting before inserting keeps the table within its maximum. With room for three, A B C
    // becomes C A B after touching C, and D A B after touching D instead.
    const int32_t at = arry_find(mru->entries, mru->compare, entry);
    if (at >= 0)
        arry_delete(mru->entries, at, 1);
    else if (arry_count(mru->entries) >= mru->max_entries)
        arry_delete(mru->entries, arry_count(mru->entries) - 1, 1);
    return arry_insert(mru->entries, 0, entry, 1);
}

int list_mru_get(const MruList* mru, void* buffer, int32_t n)
{
    if (!mru_registry) return 0;
    if (!mru) return -1;
    if (!buffer) return -2;
    if (n > mru->max_entries) n = mru->max_entries;
    if (n <= 0) return 0;
    // Clears all n slots, not just the filled ones: asking for 5 from a table of 4 holding 2
    // clears 4 and returns 2.
    std::memset(buffer, 0, size_t(n) * size_t(mru->elem_size));
    int32_t k = arry_count(mru->entries);
    if (k > n) k = n;
    arry_get_range(mru->entries, 0, buffer, k);
    return k;
}

int list_mru_set(MruList* mru, const void* entries, int32_t n)
{
    if (!mru_registry) return 0;
    if (!mru) return -1;
    if (!entries) return -2;
    // never more than the table holds
    if (n > mru->max_entries) n = mru->max_entries;
    const auto* p = static_cast<const uint8_t*>(entries);
    for (int32_t i = 0; i < n; ++i) {
        int r = arry_set(mru->entries, i, p + size_t(i) * size_t(mru->elem_size));
        // Elements stored before a failure stay in the table.
        if (r < 0) return r;
    }
    return 0;
}
