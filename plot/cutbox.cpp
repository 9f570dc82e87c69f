// The box of what a plot job cuts of an object (see cutbox.h).
#include "plot/cutbox.h"

#include "document/doccontext.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/outconv.h"
#include "geometry/container.h"
#include "geometry/flatten.h"
#include "render/draw.h"

namespace {

void calc_boxes(DocContext* doc, DocObject* obj)
{
    obj_calc_frame(obj);
    obj_calc_handles(doc, obj, obj->frame, obj->handles);
    obj_calc_bbox(doc, obj);
}

// The box of what a vector object draws: its box as the object model makes
// it from the outline's box, with that box taken from the drawn curves
// (an arc bulges beyond its points). The object's own boxes stay as they
// are.
DRect drawn_box(DocContext* doc, DocObject* obj)
{
    calc_boxes(doc, obj);
    OutlineContainer* c = obj->outline;
    DRect drawn{};
    cnta_drawn_box(c, FLAT_DRAWN_BOX_RES, &drawn);
    const DRect own = c->bbox;
    if (drect_is_empty(drawn) || (drawn.left >= own.left && drawn.right <= own.right && drawn.bottom >= own.bottom &&
                                  drawn.top <= own.top))
        return obj->bbox;
    c->bbox = drawn;
    calc_boxes(doc, obj);
    const DRect box = obj->bbox;
    c->bbox = own;
    calc_boxes(doc, obj);
    return box;
}

// The box of the outline the painter of the object draws, captured
// through the screen's collector: the context draws as a document does
// (also the plot copy, whose drawing would be a job's), and is as it was
// afterwards.
bool painted_box(DocContext* doc, DocObject* obj, DRect* box)
{
    const DrawCallbacks draw = doc->draw;
    const uint32_t kind = doc->kind;
    draw_default_callbacks(&doc->draw);
    doc->kind &= ~uint32_t(WINKIND_PLOT | WINKIND_PLOT_DOCUMENT);
    const bool ok = obj_drawn_box(doc, obj, FLAT_DRAWN_BOX_RES, box);
    doc->draw = draw;
    doc->kind = kind;
    return ok;
}

}  // namespace

DRect plot_object_box(DocContext* doc, DocObject* obj)
{
    const bool outlined = (obj->type == OBJ_VECTOR || obj->type == OBJ_LOGO) && obj->outline;
    if (outlined && !(obj->flags & OBJF_OUTLINE)) calc_boxes(doc, obj);
    if (outlined && (obj->flags & OBJF_OUTLINE)) return drawn_box(doc, obj);
    DRect drawn{};
    if (!outlined && painted_box(doc, obj, &drawn)) return drawn;
    return obj->bbox;
}

