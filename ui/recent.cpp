// Not built yet: the recent-files list. Until it exists the File menu
// lists no recent files.
#include "core/pending.h"
#include "ui/menu.h"

int menu_recent_init(MENU_TAG, MenuRecentOpen)
{
    PENDING_COMPONENT("recent");
    return 0;
}

void menu_recent_exit()
{
    PENDING_COMPONENT("recent");
}

int menu_recent_command(WINDOW, MENU_TAG)
{
    PENDING_COMPONENT("recent");
    return 0;
}

int menu_recent_add(const FILE_SPEC*)
{
    PENDING_COMPONENT("recent");
    return 0;
}
