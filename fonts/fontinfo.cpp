// Not built yet: the font information block of letter writing.
#include "fonts/fontinfo.h"

#include "core/pending.h"

void fontinfo_clear()
{
    PENDING_COMPONENT("fontinfo");
}

void fontinfo_free()
{
    PENDING_COMPONENT("fontinfo");
}
