// The point editor's property panel: while a window is in the editor it
// takes the place of the window's status line. Read-only fields show the
// point counts, the pointer position and the current tool's values; a row
// of buttons runs document commands and switches the editor's display
// options.
//
// User-interface thread only.
#pragma once

#include <cstdint>

struct DocContext;
struct PropPanel;

constexpr int32_t DIGI_PANEL_ITEMS = 33;
constexpr uint32_t DIGI_PANEL_FLAGS = 0x114;
// Fields.
enum : int32_t {
    DIGI_PANEL_KIND = 0,
    DIGI_PANEL_TOTAL = 1,
    DIGI_PANEL_SELECTED = 2,
    DIGI_PANEL_LABEL_A = 3,
    DIGI_PANEL_A1 = 4,
    DIGI_PANEL_A2 = 5,
    DIGI_PANEL_LABEL_B = 6,
    DIGI_PANEL_B1 = 7,
    DIGI_PANEL_B2 = 8,
    DIGI_PANEL_X = 9,
    DIGI_PANEL_Y = 10,
    DIGI_PANEL_COLOUR = 11,
    DIGI_PANEL_COLOURED_MARKS = 14,
    DIGI_PANEL_LARGE_MARKS = 15,
    DIGI_PANEL_MARGINS = 16,
    DIGI_PANEL_FIT_MARGINS = 17,
    DIGI_PANEL_FILL = 1007,
};

// 0, or -1 when the panel cannot be made.
int digi_panel_create(DocContext* doc);
// Puts the window's own status line back; 0.
int digi_panel_free(DocContext* doc);
int16_t digi_panel_cb(PropPanel* panel, int32_t item, int32_t reason, int32_t state, int32_t modifiers);
// Refreshes the fields (the window's status update while in the editor).
void digi_panel_update(DocContext* doc);
// Shows the loop colour (0xRRGGBB) in the colour field, or hides it for -1.
void digi_panel_show_colour(DocContext* doc, int32_t rgb);
