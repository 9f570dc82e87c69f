// Slicing. Stages: the frame of the object (slice_frame_of), the pattern
// of the chosen row (the generators, through slice_put_point and
// slice_circle), the object cut by the pattern (slice_generate) and the
// replacement in one undo list (slice_apply).
#include "tools/slice.h"

#include "core/dlg.h"
#include "platform/draw/dc.h"
#include "document/object.h"
#include "document/undo.h"
#include "document/waitcursor.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/layerops.h"
#include "geometry/pool.h"
#include "tools/effdlg.h"
#include "tools/effgeom.h"
#include "tools/effobj.h"
#include "document/doccontext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace {

// Cuts an object's outline with a layer of closed shapes and replaces the object by the result,
// optionally adding a second object in another colour. A SliceFrame taken from the current object
// and a SliceSettings go to the row's generator, which fills a PathLayer; slice_generate then runs
// the boolean operations and slice_apply hands the containers over as one replacement. The dialog
// edits a working copy of the settings, previews through the same generators and writes back on
// confirmation. Layers and containers are freed by hand, so each early return has to release what
// it holds.
constexpr double DEG = 0.017453292519;
constexpr double TWO_PI = 6.28318530718;
constexpr double PARAM_LIMIT = 1000;
constexpr int STR_GAP_TOO_WIDE = 2380;  // "Der Abstand R ist zu groß für dieses Muster."
constexpr int CIRCLE_SECTIONS = 32;

// Shared by all runs of the command. The row of -1 makes the dialog's create choose row 0 and load
// its defaults.
SliceSettings g_settings{-1, {0}, 0, 0, 0, SLICE_FIRST_COLOUR, {}};

// Counter-clockwise for positive alpha with y upwards, about the object's position and not the
// centre of its box. At 90 degrees a point 1 to the right of the position lands 1 above it.
SliceTransform rotation_about(const SliceFrame* f, double alpha)
{
    const double c = std::cos(alpha), s = std::sin(alpha);
    return SliceTransform{c, -s, s, c, f->x, f->y};
}

// The checks every generator makes first: n below 2 (stripes and rings),
// then any of parameters 1 to 7 above the limit.
int check_params(const SliceSettings* s, bool with_count)
{
    if (with_count && s->params[0] < 2) return SLICE_ERR_PARAM;
    for (int i = 1; i < SLICE_PARAMS; ++i)
        if (s->params[i] > PARAM_LIMIT) return SLICE_ERR_PARAM - i;
    return 0;
}

// Takes corners in frame coordinates; slice_put_point applies the transform. The first corner is
// repeated at the end, so four corners become five points. The list must not be empty, since its
// first element is read again.
void closed_shape(PathLayer* pattern, const SliceTransform* t, std::initializer_list<std::pair<double, double>> pts)
{
    int32_t code = PT_MOVE;
    for (auto [x, y] : pts) {
        slice_put_point(pattern, t, code, x, y);
        code = PT_LINE;
    }
    slice_put_point(pattern, t, PT_LINE, pts.begin()->first, pts.begin()->second);
}

// Stripes run along x in an unrotated system and are turned into place by the transform.
// Parameters in order: count, angle, start and end in percent of the extent J, first and last
// stripe width in percent of the pitch, and the ratio by which the pitch grows.
int gen_stripes(const SliceFrame* f, const SliceSettings* s, int flags, PathLayer** pattern)
{
    if (int rc = check_params(s, true)) return rc;
    const double* p = s->params;
    const double w = f->right - f->left, h = f->top - f->bottom, R = s->gap;
    const double theta = p[1] * DEG;
    const double alpha = (flags & SLICE_NO_ROTATION ? 0 : f->rotation * DEG) + theta;
    // Extent of the box at right angles to the stripes. At 0 degrees this is simply the height h,
    // at 90 degrees the width w.
    const double J = std::fabs(std::sin(theta) * w) + std::cos(theta) * h;
    double M = p[2] * 0.01;
    const double O = (p[3] * 0.01 - M) * J;
    // Seen along a positive angle, the box's lower right corner lies w * sin(theta) below its
    // lower left one, so the first stripe starts that much lower. Dividing by J is undone when
    // base multiplies M by J.
    if (p[1] > 0) M -= w * std::sin(theta) / J;
    // Overhang at both ends, so that turned stripes still reach across the box. The 0.05 keeps
    // some of it at angle 0: with w = 100 and J = 92 the stripes stick out by 5 on each side.
    const double Q = (std::fabs(std::sin(theta)) + 0.05) * std::max(w, J);
    const double xl = f->left - Q, xr = f->right + Q;
    if (2 * R >= xr - xl) return SLICE_ERR_GAP;
    const int count = int(p[0]);
    const double dz = (p[6] - 1) / (count - 1), dw = (p[5] * 0.01 - p[4] * 0.01) / count;
    // Solves for the pitch that makes count stripes fill the span O, the last one counted with its
    // width only. With the defaults and h = 92, O is 73.6 and the divisor 10 - 0.8 = 9.2, so unit
    // is 8 and a stripe 1.6 high. The last stripe then starts at 9.2 + 9 * 8 = 81.2 and ends at
    // 82.8, which is 90 % of h.
    const double unit = O / ((p[6] + 1) * 0.5 * count - (1 - p[5] * 0.01));
    for (int i = 0; i < count; ++i)
        if (R >= unit - unit * (i * dw + p[4] * 0.01)) return SLICE_ERR_GAP;
    // All refusals for parameters and gap come before this line, so a refused or check-only run
    // leaves the caller's pattern untouched.
    if (flags & SLICE_CHECK_ONLY) return 0;
    if (slice_reset_pattern(pattern) < 0) return SLICE_ERR_LAYER;
    const SliceTransform t = rotation_about(f, alpha);
    double base = f->bottom + J * M;
    for (int i = 0; i < count; ++i) {
        const double height = unit * (i * dw + p[4] * 0.01);
        // The gap widens the stripe at its lower and upper edge only; base itself stays unwidened,
        // so the spacing does not depend on R.
        closed_shape(*pattern, &t, {{xl, base - R}, {xl, base + height + R}, {xr, base + height + R}, {xr, base - R}});
        // The step grows linearly up to p[6] times unit. With ratio 2 and 10 stripes dz is 1/9, so
        // the first step is 10/9 of unit and the ninth, the last one that places a stripe, is 2 *
        // unit.
        base += unit * (1 + (i + 1) * dz);
    }
    return 0;
}

