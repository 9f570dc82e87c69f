/*
 * Forwards menu requests from document code to whatever set of functions is currently installed,
 * so that this code needs no direct link to the menu's implementation. Each call checks its own
 * slot first: with an empty slot, actions do nothing and queries answer 0 or null.
 */
#include "document/menuface.h"

namespace {
// Starts with every slot null, so calls made before an installation are harmless.
DocMenuFace installed{};
}

void menuface_install(const DocMenuFace* face)
{
    // The table is copied, so later changes to the caller's struct have no effect; null empties
    // all slots again.
    installed = face ? *face : DocMenuFace{};
}

void doc_menu_state(DocContext* doc)
{
    if (installed.menu_state) installed.menu_state(doc);
}

MENU_TAG doc_menu_append(WINDOW win, MENU_TAG popup, const char* title, MENU_TAG id)
{
    return installed.menu_append ? installed.menu_append(win, popup, title, id) : 0;
}

MENU_TAG doc_menu_insert(WINDOW win, int anchor, const char* title, MENU_TAG id)
{
    return installed.menu_insert ? installed.menu_insert(win, anchor, title, id) : 0;
}

void doc_menu_delete(WINDOW win, const MENU_TAG* ids, int count)
{
    if (installed.menu_delete) installed.menu_delete(win, ids, count);
}

const MENU_ITEM* doc_menu_find(WINDOW win, MENU_TAG id)
{
    return installed.menu_find ? installed.menu_find(win, id) : nullptr;
}

int doc_menu_has_id(MENU_TAG id)
{
    return installed.menu_has_id ? installed.menu_has_id(id) : 0;
}

void doc_menu_command(WINDOW win, MENU_TAG tag, bool shift, bool control)
{
    if (installed.menu_command) installed.menu_command(win, tag, shift, control);
}

void doc_menu_swap(WINDOW win, MENU_TAG a, MENU_TAG b)
{
    if (installed.menu_swap) installed.menu_swap(win, a, b);
}

void doc_menu_apply_master(WINDOW win)
{
    if (installed.menu_apply_master) installed.menu_apply_master(win);
}

int doc_menu_check_window(WINDOW win)
{
    return installed.menu_check_window ? installed.menu_check_window(win) : 0;
}
