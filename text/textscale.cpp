// A text object rescaled between frames (see textscale.h).
#include "text/textscale.h"

#include "document/object.h"
#include "text/texttabs.h"

// Solves the character height from how much the frame grew, then derives line spacing, letter
// spacing, position and width factor from the old and new heights. A null text or zero height
// changes nothing.
void text_scale_to_frame(DocObject* text, const DRect& saved, const DRect& frame, int16_t edge_handle,
                         int16_t anchor_correction)
{
    if (!text) return;
    ObjTextTail& tt = text->tail.text;
    const double h = text->height;
    if (h == 0) return;
    const double m = tt.line_spacing / h;
    // The text's extent in character heights: two lines with m 1.5, top 0.8 and bottom -0.2 give
    // 2.5, so a frame 5 taller raises the height by 2.
    const double o = (tt.line_count - 1) * m + tt.top_factor - tt.bottom_factor;
    if (o != 0) text->height = h + ((frame.top - frame.bottom) - (saved.top - saved.bottom)) / o;
    const double new_height = text->height;
    const double saved_width = text->width;
    text->width = frame.right - frame.left;
    tt.line_spacing = m * new_height;
    if (tt.spacing_mode == 0) tt.letter_spacing *= new_height / h;
    if (anchor_correction) {
        if (text->vref == 1) text->y -= tt.bottom_factor * new_height;
        if (text->vref == 2) text->y += (frame.top - frame.bottom) - new_height * tt.top_factor;
    }
    const double new_width = frame.right - frame.left;
    if (edge_handle && saved_width != 0 && new_width != 0 && new_height != 0)
        text->width_factor = h / saved_width / (new_height / new_width) * text->width_factor;
    text->x -= tt.left_factor * new_height * text->width_factor;
    if (saved_width != 0) text_tabs_scale(text, new_width, saved_width);
}
