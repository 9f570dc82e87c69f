// The contour attribute's lines: for each layer, the own outline when the
// object keeps it, then one contour per distance from the contour engine.
#include "document/contobj.h"

#include "core/dlg.h"
#include "core/dlgstages.h"
#include "core/sysui.h"
#include "document/paintface.h"
#include "document/statusface.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/undo.h"
#include "document/outlinecmd.h"
#include "geometry/container.h"
#include "geometry/contour.h"
#include "geometry/layer.h"
#include "geometry/layerbool.h"
#include "document/doccontext.h"
#include "document/view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace {

// Distances smaller than this in either direction count as no contour when the five distances are
// sorted.
constexpr double ZERO_DISTANCE = 0.001;
// Bounds the walk up the parents, so group ids that lead back to one another cannot keep
// group_scale looping forever.
constexpr int MAX_GROUP_DEPTH = 64;

// The product of the scales of the groups that hold the object: the
// smaller of each group's width and height ratios.
double group_scale(DocContext* doc, const DocObject* obj)
{
    // Starts at 1, so an object outside any group keeps its distances as entered. The walk goes
    // from the innermost group outwards and multiplies as it goes: a factor of 2 inside a factor
    // of 3 gives 6.
    double s = 1.0;
    for (int depth = 0; doc && obj && obj->group_id != 0 && depth < MAX_GROUP_DEPTH; ++depth) {
        DocObject* g = obj_find(doc, obj->group_id);
        if (!g || g == obj || g->type != OBJ_GROUP) break;
        // A reference size of 0 would divide by zero, so that direction counts as unscaled. With
        // reference 100 x 50 and a group now 200 x 50 at width factor 1, sx is 2 and sy is 1, and
        // the smaller value, 1, is used.
        const double rw = g->tail.group.ref_width, rh = g->tail.group.ref_height;
        const double sx = rw != 0 ? g->width * g->width_factor / rw : 1.0;
        const double sy = rh != 0 ? g->height / rh : 1.0;
        s *= std::min(sx, sy);
        obj = g;
    }
    return s;
}

// The contour of the work layer at distance d, its pools appended to the
// result; false when the engine makes no layer.
bool add_contour(const DocObject* obj, PathLayer* work, double d, int negations, PathLayer* result)
{
    OffsetParams rq{};
    // The engine gets a copy, because the same work layer serves each of the object's distances in
    // turn.
    rq.layer = layr_clone(work);
    if (!rq.layer) return false;
    rq.distance = d;
    if (obj->contour_corner_limit) {
        rq.flags |= OFFS_CORNERS;
        rq.corner_limit = obj->contour_corner_angle;
    }
    if (obj->flags2 & CONT_LOOP_DIRECTION) {
        rq.flags |= OFFS_ORIENT;
        // One mirroring reverses the direction of the loops, two cancel out, so only an odd number
        // asks for the inverted orientation.
        if (negations % 2) rq.flags |= OFFS_ORIENT_INVERT;
    }
    rq.flags |= OFFS_FREE_SOURCE;
    // The engine puts its result into rq.layer, so the copy's address is kept here for the failure
    // path to free.
    PathLayer* source = rq.layer;
    if (contour_offset_layer(&rq) < 0 || !rq.layer) {
        layr_free(source);
        return false;
    }
    PathLayer* out = rq.layer;
    if (obj->flags2 & CONT_MERGE) layr_unite_pools_by_rule(&out, rq.inverted != 0);
    const bool ok = layr_append_layer(result, out, 1) >= 0;
    // The engine's layer is released whether or not the append succeeded; only the return value
    // tells the two apart.
    layr_free(out);
    return ok;
}

}  // namespace

// The qsort order for the distances: ascending, with zeros behind all other values. Values below
// ZERO_DISTANCE are set to 0 in the array itself, hence the casts. For example 0, 2, -1, 0.0005, 1
// becomes -1, 1, 2, 0, 0. store relies on this: a zero in front means that no distance is left.
int contour_distance_compare(const void* a, const void* b)
{
    double* x = const_cast<double*>(static_cast<const double*>(a));
    double* y = const_cast<double*>(static_cast<const double*>(b));
    if (std::fabs(*x) < ZERO_DISTANCE) *x = 0;
    if (std::fabs(*y) < ZERO_DISTANCE) *y = 0;
    if (*x == *y) return 0;
    if (*x == 0) return 1;
    if (*y == 0) return -1;
    return *x < *y ? -1 : 1;
}

