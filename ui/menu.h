// The menus of the main window: the menu bar (resource 9001) as modules
// extend it at start, kept as the master tree that every new document
// window receives; the set of all command ids; the editing operations
// modules use; and the dispatcher every menu command, accelerator,
// status-line button and posted command goes through.
//
// Where an editing operation takes a window or none: with a window it
// changes that window's menu only; with none the task window's menu, then
// the menu of every window of the open-window list (in list order), then
// the master tree.
//
// The menu state (enable and check marks) and the recent-files list live
// in their own modules but are declared here, with the menu they change.
#pragma once

#include <cstdint>

#include "platform/toolkit/xvt.h"

struct DocContext;


// The number of top-level popups whose resource end menu_append_item knows.
constexpr int MENU_GROUPS = 8;
// The number of anchors of menu_insert_item.
constexpr int MENU_ANCHORS = 32;
// Ids below this are dropped by the dispatcher unless the menu bar has them.
constexpr MENU_TAG MENU_FIRST_FREE_ID = 32450;

// ---------------------------------------------------------------- set-up

// After all modules are initialised: records the last item of each popup,
// lets the modules add theirs (MENU_MSG_BUILT), keeps the task window's
// tree as the master, collects the command ids and sends MENU_MSG_UPDATE.
// 0; -1 when the task window has no menu or memory fails.
int menu_init();
// Frees the command-id set and the master tree.
void menu_exit();
// The task window's menu without documents: the document popups go, the
// document items are disabled.
void menu_init_task_menu();
// Whether the command is one of the plot window's own (its job and
// window), which act on no document.
bool menu_plot_window_command(MENU_TAG tag);
// Whether the task window's menu keeps the item disabled.
bool menu_task_item_off(MENU_TAG id);
// The task window's menu once no document is open: the items that
// followed the document window last active are on again.
void menu_task_without_documents();
// A new document window's menu: the master without the mode popups, the
// document items enabled, the state updated.
void menu_prepare_doc_menu(DocContext* doc);
// Gives the window the master tree.
void menu_apply_master(WINDOW win);

// ---------------------------------------------------------------- editing

// Shows, in the window's menu, the master's item b in place of item a.
void menu_swap_from_master(WINDOW win, MENU_TAG a, MENU_TAG b);
// Deletes the items or whole top-level popups with these ids.
void menu_delete_items(WINDOW win, const MENU_TAG* ids, int count);
// Appends an item to the popup (a separator for an empty title); the first
// item a module adds after the popup's own items brings a separator. Id 0
// chooses one. The item starts disabled and checkable. Returns the id.
MENU_TAG menu_append_item(WINDOW win, MENU_TAG popup, const char* title, MENU_TAG id);
// Inserts an item after the group of anchor k (k up to 24), or a new
// top-level popup after popup anchor k (k from 25). Id 0 chooses one. The
// id; 0 when an anchor was not found or memory failed; -1 for k outside
// 0 to 31.
MENU_TAG menu_insert_item(WINDOW win, int anchor, const char* title, MENU_TAG id);
// Inserts up to count items of a MENU_ITEM array (ended by an item with
// tag 0 and no text, as the toolkit's) into one window's menu beside
// the item ref, before it or with after set behind it, in the list that
// holds it. 0; -1 when ref is not there or memory fails (the menu is then
// unchanged).
int menu_insert_items_at(WINDOW win, MENU_TAG ref, bool after, const MENU_ITEM* items, int count);
// The item with the id in a copy of the window's menu tree, or null. The
// copy is kept until the next call (or menu_exit).
const MENU_ITEM* menu_find_item(WINDOW win, MENU_TAG id);
// 1 when the id (its low 16 bits) is in the command-id set.
int menu_has_id(MENU_TAG id);
// The last item id of the popup as the resource had it (0 for none).
MENU_TAG menu_group_last(MENU_TAG popup);
// The anchor id of index k, 0 outside 0 to 31.
MENU_TAG menu_anchor_id(int anchor);

// ---------------------------------------------------------------- dispatch

// Carries out a command on the window that has the focus (win is only
// used to post): the modules on the bus first, the recent files, then the
// built-in commands. Commands before the end of the start are ignored.
void menu_command(WINDOW win, MENU_TAG tag, bool shift, bool control);
// Told of every built-in handler the dispatcher runs, with its name (for
// tests).
typedef void (*MenuCommandObserver)(MENU_TAG tag, const char* handler);
void menu_set_command_observer(MenuCommandObserver observer);

// ---------------------------------------------------------------- menu state

// Recomputes the enable and check states of the document window's menu.
void menu_update_state(DocContext* doc);
// Checks the Window menu's entry of the window and unchecks the others; 0.
int menu_check_window_item(WINDOW win);

// Fills the menu face of the floors below (document/menuface.h) with these
// menus; the remove empties it.
void menu_face_install();
void menu_face_remove();

// ---------------------------------------------------------------- recent files

// The recent-file list: its items go before the anchor item; open is
// called with the file chosen from it.
typedef int (*MenuRecentOpen)(const FILE_SPEC* fs);
int menu_recent_init(MENU_TAG anchor, MenuRecentOpen open);
void menu_recent_exit();
// 1 when the id was an entry of the list and its file was opened.
int menu_recent_command(WINDOW win, MENU_TAG tag);
// Puts a file at the top of the list (an entry of the same file moves up
// instead); 0, or -1 when it is refused (no list, no name, a directory
// that cannot be told as text).
int menu_recent_add(const FILE_SPEC* fs);
// For the settings writer: the nine entries into list, free ones zeroed;
// 0, or -1 when there is no list.
int menu_recent_save(FILE_SPEC* list);
// From the settings reader: the entries of the nine in list up to the
// first without a name.
void menu_recent_load(const FILE_SPEC* list);
// The number of entries.
int menu_recent_count();
