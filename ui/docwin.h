// Document windows: the services other components use of the document
// window module.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>

struct DocContext;

// Sets or clears the document's modified mark; returns the previous state.
int docwin_set_modified(DocContext* doc, int flag);
// Invalidates a window rectangle {top, left, bottom, right} of the
// document's window.
void docwin_invalidate_rect(DocContext* doc, const int16_t rect[4]);

// Creates the list of open document windows (keeping the given value in
// its header); 0, or -1 when it cannot be allocated.
int docwin_list_init(int value);
// Frees the list.
void docwin_list_exit();
// Creates a document window and its context. Flag 1 loads the document
// from fs (the open dialog when fs is null); flag 0x800 goes into the
// document's flag word. Null after the failure was reported.
DocContext* docwin_create(const FILE_SPEC* fs, int flags);
// docwin_create with flag 1; 0, or -1 when no window was created.
int docwin_open_by_name(const FILE_SPEC* fs);
// The current document, null without documents.
DocContext* docwin_current();
// Offered every task-window and document-window event first; 0 when it
// takes none.
int docwin_event_hook(WINDOW win, EVENT* ep);
// Closes every document window, each may ask to save: 1 when all were
// closed, 0 when the user cancelled one.
int16_t docwin_close_all();
