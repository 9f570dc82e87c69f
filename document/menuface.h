// The menu face: how the floors below the user interface reach the menu
// bar, to have its state follow a document, to add and remove their own
// items when the menu bar is built (MENU_MSG_BUILT) and to run menu
// commands from their panels' buttons (ui/menu.h says what each does). The
// menu module of the window floor (ui/menu.cpp) fills it when the document
// windows start and empties it when they end; without it (a batch run, a
// test of a lower floor alone) there is no menu: each call answers 0, null
// or nothing.
//
// All of it runs on the user-interface thread.
#pragma once

#include "platform/toolkit/xvt.h"

struct DocContext;

// The slots. Any slot may be empty.
struct DocMenuFace {
    // The menu bar's enabled and checked items follow the document.
    void (*menu_state)(DocContext* doc);
    MENU_TAG (*menu_append)(WINDOW win, MENU_TAG popup, const char* title, MENU_TAG id);
    MENU_TAG (*menu_insert)(WINDOW win, int anchor, const char* title, MENU_TAG id);
    void (*menu_delete)(WINDOW win, const MENU_TAG* ids, int count);
    const MENU_ITEM* (*menu_find)(WINDOW win, MENU_TAG id);
    int (*menu_has_id)(MENU_TAG id);
    void (*menu_command)(WINDOW win, MENU_TAG tag, bool shift, bool control);
    // Swaps two menu items' places with the master menu's
    // (menu_swap_from_master of ui/menu.h).
    void (*menu_swap)(WINDOW win, MENU_TAG a, MENU_TAG b);
    // The menu bar of a window of its own from the master tree
    // (menu_apply_master of ui/menu.h) and its check mark in the Window
    // menu (menu_check_window_item).
    void (*menu_apply_master)(WINDOW win);
    int (*menu_check_window)(WINDOW win);
};

// Installs the slots (copied); null empties them.
void menuface_install(const DocMenuFace* face);

// The menu state follows the document; nothing without a window.
void doc_menu_state(DocContext* doc);
// The menus (menu_append_item, menu_insert_item, menu_delete_items,
// menu_find_item, menu_has_id and menu_command of ui/menu.h). Without the
// document windows there is no menu: 0, null, nothing.
MENU_TAG doc_menu_append(WINDOW win, MENU_TAG popup, const char* title, MENU_TAG id);
MENU_TAG doc_menu_insert(WINDOW win, int anchor, const char* title, MENU_TAG id);
void doc_menu_delete(WINDOW win, const MENU_TAG* ids, int count);
const MENU_ITEM* doc_menu_find(WINDOW win, MENU_TAG id);
int doc_menu_has_id(MENU_TAG id);
void doc_menu_command(WINDOW win, MENU_TAG tag, bool shift, bool control);
// Takes the two items' places from the master menu; nothing without the
// document windows.
void doc_menu_swap(WINDOW win, MENU_TAG a, MENU_TAG b);
// Gives the window the master menu tree; nothing without the document
// windows.
void doc_menu_apply_master(WINDOW win);
// Checks the window's entry of the Window menu and unchecks the others;
// 0, and nothing without the document windows.
int doc_menu_check_window(WINDOW win);
