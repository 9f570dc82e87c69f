// Document windows: every open document's context (ui/doccontext.h), its
// creation with all defaults and its destruction in a fixed order, the
// process-wide document list with the current document and the counters,
// activation, and the modified mark shown as " *" behind the title.
//
// Also the open-window list: every window that shows a document-like
// content (document windows, the plot window, the spacing-table editor)
// with its title, and the listeners told when one is added, removed or
// renamed. The context of a listed window is the window's application
// data.
//
// All of it runs on the user-interface thread.
#pragma once

#include <cstdint>

#include "platform/toolkit/xvt.h"

struct DocContext;

// ---------------------------------------------------------------- documents

// The most recently created linked context; the list runs through
// next_doc from newest to oldest.
extern DocContext* doc_list_head;
// The document whose window was activated last; null without one.
extern DocContext* doc_current;
// The number of contexts that are not hidden.
extern int32_t doc_count;
// Running number of untitled documents; restarts when a document is made
// while doc_count is 0.
extern int32_t untitled_counter;

// Creates a document context and, unless hidden, its window. Flags are the
// creation flags of the document flags: DOC_LOAD reads fs (the open dialog
// when fs is null; a file a document window shows already is not read
// again: that window comes to the front as it is, and its context is
// returned), DOC_HIDDEN makes a scratch context without window,
// DOC_LINKED links even a hidden one into the list, DOC_DROPPED marks a
// dropped file, DOC_NO_LAYOUT skips the page-layout dialog of a new
// document. Null after the failure was reported (a cancelled dialog is
// silent).
DocContext* docwin_create(const FILE_SPEC* fs, int flags);
// Releases everything the context owns and unlinks it; WIN_MSG_CLOSED then
// carries the freed address only as an identity. From the window's
// destroy event, or by the creator of a hidden context.
void docwin_destroy(DocContext* doc);
// Makes the window's context current (a window without a context: none)
// and gives a document window the focus.
void docwin_activate(WINDOW win);
// Sets or clears the document's modified mark; the title follows it on a
// change. Returns the previous state.
int docwin_set_modified(DocContext* doc, int flag);
// The current document, null without documents.
DocContext* docwin_current();
// The context of a listed window (its application data), null for any
// other window.
DocContext* docwin_context_of(WINDOW win);
// The listed window that is the window or holds it (a control, a panel's
// field), NULL_WIN for none.
WINDOW docwin_listed_window(WINDOW win);
// Whether the context is a document window's record (made by
// docwin_create): a plot copy, listed with its window, is none.
bool docwin_is_record(const DocContext* doc);
// The document window that shows the file (however its name is written:
// a link, another spelling of its folder; a converted sign by the file it
// was read from), null for none.
DocContext* docwin_of_file(const FILE_SPEC* fs);
// docwin_create with DOC_LOAD: 0, or -1 when no window was created.
int docwin_open_by_name(const FILE_SPEC* fs);
// Invalidates a window rectangle {top, left, bottom, right} of the
// document's window.
void docwin_invalidate_rect(DocContext* doc, const int16_t rect[4]);
// Renders the page into a new image (render/bitmaps/bmpimage.h) whose
// longest edge has `edge` pixels (0: 500) at `bits` bits per pixel (0: 8);
// *size gets its size as a BMP file image. The image, or a negative value
// when the page could not be rendered.
int32_t docwin_render_dib(DocContext* doc, int64_t* size, int edge, int bits, int flags);
// Stores the Control, Shift and Alt keys held down now (1 or 0 each) in the
// document's key-state fields.
void sys_get_modifiers(DocContext* doc);
// With flag set and a window: recomputes the handles and box of the
// document's current object and repaints its old and new screen
// rectangles. Returns flag; 0 without a document.
int app_refresh_current_object(DocContext* doc, int flag);

// ---------------------------------------------------------------- open-window list

// What the listeners are told.
enum : int {
    DOCWIN_LIST_ADDED = 1,
    DOCWIN_LIST_REMOVED = 2,
    DOCWIN_LIST_RENAMED = 4,
};
// A listener: a nonzero answer is an objection and stops the calls.
typedef int (*DocWinListener)(WINDOW win, int code);
// The longest name a list entry keeps; longer ones are cut.
constexpr int DOCWIN_NAME_MAX = 254;

// Creates the list, keeping value in its header: 0, or -1 without memory.
int docwin_list_init(int value);
// Frees the list with its entries and listeners.
void docwin_list_exit();
// Appends the window under the name and sets its title: 0; -1 without
// memory; -2 when a listener objected (the entry stays).
int docwin_list_add(WINDOW win, const char* name);
// 0; -1 when the window is not listed; -2 when a listener objected (the
// entry stays).
int docwin_list_remove(WINDOW win);
// Renames the entry and the window's title: 0, or -2 when a listener
// objected; 0 when there is no list or the window is not listed.
int docwin_list_rename(WINDOW win, const char* name);
// The listed windows in order, null at the end; one iteration at a time.
WINDOW docwin_list_first();
WINDOW docwin_list_next();
// The name an entry keeps, null when the window is not listed.
const char* docwin_list_name(WINDOW win);
// 0, or -1 without memory.
int docwin_list_listen(DocWinListener listener);
void docwin_list_unlisten(DocWinListener listener);
// Offered every event of the task window and the document windows: 0,
// it takes none.
int docwin_event_hook(WINDOW win, EVENT* ep);
