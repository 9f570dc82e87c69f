// The status face: what a document's window shows of the document's state,
// its modified mark (in the title and an editor's own mark) and its status
// line. The status module of the window floor (ui/docstatus.cpp) fills it
// when the document windows start and empties it when they end; without it
// (a batch run, a test of a lower floor alone) each call does only its
// document part, described at the call.
//
// All of it runs on the user-interface thread.
#pragma once

#include <cstdint>

struct DocContext;

// The status line's fields (item ids of the window's status panel,
// ui/docstatus.h).
enum : int32_t {
    STATUS_KIND = 0,     // image: the kind of the one selected object
    STATUS_TEXT = 1,     // description
    STATUS_LABEL_A = 2,  // image: label of fields 3 and 4
    STATUS_X = 3,        // first pair (position)
    STATUS_Y = 4,
    STATUS_LABEL_B = 5,  // image: label of fields 6 and 7
    STATUS_W = 6,        // second pair (size)
    STATUS_H = 7,
    STATUS_POINTER_X = 8,
    STATUS_POINTER_Y = 9,
    STATUS_COLOUR = 10,  // swatch; its tooltip is the colour text
};

// The slots. Any slot may be empty.
struct DocStatusFace {
    // Sets or clears the modified mark with everything the window shows of
    // it (the title, an editor's own mark); the previous state.
    int (*set_modified)(DocContext* doc, int flag);
    // The status line shows the document's current values again.
    void (*status_changed)(DocContext* doc);
    // The status line's object fields again (view_redraw_status).
    void (*redraw_status)(DocContext* doc);
};

// Installs the slots (copied); null empties them.
void statusface_install(const DocStatusFace* face);

// Sets or clears the modified mark. Without a window: the DOC_MODIFIED flag
// alone. Returns the previous state.
int doc_set_modified(DocContext* doc, int flag);
// The status line follows the document; nothing without a window.
void doc_status_changed(DocContext* doc);
// The status line's object fields drawn again; nothing without the
// document windows.
void doc_redraw_status(DocContext* doc);
