// The window list face: how the floors below the user interface find the
// open documents and windows, make and end contexts without a window, and
// enter windows of their own (the plot window) in the open-window list.
// The document windows (ui/docwin.cpp) fill it when they start and empty
// it when they end; without it (a batch run, a test of a lower floor
// alone) there are no document windows: each call answers as described.
//
// All of it runs on the user-interface thread.
#pragma once

#include <cstdint>

#include "platform/toolkit/xvt.h"

struct DocContext;

// The slots. Any slot may be empty.
struct DocWindowFace {
    // The current document; null without one.
    DocContext* (*current)();
    // The document shown in a window; null for any other window.
    DocContext* (*context_of)(WINDOW win);
    // The document list in its order: the context after `after`, the first
    // with null; null at the end.
    DocContext* (*next_context)(DocContext* after);
    // The document windows' record of a context without a window (a
    // scratch document read from a file, the quick plot's document) and
    // its end.
    DocContext* (*create_hidden)(const FILE_SPEC* fs, int flags);
    void (*destroy)(DocContext* doc);
    // The open-window list of the Window menu (docwin_list_add, _remove and
    // _rename of ui/docwin.h) and the events offered to it
    // (docwin_event_hook).
    int (*window_list_add)(WINDOW win, const char* name);
    int (*window_list_remove)(WINDOW win);
    int (*window_list_rename)(WINDOW win, const char* name);
    int (*window_event)(WINDOW win, EVENT* ep);
    // The document open dialog for one file from the record's directory
    // (docwin_open_dialog of ui/docopen.h): 1 when a file was chosen.
    int (*open_document)(FILE_SPEC* spec);
    // The preview of a document file for the file choosers
    // (docwin_open_preview_cb of ui/docopen.h).
    int32_t (*open_preview)(const char* path);
    // The document window that shows the file (docwin_create brings it
    // forward rather than open the file twice).
    DocContext* (*window_of_file)(const FILE_SPEC* fs);
};

// Installs the slots (copied); null empties them.
void windowface_install(const DocWindowFace* face);

// The current document; null without the document windows.
DocContext* doc_current_document();
// The document shown in the window; null for any other window and
// without the document windows.
DocContext* doc_of_window(WINDOW win);
// Walks the document list, hidden linked contexts included: the first
// context with null, else the one after `after`; null at the end and
// without the document windows.
DocContext* doc_next_context(DocContext* after);
// A context without a window as docwin_create makes it with DOC_HIDDEN
// among the flags (ui/docwin.h); null without the document windows.
DocContext* doc_create_hidden(const FILE_SPEC* fs, int flags);
// Ends a context made by doc_create_hidden.
void doc_destroy_hidden(DocContext* doc);
// A window of its own in the open-window list under the name, which also
// becomes its title: 0; -1 without the list (and without the document
// windows), -2 when a listener objected.
int doc_window_list_add(WINDOW win, const char* name);
// Takes the window from the list: 0; -1 when it is not listed (and
// without the document windows), -2 when a listener objected.
int doc_window_list_remove(WINDOW win);
// Renames the window's entry and its title: 0, -2 when a listener
// objected; 0 and nothing when it is not listed or without the document
// windows.
int doc_window_list_rename(WINDOW win, const char* name);
// Offers an event of a window of its own to the document windows' hook:
// nonzero when it was taken; 0 without the document windows.
int doc_window_event(WINDOW win, EVENT* ep);
// The document open dialog for one file, starting from the record's
// directory: 1 and the record filled when a file was chosen; 0 on cancel
// and without the document windows.
int doc_open_document_dialog(FILE_SPEC* spec);
// The preview image of a document file for a file chooser; -1 without
// one and without the document windows.
int32_t doc_open_preview(const char* path);
// The document shown in a window from that file, however its path is
// written (a link, another spelling of its folder); null for none, for an
// untitled document and without the document windows.
DocContext* doc_window_of_file(const FILE_SPEC* fs);
