// The outer-contour command. Stages of a run: collect the outer loops of
// the selected objects' outlines (collect_outer_loops), offset and unite
// them (offset_outer), round the corners (round_corners), and make the
// new object below the others (make_object).
#include "document/outercmd.h"

#include "core/colour.h"
#include "core/dlg.h"
#include "core/dlgstages.h"
#include "document/statusface.h"
#include "document/object.h"
#include "document/waitcursor.h"
#include "document/objcmd.h"
#include "document/objframe.h"
#include "document/outconv.h"
#include "document/outlinecmd.h"
#include "document/select.h"
#include "document/undo.h"
#include "geometry/container.h"
#include "geometry/contour.h"
#include "geometry/contouter.h"
#include "geometry/layer.h"
#include "geometry/layerbool.h"
#include "geometry/layerops.h"
#include "geometry/pool.h"
#include "geometry/round.h"
#include "document/doccontext.h"
#include "document/view.h"

#include <vector>

namespace {

constexpr double LOOP_TOLERANCE = 0.05;
constexpr double MIN_RADIUS = 0.01;
// GEO_ANY_OBJECT is left out, so an object marked OPM_OUTLINE is refused. The other flags keep the
// temporary copies out of the undo list and the selection, and leave the wait cursor to
// contour_outer_run.
constexpr int32_t OUTER_CONVERSION =
    GEO_OUTLINE_MARK | GEO_NO_UNDO | GEO_KEEP_SELECTION | GEO_NO_CURSOR | GEO_NOT_SELECTED;

// Orients the layer's pools and keeps only the closed ones of nesting
// level 0: holes never reach the outer contour.
void keep_outer_loops(PathLayer* layer)
{
    // This has to run before the loop below, which reads each pool's nesting level.
    LayerRequest rq{LAYRO_SORT | LAYRO_ORIENT, layer};
    layr_orient(&rq, LOOP_TOLERANCE);
    // Counting down keeps the remaining indices valid: removing pool 3 shifts only the pools after
    // it, which are already checked.
    for (int i = layr_pool_count(layer) - 1; i >= 0; --i) {
        PointPool* p = layr_pool(layer, i);
        if (p && p->level == 0 && pool_is_closed(p, LOOP_TOLERANCE)) continue;
        if (p) pool_free(p);
        layr_remove_pools(layer, i, 1);
    }
}

// The outer loops of every selected object in world coordinates, in one
// layer. Null with *rc set when a conversion is refused.
PathLayer* collect_outer_loops(DocContext* doc, int* rc)
{
    // The selection chain is copied first, so the loop below does not follow chain_next while
    // clones are made and freed.
    std::vector<DocObject*> selected;
    for (DocObject* o = doc->current_object; o; o = o->chain_next) selected.push_back(o);
    PathLayer* all = layr_new(8);
    if (!all) {
        *rc = OUTER_ERR_CONTOUR;
        return nullptr;
    }
    for (DocObject* o : selected) {
        DocObject* copy = nullptr;
        obj_clone(doc, o, nullptr, &copy, 0, 0, 0, OCL_NO_PARTNER);
        // With zero_origin 1 the points keep their place and the copy's position becomes 0, 0. One
        // object that cannot be converted, such as a bitmap, which draws nothing into the capture
        // without GEO_ANY_OBJECT, ends the whole collection.
        if (!copy || !geo_convert_to_outline(doc, copy, 0, OUTER_CONVERSION, 1, 0, 0, 0)) {
            if (copy) obj_unlink_free(doc, copy, 0, 1);
            layr_free(all);
            *rc = OUTER_ERR_CONVERSION;
            return nullptr;
        }
        OutlineContainer* c = copy->outline;
        for (int l = 0; l < cnta_layer_count(c); ++l) {
            PathLayer* layer = cnta_layer(c, l);
            keep_outer_loops(layer);
            layr_append_layer_offset(all, layer, 0, copy->x, copy->y);
        }
        // The copy served only for its outline and goes without touching the selected object.
        obj_unlink_free(doc, copy, 0, 1);
    }
    return all;
}

// The offset of the loops, united, again only closed outer loops.
PathLayer* offset_outer(PathLayer* loops, double distance)
{
    OffsetParams rq{};
    rq.flags = OFFS_CORNERS;
    rq.layer = loops;
    rq.distance = distance;
    // rq.layer carries the loops in and the offset result out; the caller still frees its own
    // loops.
    if (contour_offset_layer(&rq) < 0 || !rq.layer) return nullptr;
    PathLayer* out = rq.layer;
    layr_unite_pools_by_rule(&out, rq.inverted != 0);
    // Uniting overlapping loops can enclose new holes, so the level 0 filter runs a second time.
    if (out) keep_outer_loops(out);
    return out;
}

// Outer and inner corners get the same radius.
void round_corners(PathLayer* layer, double radius)
{
    const RoundParams rp{ROUND_OUTER | ROUND_INNER, radius, radius, ROUND_DEFAULT_LIMIT};
    round_layer_corners(layer, &rp);
}

// The new object below all others, the only one selected, recorded for undo.
int make_object(DocContext* doc, PathLayer* layer, const OuterContourSettings* s)
{
    layr_set_colour(layer, &s->pen);
    OutlineContainer* c = cnta_new(1);
    // On failure the layer still belongs to this function and is freed here, so the caller must
    // not use it after make_object in either case.
    if (!c || cnta_append_layer(c, &layer) < 0) {
        if (c) cnta_free(c);
        layr_free(layer);
        return OUTER_ERR_OBJECT;
    }
    DocObject* o = geo_new_outline_object(doc, c, nullptr);
    if (!o) return OUTER_ERR_OBJECT;
    // The object carries its colour twice, as the pen's specification and as the RGB value; both
    // come from the same settings.
    col_spec_copy(&s->pen, &o->color_spec);
    o->color = uint32_t(s->rgb);
    obj_to_back(doc, o, 0);
    geo_take_new_object(doc, o, OUTL_ACT_CONTOUR);
    return 0;
}

}  // namespace

