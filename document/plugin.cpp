// Not built yet: the plug-in manager. Until it exists no module is loaded.
#include "document/plugin.h"

#include "core/pending.h"

int plugin_init(int)
{
    PENDING_COMPONENT("plugin");
    return 0;
}

void plugin_exit()
{
    PENDING_COMPONENT("plugin");
}

void* plugin_find_subscription(int32_t)
{
    PENDING_COMPONENT("plugin");
    return nullptr;
}
