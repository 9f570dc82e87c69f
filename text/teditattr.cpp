// Not built yet: the attribute dialog of the in-place text editor.
#include "text/teditattr.h"

#include "core/pending.h"

int tedit_attr_dialog(DocContext*, DocObject*, int, int)
{
    PENDING_COMPONENT("tedit_attr");
    return 0;  // cancelled
}
