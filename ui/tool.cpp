#include "ui/tool.h"

#include "core/pending.h"

int tool_theme_open(WINDOW)
{
    PENDING_COMPONENT("tool");
    return 0;
}

void tool_theme_close()
{
    PENDING_COMPONENT("tool");
}
