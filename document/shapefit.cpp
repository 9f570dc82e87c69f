// Fit into shape: the command with its dialog, the pair links, the point
// mapping of the render stage, the drawing of the content and the undo
// records.
#include "document/shapefit.h"

#include "core/dlg.h"
#include "core/dlgstages.h"
#include "core/workfile.h"
#include "document/menuface.h"
#include "document/statusface.h"
#include "document/docservice.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/objtype.h"
#include "document/select.h"
#include "document/undo.h"
#include "geometry/container.h"
#include "geometry/pool.h"
#include "platform/draw/dc.h"
#include "platform/toolkit/xvt.h"
#include "document/doccontext.h"

#include <algorithm>
#include <cstdio>

namespace {

// The same number serves as the dialog's placement id in FIT_STAGES and as the resource that
// dlg_run_modal opens.
constexpr int DLG_FIT = 172;
constexpr int FIT_DEFAULT_AREA = 90;
constexpr int FIT_MIN_AREA = 30;
constexpr int FIT_MAX_AREA = 99;
constexpr int MAX_SHAPE_POINTS = 100;
constexpr int FIT_BITMAP_FIRST = 210;  // vertical, horizontal, both
constexpr int FIT_PICTURE_FIRST = 1000;

// The three mode ids must stay consecutive and in this order: check_mode turns an id into an array
// index by subtracting FC_VERTICAL, and checked_mode loops from FC_VERTICAL to FC_BOTH.
enum FitCtl {
    FC_VERTICAL = 4,
    FC_HORIZONTAL = 5,
    FC_BOTH = 6,
    FC_SHOW = 7,
    FC_COLOUR = 8,
    FC_AREA = 9,
};

// The kind is the first word of an undo record and picks the branch in xform_shapefit_undo. NEW
// and RELEASED mirror each other: undoing the one and redoing the other both dissolve the pair.
enum FitKind : int32_t { KIND_RELEASED = 0, KIND_NEW = 1, KIND_CHANGED = 2 };

void update_window(DocContext* doc)
{
    if (doc->window) xvt_dwin_update(static_cast<WINDOW>(doc->window));
}

// The points of an object's only path: a point-data object with an outline
// container of exactly one path with points; -1 otherwise.
int single_path_points(const DocObject* o)
{
    if (!o || o->type != OBJ_VECTOR || !(o->flags & OBJF_OUTLINE) || !o->outline) return -1;
    OutlineContainer* c = o->outline;
    // The count covers the whole container, so the loop below just has to find the layer that
    // holds the one path. An empty path gives -1 as well, and callers test for a result above 0.
    if (cnta_query(c, CNTAQ_POOLS, nullptr) != 1) return -1;
    for (int i = 0; i < cnta_layer_count(c); ++i) {
        PathLayer* layer = cnta_layer(c, i);
        if (layr_pool_count(layer) == 1) {
            const int n = pool_query(layr_pool(layer, 0), POOLQ_COUNT, nullptr);
            return n > 0 ? n : -1;
        }
    }
    return -1;
}

// One record of actions 63 and 64.
void record(DocContext* doc, int32_t action, int32_t kind, const DocObject* shape, const DocObject* content,
            int32_t before, int32_t after)
{
    // Without an undo entry the command still goes on; it just cannot be undone.
    if (undo_push(doc, action, xform_shapefit_undo) < 0) return;
    const int32_t words[5] = {kind, shape->id, content->id, before, after};
    // A partly written record is dropped from the stack, because the undo function needs all five
    // words to find the pair.
    if (undo_write_raw(doc, words, sizeof words) != int32_t(sizeof words)) {
        undo_drop_top(doc);
        dlg_message("%s", "undo write failure: this step cannot be undone");
    }
}

// ------------------------------------------------------------ mapping

// The two lowest crossings of a line with the path: running values start
// at `limit`; each crossing replaces the larger one when it is smaller.
// Along x (vertical line at `at`, heights out) or along y.
struct Crossings {
    // Both are measured from `rel`, the edge of the shape's frame, not from the path's own origin.
    double lo, hi;
};

// With limit 100 and crossings at 80, 30 and 60, the pair goes from (100, 100) to (80, 100), (80,
// 30) and (60, 30), so the result is lo 30, hi 60. No crossing at all gives lo = hi = limit.
Crossings crossings(const PathPoint* p, int n, double at, bool vertical, double rel, double limit)
{
    double a = limit, b = limit;
    int found = 0;
    double only = limit;
    for (int i = 0; i + 1 < n; ++i) {
        const double s = vertical ? p[i].x : p[i].y;
        const double e = vertical ? p[i + 1].x : p[i + 1].y;
        // A segment parallel to the line has no single crossing, and it would make the division
        // for f below divide by zero.
        if (s == e) continue;
        // A segment includes its start point but not its end point, so a corner shared by two
        // segments counts once and does not fill both places of the pair.
        const bool inside = s < e ? (at >= s && at < e) : (at <= s && at > e);
        if (!inside) continue;
        const double f = (at - s) / (e - s);
        const double os = vertical ? p[i].y : p[i].x;
        const double oe = vertical ? p[i + 1].y : p[i + 1].x;
        const double c = os + f * (oe - os) - rel;
        ++found;
        only = c;
        double& larger = a >= b ? a : b;
        if (c < larger) larger = c;
    }
    // A single crossing is returned as both ends, which gives a span of zero. Otherwise the unused
    // place would still hold the limit: a crossing at 40 with limit 100 would come out as 40 to
    // 100.
    if (found == 1) return {only, only};
    return {std::min(a, b), std::max(a, b)};
}

// ------------------------------------------------------------ dialog

struct FitWork {
    DocContext* doc;
    DocObject* shape;
    // Holds the starting options while the dialog is open; fit_confirm replaces them once the
    // input has been accepted.
    int32_t options;
    ColorSpec saved_spec;  // the shape's colour, put back on cancel
    uint32_t saved_colour;
};

// Options with neither direction bit show as vertical, the same fallback that checked_mode uses.
int mode_control(int32_t options)
{
    const bool h = options & FIT_HORIZONTAL, v = options & FIT_VERTICAL;
    if (h && v) return FC_BOTH;
    return h ? FC_HORIZONTAL : FC_VERTICAL;
}

// The id must be one of the three mode controls, since it indexes the array directly.
void check_mode(WINDOW dlg, int id)
{
    WINDOW radios[3] = {xvt_win_get_ctl(dlg, FC_VERTICAL), xvt_win_get_ctl(dlg, FC_HORIZONTAL),
                        xvt_win_get_ctl(dlg, FC_BOTH)};
    xvt_ctl_check_radio_button(radios[id - FC_VERTICAL], radios, 3);
}

int checked_mode(WINDOW dlg)
{
    for (int id = FC_VERTICAL; id <= FC_BOTH; ++id)
        if (xvt_ctl_is_checked(xvt_win_get_ctl(dlg, id))) return id;
    return FC_VERTICAL;
}

void draw_pictures(WINDOW dlg)
{
    // The drawing service may be empty; the pictures are then left out and the dialog works
    // without them.
    const auto draw = doc_services().draw_resource_bitmap;
    DrawDC* dc = dc_for_window(dlg);
    if (!dc) return;
    for (int i = 0; i < 3; ++i) {
        WINDOW pic = xvt_win_get_ctl(dlg, FIT_PICTURE_FIRST + i);
        if (!pic) continue;
        RCT r;
        xvt_vobj_get_outer_rect(pic, &r);
        if (draw) draw(dc, FIT_BITMAP_FIRST + i, r.left, r.top);
    }
    dc_free(dc);
}

void select_area(WINDOW dlg)
{
    WINDOW c = xvt_win_get_ctl(dlg, FC_AREA);
    xvt_scr_set_focus_vobj(c);
    xvt_ctl_set_text_sel(c, 0, -1);
}

void fit_create(WINDOW dlg, FitWork& w)
{
    check_mode(dlg, mode_control(w.options));
    const bool show = w.options & FIT_SHOW_SHAPE;
    xvt_ctl_set_checked(xvt_win_get_ctl(dlg, FC_SHOW), show);
    // The colour button is usable just while the shape's own path is to be drawn; FC_SHOW in
    // fit_control keeps the two in step afterwards.
    xvt_vobj_set_enabled(xvt_win_get_ctl(dlg, FC_COLOUR), show);
    dlg_set_int(dlg, FC_AREA, w.options & FIT_AREA_MASK);
    select_area(dlg);
}

void fit_update(WINDOW dlg, FitWork&)
{
    draw_pictures(dlg);
}

void fit_control(WINDOW dlg, FitWork& w, EVENT* ev)
{
    switch (ev->v.ctl.id) {
    case FC_VERTICAL:
    case FC_HORIZONTAL:
    case FC_BOTH:
        check_mode(dlg, ev->v.ctl.id);
        break;
    case FC_SHOW: {
        // The box has turned itself over already.
        const bool show = xvt_ctl_is_checked(xvt_win_get_ctl(dlg, FC_SHOW));
        xvt_vobj_set_enabled(xvt_win_get_ctl(dlg, FC_COLOUR), show);
        break;
    }
    case FC_COLOUR: {
        // The shape takes the colour as a plain object. No undo step of
        // its own: cancelling puts the old colour back, and the fit's
        // own step covers what the dialog ends with.
        const uint32_t fitted = w.shape->flags & OBJF_FITTED;
        // Just the bit that was set is taken away and put back, so a shape that is not yet fitted
        // does not come out of the colour choice marked as fitted.
        w.shape->flags &= ~fitted;
        doc_choose_colour(w.doc, w.shape);
        w.shape->flags |= fitted;
        break;
    }
    default:
        break;
    }
}

// Nothing in w changes until the area has passed the range test, so a refused entry leaves the
// earlier options in place.
bool fit_confirm(WINDOW dlg, FitWork& w)
{
    const int area = dlg_get_int(dlg, FC_AREA);
    if (area < FIT_MIN_AREA || area > FIT_MAX_AREA) {
        xvt_scr_beep();
        return dlg_refuse_range(dlg, FC_AREA, FIT_MIN_AREA, FIT_MAX_AREA);
    }
    const int mode = checked_mode(dlg);
    int32_t options = area;
    // Each direction is excluded by the opposite single mode, so "both" passes the two tests and
    // sets both bits. Area 90 with both directions and the shape shown gives 0x5A + 0x100 + 0x200
    // + 0x400 = 0x75A.
    if (mode != FC_VERTICAL) options |= FIT_HORIZONTAL;
    if (mode != FC_HORIZONTAL) options |= FIT_VERTICAL;
    if (xvt_ctl_is_checked(xvt_win_get_ctl(dlg, FC_SHOW))) options |= FIT_SHOW_SHAPE;
    w.options = options;
    return true;
}

void fit_cancel(WINDOW, FitWork& w)
{
    // Colour is the one thing the dialog changes on the object while it is open; the options live
    // in w and are simply not used after a cancel.
    w.shape->color_spec = w.saved_spec;
    w.shape->color = w.saved_colour;
}

constexpr DlgStages<FitWork> FIT_STAGES{
    .place = DLG_FIT,
    .create = fit_create,
    .control = fit_control,
    .confirm = fit_confirm,
    .cancel = fit_cancel,
    .update = fit_update,
};

}  // namespace

