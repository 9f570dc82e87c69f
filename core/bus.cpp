/*
 * Delivers message codes to subscribed callbacks in priority order. The first init call allocates
 * one registry and the matching last cleanup frees it; it holds the subscription list, the union
 * of the masks and the number of broadcasts running. With no broadcast running, changes to the
 * list take effect at once. During one, unlinking, sorting and waking new entries are put off
 * until settle_list runs after the outermost broadcast.
 */
#include "core/bus.h"

#include <cstdlib>

#include "core/log.h"

static BusRegistry* bus_registry = nullptr;

static BusSubscriber* bus_sub(ListEntry* e)
{
    return static_cast<BusSubscriber*>(list_payload(e));
}

int message_initModule()
{
    if (bus_registry) {
        log_trace("message_initModule : init-count %d", bus_registry->init_count);
        ++bus_registry->init_count;
        return 0;
    }
    log_trace("message_initModule");
    int r = list_init_module();
    if (r < 0) return r;
    bus_registry = static_cast<BusRegistry*>(std::calloc(1, sizeof(BusRegistry)));
    if (!bus_registry) {
        list_cleanup_module();
        return -1;
    }
    bus_registry->subscribers = list_new(sizeof(BusSubscriber));
    if (!bus_registry->subscribers) {
        std::free(bus_registry);
        bus_registry = nullptr;
        list_cleanup_module();
        return -2;
    }
    list_set_compare(bus_registry->subscribers, bus_compare_priority);
    bus_registry->init_count = 1;
    log_trace("message_initModule : ok");
    return 0;
}

int message_cleanupModule()
{
    if (!bus_registry) return -1;
    // Two inits need two cleanups: the first takes the count from 2 to 1 and returns, the second
    // reaches 0 and tears down.
    if (--bus_registry->init_count > 0) {
        log_trace("message_cleanupModule : init-count %d", bus_registry->init_count);
        return 0;
    }
    log_trace("message_cleanupModule");
    ListHeader* list = bus_registry->subscribers;
    while (ListEntry* e = list_first(list)) list_remove(list, e);
    list_free(list);
    std::free(bus_registry);
    bus_registry = nullptr;
    list_cleanup_module();
    log_trace("message_cleanupModule : ok");
    return 0;
}

BusRegistry* bus_get_registry()
{
    return bus_registry;
}

int bus_compare_priority(const void* a, const void* b)
{
    const int32_t pa = static_cast<const BusSubscriber*>(a)->priority;
    const int32_t pb = static_cast<const BusSubscriber*>(b)->priority;
    // Compared rather than subtracted, so far-apart priorities cannot overflow; 10 against 5 gives
    // -1 and 10 goes first.
    return pa > pb ? -1 : pa < pb ? 1 : 0;
}

// The union of the masks of every subscription not ended.
static uint32_t union_of_masks(const ListHeader* list)
{
    // Waiting entries count as well: their classes may let a nested broadcast past the mask test,
    // and walk then skips them.
    uint32_t m = 0;
    for (ListEntry* e = list_first(list); e; e = list_next(e))
        if (bus_sub(e)->state != BUS_SUB_GONE) m |= bus_sub(e)->mask;
    return m;
}

// After the outermost broadcast: unlinks the ended subscriptions, lets the
// waiting ones take part and puts the list back in priority order.
static void settle_list()
{
    BusRegistry* r = bus_registry;
    if (!r || r->walking > 0 || !r->settle) return;
    r->settle = false;
    ListHeader* list = r->subscribers;
    for (ListEntry* e = list_first(list); e;) {
        // Fetched first, because e may be unlinked below.
        ListEntry* next = list_next(e);
        BusSubscriber* s = bus_sub(e);
        if (s->state == BUS_SUB_GONE)
            list_remove(list, e);
        else
            s->state = BUS_SUB_LIVE;
        e = next;
    }
    list_sort(list);
    r->union_mask = union_of_masks(list);
}

BusSubscriber* bus_subscribe(BusCallback callback, uint32_t mask, int32_t priority, intptr_t user)
{
    if (!bus_registry) return nullptr;
    const BusSubscriber s{callback, msg_class_of(mask), priority, user,
                          bus_registry->walking > 0 ? BUS_SUB_WAITING : BUS_SUB_LIVE};
    ListEntry* e = list_append(bus_registry->subscribers, &s);
    if (!e) return nullptr;
    BusSubscriber* sub = bus_sub(e);
    // Called for its ordering: it sorts the new entry into place, or during a broadcast sets
    // settle, which later turns the waiting entry live.
    bus_set_priority(sub, priority);
    bus_registry->union_mask |= sub->mask;
    return sub;
}

int bus_unsubscribe(BusSubscriber* sub)
{
    // The registry is tested before the handle's state is read: the last cleanup removes the
    // entries, so a handle kept beyond it must not be followed.
    if (!sub || !bus_registry || sub->state == BUS_SUB_GONE) return 0;
    ListHeader* list = bus_registry->subscribers;
    if (bus_registry->walking > 0) {
        sub->state = BUS_SUB_GONE;
        bus_registry->settle = true;
    } else {
        list_remove(list, list_entry_of(sub));
    }
    // Rebuilt instead of clearing bits, since another subscription may share a class.
    bus_registry->union_mask = union_of_masks(list);
    return 0;
}

int bus_set_priority(BusSubscriber* sub, int32_t priority)
{
    if (!sub) return -1;
    sub->priority = priority;
    if (!bus_registry) return 0;
    if (bus_registry->walking > 0) {
        bus_registry->settle = true;
        return 0;
    }
    return list_sort(bus_registry->subscribers);
}

// One walk over the list; only live subscriptions are called.
static int walk(uint32_t code, uint32_t cls, void* data, int flags)
{
    const bool reverse = (flags & BUS_REVERSE) != 0;
    int result = 0;
    ListHeader* list = bus_registry->subscribers;
    // The links are followed directly: every broadcast walks the list.
    for (ListEntry* e = reverse ? list->last : list->first; e; e = reverse ? e->prev : e->next) {
        const BusSubscriber* s = bus_sub(e);
        // The state is read anew for each entry, so a subscription ended by an earlier callback of
        // this walk is passed over.
        if (s->state != BUS_SUB_LIVE || (s->mask & cls) == 0 || !s->callback) continue;
        const int answer = s->callback(code, data, s->user);
        if (answer < 0) return answer;
        // Keeps the largest answer: 0, 3, 1 give 3.
        if (answer > result) result = answer;
        if ((flags & BUS_STOP_FIRST) && answer > 0) return result;
    }
    return result;
}

int bus_broadcast(uint32_t code, void* data, int flags)
{
    if (!bus_registry) return 0;
    const uint32_t cls = msg_class_of(code);
    if ((cls & bus_registry->union_mask) == 0) return 0;
    ++bus_registry->walking;
    const int result = walk(code, cls, data, flags);
    // Lowered before settling, which does nothing while a broadcast counts as running: a nested
    // one goes from 2 to 1 and leaves the list to the outer one.
    --bus_registry->walking;
    settle_list();
    return result;
}
