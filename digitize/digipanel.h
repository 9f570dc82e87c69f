// The point editor's property panel.
//
// User-interface thread only.
#pragma once

#include <cstdint>

struct DocContext;

// Shows the loop colour (0xRRGGBB) in the panel's colour item, or hides
// the item for -1.
void digi_panel_show_colour(DocContext* doc, int32_t rgb);
