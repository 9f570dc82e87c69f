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

const int32_t tool_list_main[14] = {1, 2, 50, 38, 39, 40, 41, 6, 49, 42, 43, 44, 45, 46};

void tool_select(DocContext*, int32_t)
{
    PENDING_COMPONENT("tool");
}
