// Not built yet: the tool strip. Until it exists the cursor stays as it is.
#include "ui/tool.h"

#include "core/pending.h"

void tool_set_cursor(DocContext*)
{
    PENDING_COMPONENT("tool");
}