// Rings about a centre given in percent of the box. Parameters in order: count, centre x and y,
// start and end of the radius range in percent, first and last ring width in percent of the pitch,
// and the pitch ratio. Pitch and steps follow the same scheme as in gen_stripes, along the radius.
int gen_rings(const SliceFrame* f, const SliceSettings* s, int flags, PathLayer** pattern)
{
    if (int rc = check_params(s, true)) return rc;
    if (flags & SLICE_CHECK_ONLY) return 0;
    const double* p = s->params;
    const double w = f->right - f->left, h = f->top - f->bottom, R = s->gap;
    const double cx = f->left + p[1] * 0.01 * w, cy = f->bottom + p[2] * 0.01 * h;
    // The radius range is measured to the four corners of the box: the farthest one gives rmax,
    // the nearest one rmin.
    double rmin = 1e300, rmax = 0;
    for (double x : {f->left, f->right})
        for (double y : {f->bottom, f->top}) {
            const double d = std::hypot(x - cx, y - cy);
            rmin = std::min(rmin, d);
            rmax = std::max(rmax, d);
        }
    // With the centre strictly inside the box the rings start at the centre itself and not at the
    // nearest corner.
    if (p[1] * 0.01 > 0 && p[1] * 0.01 < 1 && p[2] * 0.01 > 0 && p[2] * 0.01 < 1) rmin = 0;
    const double range = rmax - rmin;
    const int count = int(p[0]);
    const double dz = (p[7] - 1) / (count - 1), dw = (p[6] * 0.01 - p[5] * 0.01) / count;
    double r = rmin + p[3] * 0.01 * range;
    // With the defaults and a range of 42 the divisor is 5 - 0.8 = 4.2, so unit is 42 * 0.9 / 4.2
    // = 9 and each ring 1.8 wide. The rings start at 0, 9, 18, 27 and 36, and the last ends at
    // 37.8, 90 % of the range.
    const double unit = range * (p[4] * 0.01 - p[3] * 0.01) / ((p[7] + 1) * 0.5 * count - (1 - p[6] * 0.01));
    if (slice_reset_pattern(pattern) < 0) return SLICE_ERR_LAYER;
    const SliceTransform t = rotation_about(f, flags & SLICE_NO_ROTATION ? 0 : f->rotation * DEG);
    for (int i = 0; i < count; ++i) {
        // A ring starting at the centre has no inner circle and becomes a full disc. Otherwise the
        // inner circle runs against the outer one, and the gap moves both edges outwards from the
        // ring's own band.
        if (r > 0.001) slice_circle(&t, cx, cy, r - R, CIRCLE_SECTIONS, *pattern);
        slice_circle(&t, cx, cy, r + (i * dw + p[5] * 0.01) * unit + R, -CIRCLE_SECTIONS, *pattern);
        r += unit * (1 + (i + 1) * dz);
    }
    return 0;
}