// Builds a new layer that the caller must free and leaves the given one unchanged. The result
// starts as a copy of the outline, which is emptied when contour_mode is 0, and each nonzero
// distance then appends its contour. Null when a step fails; a half-built result is freed first.
PathLayer* contour_object_layer(DocContext* doc, DocObject* obj, PathLayer* layer, double divisor)
{
    if (!obj || !layer) return nullptr;
    // The group scale makes the contour grow with its groups; a divisor of 0 is taken as 1.
    const double s = group_scale(doc, obj) / (divisor == 0 ? 1.0 : divisor);
    PathLayer* result = layr_clone(layer);
    if (!result) return nullptr;
    if (!obj->contour_mode) layr_clear(result, 1);
    for (double dist : obj->contour_dist) {
        double d = dist * s;
        if (d == 0) continue;
        int negations = 0;
        // Each mirroring flips the sign of the distance and is counted for add_contour. A distance
        // of 3 at scale 2 becomes 6, with one mirroring -6, with both 6 again.
        if (obj->mirror_x) d = -d, ++negations;
        if (obj->mirror_y) d = -d, ++negations;
        if (!add_contour(obj, layer, d, negations, result)) {
            layr_free(result);
            return nullptr;
        }
    }
    layr_update_bbox(result);
    return result;
}

// Replaces each layer of the container by its contour layer. Returns 0 when done or when there is
// no object, -10 without a container and -20 on a failure. After -20 the layers before the failing
// one are already replaced, so the container can hold a mixture.
int contour_object_outlines(DocContext* doc, DocObject* obj, OutlineContainer* cnta, double divisor, uint32_t)
{
    if (!cnta) return -10;
    if (!obj) return 0;
    const int n = cnta_layer_count(cnta);
    for (int i = 0; i < n; ++i) {
        PathLayer* old = cnta_layer(cnta, i);
        if (!old) continue;
        PathLayer* made = contour_object_layer(doc, obj, old, divisor);
        if (!made) return -20;
        if (cnta_set_layer(cnta, i, &made) < 0) {
            layr_free(made);
            return -20;
        }
        // The old layer goes only after the container holds the new one, so its slot never refers
        // to a freed layer.
        layr_free(old);
    }
    return 0;
}

// ---------------------------------------------------------------- dialog 136

namespace {

constexpr uint32_t CONTOUR_BITS = 0x10 | 0x20;  // loop direction, merge
constexpr int32_t ANGLE_MIN = 10, ANGLE_MAX = 80;
constexpr int32_t CONTOUR_ACTION = 15;

// The values the dialog edits while it is open.
struct ContourStatics {
    DocContext* doc;
    DocObject* obj;
    // Kept in the object's own unit; the unit factor is applied only when a field is shown or
    // read.
    double dist[5];
    bool own, additional, corners;
    int32_t angle;
    uint32_t bits;
    bool busy;  // an event is being handled
};

// The factor from stored to displayed distances. It is also used as a divisor, so anything not
// above zero is replaced by 1.
double unit_factor(const ContourStatics* st)
{
    const double f = view_unit_factor(st->doc ? st->doc->unit : 0);
    return f > 0 ? f : 1.0;
}

void check(WINDOW dlg, int id, bool on)
{
    xvt_ctl_set_checked(xvt_win_get_ctl(dlg, id), on);
}

void enable(WINDOW dlg, int id, bool on)
{
    if (WINDOW c = xvt_win_get_ctl(dlg, id)) xvt_vobj_set_enabled(c, on);
}

// The check boxes and enabled states; the numbers when `numbers`.
void refresh(WINDOW dlg, const ContourStatics* st, bool numbers)
{
    if (numbers) {
        for (int i = 0; i < 5; ++i) dlg_set_double(dlg, CONTDLG_DIST_FIRST + i, st->dist[i] * unit_factor(st));
        dlg_set_int(dlg, CONTDLG_ANGLE, st->angle);
    }
    check(dlg, CONTDLG_OWN, st->own);
    check(dlg, CONTDLG_ADDITIONAL, st->additional);
    check(dlg, CONTDLG_CORNERS, st->corners);
    check(dlg, CONTDLG_LOOPS, st->bits & 0x10);
    check(dlg, CONTDLG_MERGE, st->bits & 0x20);
    // The angle matters only when contours are made and their corners are limited, so both boxes
    // must be set.
    enable(dlg, CONTDLG_ANGLE, st->corners && st->additional);
    for (int id = CONTDLG_DIST_FIRST; id <= CONTDLG_DIST_LAST; ++id) enable(dlg, id, st->additional);
    enable(dlg, CONTDLG_LOOPS, st->additional);
}

// Takes the dialog's values over into the object. All field changes lie between the begin and the
// end of the undo record, so they belong to one undo step.
void store(ContourStatics* st)
{
    DocContext* doc = st->doc;
    DocObject* obj = st->obj;
    undo_begin_objects(doc, obj, UndoRecFlags(8), CONTOUR_ACTION);
    obj->contour_dirty = 1;
    std::copy(std::begin(st->dist), std::end(st->dist), obj->contour_dist);
    std::qsort(obj->contour_dist, 5, sizeof(double), contour_distance_compare);
    // After the sort a zero in front means that all five are zero. The contour is then switched
    // off and the own outline kept, whatever the boxes say, so the object does not end up without
    // any line.
    if (obj->contour_dist[0] == 0) {
        obj->contour_on = 0;
        obj->contour_mode = 1;
    } else {
        obj->contour_on = st->additional ? 1 : 0;
        obj->contour_mode = st->own ? 1 : 0;
    }
    obj->contour_corner_limit = st->corners ? 1 : 0;
    obj->contour_corner_angle = st->angle;
    // Only the two contour bits are exchanged; the other flags in flags2 stay as they were.
    obj->flags2 = (obj->flags2 & ~CONTOUR_BITS) | st->bits;
    undo_end_objects(doc, nullptr);
    doc_set_modified(doc, 1);
}

void on_control(WINDOW dlg, ContourStatics& d, EVENT* ev)
{
    ContourStatics* st = &d;
    const int id = ev->v.ctl.id;
    // An edit field reports both focus changes and changes of its text. Text changes update the
    // statics, leaving the field rewrites it from them, and gaining the focus does nothing.
    const bool focus = ev->v.ctl.ci.v.edit.focus_change, left = focus && !ev->v.ctl.ci.v.edit.active;
    if (id >= CONTDLG_DIST_FIRST && id <= CONTDLG_DIST_LAST) {
        if (focus) {
            // The field was left: it shows the value as taken.
            if (left) dlg_set_double(dlg, id, st->dist[id - CONTDLG_DIST_FIRST] * unit_factor(st));
            return;
        }
        st->dist[id - CONTDLG_DIST_FIRST] = dlg_get_double(dlg, id) / unit_factor(st);
        return;
    }
    switch (id) {
    case CONTDLG_ANGLE:
        if (focus) {
            if (left) dlg_set_int(dlg, CONTDLG_ANGLE, st->angle);
            return;
        }
        // The limits apply at each keystroke, but the field is not rewritten while typing. Typing
        // 45 stores 10 after the 4 and then 45; a lone 5 is stored as 10 and shown so when the
        // field is left.
        st->angle = std::clamp(dlg_get_int(dlg, CONTDLG_ANGLE), ANGLE_MIN, ANGLE_MAX);
        return;
    case CONTDLG_OWN:
        // Without additional contours the own outline cannot be switched off, since nothing would
        // remain to draw.
        st->own = st->additional ? !st->own : true;
        break;
    case CONTDLG_ADDITIONAL:
        st->additional = !st->additional;
        if (!st->additional) st->own = true;
        break;
    case CONTDLG_CORNERS:
        st->corners = !st->corners;
        refresh(dlg, st, true);
        return;
    case CONTDLG_LOOPS:
        st->bits ^= 0x10;
        break;
    case CONTDLG_MERGE:
        st->bits ^= 0x20;
        break;
    default:
        return;
    }
    refresh(dlg, st, false);
}

// Events change only the statics; the object is written in the confirm stage alone, so a cancelled
// dialog leaves it untouched.
constexpr DlgStages<ContourStatics> CONTOUR_STAGES{
    .place = DLG_CONTOUR_OBJECT,
    .create = [](WINDOW dlg, ContourStatics& st) { refresh(dlg, &st, true); },
    .control = on_control,
    .confirm =
        [](WINDOW, ContourStatics& st) {
            store(&st);
            return true;
        },
    .close_cancels = true,
};

}  // namespace

