#include "core/pending.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

static std::mutex pending_lock;
static std::atomic<PendingObserver> pending_observer{nullptr};

void pending_set_observer(PendingObserver observer)
{
    pending_observer.store(observer);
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
    if (PendingObserver observer = pending_observer.load()) observer(component, function);
    // The name this thread saw last is known without a lookup (the names
    // are the literals of the stubs, so the same address is the same name).
    thread_local const char* last_seen = nullptr;
    if (component && component == last_seen) return;
    const std::string_view name = component ? component : "?";
    std::lock_guard<std::mutex> g(pending_lock);
    last_seen = component;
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
