/*
 * Forwards painting, layout and scrolling calls to functions held in one shared table, so callers
 * need not link to the window code. Each forwarding call tests its own slot first, so a partly
 * filled table works. Invalidation and the current object's refresh bypass the table and go
 * straight to the toolkit.
 */
#include "document/paintface.h"

#include <algorithm>
#include <cstring>

#include "document/doccontext.h"
#include "document/object.h"
#include "document/objframe.h"

namespace {
DocPaintFace installed{};
}

void paintface_install(const DocPaintFace* face)
{
    // The whole table is replaced, so a slot left null in the new face does not keep its earlier
    // function.
    installed = face ? *face : DocPaintFace{};
}

void doc_invalidate_rect(DocContext* doc, const int16_t rect[4])
{
    if (!doc || !rect || !doc->window) return;
    RCT r;
    // Corners may come in either order: {40, 90, 20, 10} gives top 20, bottom 40, left 10, right
    // 90.
    r.top = std::min(rect[0], rect[2]);
    r.bottom = std::max(rect[0], rect[2]);
    r.left = std::min(rect[1], rect[3]);
    r.right = std::max(rect[1], rect[3]);
    xvt_dwin_invalidate_rect(doc->window, &r);
}

void doc_invalidate(DocContext* doc)
{
    if (doc && doc->window) xvt_dwin_invalidate_rect(doc->window, &doc->view.client_rect);
}

int doc_refresh_current_object(DocContext* doc, int flag)
{
    if (!doc) return 0;
    if (!flag || !doc->window) return flag;
    DocObject* obj = doc->current_object;
    if (!obj) return flag;
    int16_t old_rect[4];
    // Saved before the recalculation, as the old place must be repainted too or the object's
    // former image would stay.
    std::memcpy(old_rect, obj->screen_rect, sizeof old_rect);
    obj_calc_handles(doc, obj, obj->frame, obj->handles);
    obj_calc_bbox(doc, obj);
    doc_invalidate_rect(doc, old_rect);
    doc_invalidate_rect(doc, obj->screen_rect);
    xvt_dwin_update(doc->window);
    return flag;
}

void doc_paint(DocContext* doc, int in_output_order)
{
    if (installed.paint) installed.paint(doc, in_output_order);
}

void doc_fill_display(DocContext* doc, int on)
{
    if (installed.fill_display) {
        // An installed slot takes over completely; the fields below are then left to it.
        installed.fill_display(doc, on);
        return;
    }
    if (!doc) return;
    doc->draw_mode = on ? DRAW_FILLED : DRAW_OUTLINE;
    if (on)
        doc->view_flags |= VIEW_FILLED;
    else
        doc->view_flags &= ~uint32_t(VIEW_FILLED);
}

void doc_fill_moveto(DocContext* doc, const PathPoint* pt)
{
    if (installed.fill_moveto) installed.fill_moveto(doc, pt);
}

void doc_fill_lineto(DocContext* doc, const PathPoint* pt)
{
    if (installed.fill_lineto) installed.fill_lineto(doc, pt);
}

void doc_layout(DocContext* doc, int invalidate)
{
    if (installed.layout) installed.layout(doc, invalidate);
}

void doc_back(DocContext* doc)
{
    if (installed.back) installed.back(doc);
}

void doc_scroll(DocContext* doc, const EVENT* ep)
{
    if (installed.scroll) installed.scroll(doc, ep);
}

void doc_draw_guides(DocContext* doc)
{
    if (installed.draw_guides) installed.draw_guides(doc);
}
