// The reference point of the point editor: the centre about which tool 8
// turns the selected points. It is set to its default each time the
// editor is entered.
#include "pointedit/digistore.h"
#include "pointedit/digitools.h"
#include "document/doccontext.h"

void digi_refpoint_reset(DocContext* doc)
{
    if (!digi_state() || !doc) return;
    const ViewTransform& v = doc->view;
    const double sx = v.scale_x > 0 ? v.scale_x : 1.0, sy = v.scale_y > 0 ? v.scale_y : 1.0;
    const double left = v.origin_x, right = v.origin_x + (v.client_rect.right - v.client_rect.left) / sx;
    const double bottom = v.origin_y, top = v.origin_y + (v.client_rect.bottom - v.client_rect.top) / sy;
    // The middle of the page when the view shows all of it in a direction,
    // else the middle of what is shown.
    digi_state()->refpoint.x = (left <= 0 && right >= doc->page_width) ? doc->page_width / 2 : (left + right) / 2;
    digi_state()->refpoint.y = (bottom <= 0 && top >= doc->page_height) ? doc->page_height / 2 : (bottom + top) / 2;
}