// ------------------------------------------------------------- command

int16_t xform_shapefit_check(DocContext* doc)
{
    if (!doc || !doc->current_object) return 0;
    DocObject* cur = doc->current_object;
    const int32_t n = sel_count(doc, 0);
    // A fitted shape without its partner pointer does not qualify here and, being a single object,
    // fails the next test too.
    if (n == 1 && (cur->flags & OBJF_FITTED) && cur->partner) return 1;
    if (n != 2 || !cur->chain_next) return 0;
    return (single_path_points(cur) > 0 || single_path_points(cur->chain_next) > 0) ? 1 : 0;
}

// Works in three steps: decide which object is shape and which is content, let the dialog edit a
// copy of the options, then record, store and link. Every refusal or cancel returns before the
// undo record and the link.
int32_t xform_shapefit_cmd(DocContext* doc)
{
    if (!doc) return FIT_ERR_SELECTION;
    DocObject* cur = doc->current_object;
    DocObject* shape = nullptr;
    DocObject* content = nullptr;
    int32_t kind = KIND_NEW;
    int32_t before = 0;
    int32_t options = FIT_VERTICAL | FIT_DEFAULT_AREA;
    int32_t refusal = 0;
    if (cur && (cur->flags & OBJF_FITTED) && cur->partner && sel_count(doc, 0) == 1) {
        shape = cur;
        content = cur->partner;
        kind = KIND_CHANGED;
        // An existing fit starts from its own options, and the same value becomes the "before"
        // word of the undo record.
        before = options = cur->fit_options;
    } else if (!xform_shapefit_check(doc)) {
        refusal = FIT_ERR_SELECTION;
    } else {
        DocObject* a = cur;
        DocObject* b = cur->chain_next;
        const int na = single_path_points(a), nb = single_path_points(b);
        // If both objects have a single path, the one with fewer points becomes the shape, and a
        // tie goes to the current object. With 12 points in a and 4 in b, b is the shape; if b has
        // no single path, a is. The check above ensures that at least one qualifies.
        if (na > 0 && (nb <= 0 || na <= nb)) {
            shape = a;
            content = b;
        } else {
            shape = b;
            content = a;
        }
        // The first reason that applies is the one returned, so a shape with too many points is
        // reported before anything about the content.
        if (single_path_points(shape) > MAX_SHAPE_POINTS)
            refusal = FIT_ERR_SHAPE_POINTS;
        else if (content->opmask & OPM_FIT)
            refusal = FIT_ERR_CONTENT_REFUSES;
        else if (shape->flags & OBJF_PAIR_MASTER)
            refusal = FIT_ERR_SHAPE_PAIRED;
        else if (content->flags & OBJF_PAIR_MASTER)
            refusal = FIT_ERR_CONTENT_PAIRED;
    }
    if (refusal) {
        xvt_scr_beep();
        return refusal;
    }
    // The colour is copied before the dialog opens, since the colour button changes the shape
    // directly.
    FitWork w{doc, shape, options, shape->color_spec, shape->color};
    if (!dlg_run_modal(DLG_FIT, dlg_stages_handler<FIT_STAGES>, reinterpret_cast<long>(&w))) return 1;
    record(doc, FIT_ACT_FIT, kind, shape, content, before, w.options);
    // The options are stored before the link or the invalidation below, because both end in a
    // window update and the point mapping reads them from the shape.
    shape->fit_options = w.options;
    if (kind == KIND_NEW) {
        xform_shapefit_link(doc, shape, content, 1);
    } else {
        obj_invalidate(doc, shape, 1);
        update_window(doc);
    }
    doc_set_modified(doc, 1);
    return 0;
}

