// The message bus: components subscribe a callback with a class mask, a
// priority and a user value; a sender broadcasts a message code with a data
// record, and the bus calls, highest priority first, every subscriber whose
// mask shares a class bit with the code. The codes are in core/msgcodes.h.
//
// Answers of a callback: 0 does not care, positive handled or claimed,
// negative stops the broadcast (a veto or an error) and is returned.
#pragma once

#include <cstdint>

#include "core/list.h"
#include "core/msgcodes.h"

// Broadcast flags.
constexpr int BUS_STOP_FIRST = 1;  // end at the first positive answer
constexpr int BUS_REVERSE = 2;     // lowest priority first

// The first two fields of every data record.
struct MsgHeader {
    int32_t tag;   // the record kind, MSGREC_...
    int32_t size;  // bytes of the whole record
};

struct DocContext;
typedef struct XvtWin* WINDOW;

// The record of the menu messages (MENU_MSG_BUILT, MENU_MSG_UPDATE,
// MENU_MSG_COMMAND): tag MSGREC_MENU, its size, the focused window's
// context (none without a document), 0, the window, the command id.
struct MsgRecMenu {
    int32_t tag;
    int32_t size;
    DocContext* doc;
    int32_t zero;
    WINDOW win;
    int16_t command;
};

// The user value is handed back unchanged; it is wide enough for a pointer.
typedef int (*BusCallback)(uint32_t code, void* data, intptr_t user);

// States of a subscription. While a broadcast walks the list, entries are
// neither unlinked nor reordered: a subscription ended meanwhile is marked
// gone and no longer called, one started meanwhile waits, and both are
// settled when the outermost broadcast returns.
enum : int32_t {
    BUS_SUB_LIVE = 0,
    BUS_SUB_GONE = 1,     // unsubscribed during a broadcast
    BUS_SUB_WAITING = 2,  // subscribed during a broadcast
};

// One subscription; a subscription handle points at it.
struct BusSubscriber {
    BusCallback callback;
    uint32_t mask;  // class bits only
    int32_t priority;
    intptr_t user;
    int32_t state;  // BUS_SUB_...
};

struct BusRegistry {
    ListHeader* subscribers;  // highest priority first
    uint32_t union_mask;      // the classes anybody subscribed to
    int32_t init_count;
    int32_t walking;  // broadcasts running (nested ones count each)
    bool settle;      // gone or waiting entries, or an order change, wait for the walk's end
};

int message_initModule();
int message_cleanupModule();

BusSubscriber* bus_subscribe(BusCallback callback, uint32_t mask, int32_t priority, intptr_t user);
// May be called from a callback, also for the subscription being called:
// the entry is unlinked once the outermost broadcast has returned.
int bus_unsubscribe(BusSubscriber* sub);
int bus_set_priority(BusSubscriber* sub, int32_t priority);
int bus_broadcast(uint32_t code, void* data, int flags);
// Calls the one subscription, whatever its mask (inline: an output module
// gets every write of a plot job this way).
inline int bus_send(BusSubscriber* sub, uint32_t code, void* data)
{
    if (!sub || !sub->callback || sub->state == BUS_SUB_GONE) return -1;
    return sub->callback(code, data, sub->user);
}

// Orders subscriptions: -1 when a's priority is higher than b's, 1 when
// lower, 0 when equal.
int bus_compare_priority(const void* a, const void* b);

// The registry while the bus runs, else null.
BusRegistry* bus_get_registry();
