// Not built yet: the menus. Until they exist the menu state update keeps
// only the Undo and Redo texts and flags current.
#include "ui/menu.h"

#include "core/pending.h"
#include "document/undo.h"

int menu_check_window_item(WINDOW) {
  PENDING_COMPONENT("menu");
  return 0;
}

void menu_update_state(DocContext* doc) {
  PENDING_COMPONENT("menu");
  undo_menu_texts(doc);
}
