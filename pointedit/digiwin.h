// What the point editor asks of its window: its panel in place of the
// window's status line, the loop colour shown there, and the flyout
// palettes of its tools. That is window code (ui/digipanel.h,
// ui/digipalette.h); the window floor fills the slots at its start
// (floors_serve_document) and empties them at its end. An empty slot does
// nothing and answers 0.
//
// User-interface thread only.
#pragma once

#include <cstdint>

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

struct DigiWindowSlots {
    // Makes the editor's panel (0, or -1 when it cannot be made) and puts
    // the window's own status line back.
    int (*panel_create)(DocContext* doc);
    int (*panel_free)(DocContext* doc);
    // Shows the loop colour (0xRRGGBB) in the panel, or hides it for -1.
    void (*panel_show_colour)(DocContext* doc, int32_t rgb);
    // Opens the palette of the current tool; 1.
    int (*open_tool_palette)(DocContext* doc);
};

// The one record.
DigiWindowSlots& digi_window();

// The slots as calls; an empty slot answers 0.
int digi_window_panel_create(DocContext* doc);
int digi_window_panel_free(DocContext* doc);
void digi_window_show_colour(DocContext* doc, int32_t rgb);
int digi_window_open_palette(DocContext* doc);
