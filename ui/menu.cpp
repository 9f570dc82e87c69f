// Not built yet: the menus. Until they exist the menu state update keeps
// only the Undo and Redo texts and flags current.
#include "ui/menu.h"

#include "core/pending.h"
#include "document/undo.h"

int menu_check_window_item(WINDOW)
{
    PENDING_COMPONENT("menu");
    return 0;
}

void menu_update_state(DocContext* doc)
{
    PENDING_COMPONENT("menu");
    undo_menu_texts(doc);
}

int menu_init()
{
    PENDING_COMPONENT("menu");
    return 0;
}

void menu_exit()
{
    PENDING_COMPONENT("menu");
}

void menu_init_task_menu()
{
    PENDING_COMPONENT("menu");
}

void menu_command(WINDOW, MENU_TAG, bool, bool)
{
    PENDING_COMPONENT("menu");
}

int menu_recent_init(MENU_TAG, MenuRecentOpen)
{
    PENDING_COMPONENT("menu");
    return 0;
}

void menu_recent_exit()
{
    PENDING_COMPONENT("menu");
}
