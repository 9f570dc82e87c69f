// The plain document window record the editing, import and vectoriser tests
// start from: a document page of the given size shown at scale 2 in a
// 900 x 600 client area, no transformation, objects at their natural width.
// Tests set what they need beyond it (draw mode, view flags, undo).
#pragma once

#include "document/xform.h"
#include "ui/doccontext.h"

namespace testdoc {

inline void plain_document(DocRecord& doc, double page_width, double page_height)
{
    doc.page_width = page_width;
    doc.page_height = page_height;
    doc.kind = WINKIND_DOCUMENT;
    doc.view.scale_x = doc.view.scale_y = 2.0;
    doc.view.client_rect = RCT{0, 0, 600, 900};
    xform_init(&doc.xform);
    doc.object_defaults.width_factor = 1.0;
}

}  // namespace testdoc
