#include "core/pending.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

static std::mutex pending_lock;
static PendingObserver pending_observer = nullptr;

void pending_set_observer(PendingObserver observer)
{
    std::lock_guard<std::mutex> g(pending_lock);
    pending_observer = observer;
}
static std::set<std::string>& pending_seen()
{
    static std::set<std::string> seen;
    return seen;
}

void pending_component_call(const char* component, const char* function)
{
    PendingObserver observer;
    {
        std::lock_guard<std::mutex> g(pending_lock);
        observer = pending_observer;
    }
    if (observer) observer(component, function);
    std::lock_guard<std::mutex> g(pending_lock);
    if (pending_seen().insert(component ? component : "?").second)
        std::fprintf(stderr, "morvek7: %s is not available in this build (first call: %s)\n",
                     component ? component : "?", function ? function : "?");
}

bool pending_component_was_called(const char* component)
{
    std::lock_guard<std::mutex> g(pending_lock);
    return pending_seen().count(component ? component : "?") != 0;
}
