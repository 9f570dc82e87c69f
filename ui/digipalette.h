// The flyout palettes of the point editor's tools, opened by a right click
// in the drawing area at the pointer: window code, reached by the point
// editor through its window slots (pointedit/digiwin.h).
//
// User-interface thread only.
#pragma once

#include "platform/toolkit/xvt.h"
#include "pointedit/digiwin.h"

struct DocContext;


// Opens the palette of the current tool; 1.
int digi_open_tool_palette(DocContext* doc);
// The hover callback of the editor's palettes.
void digi_palette_hover(DocContext* doc, PNT where);
