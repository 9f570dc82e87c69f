#include "ui/menu.h"

#include "core/pending.h"

int menu_check_window_item(WINDOW) {
  PENDING_COMPONENT("menu");
  return 0;
}

int menu_init() {
  PENDING_COMPONENT("menu");
  return 0;
}

void menu_exit() { PENDING_COMPONENT("menu"); }

void menu_init_task_menu() { PENDING_COMPONENT("menu"); }

void menu_command(WINDOW, MENU_TAG, bool, bool) { PENDING_COMPONENT("menu"); }

int menu_recent_init(MENU_TAG, MenuRecentOpen) {
  PENDING_COMPONENT("menu");
  return 0;
}

void menu_recent_exit() { PENDING_COMPONENT("menu"); }
