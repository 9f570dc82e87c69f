#include "core/pending.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

static std::mutex pending_lock;
static PendingObserver pending_observer = nullptr;

void pending_set_observer(PendingObserver observer)
{
    std::lock_guard<std::mutex> g(pending_lock);
    pending_observer = observer;
}
// Looked up by the name as it comes, without a copy: a stub may be called
// for every object of a document.
static std::set<std::string, std::less<>>& pending_seen()
{
    static std::set<std::string, std::less<>> seen;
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
    const std::string_view name = component ? component : "?";
    std::lock_guard<std::mutex> g(pending_lock);
    if (pending_seen().find(name) != pending_seen().end()) return;
    pending_seen().emplace(name);
    std::fprintf(stderr, "morvek7: %s is not available in this build (first call: %s)\n", component ? component : "?",
                 function ? function : "?");
}

bool pending_component_was_called(const char* component)
{
    std::lock_guard<std::mutex> g(pending_lock);
    return pending_seen().find(std::string_view(component ? component : "?")) != pending_seen().end();
}
