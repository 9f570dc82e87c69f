// Document windows: the services other components use of the document
// window module.
#pragma once

#include <cstdint>

struct DocContext;

// Sets or clears the document's modified mark; returns the previous state.
int docwin_set_modified(DocContext* doc, int flag);
// Invalidates a window rectangle {top, left, bottom, right} of the
// document's window.
void docwin_invalidate_rect(DocContext* doc, const int16_t rect[4]);
