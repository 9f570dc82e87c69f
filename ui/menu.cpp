#include "ui/menu.h"

#include "core/pending.h"

int menu_check_window_item(WINDOW) {
  PENDING_COMPONENT("menu");
  return 0;
}
