// Not built yet: the menu state. Until it exists the menu state update
// keeps only the Undo and Redo texts and flags current.
#include "core/pending.h"
#include "document/undo.h"
#include "ui/menu.h"

void menu_update_state(DocContext* doc)
{
    PENDING_COMPONENT("menustate");
    undo_menu_texts(doc);
}

int menu_check_window_item(WINDOW)
{
    PENDING_COMPONENT("menustate");
    return 0;
}