// Rows 2 and 3: the cut across the height (type 503) or the width (504).
int gen_straight(const SliceFrame* f, const SliceSettings* s, int flags, PathLayer** pattern)
{
    if (int rc = check_params(s, false)) return rc;
    if (flags & SLICE_CHECK_ONLY) return 0;
    if (slice_reset_pattern(pattern) < 0) return SLICE_ERR_LAYER;
    const double w = f->right - f->left, h = f->top - f->bottom, m = 0.05 * w;
    // Start and end of the cutting line in percent, along the width for row 3 and along the height
    // for row 2.
    const double sp = s->params[0] * 0.01, ep = s->params[1] * 0.01;
    const SliceTransform t = rotation_about(f, flags & SLICE_NO_ROTATION ? 0 : f->rotation * DEG);
    // Row 3 takes the part left of a line from the bottom to the top, row 2 the part below a line
    // from left to right. The ends of the line lie on the margin, not on the box: with w = 100 and
    // 40/60 the row 3 line goes from left + 40 at bottom - 5 to left + 60 at top + 5.
    if (s->pattern == 3)
        closed_shape(*pattern, &t,
                     {{f->left - m, f->bottom - m},
                      {f->left - m, f->top + m},
                      {f->left + ep * w, f->top + m},
                      {f->left + sp * w, f->bottom - m}});
    else
        closed_shape(*pattern, &t,
                     {{f->left - m, f->bottom - m},
                      {f->left - m, f->bottom + sp * h},
                      {f->right + m, f->bottom + ep * h},
                      {f->right + m, f->bottom - m}});
    return 0;
}

// Takes the area below a line with one kink: the first two parameters are the line's heights at
// the left and right margin, the next two the position of the kink, all in percent of the box.
int gen_bent(const SliceFrame* f, const SliceSettings* s, int flags, PathLayer** pattern)
{
    if (int rc = check_params(s, false)) return rc;
    if (flags & SLICE_CHECK_ONLY) return 0;
    if (slice_reset_pattern(pattern) < 0) return SLICE_ERR_LAYER;
    const double w = f->right - f->left, h = f->top - f->bottom, m = 0.02 * w;
    const double* p = s->params;
    const SliceTransform t = rotation_about(f, flags & SLICE_NO_ROTATION ? 0 : f->rotation * DEG);
    closed_shape(*pattern, &t,
                 {{f->left - m, f->bottom - m},
                  {f->left - m, f->bottom + p[0] * 0.01 * h},
                  {f->left + p[2] * 0.01 * w, f->bottom + p[3] * 0.01 * h},
                  {f->right + m, f->bottom + p[1] * 0.01 * h},
                  {f->right + m, f->bottom - m}});
    return 0;
}

// The index is the stored pattern number and the scroll bar position. Moving a row also needs a
// change in gen_straight, which tells its two rows apart by the number 3. Unused slots have the
// label -1 and the default 0, which passes check_params.
const SlicePatternRow kRows[SLICE_ROWS] = {
    {gen_stripes, 501, {6001, 6011, 6002, 6003, 6004, 6006, 6010, -1}, {10, 0, 10, 90, 20, 20, 1, 0}},
    {gen_rings, 502, {6001, 6007, 6008, 6002, 6003, 6004, 6006, 6010}, {5, 50, 50, 0, 90, 20, 20, 1}},
    {gen_straight, 503, {6002, 6003, -1, -1, -1, -1, -1, -1}, {40, 60, 0, 0, 0, 0, 0, 0}},
    {gen_straight, 504, {6002, 6003, -1, -1, -1, -1, -1, -1}, {40, 60, 0, 0, 0, 0, 0, 0}},
    {gen_bent, 505, {6002, 6003, 6007, 6008, -1, -1, -1, -1}, {30, 45, 40, 65, 0, 0, 0, 0}},
};

// The layer's loops with curves flattened, oriented by nesting.
PathLayer* prepared(PathLayer* pattern)
{
    // Works on a copy, because the caller's pattern is needed again for the next layer or the
    // second colour. The caller owns the result.
    PathLayer* p = layr_clone(pattern);
    if (p && !effgeom_flatten_orient(p)) {
        layr_free(p);
        return nullptr;
    }
    return p;
}

// Each layer of the outline cut by the pattern (op), empty layers left out.
OutlineContainer* cut_layers(OutlineContainer* c, PathLayer* pattern, int32_t op)
{
    // The result may hold no layers at all when the cut leaves nothing; that is a success, and
    // null alone means failure.
    OutlineContainer* out = cnta_new(cnta_layer_count(c) + 1);
    for (int l = 0; out && l < cnta_layer_count(c); ++l) {
        ColorSpec colour{};
        layr_get_colour(cnta_layer(c, l), &colour);
        PathLayer* a = layr_clone(cnta_layer(c, l));
        // A new prepared copy for each layer, since the boolean operation uses up its operands.
        PathLayer* b = a ? prepared(pattern) : nullptr;
        PathLayer* r = a && b ? effgeom_boolean(a, b, op) : nullptr;
        if (!r) {
            // Once both operands were handed to effgeom_boolean they are no longer freed here;
            // only a left without its partner still belongs to this loop.
            if (a && !b) layr_free(a);
            cnta_free(out);
            return nullptr;
        }
        // The colour is read from the source layer and set again on the result, so each layer
        // keeps its own.
        layr_set_colour(r, &colour);
        if (layr_pool_count(r) == 0 || cnta_append_layer(out, &r) < 0) layr_free(r);
    }
    return out;
}

