// The flyout palettes of the point editor's tools, opened by a right click
// in the drawing area at the pointer.
//
// User-interface thread only.
#pragma once

#include "platform/toolkit/xvt.h"

struct DocContext;

// Ids of the palette cells beside the tool numbers.
enum : int {
    DIGI_CELL_CLOSE = 13,
    DIGI_CELL_FINISH_OPEN = 14,
    DIGI_CELL_JOIN = 15,
    DIGI_CELL_TYPE_FIRST = 16,  // 16..19: input types 2..5
    DIGI_CELL_HORIZONTAL = 21,
    DIGI_CELL_VERTICAL = 22,
    DIGI_CELL_APPLY = 23,
    DIGI_CELL_TABLET_ON = 31,
    DIGI_CELL_TABLET_OFF = 32,
    DIGI_CELL_REVERSE = 33,
    DIGI_CELL_START_POINT = 34,
    DIGI_CELL_RESET = 35,
    DIGI_CELL_DIALOG = 52,
    DIGI_CELL_POINT_TYPE = 57,
};

// Opens the palette of the current tool; 1.
int digi_open_tool_palette(DocContext* doc);
// The hover callback of the editor's palettes.
void digi_palette_hover(DocContext* doc, PNT where);
