// Doubly linked lists of fixed-size payloads, and the registry that holds
// every list of the process. The registry is reference counted: each module
// that keeps lists starts it and releases it in pairs, and the last release
// frees whatever lists are still alive.
#pragma once

#include <cstddef>
#include <cstdint>

// Orders two payloads: negative when a belongs before b.
typedef int (*ListCompare)(const void* a, const void* b);
// Answers 0 when the payload matches the key.
typedef int (*ListPredicate)(const void* payload, const void* key);

struct ListHeader;

// One entry. Its payload follows the two links directly (list_payload).
struct ListEntry {
    ListEntry* prev;
    ListEntry* next;
};

struct ListHeader {
    ListHeader* prev;      // older list in the registry
    ListHeader* next;      // newer list in the registry
    int32_t payload_size;  // bytes of an entry's payload when none is given
    ListCompare compare;
    ListEntry* first;
    ListEntry* last;
    int32_t count;
};

struct ListRegistry {
    int32_t init_count;
    ListHeader* oldest;
    ListHeader* newest;
    int32_t list_count;
};

// Selectors of list_info.
enum { LIST_INFO_COUNT = 1, LIST_INFO_PAYLOAD_SIZE = 2 };

int list_init_module();
int list_cleanup_module();
ListRegistry* list_get_registry();

ListHeader* list_new(int32_t payload_size);
int list_free(ListHeader* list);
int list_info(const ListHeader* list, int selector);

ListEntry* list_append_sized(ListHeader* list, const void* payload, int32_t length);
ListEntry* list_append(ListHeader* list, const void* payload);
ListEntry* list_insert_after(ListHeader* list, ListEntry* entry, const void* payload, int32_t length);
int list_remove(ListHeader* list, ListEntry* entry);

ListEntry* list_first(const ListHeader* list);
ListEntry* list_last(const ListHeader* list);
ListEntry* list_next(const ListEntry* entry);
ListEntry* list_prev(const ListEntry* entry);

int list_set_compare(ListHeader* list, ListCompare compare);
int list_sort(ListHeader* list);
ListEntry* list_find(const ListHeader* list, ListPredicate predicate, const void* key);

// The payload of an entry, and the entry that holds a payload.
inline void* list_payload(ListEntry* entry)
{
    return entry ? reinterpret_cast<unsigned char*>(entry) + sizeof(ListEntry) : nullptr;
}
inline const void* list_payload(const ListEntry* entry)
{
    return entry ? reinterpret_cast<const unsigned char*>(entry) + sizeof(ListEntry) : nullptr;
}
inline ListEntry* list_entry_of(void* payload)
{
    return payload ? reinterpret_cast<ListEntry*>(static_cast<unsigned char*>(payload) - sizeof(ListEntry)) : nullptr;
}
