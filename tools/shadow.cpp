// Shadows. Stages of a shadow: the object's outline as flattened, oriented
// world loops (effect_world_loops), the bands swept by the runs of edges
// that face the offset (shadow_sweep_bands), united and cut by the object
// or its contour (shadow_compute), and the new object (add_shadow_object).
#include "tools/shadow.h"

#include "core/colour.h"
#include "core/dlg.h"
#include "document/statusface.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/objbool.h"
#include "document/outlinecmd.h"
#include "document/select.h"
#include "document/undo.h"
#include "document/waitcursor.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/layerbool.h"
#include "geometry/pool.h"
#include "tools/effdlg.h"
#include "tools/effgeom.h"
#include "document/doccontext.h"
#include "document/view.h"

#include <cmath>
#include <vector>

namespace {

constexpr double TWO_PI = 6.28318530718;
// Has the same digits as the value shadow_direction returns for a leftward vector. With an offset
// to the right, a leftward edge gives rel equal to PI, and the strict comparison in faces leaves
// it out.
constexpr double PI = 3.14159265359;

// Shared by the dialog, which fills it, and shadow_apply, which reads it. shadow_reset_params
// repeats these start values, so change both together.
ShadowParams g_params{nullptr, SHADOW_BLOCK, 0, 0, 0};

// Whether the segment a -> b faces the offset of direction `base`.
bool faces(const PathPoint& a, const PathPoint& b, double base)
{
    // Angle from the offset to the edge, brought into one turn because shadow_direction mixes
    // atan2's negative angles with 3/2 pi for straight down. Outer loops run clockwise, so the
    // outside lies left of an edge. Offset to the right (0): a square's right edge runs down, rel
    // is 4.71 > PI, and it faces; its left edge runs up, rel is 1.57, and it doesn't.
    double rel = shadow_direction(b.x - a.x, b.y - a.y) - base;
    while (rel > TWO_PI) rel -= TWO_PI;
    while (rel < 0) rel += TWO_PI;
    return rel > PI;
}

// One band: S, S moved, the run's inner points moved, E moved, E, the
// inner points backwards, S again; clockwise.
PointPool* band_of(const std::vector<PathPoint>& v, int first, int len, double dx, double dy)
{
    const int m = int(v.size());
    // A run of len edges needs 2 * len + 3 points: the start, len + 1 moved, len unmoved, and the
    // start again. One edge gives S, S moved, E moved, E, S.
    PointPool* f = pool_new(2 * len + 4);
    if (!f) return nullptr;
    bool ok = true;
    auto put = [&](int32_t code, const PathPoint& q, double ox, double oy) {
        PathPoint p{code, q.x + ox, q.y + oy};
        // After one failed append, ok stays false and the remaining calls append nothing; the
        // partly filled pool is freed below.
        ok = ok && pool_append_point(f, &p) >= 0;
    };
    put(PT_MOVE, v[size_t(first)], 0, 0);
    // The modulo lets a run pass the end of the corner list and go on at corner 0.
    for (int s = 0; s <= len; ++s) put(PT_LINE, v[size_t((first + s) % m)], dx, dy);
    for (int s = len; s >= 1; --s) put(PT_LINE, v[size_t((first + s) % m)], 0, 0);
    put(PT_LINE, v[size_t(first)], 0, 0);
    if (!ok) {
        pool_free(f);
        return nullptr;
    }
    effgeom_make_clockwise(f);
    return f;
}

// The bands of one closed loop.
bool loop_bands(PointPool* p, double base, double dx, double dy, PathLayer* out, int* bands)
{
    std::vector<PathPoint> v = effgeom_loop_corners(p);
    const int m = int(v.size());
    // Fewer than three corners enclose no area; the loop is skipped and does not count as a
    // failure.
    if (m < 3) return true;
    std::vector<char> facing(size_t(m), 0);
    // Flag i belongs to the edge from corner i to corner i + 1, the last one closing the loop, so
    // a run's first flag is also the index of its first corner.
    for (int i = 0; i < m; ++i) facing[size_t(i)] = faces(v[size_t(i)], v[size_t((i + 1) % m)], base);
    // No loop faces every way: a loop of only facing segments has no band.
    return loop_marked_runs(facing, [&](int i, int len) {
        PointPool* band = band_of(v, i, len, dx, dy);
        // When the append fails, a band still held here is freed, and false reports the failure to
        // the caller.
        if (!band || layr_append_pool(out, &band) < 0) {
            if (band) pool_free(band);
            return false;
        }
        ++*bands;
        return true;
    });
}

}  // namespace