// ---------------------------------------------------------------- links

void xform_pair_link(DocContext* doc, DocObject* master, DocObject* partner)
{
    // Ids are set together with the pointers because undo records name objects by id. For a fitted
    // master the call below writes the same links again and also hides the content.
    master->partner = partner;
    master->partner_id = partner->id;
    partner->partner = master;
    partner->partner_id = master->id;
    if (master->flags & OBJF_FITTED)
        xform_shapefit_link(doc, master, partner, 0);
    else if (const auto bind = obj_type_class(OBJ_TEXT).bind_path)
        bind(doc, master, partner, 0);
}

void xform_shapefit_link(DocContext* doc, DocObject* shape, DocObject* content, int redraw)
{
    // Does not touch fit_options; callers that create or change a fit set them beforehand.
    if (!doc || !shape || !content) return;
    shape->flags |= OBJF_FITTED;
    shape->partner_id = content->id;
    shape->partner = content;
    // The content leaves the selection before it is hidden. After a new fit the shape is then left
    // as the single selected object, which xform_shapefit_check accepts for editing the fit.
    if (sel_is_selected(doc, content)) sel_remove(doc, content);
    content->flags |= OBJF_FITSHAPE | OBJF_HIDDEN;
    content->partner_id = shape->id;
    content->partner = shape;
    if (redraw) {
        obj_invalidate(doc, shape, 1);
        obj_invalidate(doc, content, 1);
        update_window(doc);
    }
    doc_menu_state(doc);
}

