// Menus of the main window: what other components call.
#pragma once

#include "platform/toolkit/xvt.h"

struct DocContext;

// Checks the Window menu's entry of the window and unchecks the others; 0.
int menu_check_window_item(WINDOW win);
// Recomputes the enable and check states of the document window's menu
// (Undo and Redo from the document flags, after undo_menu_texts).
void menu_update_state(DocContext* doc);

// Builds the menu set-up; 0 (anything else ends the start).
int menu_init();
// Frees it.
void menu_exit();
// The task window's menu without documents.
void menu_init_task_menu();
// The menu command dispatcher; commands before the end of the start are
// ignored.
void menu_command(WINDOW win, MENU_TAG tag, bool shift, bool control);

// The recent-file list: its items go after the anchor item; open is called
// with the file chosen from it.
typedef int (*MenuRecentOpen)(const FILE_SPEC* fs);
int menu_recent_init(MENU_TAG anchor, MenuRecentOpen open);
void menu_recent_exit();