ShadowParams* shadow_params()
{
    // This is the live record, not a copy: a change made through the pointer is used by the next
    // shadow_apply.
    return &g_params;
}

void shadow_reset_params()
{
    g_params = ShadowParams{nullptr, SHADOW_BLOCK, 0, 0, 0};
}

double shadow_direction(double dx, double dy)
{
    // A component below 1e-8 counts as zero, so nearly upright or level vectors snap to the axis.
    // A zero vector comes out as straight down; the dialog refuses a zero offset before it gets
    // here.
    if (std::fabs(dx) < 1e-8) return dy > 0 ? 1.5707963268 : 4.7123889803850005;
    if (std::fabs(dy) < 1e-8) return dx > 0 ? 0.0 : 3.14159265359;
    return std::atan2(dy, dx);
}

bool shadow_sweep_bands(PathLayer* source, PathLayer* out, int* bands, double dx, double dy)
{
    *bands = 0;
    const double base = shadow_direction(dx, dy);
    // On failure, out keeps the bands of the loops already done and its box is not updated; the
    // caller has to discard it.
    for (int i = 0; i < layr_pool_count(source); ++i)
        if (!loop_bands(layr_pool(source, i), base, dx, dy, out, bands)) return false;
    layr_update_bbox(out);
    return true;
}

PathLayer* shadow_compute(PathLayer* source, double dx, double dy, double distance, int mode)
{
    const double d = std::fabs(distance);
    PathLayer* bands = layr_new(8);
    int count = 0;
    if (!bands || !shadow_sweep_bands(source, bands, &count, dx, dy)) {
        if (bands) layr_free(bands);
        return nullptr;
    }
    // effgeom_unite takes over bands, and effgeom_boolean below takes over both its operands; that
    // is why none of them is freed after these calls. source stays the caller's and is worked on
    // only through clones and offsets.
    PathLayer* swept = effgeom_unite(bands);
    if (!swept) return nullptr;
    if (mode == SHADOW_BLOCK) {
        // Example: a 10 by 10 square moved by (3, 0) sweeps a 3 by 10 band on its right. With gap
        // 0 the whole band remains; with gap 1 the grown square takes 1 mm off and 2 by 10 remain.
        // A gap of 3 or more leaves nothing, which shadow_apply reports as SHADOW_ERR_EMPTY.
        PathLayer* base = d > 0 ? effgeom_offset(source, d) : layr_clone(source);
        if (!base) {
            layr_free(swept);
            return nullptr;
        }
        return effgeom_boolean(swept, base, BOOL_DIFFERENCE);
    }
    PathLayer* shape = layr_clone(source);
    PathLayer* result = shape ? effgeom_boolean(swept, shape, BOOL_UNION) : nullptr;
    // Without a clone the union never ran, so swept still belongs to this function.
    if (!shape) layr_free(swept);
    if (!result || d == 0) return result;
    // The same square with width 2 gets the 13 by 10 union plus a 6 by 6 inner loop. The loop is
    // appended as it is, without another boolean step, and the inner layer is freed separately
    // afterwards.
    PathLayer* inner = effgeom_offset(source, -d);
    if (!inner) {
        layr_free(result);
        return nullptr;
    }
    layr_append_layer(result, inner, 1);
    layr_free(inner);
    layr_update_bbox(result);
    return result;
}