void xform_shapefit_unlink(DocContext* doc, DocObject* shape, DocObject* content)
{
    // The shape keeps its fit_options, so undoing a release can bring the same fit back.
    if (!doc || !shape || !content) return;
    shape->flags &= ~uint32_t(OBJF_FITTED);
    shape->partner_id = 0;
    shape->partner = nullptr;
    content->flags &= ~uint32_t(OBJF_FITSHAPE | OBJF_HIDDEN);
    content->partner_id = 0;
    content->partner = nullptr;
    // The flags are already cleared here, so the content is selected and recomputed as an ordinary
    // visible object.
    sel_add(doc, content, 0, 1);
    obj_recompute(doc, content);
    obj_invalidate(doc, shape, 1);
    obj_invalidate(doc, content, 1);
    update_window(doc);
    doc_menu_state(doc);
    // An empty first character means there is no point file. Clearing the name after the removal
    // keeps a later unlink from removing the same file again.
    if (content->point_file[0]) {
        doc_remove_tempfile(content->point_file);
        content->point_file[0] = 0;
    }
}

void xform_shapefit_unfit(DocContext* doc)
{
    if (!doc) return;
    DocObject* shape = doc->current_object;
    if (!shape || !(shape->flags & OBJF_FITTED) || !shape->partner) return;
    DocObject* content = shape->partner;
    // Recorded while the pair is still linked. A release changes no options, so before and after
    // are the same value.
    record(doc, FIT_ACT_RELEASE, KIND_RELEASED, shape, content, shape->fit_options, shape->fit_options);
    xform_shapefit_unlink(doc, shape, content);
    doc_set_modified(doc, 1);
}

