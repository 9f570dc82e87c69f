// Page layout of documents.
#pragma once

#include "platform/toolkit/xvt.h"

// Module start and end; 0.
int doc_layout_init();
int doc_layout_exit();

struct DocContext;
// The value typed into one of the status line's position and size fields
// (the user event 1113 of the document window, its pointer the field's
// edit): nonzero when it was applied.
int doc_layout_apply_field(DocContext* doc, EVENT* ep);
// The page-layout dialog (128) on the document's page: 1 when the user
// confirmed it (the page was changed), 0 when cancelled.
int doc_layout_dialog(DocContext* doc);