namespace {

// The new black object at the source's position (its points kept from
// there, so that its place reads as the source's and moves with it), the
// only one selected, recorded for undo.
int add_shadow_object(DocContext* doc, PathLayer* layer, const DocObject* source)
{
    ColorSpec black{};
    col_rgb_to_spec(0, &black);
    layr_set_colour(layer, &black);
    // The points become relative to the source's position, which is then handed over as the
    // object's own position, y before x.
    layr_translate(layer, -source->x, -source->y);
    OutlineContainer* c = effgeom_single(layer);
    if (!c) return SHADOW_ERR_GEOMETRY;
    const double position[2] = {source->y, source->x};
    DocObject* o = geo_new_outline_object(doc, c, position);
    if (!o) return SHADOW_ERR_GEOMETRY;
    o->color = 0;
    col_spec_copy(&black, &o->color_spec);
    geo_take_new_object(doc, o, SHADOW_UNDO_ACTION);
    return 0;
}

// Why the selection gets no shadow: 0 when it may have one, -1 without an
// object, else the message that says why.
int refusal(DocContext* doc, DocObject* obj)
{
    if (!doc || !obj) return -1;
    // Tested first, so a fitted text gets its own message even if its mask refuses shadows as
    // well.
    if (obj->flags & (OBJF_FITTED | OBJF_ONPATH)) return SHADOW_MSG_FITTED;
    for (DocObject* o = doc->current_object; o; o = o->chain_next)
        if (o->opmask & OPM_SHADOW) return SHADOW_MSG_REFUSED;
    // A set OPM_SHADOW bit means refusal. obj is tested apart from the selection chain, so it is
    // covered even when it is not in it.
    return (obj->opmask & OPM_SHADOW) ? SHADOW_MSG_REFUSED : 0;
}

bool refused(DocContext* doc, DocObject* obj)
{
    return refusal(doc, obj) != 0;
}

}  // namespace

int shadow_apply(DocContext* doc, DocObject* obj)
{
    // Repeats the command's test without a message, for callers that come here directly.
    if (refused(doc, obj)) return SHADOW_ERR_REFUSED;
    const ShadowParams& p = g_params;
    DocWaitCursor wait(doc);
    PathLayer* loops = effgeom_world_loops(doc, obj);
    PathLayer* shadow = loops ? shadow_compute(loops, p.dx, p.dy, p.distance, p.mode) : nullptr;
    // shadow_compute leaves its source to the caller, so the loops are freed whether or not it
    // succeeded.
    if (loops) layr_free(loops);
    if (!shadow) {
        dlg_message_res(SHADOW_MSG_FAILED);
        return SHADOW_ERR_GEOMETRY;
    }
    if (layr_pool_count(shadow) == 0) {
        layr_free(shadow);
        // The empty result is told only by the return code; no message appears.
        return SHADOW_ERR_EMPTY;
    }
    const int rc = add_shadow_object(doc, shadow, obj);
    if (rc < 0) dlg_message_res(SHADOW_MSG_FAILED);
    return rc;
}

int shadow_command(DocContext* doc, DocObject* obj)
{
    // A selection that gets no shadow is told why (a group, a picture, a
    // text fitted into a shape ...); without an object it is a beep.
    if (const int why = refusal(doc, obj)) {
        if (why > 0)
            dlg_message_res(why);
        else
            xvt_scr_beep();
        return SHADOW_ERR_REFUSED;
    }
    // Must be set before the dialog runs: unit_factor reads the document's unit from it to convert
    // the fields.
    g_params.document = doc;
    if (!dlg_run_modal(DLG_SHADOW, shaddow_dlg_cb, 0)) return SHADOW_ERR_CANCELLED;
    return shadow_apply(doc, obj);
}

// ----------------------------------------------------------------- dialog 156

namespace {

// The dialog's working values, in millimetres whatever unit the fields show. The offset and
// distance reach g_params only through confirm.
struct ShadowWork {
    double dx, dy, distance;
    int radio;  // 0 block, 1 outline
    long timer;
};

// Fields show millimetres times this factor and are read back divided by it: with 0.1, 25 mm shows
// as 2.5. The fallback to 1 keeps the division from meeting zero.
double unit_factor(const ShadowParams& p)
{
    const double f = view_unit_factor(p.document ? p.document->unit : 0);
    return f > 0 ? f : 1.0;
}

void set_label(WINDOW dlg, int radio)
{
    char text[64] = "";
    sys_load_string_n(radio == 0 ? SHADOW_STR_DISTANCE : SHADOW_STR_CONTOUR, text, sizeof text);
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, SHADOW_CTL_DIST_LABEL), text);
}

void check_radio(WINDOW dlg, int radio)
{
    xvt_ctl_set_checked(xvt_win_get_ctl(dlg, SHADOW_CTL_BLOCK), radio == 0);
    xvt_ctl_set_checked(xvt_win_get_ctl(dlg, SHADOW_CTL_OUTLINE), radio == 1);
    set_label(dlg, radio);
}

