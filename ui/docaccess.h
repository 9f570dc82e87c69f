// What the base dialogs need of a document window's record: its toolkit
// window and its display unit (0 mm, 1 inch, 2 point).
#pragma once

#include "platform/toolkit/xvt.h"

struct DocContext;

WINDOW docwin_get_window(DocContext* doc);
int docwin_get_unit(DocContext* doc);
