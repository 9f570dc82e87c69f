// A text object rescaled from one frame to another: what dragging its
// handles and resizing the group around it do to its character height,
// width, spacing and tab stops. The text row of the object type table
// (document/objtype.h, scale_to_frame) serves it to document/.
#pragma once

#include <cstdint>

#include "geometry/geom.h"

struct DocObject;

// Rescales a text object from its saved frame to a new one: character
// height from the growth in height, width from the new frame, line and
// letter spacing with the height; with edge_handle the width factor
// follows the new proportions, with anchor_correction the position keeps
// the text's anchor.
void text_scale_to_frame(DocObject* text, const DRect& saved, const DRect& frame, int16_t edge_handle,
                         int16_t anchor_correction);