// The second colour's area: the object's loops in one layer with the
// holes of the first level filled, inside the pattern.
OutlineContainer* second_colour(OutlineContainer* c, PathLayer** pattern, const SliceSettings* s,
                                const SliceFrame* frame)
{
    PathLayer* all = layr_new(8);
    for (int l = 0; all && l < cnta_layer_count(c); ++l) layr_append_layer(all, cnta_layer(c, l), 0);
    if (!all) return nullptr;
    LayerRequest rq{LAYRO_ORIENT, all};
    layr_orient(&rq, EFFGEOM_LOOP_TOLERANCE);
    // Backwards, because removing a loop moves the later ones down by one and a forward walk would
    // skip a loop.
    for (int i = layr_pool_count(all) - 1; i >= 0; --i)
        if (layr_pool(all, i)->level == 1) {
            pool_free(layr_pool(all, i));
            layr_remove_pools(all, i, 1);
        }
    // The first colour was cut with the widened shapes. Here the pattern is made again with gap 0,
    // so a strip of width R stays free between the colours. This replaces the caller's layer, so
    // the first cut must be finished by now.
    if (s->gap != 0) {
        SliceSettings plain = *s;
        plain.gap = 0;
        if (slice_run_generator(frame, &plain, 0, pattern) != 0) {
            layr_free(all);
            return nullptr;
        }
    }
    ColorSpec colour = s->colour_spec;
    // A spec without a name counts as not set and is derived from the low 24 bits of the packed
    // colour.
    if (!colour.name[0]) col_rgb_to_spec(s->colour & 0xFFFFFF, &colour);
    layr_set_colour(all, &colour);
    OutlineContainer* one = effgeom_single(all);
    if (!one) return nullptr;
    OutlineContainer* out = cut_layers(one, *pattern, BOOL_INTERSECTION);
    cnta_free(one);
    return out;
}

}  // namespace

SliceSettings* slice_settings()
{
    return &g_settings;
}

void slice_reset_settings()
{
    g_settings = SliceSettings{-1, {0}, 0, 0, 0, SLICE_FIRST_COLOUR, {}};
}

const SlicePatternRow* slice_pattern_row(int row)
{
    return row >= 0 && row < SLICE_ROWS ? &kRows[row] : nullptr;
}

// A row outside the table, such as the initial -1, gives the same code as a bad parameter 0.
int slice_run_generator(const SliceFrame* frame, const SliceSettings* s, int flags, PathLayer** pattern)
{
    const SlicePatternRow* row = slice_pattern_row(s->pattern);
    return row ? row->generator(frame, s, flags, pattern) : SLICE_ERR_PARAM;
}

// The box comes from the outline in world coordinates, while position and rotation are copied from
// the object. On failure the output is not written.
bool slice_frame_of(DocContext* doc, SliceFrame* out)
{
    DocObject* obj = doc ? doc->current_object : nullptr;
    OutlineContainer* c = obj ? effgeom_world_outline(doc, obj) : nullptr;
    if (!c) return false;
    DRect box{};
    cnta_query(c, CNTAQ_BBOX, &box);
    cnta_free(c);
    *out = SliceFrame{box.top, box.left, box.bottom, box.right, obj->x, obj->y, obj->rotation};
    return true;
}

void slice_put_point(PathLayer* pattern, const SliceTransform* t, int32_t code, double x, double y)
{
    const double dx = x - t->cx, dy = y - t->cy;
    PathPoint p{code, t->cx + t->a * dx + t->b * dy, t->cy + t->c * dx + t->d * dy};
    const int n = layr_pool_count(pattern);
    // A layer without any path starts one whatever the code says, so the append below always finds
    // a last pool. The stored code is then set to a plain PT_MOVE, dropping further bits.
    if ((code & 7) == PT_MOVE || n == 0) {
        PointPool* pool = pool_new(8);
        if (!pool) return;
        p.code = PT_MOVE;
        pool_append_point(pool, &p);
        // The pool passes to the layer on success; after a failed append it is still owned here.
        if (layr_append_pool(pattern, &pool) < 0) pool_free(pool);
        return;
    }
    pool_append_point(layr_pool(pattern, n - 1), &p);
}

int slice_reset_pattern(PathLayer** pattern)
{
    // The new layer is made before the old one is freed, so on failure the caller keeps a valid
    // pattern.
    PathLayer* fresh = layr_new(8);
    if (!fresh) return SLICE_ERR_LAYER;
    if (*pattern) layr_free(*pattern);
    *pattern = fresh;
    return 0;
}

// For n = 32 this writes 34 points: the start at angle 0, 32 spline points and the start again as
// closing line. The sign of n goes into the step and so sets the direction; n must not be 0.
void slice_circle(const SliceTransform* t, double cx, double cy, double r, int n, PathLayer* pattern)
{
    const double step = TWO_PI / n;
    const int last = std::abs(n) + 1;
    for (int i = 0; i <= last; ++i) {
        // The spline points sit at half steps, 5.625, 16.875 up to 354.375 degrees for 32
        // sections, so the start point lies midway between the first and the last of them.
        const double a = i == 0 || i == last ? 0 : (i - 0.5) * step;
        const int32_t code = i == 0 ? PT_MOVE : i == last ? PT_LINE : PT_SPLINE;
        slice_put_point(pattern, t, code, cx + r * std::cos(a), cy + r * std::sin(a));
    }
}

