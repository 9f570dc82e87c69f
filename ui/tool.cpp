// Not built yet: the tool strip. Until it exists the cursor stays as it is.
#include "ui/tool.h"

#include "core/pending.h"

void tool_set_cursor(DocContext*)
{
    PENDING_COMPONENT("tool");
}

int tool_theme_open(WINDOW)
{
    PENDING_COMPONENT("tool");
    return 0;
}

void tool_theme_close()
{
    PENDING_COMPONENT("tool");
}
