// Not built yet: the spacing-table editor.
#include "fonts/spacing.h"

#include "core/pending.h"

int fnt_spacing_editor(const char*, const char*)
{
    PENDING_COMPONENT("spacing");
    return 0;
}