int slice_generate(DocContext* doc, DocObject* obj, PathLayer** pattern, const SliceSettings* s,
                   OutlineContainer** first, OutlineContainer** second)
{
    *first = *second = nullptr;
    SliceFrame frame{};
    OutlineContainer* c = effgeom_world_outline(doc, obj);
    // The frame belongs to the document's current object while the outline is that of obj, so
    // callers pass the current object for the pattern to fit.
    if (!c || !slice_frame_of(doc, &frame)) {
        if (c) cnta_free(c);
        return SLICE_ERR_GEOMETRY;
    }
    *first = cut_layers(c, *pattern, s->invert ? BOOL_INTERSECTION : BOOL_DIFFERENCE);
    // Must follow the first cut, as second_colour may exchange the pattern for one without the
    // gap.
    if (*first && s->bicolor) {
        *second = second_colour(c, pattern, s, &frame);
        // All or nothing: without the second area the first is dropped too, and the caller gets
        // two null containers with the error.
        if (!*second) {
            cnta_free(*first);
            *first = nullptr;
        }
    }
    cnta_free(c);
    return *first ? 1 : SLICE_ERR_GEOMETRY;
}

namespace {

// One locked object anywhere in the selection chain refuses the whole command. The object itself
// is tested as well, in case it is not part of that chain.
bool refused(DocContext* doc, DocObject* obj)
{
    if (!doc || !obj || (obj->flags & (OBJF_FITTED | OBJF_ONPATH))) return true;
    for (DocObject* o = doc->current_object; o; o = o->chain_next)
        if (o->opmask & OPM_SLICE) return true;
    return (obj->opmask & OPM_SLICE) != 0;
}

}  // namespace

int slice_apply(DocContext* doc, DocObject* obj, const SliceSettings* s)
{
    if (refused(doc, obj)) return SLICE_ERR_REFUSED;
    DocWaitCursor wait(doc);
    SliceFrame frame{};
    PathLayer* pattern = nullptr;
    if (!slice_frame_of(doc, &frame)) return SLICE_ERR_GEOMETRY;
    if (int rc = slice_run_generator(&frame, s, 0, &pattern)) {
        if (pattern) layr_free(pattern);
        return rc;
    }
    OutlineContainer* first = nullptr;
    OutlineContainer* second = nullptr;
    const int rc = slice_generate(doc, obj, &pattern, s, &first, &second);
    // Freed only after slice_generate, which gets the address because it may have put another
    // layer in its place.
    layr_free(pattern);
    if (rc < 0) {
        dlg_message_res(EFFECT_MSG_FAILED);
        return rc;
    }
    // Shapes that cover the whole object, or miss it when inverted, leave an empty container. It
    // becomes null, so that no object without contours is passed on.
    if (cnta_layer_count(first) == 0) {
        cnta_free(first);
        first = nullptr;
    }
    if (second && cnta_layer_count(second) == 0) {
        cnta_free(second);
        second = nullptr;
    }
    // A stand-alone model that carries only the second colour; the first result is modelled on the
    // object being replaced.
    DocObject like{};
    like.color = uint32_t(s->colour);
    like.color_spec = s->colour_spec;
    if (!like.color_spec.name[0]) col_rgb_to_spec(s->colour & 0xFFFFFF, &like.color_spec);
    effobj_replace(doc, SLICE_ACT, {obj}, {{first, obj}, {second, &like}}, effobj_below(obj));
    return 0;
}

// ----------------------------------------------------------------- command

namespace {

// Lives on the stack of slice_command for the modal run. The settings go in and out; the pattern
// is a scratch layer that previews and the confirmation reuse.
struct SliceDialogData {
    DocContext* doc;
    SliceSettings settings;
    PathLayer* pattern;
};

}  // namespace

int slice_command(DocContext* doc, DocObject* obj)
{
    if (refused(doc, obj)) {
        xvt_scr_beep();
        return SLICE_ERR_REFUSED;
    }
    SliceDialogData data{doc, g_settings, nullptr};
    const int ok = dlg_run_modal(DLG_SLICE, slice_dlg_cb, reinterpret_cast<long>(&data));
    g_settings = data.settings;
    // The dialog's layer may come from a preview without rotation, so it is dropped and
    // slice_apply builds its own.
    if (data.pattern) layr_free(data.pattern);
    if (!ok) return SLICE_ERR_CANCELLED;
    return slice_apply(doc, obj, &g_settings);
}

// ----------------------------------------------------------------- preview

