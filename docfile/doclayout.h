// Page layout of documents.
#pragma once

#include "document/object.h"
#include "platform/toolkit/xvt.h"

// Module start and end; 0.
int doc_layout_init();
int doc_layout_exit();

struct DocContext;
// The value typed into one of the status line's position and size fields
// (the user event 1113 of the document window, its pointer the field's
// edit): nonzero when it was applied.
int doc_layout_apply_field(DocContext* doc, EVENT* ep);
struct DocObject;
// Sets the object's height (which 1) or width (which 2) to value with undo
// action 8: a frame changes only that dimension, every other object keeps
// its proportions through its width factor. A value of 0 changes nothing
// and records nothing. 0; -10 without a document, -20 without an object.
int doc_layout_resize_object(DocContext* doc, DocObject* obj, double old_value, double value, int which);
// The page-layout dialog (128) on the document's page: 1 when the user
// confirmed it (the page was changed), 0 when cancelled or when its
// working record could not be made (a message says so).
int doc_layout_dialog(DocContext* doc);
// What the page-layout dialog sets of a document: the page's size, its
// margins, the unit, whether the page object shows, and the page object's
// colour and frame.
struct DocPageState {
    double width, height;
    double margins[4];  // top, bottom, left, right
    int32_t unit;
    int16_t frame_shown;
    bool has_page;  // the document has a page object: the rest is its
    uint32_t colour;
    ColorSpec colour_spec;
    ObjFrameTail frame;
};
DocPageState doc_page_state(const DocContext* doc);
// After the page-layout dialog was confirmed on an open document, whose
// page was `before` then: when the dialog changed it, one undo step that
// puts either page back, and the modified mark. True when it changed.
bool doc_layout_record(DocContext* doc, const DocPageState& before);
long document_layout_cb(WINDOW dlg, EVENT* ev);
// The document info dialog (168): 1 when confirmed.
int doc_layout_info(DocContext* doc);
long doc_layout_info_cb(WINDOW dlg, EVENT* ev);
// The margins of the document anew from its page layout (the sheet
// object's frame); the margin guides follow.
int doc_layout_reset_margins(DocContext* doc);
