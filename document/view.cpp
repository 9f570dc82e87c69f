/*
 * Converts between world coordinates in millimetres, with y growing upward, and window pixels,
 * with v growing downward, and adds the rectangle tests, snapping, clipping and simple boxes that
 * go with them. The mappings share the document's ViewTransform: its origin and client rectangle
 * place the world in the window, and view_compute_scale derives the scales from zoom and screen
 * resolution. The mappings read the scales and not zoom, so a zoom change needs view_compute_scale
 * run again. World rectangles hold the larger y in top, while ordinary window rectangles hold the
 * smaller v there.
 */
#include "document/view.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "document/doccontext.h"

// Zeroes the whole structure, then sets the fields whose neutral value is not zero. The scales
// must not stay 0, because view_window_to_world divides by them.
void view_init(ViewTransform* view)
{
    if (!view) return;
    std::memset(view, 0, sizeof *view);
    view->grid_step_y = view->grid_step_x = 10.0;
    view->snap_step_y = view->snap_step_x = 10.0;
    view->angle_snap = 15.0;
    view->slant_snap = 5.0;
    view->zoom = 1.0;
    view->history_index = -1;
    view->scale_x = view->scale_y = 1.0;
}

void view_compute_scale(ViewTransform* view)
{
    if (!view) return;
    long hres = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HRES);
    long vres = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_VRES);
    // A resolution that is not positive would give a zero or negative scale, breaking the division
    // in the inverse mapping and flipping the axes.
    if (hres <= 0) hres = 96;
    if (vres <= 0) vres = 96;
    view->scale_x = view->zoom * static_cast<double>(hres) * VIEW_MM_TO_INCH;
    view->scale_y = view->zoom * static_cast<double>(vres) * VIEW_MM_TO_INCH;
}

// ---------------------------------------------------------------------------
// Units

namespace {

struct UnitRow {
    double factor;      // from millimetres
    double ruler_tick;  // ruler base tick in the unit
    double label_step;  // bound of the ruler's label multiplier
    // Millimetres hold for the inch row too: 1.27, 2.54, 3.175, 5.08 and 6.35 are 0.05, 0.1,
    // 0.125, 0.2 and 0.25 inch.
    double steps[5];    // ruler steps in millimetres
};

// The fifth step of millimetres and points repeats the fourth (5, not 10).
const UnitRow k_units[] = {
    {1.0, 5.0, 1.0, {1.0, 2.0, 2.5, 5.0, 5.0}},
    {0.039370078, 0.5, 0.1, {1.27, 2.54, 3.175, 5.08, 6.35}},
    {2.83464567, 10.0, 1.0, {1.0, 2.0, 2.5, 5.0, 5.0}},
};

// The unit constant is itself the row index, so the rows must stay in the order of the constants.
// An unknown unit gets the millimetre row.
const UnitRow& unit_row(int unit)
{
    return unit >= UNIT_MM && unit <= UNIT_POINT ? k_units[unit] : k_units[UNIT_MM];
}

}  // namespace

double view_unit_factor(int unit)
{
    return unit_row(unit).factor;
}

double view_unit_ruler_tick(int unit)
{
    return unit_row(unit).ruler_tick;
}

double view_unit_label_step(int unit)
{
    return unit_row(unit).label_step;
}

// ---------------------------------------------------------------------------
// Mappings

short view_clamp_coord(double value)
{
    // NaN fails both range tests below and would reach the cast, whose result is then undefined.
    if (std::isnan(value)) return 0;
    if (value < -32768.0) return -32768;
    if (value > 32767.0) return 32767;
    return static_cast<short>(value);  // truncates toward zero
}