namespace {

// Maps world millimetres to pixels. Screen y grows downwards, so y is measured up from the
// rectangle's bottom: with bottom 100, scale 2 and no offset, 10 above the lower edge of the
// drawing lands at 78.
struct PreviewMap {
    double scale, off_x, off_y, left, bottom;
    RCT rect;
    double x(double wx) const { return rect.left + off_x + (wx - left) * scale + 2; }
    double y(double wy) const { return rect.bottom - (off_y + (wy - bottom) * scale + 2); }
};

// Joins the points by straight lines whatever their codes, which is why slice_preview passes a
// flattened pattern. All loops go into one path, so that the even-odd rule can leave holes open.
void add_layer_path(cairo_t* cr, PathLayer* layer, const PreviewMap& m)
{
    for (int i = 0; i < layr_pool_count(layer); ++i) {
        PointPool* p = layr_pool(layer, i);
        const PathPoint* pts = pool_points(p);
        for (int k = 0; k < pool_point_count(p); ++k)
            k == 0 ? cairo_move_to(cr, m.x(pts[k].x), m.y(pts[k].y)) : cairo_line_to(cr, m.x(pts[k].x), m.y(pts[k].y));
        cairo_close_path(cr);
    }
}

void draw_preview(WINDOW dlg, OutlineContainer* obj, PathLayer* pattern, bool invert)
{
    WINDOW area = xvt_win_get_ctl(dlg, SLICE_CTL_PREVIEW_AREA);
    DrawDC* dc = area ? dc_for_window(dlg) : nullptr;
    if (!dc) return;
    PreviewMap m{};
    xvt_vobj_get_outer_rect(area, &m.rect);
    cairo_t* cr = cairo_create(dc_surface(dc));
    cairo_rectangle(cr, m.rect.left, m.rect.top, m.rect.right - m.rect.left, m.rect.bottom - m.rect.top);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    RCT r = m.rect;
    r.top += 4, r.left += 4, r.bottom -= 4, r.right -= 4;
    m.rect = r;
    DRect box{};
    cnta_query(obj, CNTAQ_BBOX, &box);
    // The lower limit keeps the scale finite for an outline without width or height.
    const double bw = std::max(box.right - box.left, 1e-6), bh = std::max(box.top - box.bottom, 1e-6);
    const double rw = r.right - r.left - 4, rh = r.bottom - r.top - 4;
    // The smaller ratio fits both directions. An area 208 pixels wide leaves 200 after the border
    // and 196 for the drawing, so 98 mm allow a scale of 2.
    m.scale = std::min(rw / bw, rh / bh);
    m.off_x = std::trunc((rw - bw * m.scale) / 2);
    m.off_y = std::trunc((rh - bh * m.scale) / 2);
    m.left = box.left;
    m.bottom = box.bottom;
    for (int l = 0; l < cnta_layer_count(obj); ++l) {
        PathLayer* layer = cnta_layer(obj, l);
        ColorSpec c{};
        layr_get_colour(layer, &c);
        int32_t rgb = 0;
        col_spec_to_rgb(&c, &rgb);
        const uint32_t near = dc_nearest_colour(dc, uint32_t(rgb) & 0xFFFFFF);
        cairo_set_source_rgb(cr, ((near >> 16) & 0xFF) / 255.0, ((near >> 8) & 0xFF) / 255.0, (near & 0xFF) / 255.0);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        add_layer_path(cr, layer, m);
        cairo_fill(cr);
    }
    // The pattern blanks out its shapes (or, inverted, all outside them).
    add_layer_path(cr, pattern, m);
    // One more rectangle around everything flips the parity: points inside a shape now count twice
    // and keep the drawing, points outside count once and turn white.
    if (invert) cairo_rectangle(cr, r.left - 2, r.top - 2, r.right - r.left + 4, r.bottom - r.top + 4);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
    // The rectangle was shrunk by 4 on each side above, so this reports the full preview area
    // again.
    dc_changed(dc, m.rect.left - 4, m.rect.top - 4, m.rect.right + 4, m.rect.bottom + 4);
    dc_free(dc);
}

}  // namespace

int slice_preview(WINDOW dlg, DocContext* doc, const SliceSettings* s, PathLayer** pattern)
{
    SliceFrame frame{};
    if (!slice_frame_of(doc, &frame)) return SLICE_ERR_GEOMETRY;
    // Checks first, so that bad input is refused before the outline is built and while the last
    // pattern still stands.
    if (int rc = slice_run_generator(&frame, s, SLICE_CHECK_ONLY, pattern)) return rc;
    OutlineContainer* obj = effgeom_world_outline(doc, doc->current_object);
    if (!obj) return SLICE_ERR_GEOMETRY;
    // Without the object's rotation the pattern lies over the unrotated
    // drawing.
    const int rc = slice_run_generator(&frame, s, SLICE_NO_ROTATION, pattern);
    PathLayer* flat = rc == 0 ? prepared(*pattern) : nullptr;
    if (flat) {
        draw_preview(dlg, obj, flat, s->invert != 0);
        layr_free(flat);
    }
    cnta_free(obj);
    return rc;
}

// ----------------------------------------------------------------- dialog 167