// The stages before make_object work on temporary copies and layers, so the new object appears
// only once a usable contour exists. Returns 0 or one of the OUTER_ERR codes.
int contour_outer_run(DocContext* doc)
{
    OuterContourSettings* s = contour_outer_settings();
    if (!doc || !s || !doc->current_object) return OUTER_ERR_SELECTION;
    DocWaitCursor wait(doc);
    int rc = 0;
    PathLayer* loops = collect_outer_loops(doc, &rc);
    if (!loops) return rc;
    PathLayer* outer = offset_outer(loops, s->distance);
    layr_free(loops);
    if (!outer) return OUTER_ERR_CONTOUR;
    // The filter may have dropped every loop; an empty layer counts as a contour error and makes
    // no object.
    if (layr_pool_count(outer) == 0) {
        layr_free(outer);
        return OUTER_ERR_CONTOUR;
    }
    // A radius of 0.01 or less leaves the corners as they are, even with rounding switched on.
    if ((s->flags & KONTOUTS_ROUND) && s->radius > MIN_RADIUS) round_corners(outer, s->radius);
    return make_object(doc, outer, s);
}

// ---------------------------------------------------------------- dialog 165

namespace {

struct OuterDialog {
    // Points at the shared settings, not a copy: a colour choice is written there at once, while
    // distance, radius and rounding wait for OK.
    OuterContourSettings* s;
    bool round;  // the state of check box 5
};

double unit_factor_of(const DocContext* doc);

// Invalidating the swatch leaves its painting to the dialog's update stage, which calls
// paint_swatch.
void show_colour(WINDOW dlg, const OuterContourSettings* s)
{
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, OUTER_CTL_COLOUR_NAME), s->pen.name);
    WINDOW sw = xvt_win_get_ctl(dlg, OUTER_CTL_SWATCH);
    if (sw) xvt_dwin_invalidate_rect(sw, nullptr);
}

void paint_swatch(WINDOW dlg, const OuterContourSettings* s)
{
    WINDOW sw = xvt_win_get_ctl(dlg, OUTER_CTL_SWATCH);
    if (!sw) return;
    RCT r{};
    xvt_vobj_get_client_rect(sw, &r);
    // Grown by two units on each side so that the rectangle's border falls outside the client area
    // and only the fill shows.
    r.left -= 2, r.top -= 2, r.right += 2, r.bottom += 2;
    // The low three bytes are the settings' RGB value under a fixed top byte: 0x112233 gives
    // 0x01112233.
    CBRUSH b{PAT_SOLID, COLOR(0x01000000u | (uint32_t(s->rgb) & 0xFFFFFFu))};
    xvt_dwin_set_cbrush(sw, &b);
    xvt_dwin_draw_rect(sw, &r);
}

