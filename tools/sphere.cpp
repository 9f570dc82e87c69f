// The spherize effect's command with dialog 174 (the mapping and the
// removal are document/spheremap's).
#include "tools/sphere.h"

#include "core/dlg.h"
#include "document/statusface.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/undo.h"
#include "document/xform.h"
#include "tools/effdlg.h"
#include "document/spheremap.h"
#include "document/doccontext.h"
#include "document/view.h"

// Lets the user set centre, size and two percentages of the sphere mapping and stores them in the
// object. sphere_command fills a SphereParams from the current object, the modal dialog edits a
// SphereWork copy in display units, and confirm converts it back for sphere_apply. The object's
// fields change between undo_begin_objects and undo_end_objects, so that one undo step covers
// them. The old area has to be invalidated before obj_recompute gives the object its new frame.
int sphere_apply(DocContext* doc, DocObject* obj, const SphereParams* p)
{
    if (!doc || !obj || !p) return 0;
    undo_begin_objects(doc, obj, URF_COMMON | URF_POSITION, SPHERE_ACT_APPLY);
    obj->x = p->x;
    obj->y = p->y;
    obj->sphere_width = p->width;
    obj->sphere_height = p->height;
    // Both percentages share one word with the flag, px in the low byte and py in the next: 50 and
    // 60 give 50 + 60 * 256 = 15410 beside SPHERE_ON. sphere_command unpacks the same layout.
    obj->sphere = SPHERE_ON | (p->px & 0xFF) | ((p->py & 0xFF) << 8);
    undo_end_objects(doc, nullptr);
    // Where the object was is painted again: its new frame differs.
    obj_invalidate(doc, obj, 1);
    obj_recompute(doc, obj);
    sphere_redraw(doc, obj);
    doc_set_modified(doc, 1);
    return 0;
}

int sphere_command(DocContext* doc)
{
    DocObject* obj = doc ? doc->current_object : nullptr;
    if (!obj || (obj->opmask & OPM_SPHERE)) {
        xvt_scr_beep();
        return -1;
    }
    SphereParams p{doc, 0, 0, obj->x, obj->y, 0, 0, 0};
    // An object without the effect starts with a square as high as its frame and linked sides;
    // otherwise the stored values return and the sides start unlinked.
    if (obj->sphere == 0) {
        p.px = p.py = SPHERE_FIRST_PERCENT;
        p.width = p.height = obj->frame.top - obj->frame.bottom;
        p.equal = 1;
    } else {
        p.px = obj->sphere & 0xFF;
        p.py = (obj->sphere >> 8) & 0xFF;
        p.width = obj->sphere_width;
        p.height = obj->sphere_height;
    }
    // Cancelling returns before the object is touched.
    if (!dlg_run_modal(DLG_SPHERE, sphere_dlg_cb, reinterpret_cast<long>(&p))) return 1;
    return sphere_apply(doc, obj, &p);
}

// ----------------------------------------------------------------- dialog 174

