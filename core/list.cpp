#include "core/list.h"

#include "core/dlink.h"

#include <cstdlib>
#include <cstring>

static ListRegistry* list_registry = nullptr;

int list_init_module()
{
    if (list_registry) {
        ++list_registry->init_count;
        return 0;
    }
    list_registry = static_cast<ListRegistry*>(std::calloc(1, sizeof(ListRegistry)));
    if (!list_registry) return -1;
    list_registry->init_count = 1;
    return 0;
}

int list_cleanup_module()
{
    if (!list_registry) return -1;
    if (--list_registry->init_count > 0) return 0;
    while (list_registry->oldest) list_free(list_registry->oldest);
    std::free(list_registry);
    list_registry = nullptr;
    return 0;
}

ListRegistry* list_get_registry()
{
    return list_registry;
}

ListHeader* list_new(int32_t payload_size)
{
    if (!list_registry || payload_size < 0) return nullptr;
    auto* list = static_cast<ListHeader*>(std::calloc(1, sizeof(ListHeader)));
    if (!list) return nullptr;
    list->payload_size = payload_size;
    dlink_insert_before(list_registry->oldest, list_registry->newest, list, nullptr);
    ++list_registry->list_count;
    return list;
}

int list_free(ListHeader* list)
{
    if (!list) return -1;
    if (list_registry) {
        dlink_remove(list_registry->oldest, list_registry->newest, list);
        --list_registry->list_count;
    }
    while (list->first) list_remove(list, list->first);
    std::free(list);
    return 0;
}

int list_info(const ListHeader* list, int selector)
{
    if (!list) return 0;
    switch (selector) {
    case LIST_INFO_COUNT:
        return list->count;
    case LIST_INFO_PAYLOAD_SIZE:
        return list->payload_size;
    default:
        return 0;
    }
}

// Allocates a zero-filled entry with room for the payload (the list's
// payload size when length is 0), copies the payload in and counts the
// entry in the list. The caller links it.
static ListEntry* list_alloc_entry(ListHeader* list, const void* payload, int32_t length)
{
    if (!list || length < 0) return nullptr;
    const size_t n = static_cast<size_t>(length ? length : list->payload_size);
    auto* e = static_cast<ListEntry*>(std::calloc(1, sizeof(ListEntry) + n));
    if (!e) return nullptr;
    if (payload && n) std::memcpy(list_payload(e), payload, n);
    ++list->count;
    return e;
}

ListEntry* list_append_sized(ListHeader* list, const void* payload, int32_t length)
{
    ListEntry* e = list_alloc_entry(list, payload, length);
    if (!e) return nullptr;
    dlink_insert_before(list->first, list->last, e, nullptr);
    return e;
}

ListEntry* list_append(ListHeader* list, const void* payload)
{
    return list_append_sized(list, payload, 0);
}

ListEntry* list_insert_after(ListHeader* list, ListEntry* entry, const void* payload, int32_t length)
{
    if (!list || !entry) return nullptr;
    ListEntry* e = list_alloc_entry(list, payload, length);
    if (!e) return nullptr;
    dlink_insert_before(list->first, list->last, e, entry->next);
    return e;
}

int list_remove(ListHeader* list, ListEntry* entry)
{
    if (!list || !entry) return -1;
    dlink_remove(list->first, list->last, entry);
    std::free(entry);
    --list->count;
    return 0;
}

ListEntry* list_first(const ListHeader* list)
{
    return list ? list->first : nullptr;
}
ListEntry* list_last(const ListHeader* list)
{
    return list ? list->last : nullptr;
}
ListEntry* list_next(const ListEntry* entry)
{
    return entry ? entry->next : nullptr;
}
ListEntry* list_prev(const ListEntry* entry)
{
    return entry ? entry->prev : nullptr;
}

int list_set_compare(ListHeader* list, ListCompare compare)
{
    if (!list) return -1;
    list->compare = compare;
    return 0;
}

// Exchanges the places of two entries of the list, neighbours or not, and
// keeps the list's first and last links right.
static void list_swap_entries(ListHeader* list, ListEntry* a, ListEntry* b)
{
    if (a == b) return;
    if (b->next == a) {
        ListEntry* t = a;
        a = b;
        b = t;
    }
    ListEntry* ap = a->prev;
    ListEntry* an = a->next;
    ListEntry* bp = b->prev;
    ListEntry* bn = b->next;
    if (an == b) {
        // a directly before b
        a->prev = b;
        a->next = bn;
        b->prev = ap;
        b->next = a;
        if (bn) bn->prev = a;
        if (ap) ap->next = b;
    } else {
        a->prev = bp;
        a->next = bn;
        b->prev = ap;
        b->next = an;
        if (ap) ap->next = b;
        if (an) an->prev = b;
        if (bp) bp->next = a;
        if (bn) bn->prev = a;
    }
    if (list->first == a)
        list->first = b;
    else if (list->first == b)
        list->first = a;
    if (list->last == a)
        list->last = b;
    else if (list->last == b)
        list->last = a;
}

// Exchange sort from entry p to the end: every entry after p that orders
// before it changes places with it and takes its role; the scan goes on
// behind the place the exchanged entry came from. Entries are relinked,
// never copied, so handles to them stay valid.
static void list_sort_range(ListHeader* list, ListEntry* p)
{
    while (p && p != list->last) {
        ListEntry* q = p->next;
        while (q) {
            if (list->compare(list_payload(q), list_payload(p)) < 0) {
                list_swap_entries(list, p, q);
                // the old p now sits where q was; continue behind it
                ListEntry* behind = p->next;
                p = q;
                q = behind;
            } else {
                q = q->next;
            }
        }
        p = p->next;
    }
}

int list_sort(ListHeader* list)
{
    if (!list || !list->compare) return list ? 0 : -1;
    if (list->count < 2) return 0;
    list_sort_range(list, list->first);
    return 0;
}

ListEntry* list_find(const ListHeader* list, ListPredicate predicate, const void* key)
{
    if (!list || !predicate) return nullptr;
    for (ListEntry* e = list->first; e; e = e->next)
        if (predicate(list_payload(e), key) == 0) return e;
    return nullptr;
}
