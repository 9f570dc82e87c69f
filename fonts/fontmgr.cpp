#include "fonts/fontmgr.h"

#include "core/pending.h"

int16_t font_list_dirs(WINDOW, int)
{
    PENDING_COMPONENT("fontmgr");
    return 0;
}

int16_t font_find(int, const char*, char*, int)
{
    PENDING_COMPONENT("fontmgr");
    return 0;
}

int font_init()
{
    PENDING_COMPONENT("fontmgr");
    return 0;
}

int font_exit()
{
    PENDING_COMPONENT("fontmgr");
    return 0;
}

void fontinfo_clear()
{
    PENDING_COMPONENT("fontmgr");
}

void fontinfo_free()
{
    PENDING_COMPONENT("fontmgr");
}
