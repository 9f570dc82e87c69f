// The window's notification face: how the floors below the user interface
// tell a document's window what changed, and ask it the few things only
// the window knows. The window code (ui/docwin.cpp) fills the hooks when
// the document windows start and empties them when they end; without them
// (a batch run, a test of a lower floor alone) each call does only its
// document part, described at the call.
//
// All of it runs on the user-interface thread.
#pragma once

#include <cstdint>

#include "document/docnotify.h"
#include "platform/toolkit/xvt.h"

struct DocContext;
struct PropPanel;

// The record of the panel messages (PANEL_MSG_ITEM_CHANGED,
// PANEL_MSG_DESTROY) and of the plot window's EV_PLOT_PANEL_BEGIN.
struct MsgWindowRec {
    int32_t tag;   // MSGREC_WINDOW
    int32_t size;  // sizeof
    void* data;    // the panel window's data: its DocContext for document windows
    int32_t zero;
    PropPanel* panel;
    int32_t item;
    int16_t value;  // the new state of a toggle, 1 for a click
    int16_t control;
    int16_t shift;
};

// The record of the menu messages (MENU_MSG_BUILT, MENU_MSG_UPDATE,
// MENU_MSG_COMMAND): tag MSGREC_MENU, its size, the focused window's
// context (none without a document), 0, the window, the command id.
struct MsgRecMenu {
    int32_t tag;
    int32_t size;
    DocContext* doc;
    int32_t zero;
    WINDOW win;
    int16_t command;
};

// The hooks. Any slot may be empty.
struct DocNotifyHooks {
    // Sets or clears the modified mark with everything the window shows of
    // it (the title, an editor's own mark); the previous state.
    int (*set_modified)(DocContext* doc, int flag);
    // The menu bar's enabled and checked items follow the document.
    void (*menu_state)(DocContext* doc);
    // The status line shows the document's current values again.
    void (*status_changed)(DocContext* doc);
    // A pointer event of the document's window: the window keeps the
    // position, snaps it and moves the ruler markers.
    void (*track_pointer)(DocContext* doc, const EVENT* ep);
    // The window's cursor follows the current tool.
    void (*tool_cursor)(DocContext* doc);
    // The current document; null without one.
    DocContext* (*current)();
    // The document shown in a window; null for any other window.
    DocContext* (*context_of)(WINDOW win);
    // The menus, for the modules that add their own items when the menu
    // bar is built (MENU_MSG_BUILT) and for the panels whose buttons run
    // menu commands (ui/menu.h says what each does).
    MENU_TAG (*menu_append)(WINDOW win, MENU_TAG popup, const char* title, MENU_TAG id);
    MENU_TAG (*menu_insert)(WINDOW win, int anchor, const char* title, MENU_TAG id);
    void (*menu_delete)(WINDOW win, const MENU_TAG* ids, int count);
    const MENU_ITEM* (*menu_find)(WINDOW win, MENU_TAG id);
    int (*menu_has_id)(MENU_TAG id);
    void (*menu_command)(WINDOW win, MENU_TAG tag, bool shift, bool control);
    // The document windows' record of a context without a window (a
    // scratch document read from a file, the quick plot's document) and
    // its end.
    DocContext* (*create_hidden)(const FILE_SPEC* fs, int flags);
    void (*destroy)(DocContext* doc);
    // The document list in its order: the context after `after`, the first
    // with null; null at the end.
    DocContext* (*next_context)(DocContext* after);
    // The keys held down now into the document's key-state fields.
    void (*read_modifiers)(DocContext* doc);
    // The window shows its objects filled (on) or as outlines, repainted.
    void (*fill_display)(DocContext* doc, int on);
};

// Installs the hooks (copied); null empties them.
void docnotify_install(const DocNotifyHooks* hooks);

// Sets or clears the modified mark. Without a window: the DOC_MODIFIED flag
// alone. Returns the previous state.
int doc_set_modified(DocContext* doc, int flag);
// Invalidates a window rectangle {top, left, bottom, right} (either order)
// of the document's window; nothing without a window.
void doc_invalidate_rect(DocContext* doc, const int16_t rect[4]);
// Invalidates the whole drawing area of the document's window; nothing
// without a window.
void doc_invalidate(DocContext* doc);
// With flag set and a window: recomputes the handles and box of the
// current object and repaints its old and new screen rectangles. Returns
// flag; 0 without a document.
int doc_refresh_current_object(DocContext* doc, int flag);
// The menu state follows the document; nothing without a window.
void doc_menu_state(DocContext* doc);
// The status line follows the document; nothing without a window.
void doc_status_changed(DocContext* doc);
// Hands a pointer event to the window's tracking; nothing without a window.
void doc_track_pointer(DocContext* doc, const EVENT* ep);
// The window's cursor follows the current tool; nothing without a window.
void doc_tool_cursor(DocContext* doc);
// The current document; null without the document windows.
DocContext* doc_current_document();
// The document shown in the window; null for any other window and
// without the document windows.
DocContext* doc_of_window(WINDOW win);

// The menus (menu_append_item, menu_insert_item, menu_delete_items, menu_find_item,
// menu_has_id and menu_command of ui/menu.h). Without the document
// windows there is no menu: 0, null, nothing.
MENU_TAG doc_menu_append(WINDOW win, MENU_TAG popup, const char* title, MENU_TAG id);
MENU_TAG doc_menu_insert(WINDOW win, int anchor, const char* title, MENU_TAG id);
void doc_menu_delete(WINDOW win, const MENU_TAG* ids, int count);
const MENU_ITEM* doc_menu_find(WINDOW win, MENU_TAG id);
int doc_menu_has_id(MENU_TAG id);
void doc_menu_command(WINDOW win, MENU_TAG tag, bool shift, bool control);

// A context without a window as docwin_create makes it with DOC_HIDDEN
// among the flags (ui/docwin.h); null without the document windows.
DocContext* doc_create_hidden(const FILE_SPEC* fs, int flags);
// Ends a context made by doc_create_hidden.
void doc_destroy_hidden(DocContext* doc);
// Walks the document list, hidden linked contexts included: the first
// context with null, else the one after `after`; null at the end and
// without the document windows.
DocContext* doc_next_context(DocContext* after);
// The Control and Shift keys held down now (1 or 0 each) into the
// document's key-state fields; the window keeps the Alt key.
void doc_read_modifiers(DocContext* doc);
// The window shows the document's objects filled (on 1) or as outlines
// (0), repainted with its menu state. Without a window: the document's
// draw mode and view flag alone.
void doc_set_fill_display(DocContext* doc, int on);