namespace {

// Edits happen here and reach the caller's settings only through confirm, so cancelling loses
// them.
struct SliceWork {
    SliceDialogData* data;
    SliceSettings s;  // the working settings
    long timer;
};

// Needs a valid row, which create guarantees before the first call.
void write_fields(WINDOW dlg, SliceWork* w)
{
    const SlicePatternRow* row = slice_pattern_row(w->s.pattern);
    for (int i = 0; i < SLICE_PARAMS; ++i)
        if (row->labels[i] != -1) dlg_set_double(dlg, SLICE_CTL_PARAM + i, w->s.params[i]);
    dlg_set_double(dlg, SLICE_CTL_GAP, w->s.gap);
}

// Brings the controls in line with the row. Unused slots lose label and text and are disabled; the
// invalidation at the end makes the picture of the new row appear.
void refresh_labels(WINDOW dlg, SliceWork* w)
{
    const SlicePatternRow* row = slice_pattern_row(w->s.pattern);
    xvt_sbar_set_pos(xvt_win_get_ctl(dlg, SLICE_CTL_ROW), WC_HSCROLL, w->s.pattern);
    for (int i = 0; i < SLICE_PARAMS; ++i) {
        char text[64] = "";
        const bool used = row->labels[i] != -1;
        if (used) sys_load_string_n(row->labels[i], text, sizeof text);
        xvt_vobj_set_title(xvt_win_get_ctl(dlg, SLICE_CTL_LABEL + i), text);
        xvt_vobj_set_enabled(xvt_win_get_ctl(dlg, SLICE_CTL_PARAM + i), used);
        if (!used) xvt_vobj_set_title(xvt_win_get_ctl(dlg, SLICE_CTL_PARAM + i), "");
    }
    write_fields(dlg, w);
    effdlg_select_field(dlg, SLICE_CTL_PARAM);
    xvt_dwin_invalidate_rect(dlg, nullptr);
}

void refresh_bicolor(WINDOW dlg, SliceWork* w)
{
    xvt_ctl_set_checked(xvt_win_get_ctl(dlg, SLICE_CTL_BICOLOR), w->s.bicolor);
    xvt_vobj_set_enabled(xvt_win_get_ctl(dlg, SLICE_CTL_COLOUR), w->s.bicolor);
    xvt_vobj_set_enabled(xvt_win_get_ctl(dlg, SLICE_CTL_GAP), w->s.bicolor);
}

void take_defaults(SliceWork* w)
{
    const SlicePatternRow* row = slice_pattern_row(w->s.pattern);
    for (int i = 0; i < SLICE_PARAMS; ++i) w->s.params[i] = row->defaults[i];
}

// The field of an error code (12 + i for parameter i, 30 for the gap) with
// the reason, and a beep.
void show_error(WINDOW dlg, const SliceWork* w, int rc)
{
    xvt_scr_beep();
    // Parameter codes map straight to control ids: -1003 gives 1003 - 988 = 15, the field of
    // parameter 3.
    const int ctl = rc == SLICE_ERR_GAP ? SLICE_CTL_GAP : -rc - 988;
    if (ctl == SLICE_CTL_GAP) {
        dlg_refuse(dlg, ctl, STR_GAP_TOO_WIDE);
    } else if (ctl >= SLICE_CTL_PARAM && ctl < int(SLICE_CTL_PARAM) + int(SLICE_PARAMS)) {
        // Parameter 0 is refused for being below 2, the others for exceeding PARAM_LIMIT.
        const bool count = ctl == SLICE_CTL_PARAM && w->s.params[0] < 2;
        dlg_refuse(dlg, ctl, count ? DLG_WHY_AT_LEAST : DLG_WHY_AT_MOST,
                   dlg_limit_text(count ? 2 : PARAM_LIMIT).c_str());
    }
}

void create(WINDOW dlg)
{
    auto* data = reinterpret_cast<SliceDialogData*>(xvt_vobj_get_data(dlg));
    auto* w = effdlg_new_copy<SliceWork>(dlg, "slice_dlg_cb");
    if (!w) return;
    w->data = data;
    w->s = data->settings;
    if (w->s.pattern < 0 || w->s.pattern >= SLICE_ROWS) {
        w->s.pattern = 0;
        take_defaults(w);
    }
    xvt_ctl_set_checked(xvt_win_get_ctl(dlg, SLICE_CTL_INVERT), w->s.invert);
    xvt_sbar_set_range(xvt_win_get_ctl(dlg, SLICE_CTL_ROW), WC_HSCROLL, 0, SLICE_ROWS - 1);
    dlg_restore_pos(dlg, DLG_SLICE);
    refresh_labels(dlg, w);
    refresh_bicolor(dlg, w);
    w->timer = xvt_timer_create(dlg, 200);
}

void confirm(WINDOW dlg, SliceWork* w)
{
    SliceFrame frame{};
    const int rc = slice_frame_of(w->data->doc, &frame) ? slice_run_generator(&frame, &w->s, 0, &w->data->pattern)
                                                        : SLICE_ERR_GEOMETRY;
    // Codes from -1000 down blame a field, so the dialog stays open for a correction. Other
    // failures close it without the OK mark, and slice_command then returns as if cancelled.
    if (rc < -999) {
        show_error(dlg, w, rc);
        return;
    }
    w->data->settings = w->s;
    if (rc == 0) dlg_mark_ok();
    xvt_vobj_destroy(dlg);
}

void choose_colour(WINDOW dlg, SliceWork* w)
{
    COLOR c = COLOR(0x01000000u | (uint32_t(w->s.colour) & 0xFFFFFFu));
    if (!xvt_dm_post_color_sel(dlg, &c)) return;
    w->s.colour = int32_t(uint32_t(c) & 0xFFFFFFu);
    // Spec and packed colour must change together: the slice uses the spec whenever it has a name,
    // and an old one would win over the new choice.
    col_rgb_to_spec(w->s.colour, &w->s.colour_spec);
    if (!w->timer) w->timer = xvt_timer_create(dlg, 200);
}

void field(WINDOW dlg, SliceWork* w, const EVENT* ev)
{
    const int id = ev->v.ctl.id;
    // The parameter fields have consecutive ids, so control 15 is params[3]. on_control admits no
    // ids outside the range.
    double* v = id == SLICE_CTL_GAP ? &w->s.gap : &w->s.params[id - SLICE_CTL_PARAM];
    // While typing, the value is read from the field; when editing ends, the stored number is
    // written back so that the text shows what is really used.
    if (dlg_edit_done_event(ev, id))
        dlg_set_double(dlg, id, *v);
    else
        *v = dlg_get_double(dlg, id);
}

void on_control(WINDOW dlg, SliceWork* w, const EVENT* ev)
{
    const int id = ev->v.ctl.id;
    // The casts avoid arithmetic between two different enumerations, which C++20 deprecates.
    if ((id >= SLICE_CTL_PARAM && id < int(SLICE_CTL_PARAM) + int(SLICE_PARAMS)) || id == SLICE_CTL_GAP)
        return field(dlg, w, ev);
    switch (id) {
    case SLICE_CTL_INVERT:
        w->s.invert = !w->s.invert;
        xvt_ctl_set_checked(xvt_win_get_ctl(dlg, SLICE_CTL_INVERT), w->s.invert);
        break;
    case SLICE_CTL_BICOLOR:
        w->s.bicolor = !w->s.bicolor;
        refresh_bicolor(dlg, w);
        break;
    case SLICE_CTL_COLOUR:
        choose_colour(dlg, w);
        break;
    case SLICE_CTL_DEFAULTS:
        take_defaults(w);
        break;
    case SLICE_CTL_PREVIEW:
        // Only codes that belong to a field are shown; other failures leave the preview as it is.
        if (int rc = slice_preview(dlg, w->data->doc, &w->s, &w->data->pattern); rc < -999) show_error(dlg, w, rc);
        break;
    case SLICE_CTL_OK:
        confirm(dlg, w);
        break;
    case SLICE_CTL_CANCEL:
        dlg_end_cancel(dlg);
        break;
    default:
        break;
    }
}

void on_scroll(WINDOW dlg, SliceWork* w, const EVENT* ev)
{
    int row = w->s.pattern;
    const SCROLL_CONTROL what = ev->v.ctl.ci.v.scroll.what;
    if (what == SC_LINE_DOWN || what == SC_PAGE_DOWN) row = std::min(row + 1, int(SLICE_ROWS) - 1);
    if (what == SC_LINE_UP || what == SC_PAGE_UP) row = std::max(row - 1, 0);
    // At either end of the table the row does not change, and returning here keeps the values
    // already typed.
    if (row == w->s.pattern) return;
    w->s.pattern = row;
    // The slots mean something else in each row, so the old numbers cannot be carried over. Gap,
    // inversion and colours stay.
    take_defaults(w);
    refresh_labels(dlg, w);
}

void shown(WINDOW dlg, SliceWork* w)
{
    refresh_labels(dlg, w);
    refresh_bicolor(dlg, w);
}

void draw_picture(WINDOW dlg, SliceWork* w)
{
    const int bitmap = slice_pattern_row(w->s.pattern)->type;
    effdlg_draw_pictures(dlg, SLICE_CTL_PICTURE, &bitmap, 1);
}

void on_event_control(WINDOW dlg, SliceWork* w, const EVENT* ev)
{
    if (ev->v.ctl.ci.type == WC_HSCROLL || ev->v.ctl.ci.type == WC_VSCROLL)
        on_scroll(dlg, w, ev);
    else
        on_control(dlg, w, ev);
}

constexpr EffdlgStages<SliceWork> SLICE_STAGES{.shown = shown, .update = draw_picture, .control = on_event_control};

}  // namespace

// create is passed on its own because the stages take a SliceWork, which does not exist before
// create has made it.
long slice_dlg_cb(WINDOW dlg, EVENT* ev)
{
    return effdlg_event(dlg, ev, DLG_SLICE, create, SLICE_STAGES);
}