// Lengths are shown multiplied by the unit factor and on_ok divides by it again: with a factor of
// 0.1, a stored 50 shows as 5 and is read back as 50.
void fill(WINDOW dlg, const OuterContourSettings* s)
{
    const double f = unit_factor_of(s->window);
    dlg_set_double(dlg, OUTER_CTL_DISTANCE, s->distance * f);
    dlg_set_double(dlg, OUTER_CTL_RADIUS, s->radius * f);
    const bool round = s->flags & KONTOUTS_ROUND;
    xvt_ctl_set_checked(xvt_win_get_ctl(dlg, OUTER_CTL_ROUND), round);
    xvt_vobj_set_enabled(xvt_win_get_ctl(dlg, OUTER_CTL_RADIUS), round);
    show_colour(dlg, s);
}

void on_create(WINDOW dlg, OuterDialog& d)
{
    d.round = (d.s->flags & KONTOUTS_ROUND) != 0;
    fill(dlg, d.s);
}

void on_control(WINDOW dlg, OuterDialog& d, EVENT* ev)
{
    OuterContourSettings* s = d.s;
    switch (ev->v.ctl.id) {
    case OUTER_CTL_ROUND:
        // The state is kept in d and reaches the settings' flags only in on_ok.
        d.round = !d.round;
        xvt_ctl_set_checked(xvt_win_get_ctl(dlg, OUTER_CTL_ROUND), d.round);
        xvt_vobj_set_enabled(xvt_win_get_ctl(dlg, OUTER_CTL_RADIUS), d.round);
        break;
    case OUTER_CTL_COLOUR: {
        COLOR c = COLOR(0x01000000u | (uint32_t(s->rgb) & 0xFFFFFFu));
        if (xvt_dm_post_color_sel(dlg, &c)) {
            s->rgb = int32_t(uint32_t(c) & 0xFFFFFFu);
            // The pen is derived again from the new RGB value, so the two colours given to the new
            // object agree.
            col_rgb_to_cmyk(&s->rgb, &s->pen);
            show_colour(dlg, s);
        }
        break;
    }
    default:
        break;
    }
}

bool on_ok(WINDOW dlg, OuterDialog& d)
{
    OuterContourSettings* s = d.s;
    const double f = unit_factor_of(s->window);
    s->distance = dlg_get_double(dlg, OUTER_CTL_DISTANCE) / f;
    s->radius = dlg_get_double(dlg, OUTER_CTL_RADIUS) / f;
    if (d.round)
        s->flags |= KONTOUTS_ROUND;
    else
        s->flags &= ~KONTOUTS_ROUND;
    return true;
}

constexpr DlgStages<OuterDialog> OUTER_STAGES{
    .place = DLG_OUTER_CONTOUR,
    .create = on_create,
    .control = on_control,
    .confirm = on_ok,
    .update = [](WINDOW dlg, OuterDialog& d) { paint_swatch(dlg, d.s); },
    .close_cancels = true,
};

}  // namespace

long contour_outer_dlg_cb(WINDOW dlg, EVENT* ev)
{
    auto* d = reinterpret_cast<OuterDialog*>(xvt_vobj_get_data(dlg));
    // Without settings the dialog cannot be filled, so it is destroyed as soon as it is created.
    if (!ev || !d || !d->s) {
        if (ev && ev->type == E_CREATE) xvt_vobj_destroy(dlg);
        return 0;
    }
    return dlg_stages_event(dlg, ev, OUTER_STAGES, d);
}

int contour_outer_cmd(DocContext* doc)
{
    OuterContourSettings* s = contour_outer_settings();
    if (!doc || !s || !doc->current_object) return OUTER_ERR_SELECTION;
    // The dialog edits the settings in place, so cancelling needs this copy to undo a colour
    // already chosen.
    const OuterContourSettings kept = *s;
    // Set before the dialog runs, because fill and on_ok take the unit factor from this document.
    s->window = doc;
    OuterDialog d{s, false};
    if (!dlg_run_modal(DLG_OUTER_CONTOUR, contour_outer_dlg_cb, reinterpret_cast<long>(&d))) {
        *s = kept;
        return -20;
    }
    contour_outer_run(doc);
    return 0;
}

namespace {

// A null document uses unit 0. A factor that is not positive becomes 1, which keeps the divisions
// in on_ok away from zero.
double unit_factor_of(const DocContext* doc)
{
    const double f = view_unit_factor(doc ? doc->unit : 0);
    return f > 0 ? f : 1.0;
}

}  // namespace