// -------------------------------------------------------------- drawing

void xform_shapefit_point(const DocObject* shape, const DocObject* content, const PathPoint* path, int count, double x,
                          double y, double* out_x, double* out_y)
{
    // The point is returned unchanged unless the block below runs.
    double ox = x, oy = y;
    if (shape && content && path && count > 0) {
        const int32_t area = std::clamp(shape->fit_options & FIT_AREA_MASK, 0, 100);
        // A is the margin on each side and B the used part between them, as fractions: area 90
        // gives A = 0.05 and B = 0.9. The clamp keeps B from going negative.
        const double A = (100 - area) * 0.005;
        const double B = 1 - 2 * A;
        const double cw = content->frame.right - content->frame.left;
        const double ch = content->frame.top - content->frame.bottom;
        // s and t are the point's position as a fraction of the content's frame. A frame without
        // width or height gives 0, which puts the point at the left or lower margin.
        const double s = cw != 0 ? x / cw : 0.0;
        const double t = ch != 0 ? y / ch : 0.0;
        const double W = shape->frame.right - shape->frame.left;
        const double H = shape->frame.top - shape->frame.bottom;
        // Path points are relative to the shape's x and y, so ex and ey are the frame's lower left
        // corner in the path's coordinates.
        const double ex = shape->frame.left - shape->x;
        const double ey = shape->frame.bottom - shape->y;
        // First the point is placed in the plain frame. For s = 0.5, W = 400 and area 90, X = 0.5
        // * 0.9 * 400 + 0.05 * 400 = 200.
        double X = s * B * W + A * W;
        double Y = t * B * H + A * H;
        const PathPoint* p = path;
        const int n = count;
        if (shape->fit_options & FIT_VERTICAL) {
            // The frame height Y is replaced by a height between the two lowest crossings above
            // this X. With lo 20, hi 120, t = 0.5 and area 90, Y = 20 + 5 + 45 = 70.
            const Crossings c = crossings(p, n, ex + X, true, ey, H);
            Y = c.lo + A * (c.hi - c.lo) + t * B * (c.hi - c.lo);
        }
        if (shape->fit_options & FIT_HORIZONTAL) {
            // Runs second on purpose: with both directions set, the line across is taken at the Y
            // just fitted, so swapping the two blocks would map points differently.
            const Crossings c = crossings(p, n, ey + Y, false, ex, W);
            X = c.lo + A * (c.hi - c.lo) + s * B * (c.hi - c.lo);
        }
        ox = ex + X;
        oy = ey + Y;
    }
    if (out_x) *out_x = ox;
    if (out_y) *out_y = oy;
}