namespace {

struct SphereWork {
    SphereParams* p;
    int32_t px, py;
    double x, y, width, height;  // display units
    bool equal;
    bool equal_shown;
};

// Multiplies on the way into the dialog and divides on the way out, so a factor that is not
// positive is replaced by 1 to keep confirm from dividing by zero.
double unit_factor(const SphereParams* p)
{
    const double f = view_unit_factor(p->document ? p->document->unit : 0);
    return f > 0 ? f : 1.0;
}

// Null for other ids. The callers dereference the result unchecked, so they may pass only the four
// length fields.
double* length_of(SphereWork* w, int ctl)
{
    switch (ctl) {
    case SPHERE_CTL_HEIGHT:
        return &w->height;
    case SPHERE_CTL_WIDTH:
        return &w->width;
    case SPHERE_CTL_X:
        return &w->x;
    case SPHERE_CTL_Y:
        return &w->y;
    default:
        return nullptr;
    }
}

void fill(WINDOW dlg, SphereWork* w)
{
    dlg_set_int(dlg, SPHERE_CTL_PX, w->px);
    dlg_set_int(dlg, SPHERE_CTL_PY, w->py);
    // Relies on the ids from height to y being consecutive and all known to length_of.
    for (int ctl = SPHERE_CTL_HEIGHT; ctl <= SPHERE_CTL_Y; ++ctl) dlg_set_double(dlg, ctl, *length_of(w, ctl));
    xvt_ctl_set_checked(xvt_win_get_ctl(dlg, SPHERE_CTL_EQUAL), w->equal);
    w->equal_shown = w->equal;
}

void create(WINDOW dlg)
{
    auto* p = reinterpret_cast<SphereParams*>(xvt_vobj_get_data(dlg));
    auto* w = effdlg_new_copy<SphereWork>(dlg, "sphere_dlg_cb");
    if (!w) return;
    const double f = unit_factor(p);
    *w = SphereWork{p, p->px, p->py, p->x * f, p->y * f, p->width * f, p->height * f, p->equal != 0, false};
    dlg_restore_pos(dlg, DLG_SPHERE);
    fill(dlg, w);
    effdlg_select_field(dlg, SPHERE_CTL_PX);
}

void confirm(WINDOW dlg, SphereWork* w)
{
    // Both percentages are checked before anything is written, so a refusal leaves the caller's
    // parameters unchanged and the dialog open.
    for (int ctl : {SPHERE_CTL_PX, SPHERE_CTL_PY}) {
        const int v = ctl == SPHERE_CTL_PX ? w->px : w->py;
        if (v < SPHERE_MIN_PERCENT || v > SPHERE_MAX_PERCENT) {
            xvt_scr_beep();
            dlg_refuse_range(dlg, ctl, SPHERE_MIN_PERCENT, SPHERE_MAX_PERCENT);
            return;
        }
    }
    SphereParams* p = w->p;
    const double f = unit_factor(p);
    p->px = w->px;
    p->py = w->py;
    p->x = w->x / f;
    p->y = w->y / f;
    p->width = w->width / f;
    p->height = w->height / f;
    p->equal = w->equal;
    dlg_end_ok(dlg);
}

void field_changed(WINDOW dlg, SphereWork* w, const EVENT* ev)
{
    const int id = ev->v.ctl.id;
    if (dlg_edit_done_event(ev, id)) {  // rewritten from the stored value
        if (id == SPHERE_CTL_PX || id == SPHERE_CTL_PY)
            dlg_set_int(dlg, id, id == SPHERE_CTL_PX ? w->px : w->py);
        else
            dlg_set_double(dlg, id, *length_of(w, id));
        return;
    }
    if (id == SPHERE_CTL_PX || id == SPHERE_CTL_PY) {
        (id == SPHERE_CTL_PX ? w->px : w->py) = dlg_get_int(dlg, id);
        return;
    }
    *length_of(w, id) = dlg_get_double(dlg, id);
    // With linked sides the other length follows each change at once, in value and field; the
    // position fields are not affected.
    if (!w->equal) return;
    if (id == SPHERE_CTL_HEIGHT) {
        w->width = w->height;
        dlg_set_double(dlg, SPHERE_CTL_WIDTH, w->width);
    } else if (id == SPHERE_CTL_WIDTH) {
        w->height = w->width;
        dlg_set_double(dlg, SPHERE_CTL_HEIGHT, w->height);
    }
}

void on_control(WINDOW dlg, SphereWork* w, const EVENT* ev)
{
    switch (ev->v.ctl.id) {
    case SPHERE_CTL_PX:
    case SPHERE_CTL_PY:
    case SPHERE_CTL_HEIGHT:
    case SPHERE_CTL_WIDTH:
    case SPHERE_CTL_X:
    case SPHERE_CTL_Y:
        field_changed(dlg, w, ev);
        break;
    case SPHERE_CTL_EQUAL:
        w->equal = !w->equal;
        // Linking takes the width as the common length: 40 by 30 becomes 40 by 40. Unlinking
        // changes no length.
        if (w->equal) {
            w->height = w->width;
            dlg_set_double(dlg, SPHERE_CTL_HEIGHT, w->height);
        }
        xvt_ctl_set_checked(xvt_win_get_ctl(dlg, SPHERE_CTL_EQUAL), w->equal);
        w->equal_shown = w->equal;
        break;
    case SPHERE_CTL_OK:
        confirm(dlg, w);
        break;
    case SPHERE_CTL_CANCEL:
        dlg_end_cancel(dlg);
        break;
    default:
        break;
    }
}

constexpr EffdlgStages<SphereWork> SPHERE_STAGES{.control = on_control};

}  // namespace

long sphere_dlg_cb(WINDOW dlg, EVENT* ev)
{
    return effdlg_event(dlg, ev, DLG_SPHERE, create, SPHERE_STAGES);
}