// Gives null for other controls, and the callers dereference without a test, so pass only the
// three number fields.
double* field_value(ShadowWork* w, int ctl)
{
    switch (ctl) {
    case SHADOW_CTL_DX:
        return &w->dx;
    case SHADOW_CTL_DY:
        return &w->dy;
    case SHADOW_CTL_DISTANCE:
        return &w->distance;
    default:
        return nullptr;
    }
}

void create(WINDOW dlg)
{
    auto* w = effdlg_new_copy<ShadowWork>(dlg, "shaddow_dlg_cb");
    if (!w) return;
    w->dx = g_params.dx;
    w->dy = g_params.dy;
    w->distance = g_params.distance;
    // The radio index runs opposite to the mode values: block is radio 0 but mode 1, outline is
    // radio 1 but mode 0. Convert between them, never assign.
    w->radio = g_params.mode == SHADOW_BLOCK ? 0 : 1;
    check_radio(dlg, w->radio);
    dlg_restore_pos(dlg, DLG_SHADOW);
    const double f = unit_factor(g_params);
    // Relies on the ids of the three number fields being consecutive (6, 7, 8).
    for (int ctl = SHADOW_CTL_DX; ctl <= SHADOW_CTL_DISTANCE; ++ctl) dlg_set_double(dlg, ctl, *field_value(w, ctl) * f);
    w->timer = xvt_timer_create(dlg, 200);
}

void confirm(WINDOW dlg, ShadowWork* w)
{
    g_params.mode = w->radio == 0 ? SHADOW_BLOCK : SHADOW_OUTLINE;
    // One component may be zero, but not both. Each refusal returns before dlg_end_ok, so the
    // dialog stays open for a correction.
    if (w->dx == 0 && w->dy == 0) {
        dlg_message_res(SHADOW_MSG_BAD_OFFSET);
        return;
    }
    // Only the outline kind needs a width; a block shadow with gap 0 is valid. Negative values
    // pass, since shadow_compute takes the absolute value.
    if (w->distance == 0 && g_params.mode == SHADOW_OUTLINE) {
        dlg_message_res(SHADOW_MSG_BAD_CONTOUR);
        return;
    }
    g_params.dx = w->dx;
    g_params.dy = w->dy;
    g_params.distance = w->distance;
    dlg_end_ok(dlg);
}

void on_control(WINDOW dlg, ShadowWork* w, const EVENT* ev)
{
    const int id = ev->v.ctl.id;
    switch (id) {
    case SHADOW_CTL_BLOCK:
    case SHADOW_CTL_OUTLINE:
        // Control 4 gives 0 and control 5 gives 1, so the two ids must stay adjacent and in this
        // order.
        w->radio = id - SHADOW_CTL_BLOCK;
        check_radio(dlg, w->radio);
        break;
    case SHADOW_CTL_DX:
    case SHADOW_CTL_DY:
    case SHADOW_CTL_DISTANCE:
        // While the user types, the text is parsed into the working value; when editing ends, the
        // field is rewritten from that value, so it shows the number that will be used.
        if (dlg_edit_done_event(ev, id))
            dlg_set_double(dlg, id, *field_value(w, id) * unit_factor(g_params));
        else
            *field_value(w, id) = dlg_get_double(dlg, id) / unit_factor(g_params);
        break;
    case SHADOW_CTL_OK:
        confirm(dlg, w);
        break;
    case SHADOW_CTL_CANCEL:
        dlg_end_cancel(dlg);
        break;
    default:
        break;
    }
}

// The pictures show once the dialog does, with the offset's first field
// ready for typing.
void shown(WINDOW dlg, ShadowWork*)
{
    effdlg_select_field(dlg, SHADOW_CTL_DX);
    xvt_dwin_invalidate_rect(dlg, nullptr);
}

void draw_pictures(WINDOW dlg, ShadowWork*)
{
    static const int bitmaps[] = {SHADOW_BITMAP_FIRST, SHADOW_BITMAP_FIRST + 1, SHADOW_BITMAP_FIRST + 2};
    effdlg_draw_pictures(dlg, SHADOW_CTL_PICTURE, bitmaps, 3);
}

constexpr EffdlgStages<ShadowWork> SHADOW_STAGES{.shown = shown, .update = draw_pictures, .control = on_control};

}  // namespace

long shaddow_dlg_cb(WINDOW dlg, EVENT* ev)
{
    // create sets up the working copy that the stage functions then receive as their ShadowWork.
    return effdlg_event(dlg, ev, DLG_SHADOW, create, SHADOW_STAGES);
}