void xform_shapefit_draw_shape(DocContext* doc, DocObject* content)
{
    if (!doc || !content) return;
    // Given the shape, the function moves on to its partner; given the content, which is not
    // flagged as fitted, it stays with it.
    if ((content->flags & OBJF_FITTED) && content->partner) content = content->partner;
    // The hidden bit is lifted just for this one draw and put back only if it was set, so an
    // object that was visible stays visible.
    const uint32_t hidden = content->flags & OBJF_HIDDEN;
    content->flags &= ~uint32_t(OBJF_HIDDEN);
    obj_draw(doc, content, 1);
    content->flags |= hidden;
}

// ----------------------------------------------------------------- undo

int16_t xform_shapefit_undo(DocContext* doc, UndoEntry* entry, int mode)
{
    if (!doc || !entry) return 0;
    // Reading starts at the beginning of the entry's data, and a short read or an object that can
    // no longer be found ends with 0 before anything is changed.
    undo_seek(doc, 0);
    int32_t w[5];
    if (undo_read_raw(doc, w, sizeof w) != int32_t(sizeof w)) return 0;
    DocObject* shape = obj_find(doc, w[1]);
    DocObject* content = obj_find(doc, w[2]);
    if (!shape || !content) return 0;
    // Starts from an empty selection, since linking and unlinking change it and each branch then
    // puts the shape at the head.
    sel_clear(doc, 1);
    const int32_t kind = w[0];
    if (kind == KIND_CHANGED) {
        shape->fit_options = mode == UNDO_MODE_UNDO ? w[3] : w[4];
        obj_invalidate(doc, shape, 1);
        sel_add(doc, shape, 1, 1);
    } else if ((kind == KIND_NEW && mode == UNDO_MODE_UNDO) || (kind == KIND_RELEASED && mode == UNDO_MODE_REDO)) {
        // Undoing a new fit restores the options from before it, while redoing a release leaves
        // them alone. The unlink selects the content, and the shape is added at the head
        // afterwards, so both end up selected with the shape current.
        if (kind == KIND_NEW) shape->fit_options = w[3];
        xform_shapefit_unlink(doc, shape, content);
        sel_add(doc, shape, 1, 1);
    } else {
        // Left for this branch are redoing a new fit and undoing a release; both need the pair
        // linked with the options in the "after" word.
        shape->fit_options = w[4];
        xform_shapefit_link(doc, shape, content, 1);
        sel_add(doc, shape, 1, 1);
    }
    sel_draw_handles(doc, nullptr, nullptr);
    return 1;
}