// 32-bit truncation for the unclamped mappings; values beyond the type
// saturate instead of being undefined.
static int32_t trunc_long(double value)
{
    if (std::isnan(value)) return 0;
    if (value <= -2147483648.0) return INT32_MIN;
    if (value >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(value);
}

// With origin_x 10, scale_x 4 and a client left of 20, x = 15 maps to 5 * 4 + 20 = 40.
static double to_h(const ViewTransform& v, double x)
{
    return (x - v.origin_x) * v.scale_x + v.client_rect.left;
}

// Measures up from the client bottom, which turns the axis over: with bottom 500 and scale_y 4, a
// point 5 mm above the origin lands at 480.
static double to_v(const ViewTransform& v, double y)
{
    return v.client_rect.bottom - (y - v.origin_y) * v.scale_y;
}

PNT view_world_to_window(DocContext* doc, const DPoint* pt)
{
    PNT p{0, 0};
    if (!doc || !pt) return p;
    // Clamping each coordinate by itself can bend a line whose end lies far outside the window;
    // the 32-bit mappings keep such points apart for longer.
    p.h = view_clamp_coord(to_h(doc->view, pt->x));
    p.v = view_clamp_coord(to_v(doc->view, pt->y));
    return p;
}

RCT view_world_to_window_rect(DocContext* doc, DRect rect)
{
    RCT r{0, 0, 0, 0};
    if (!doc) return r;
    const ViewTransform& v = doc->view;
    // The larger world y gives the smaller v, so an ordered world rectangle comes out as an
    // ordered window rectangle without swapping.
    r.top = view_clamp_coord(to_v(v, rect.top));
    r.left = view_clamp_coord(to_h(v, rect.left));
    r.bottom = view_clamp_coord(to_v(v, rect.bottom));
    r.right = view_clamp_coord(to_h(v, rect.right));
    return r;
}

void view_world_to_window_rect_long(DocContext* doc, DRect rect, int32_t out[4])
{
    if (!out) return;
    // Cleared before the document check, so a missing document yields zeros. The order is top,
    // left, bottom, right, as in RCT.
    out[0] = out[1] = out[2] = out[3] = 0;
    if (!doc) return;
    const ViewTransform& v = doc->view;
    out[0] = trunc_long(to_v(v, rect.top));
    out[1] = trunc_long(to_h(v, rect.left));
    out[2] = trunc_long(to_v(v, rect.bottom));
    out[3] = trunc_long(to_h(v, rect.right));
}

void view_path_point_to_window(DocContext* doc, const PathPoint* pt, int32_t* h, int32_t* v)
{
    if (!h || !v) return;
    *h = *v = 0;
    if (!doc || !pt) return;
    *h = trunc_long(to_h(doc->view, pt->x));
    *v = trunc_long(to_v(doc->view, pt->y));
}

void view_path_points_to_window(DocContext* doc, const PathPoint* pts, int n, int32_t* hv)
{
    if (!hv || n <= 0) return;
    if (!doc || !pts) {
        // The output holds 2 * n values, h at even and v at odd indexes; missing input still fills
        // them all.
        std::fill(hv, hv + 2 * size_t(n), 0);
        return;
    }
    const ViewTransform& t = doc->view;
#if defined(__SSE2__)
    // Both coordinates of a point at once, with the operations of to_h and
    // to_v (v as bottom plus the negated product, which is exact), and
    // converted together when both lie within the 32-bit range; the rest
    // the scalar way.
    static_assert(offsetof(PathPoint, y) == offsetof(PathPoint, x) + sizeof(double));
    // _mm_set_pd takes the high lane first, so x and h sit in the low lane and y and v in the high
    // one, matching the memory order of both PathPoint and the output.
    const __m128d origin = _mm_set_pd(t.origin_y, t.origin_x);
    const __m128d scale = _mm_set_pd(t.scale_y, t.scale_x);
    const __m128d base = _mm_set_pd(double(t.client_rect.bottom), double(t.client_rect.left));
    // The xor flips the sign bit of the high lane alone, which makes v bottom minus the product
    // while h stays a plain sum.
    const __m128d negate_v = _mm_set_pd(-0.0, 0.0);
    const __m128d lowest = _mm_set1_pd(-2147483648.0), highest = _mm_set1_pd(2147483647.0);
    for (int i = 0; i < n; ++i) {
        const __m128d p = _mm_loadu_pd(&pts[i].x);
        const __m128d w = _mm_add_pd(base, _mm_xor_pd(_mm_mul_pd(_mm_sub_pd(p, origin), scale), negate_v));
        // Comparisons with NaN are false, so NaN, like values at or beyond the bounds, takes the
        // scalar branch, where trunc_long gives 0 or saturates.
        const __m128d in = _mm_and_pd(_mm_cmpgt_pd(w, lowest), _mm_cmplt_pd(w, highest));
        if (_mm_movemask_pd(in) == 3) {
            // Truncates both lanes toward zero as the scalar cast does, and stores just the low 64
            // bits: h, then v.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(hv + 2 * size_t(i)), _mm_cvttpd_epi32(w));
        } else {
            hv[2 * size_t(i)] = trunc_long(to_h(t, pts[i].x));
            hv[2 * size_t(i) + 1] = trunc_long(to_v(t, pts[i].y));
        }
    }
#else
    for (int i = 0; i < n; ++i) {
        hv[2 * size_t(i)] = trunc_long(to_h(t, pts[i].x));
        hv[2 * size_t(i) + 1] = trunc_long(to_v(t, pts[i].y));
    }
#endif
}

void view_path_point_to_window_float(DocContext* doc, const PathPoint* pt, float* h, float* v)
{
    if (!h || !v) return;
    *h = *v = 0.0f;
    if (!doc || !pt) return;
    // Each operand is narrowed to float before the subtraction, so large coordinates lose digits
    // first and the result can differ slightly from the double mappings. It keeps its fraction and
    // is not clamped.
    const ViewTransform& t = doc->view;
    *h = (static_cast<float>(pt->x) - static_cast<float>(t.origin_x)) * static_cast<float>(t.scale_x) +
         static_cast<float>(t.client_rect.left);
    *v = static_cast<float>(t.client_rect.bottom) -
         (static_cast<float>(pt->y) - static_cast<float>(t.origin_y)) * static_cast<float>(t.scale_y);
}

DPoint view_window_to_world(DocContext* doc, PNT pt)
{
    DPoint w{0.0, 0.0};
    if (!doc) return w;
    const ViewTransform& v = doc->view;
    // Undoes to_h: with left 20, scale 4 and origin 10, h = 40 gives 20 / 4 + 10 = 15. The
    // fraction cut off on the way out is not recovered. Both scales must be nonzero.
    w.x = (pt.h - v.client_rect.left) / v.scale_x + v.origin_x;
    w.y = (v.client_rect.bottom - pt.v) / v.scale_y + v.origin_y;
    return w;
}

DRect view_window_to_world_rect(DocContext* doc, RCT rect)
{
    DRect w{0.0, 0.0, 0.0, 0.0};
    if (!doc) return w;
    // PNT lists v before h, hence top before left.
    const DPoint tl = view_window_to_world(doc, PNT{rect.top, rect.left});
    const DPoint br = view_window_to_world(doc, PNT{rect.bottom, rect.right});
    w.top = tl.y;
    w.left = tl.x;
    w.bottom = br.y;
    w.right = br.x;
    return w;
}

// ---------------------------------------------------------------------------
// Rectangles

// A box with left <= right and top <= bottom (for window rectangles the
// smaller vertical value in top).
template <class Box>
static Box ordered(Box r)
{
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

// True when the two boxes, each ordered, share a point or an edge.
template <class Box>
static int16_t boxes_overlap(Box a, Box b)
{
    // Ordering first lets one test serve both kinds of box: a world box with top 5 and bottom 0
    // becomes top 0 and bottom 5.
    a = ordered(a);
    b = ordered(b);
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Expects ordered input and knows no empty rectangle: an all-zero one stretches the union to the
// point 0, 0.
RCT view_rect_union(RCT a, RCT b)
{
    return RCT{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
               std::max(a.right, b.right)};
}

// Disjoint input yields an inverted rectangle, not an empty one: spans 0 to 10 and 20 to 30 give
// left 20 and right 10. Callers must check, as view_canvas_clip does.
RCT view_rect_intersect(RCT a, RCT b)
{
    return RCT{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
               std::min(a.right, b.right)};
}

// World y grows upward, so the outer edges are the greatest top and the least bottom, the reverse
// of the RCT version.
DRect view_drect_union(DRect a, DRect b)
{
    return DRect{std::max(a.top, b.top), std::min(a.left, b.left), std::min(a.bottom, b.bottom),
                 std::max(a.right, b.right)};
}

DRect view_drect_intersect(DRect a, DRect b)
{
    return DRect{std::min(a.top, b.top), std::max(a.left, b.left), std::max(a.bottom, b.bottom),
                 std::min(a.right, b.right)};
}

int16_t view_rects_overlap(RCT a, RCT b)
{
    return boxes_overlap(a, b);
}

// Edges count as inside, so a rectangle lies inside itself.
int16_t view_rect_inside(RCT a, RCT b)
{
    a = ordered(a);
    b = ordered(b);
    return a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom;
}

int16_t view_drects_overlap(DRect a, DRect b)
{
    return boxes_overlap(a, b);
}

// Unlike the overlap tests this does not order the rectangle: with top below bottom or left beyond
// right no point matches.
int16_t view_point_in_drect(double x, double y, DRect rect)
{
    return rect.left <= x && x <= rect.right && rect.bottom <= y && y <= rect.top;
}

int view_rect_around_point(PNT pt, int d, RCT* out)
{
    if (!out) return 0;
    // Top takes the larger v here, the form view_hitbox_has_point expects. A point at v 50, h 100
    // with d = 3 gives top 53, bottom 47, left 97, right 103.
    out->top = static_cast<short>(pt.v + d);
    out->bottom = static_cast<short>(pt.v - d);
    out->left = static_cast<short>(pt.h - d);
    out->right = static_cast<short>(pt.h + d);
    return 0;
}

// Needs bottom <= top, as view_rect_around_point builds it; an ordinary window rectangle with top
// above bottom on screen matches nothing.
int16_t view_hitbox_has_point(int h, int v, RCT rect)
{
    return rect.left <= h && h <= rect.right && rect.bottom <= v && v <= rect.top;
}

// ---------------------------------------------------------------------------
// Steps

double view_ruler_step(double resolution, int unit)
{
    const double* t = unit_row(unit).steps;
    // Written as a negated comparison so that NaN is caught along with zero and negative values.
    if (!(resolution > 0.0) || !std::isfinite(resolution)) return t[0];
    const double b = 1.0 / resolution;
    // A tiny positive resolution can overflow the reciprocal to infinity, which has no usable
    // logarithm.
    if (!std::isfinite(b)) return t[0];
    // The search starts at the power of ten at or below b and takes the first step not smaller
    // than b. In millimetres, resolution 0.03 gives b = 33.3 and p = 10; 10, 20 and 25 are too
    // small, so 50 results. For b = 80 even 50 fails, and the next decade gives 100.
    double p = std::pow(10.0, std::floor(std::log10(b)));
    // At most one decade above the start is ever needed; the bound only
    // guards against a table that could not reach b.
    for (int round = 0; round < 4; ++round, p *= 10.0)
        for (int i = 0; i < 5; ++i)
            if (b <= t[i] * p) return t[i] * p;
    return t[4] * p;
}

void view_snap(double* value, double grid, double offset)
{
    if (!value) return;
    // A grid of practically zero means no snapping, and fmod by zero would give NaN. A tiny
    // positive grid is subtracted and then added back below, leaving the value plus the full
    // offset.
    const bool tiny = -0.00001 < grid && grid < 0.00001;
    const double r = tiny ? grid : std::fmod(*value, grid);
    double v = *value - r;
    if (r > grid / 2) v += grid;
    v += tiny ? offset : std::fmod(offset, grid);
    *value = v;
}

// ---------------------------------------------------------------------------
// Drawing

RCT view_canvas_clip(const DocContext* doc, const RCT* r, int border)
{
    // The document must not be null here. The border widens the client area first, then r narrows
    // it: 0 to 100 with border 5 and r from 50 to 200 gives 50 to 105.
    RCT c = doc->view.client_rect;
    c.left = short(c.left - border);
    c.top = short(c.top - border);
    c.right = short(c.right + border);
    c.bottom = short(c.bottom + border);
    if (r) {
        RCT n = *r;
        if (n.left > n.right) std::swap(n.left, n.right);
        if (n.top > n.bottom) std::swap(n.top, n.bottom);
        c = view_rect_intersect(c, n);
    }
    // Separate areas leave an inverted intersection, which is turned into an empty rectangle at
    // the origin.
    if (c.right < c.left || c.bottom < c.top) c = RCT{0, 0, 0, 0};
    return c;
}

ViewCanvasClip::ViewCanvasClip(DocContext* doc)
{
    // Only document windows drawing to the screen are clipped, not plots, bitmaps or full draws.
    // Returning here leaves win_ unassigned, and the destructor acts only when it is set.
    if (!doc || !doc->window || !(doc->kind & WINKIND_DOCUMENT) || (doc->kind & (WINKIND_PLOT | WINKIND_PLOT_DOCUMENT)) ||
        !(doc->output_kind & OUT_SCREEN) || (doc->view_flags & (VIEW_DRAW_ALL | VIEW_BITMAP)))
        return;
    win_ = static_cast<WINDOW>(doc->window);
    // The earlier clip both limits the new one, so nested guards can only narrow it, and is what
    // the destructor puts back. Guards on one window must therefore end in reverse order.
    had_ = xvt_dwin_get_clip(win_, &before_);
    const RCT c = view_canvas_clip(doc, had_ ? &before_ : nullptr);
    xvt_dwin_set_clip(win_, &c);
}

ViewCanvasClip::~ViewCanvasClip()
{
    if (win_) xvt_dwin_set_clip(win_, had_ ? &before_ : nullptr);
}

// Drawing the same rectangle a second time over unchanged pixels erases it. Pen, brush and XOR
// mode stay set in the window, so later drawing must choose its own.
void view_draw_xor_rect(WINDOW win, RCT rect)
{
    if (!win) return;
    xvt_dwin_set_std_cpen(win, STD_PEN_RUBBER);
    const CBRUSH hollow{PAT_HOLLOW, COLOR_WHITE};
    xvt_dwin_set_cbrush(win, &hollow);
    xvt_dwin_set_draw_mode(win, M_XOR);
    // A drag may run up or to the left, so the corners are put in order before drawing.
    const RCT r = ordered(rect);
    xvt_dwin_draw_rect(win, &r);
}

void view_draw_box(DocContext* doc, PNT a, PNT b, const CBRUSH* brush)
{
    if (!doc || !doc->window) return;
    WINDOW win = doc->window;
    // With a at the upper left and b at the lower right, the box grows one pixel on each side: 10
    // to 20 becomes 9 to 21.
    RCT r{static_cast<short>(a.v - 1), static_cast<short>(a.h - 1), static_cast<short>(b.v + 1),
          static_cast<short>(b.h + 1)};
    r = ordered(r);
    xvt_dwin_set_std_cpen(win, STD_PEN_BLACK);
    if (brush)
        xvt_dwin_set_cbrush(win, brush);
    else
        xvt_dwin_set_std_cbrush(win, STD_BRUSH_WHITE);
    // Set explicitly because view_draw_xor_rect leaves the window in XOR mode.
    xvt_dwin_set_draw_mode(win, M_COPY);
    xvt_dwin_draw_rect(win, &r);
}