long get_contour_cb(WINDOW dlg, EVENT* ev)
{
    auto* st = reinterpret_cast<ContourStatics*>(xvt_vobj_get_data(dlg));
    if (!ev) return 0;
    if (!st) {
        // No statics: the dialog closes as cancelled.
        if (ev->type == E_CREATE) xvt_vobj_destroy(dlg);
        return 0;
    }
    // Filling a field while an event is handled can raise further events; these are dropped here,
    // so they do not overwrite the values being edited.
    if (st->busy) return 0;
    st->busy = true;
    dlg_stages_event(dlg, ev, CONTOUR_STAGES, st);
    // The statics live in the frame of contour_object_dlg, not in the window, so this write is
    // valid even when the event closed the dialog.
    st->busy = false;
    return 0;
}

// Runs the contour dialog on the current object and returns 1 when it was confirmed, else 0. One
// object in the chain that forbids contours is enough to refuse with a beep before anything opens.
int contour_object_dlg(DocContext* doc)
{
    if (!doc || !doc->current_object) return 0;
    for (DocObject* o = doc->current_object; o; o = o->chain_next) {
        if (o->opmask & OPM_CONTOUR) {
            xvt_scr_beep();
            return 0;
        }
    }
    DocObject* obj = doc->current_object;
    ContourStatics st{};
    st.doc = doc;
    st.obj = obj;
    std::copy(std::begin(obj->contour_dist), std::end(obj->contour_dist), st.dist);
    st.own = obj->contour_mode != 0;
    st.additional = obj->contour_on != 0;
    st.corners = obj->contour_corner_limit != 0;
    // An angle outside the range is already limited on opening, so confirming without an edit also
    // stores the limited value.
    st.angle = std::clamp(obj->contour_corner_angle, ANGLE_MIN, ANGLE_MAX);
    st.bits = obj->flags2 & CONTOUR_BITS;
    if (!dlg_run_modal(DLG_CONTOUR_OBJECT, get_contour_cb, reinterpret_cast<long>(&st))) return 0;
    obj_invalidate(doc, obj, 1);
    doc_refresh_current_object(doc, 1);
    return 1;
}
