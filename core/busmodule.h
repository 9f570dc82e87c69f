// The end of a module that keeps its state in one record made with new,
// holding the module's bus subscription.
#pragma once

#include "core/bus.h"

// Cancels the record's subscription (when it has one), deletes the record
// and empties the module's pointer; nothing without a record.
template <class S>
void bus_module_free(S*& state, BusSubscriber* S::*subscription)
{
    if (!state) return;
    if (state->*subscription) bus_unsubscribe(state->*subscription);
    delete state;
    state = nullptr;
}
