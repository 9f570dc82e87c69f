// Calls into components that are not built yet. The component's real header
// exists; until its body does, each function says PENDING_COMPONENT(...) and
// returns what lets its callers go on: an init reports success, a query
// answers "none", a command does nothing. The first call of each component
// is logged once to standard error.
#pragma once

void pending_component_call(const char* component, const char* function);
// True once any function of the component was called (for tests).
bool pending_component_was_called(const char* component);
// Told of every call (not only the first of each component), for tests.
typedef void (*PendingObserver)(const char* component, const char* function);
void pending_set_observer(PendingObserver observer);

#define PENDING_COMPONENT(component) pending_component_call((component), __func__)
