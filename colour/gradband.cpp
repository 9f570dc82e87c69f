// The gradient band renderers: a gradient as solid bands, on a device
// context (polygons painted through a mask by a raster operation bit by
// bit on the colour values) or, when printing, as closed paths through the
// host's output requests.
#include "colour/grad.h"

#include "document/doccontext.h"
#include "document/object.h"
#include "document/plugin.h"
#include "document/plugin_api.h"
#include "platform/draw/dc.h"
#include "platform/toolkit/xvt.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double DEG = 0.017453292519;
constexpr double PI = 3.14159265359;
constexpr double HALF_PI = 1.5707963268;
constexpr double TWO_PI = 6.28318530718;
// Bands are computed one percent larger than the box so that they reach past its edge: a height of
// 100 gives bands over 101.
constexpr double ENLARGE = 1.01;
// Raster operations: copy the band's colour, or exclusive-or it.
constexpr uint32_t ROP_COPY = DC_PAINT_THROUGH;
constexpr uint32_t ROP_XOR = 0x006A01E9;

enum : int32_t {
    OUT_PATH_BEGIN = 0x201,
    OUT_PATH_END = 0x202,
    OUT_MOVE = 0x204,
    OUT_DRAW = 0x205,
    OUT_OBJECT_HOOK = 0x208,
    OBJ_BY_ID = 0x80C,
    GROUP_REF_WIDTH = 0x813,
};

// One figure of a band in local coordinates: a closed polygon, a circle or
// a square (centre and radius).
struct Figure {
    enum Kind { POLY, CIRCLE, SQUARE } kind = POLY;
    // Room for a quadrilateral with its first corner repeated as the fifth point; a wedge fills
    // four entries. Callers of poly() repeat the first point themselves to close the outline.
    double pts[5][2] = {};
    int count = 0;
    // For a circle r is the radius, for a square half the side.
    double cx = 0, cy = 0, r = 0;
};
using Band = std::vector<Figure>;

// What one renderer call draws with.
struct BandRun {
    DocContext* ctx = nullptr;
    DocObject* obj = nullptr;
    int flags = 0;
    int steps = GRAD_STEPS_DEFAULT;
    GradPlacement pl;
    GradDevice dev;
    // Taken from the object's frame at first; for the dialog and the swatch setup_target replaces
    // them with pixel sizes, so local units are then pixels.
    double W = 0, H = 0;
    // When set, bands leave as paths in world coordinates and the view part of pl plays no role.
    bool print = false;
    bool ps = false;
    bool owns_dc = false;  // the editor's dialog context, made for this run
    BandRun() = default;
    // A copy would free the same device context a second time in its destructor.
    BandRun(const BandRun&) = delete;
    BandRun& operator=(const BandRun&) = delete;
    ~BandRun()
    {
        // The swatch and screen contexts come in through target and belong to the caller, so they
        // are left alone. Freeing here also covers the renderers' early returns.
        if (owns_dc) dc_free(dev.dc);
    }
};

// Takes y before x, as the record's fields are ordered. Requests that carry no position leave both
// at 0.
HostOutputRec output_rec(DocContext* ctx, DocObject* obj, double y = 0, double x = 0)
{
    return HostOutputRec{HOSTREC_OUTPUT, int32_t(sizeof(HostOutputRec)), ctx, obj, y, x};
}

void output(int32_t request, DocContext* ctx, DocObject* obj)
{
    HostOutputRec r = output_rec(ctx, obj);
    plugin_host(request, &r, nullptr);
}

// Applies the matrix first and the translation second. Printed paths stop at these world
// coordinates, while grad_map_point carries on from them to pixels.
void world_of(const GradPlacement& pl, double a, double b, double* x, double* y)
{
    *x = pl.m11 * a + pl.m12 * b + pl.tx;
    *y = pl.m21 * a + pl.m22 * b + pl.ty;
}

// The device points of a figure.
void device_points(const BandRun& r, const Figure& f, std::vector<DcPoint>& out)
{
    // out is resized to suit the kind of figure, so what it held before does not matter. Circles
    // become polygons of GRAD_CIRCLE_POINTS points, the last equal to the first.
    if (f.kind == Figure::CIRCLE) {
        out.resize(GRAD_CIRCLE_POINTS);
        grad_circle_poly(r.pl, f.cx, f.cy, f.r, GRAD_CIRCLE_POINTS, out.data());
    } else if (f.kind == Figure::SQUARE) {
        out.resize(5);
        grad_square_poly(r.pl, f.cx, f.cy, f.r, out.data());
    } else {
        out.resize(size_t(f.count));
        for (int i = 0; i < f.count; ++i) grad_map_point(r.pl, f.pts[i][0], f.pts[i][1], &out[size_t(i)]);
    }
}

// The band's figures painted even-odd through one mask over their box, cut
// to the clip box and the context.
void paint_band(BandRun& r, const Band& band, uint32_t colorref)
{
    std::vector<std::vector<DcPoint>> figs(band.size());
    long x0 = 0, y0 = 0, x1 = dc_width(r.dev.dc), y1 = dc_height(r.dev.dc);
    // The box starts inside out, so a band without points stays empty and is dropped by the size
    // test below.
    long bx0 = x1, by0 = y1, bx1 = 0, by1 = 0;
    for (size_t i = 0; i < band.size(); ++i) {
        device_points(r, band[i], figs[i]);
        for (const DcPoint& p : figs[i]) {
            // The right and bottom bounds are exclusive, hence the 1 added. It cannot overflow,
            // since grad_map_point keeps coordinates within a thousand million.
            bx0 = std::min<long>(bx0, p.h), bx1 = std::max<long>(bx1, p.h + 1);
            by0 = std::min<long>(by0, p.v), by1 = std::max<long>(by1, p.v + 1);
        }
    }
    if (r.dev.clipped) {
        x0 = std::max<long>(x0, r.dev.clip[0]), y0 = std::max<long>(y0, r.dev.clip[1]);
        x1 = std::min<long>(x1, r.dev.clip[2]), y1 = std::min<long>(y1, r.dev.clip[3]);
    }
    // The mask covers just the visible part of the band, which keeps it small when a zoomed object
    // reaches far outside the window.
    x0 = std::max(x0, bx0), y0 = std::max(y0, by0), x1 = std::min(x1, bx1), y1 = std::min(y1, by1);
    if (x1 <= x0 || y1 <= y0) return;
    DcMask* mask = dc_mask_create(int(x1 - x0), int(y1 - y0));
    if (!mask) return;
    for (std::vector<DcPoint>& f : figs) {
        // The mask has its own origin at x0, y0, so the points are shifted before they are filled.
        // Points outside the mask may become negative or exceed its size.
        for (DcPoint& p : f) p.h -= int32_t(x0), p.v -= int32_t(y0);
        dc_mask_polygon(mask, f.data(), int(f.size()));
    }
    // Stop colours hold red in the low byte; the context gets them with red and blue exchanged, as
    // the object's own colour is stored.
    dc_mask_paint(r.dev.dc, int(x0), int(y0), mask, grad_swap_rb(colorref), r.dev.rop);
    dc_mask_free(mask);
}

void print_band(BandRun& r, const Band& band, uint32_t colorref, const ColorSpec& spec)
{
    // The output requests are handed the object, so the band's colour is lent to it while the path
    // is sent. Both fields must be put back before returning, or the object would keep the colour
    // of its last band.
    const ColorSpec saved = r.obj->color_spec;
    const uint32_t saved_rgb = r.obj->color;
    r.obj->color_spec = spec;
    r.obj->color = grad_swap_rb(colorref);
    // For PostScript the hook request is sent twice: here with the band's colour in the object,
    // and at the end once the object's own colour is back. Moving either call across the
    // assignments changes the colour it sees.
    if (r.ps) output(OUT_OBJECT_HOOK, r.ctx, r.obj);
    grad_path_begin(r.ctx, r.obj);
    for (const Figure& f : band) {
        if (f.kind == Figure::CIRCLE) {
            // The innermost ring of a concentric gradient has an inner radius of 0; leaving that
            // circle out makes the path a plain disc.
            if (f.r > 0) grad_path_circle(r.ctx, r.obj, r.pl, f.cx, f.cy, f.r);
        } else if (f.kind == Figure::SQUARE) {
            if (f.r > 0) grad_path_square(r.ctx, r.obj, r.pl, f.cx, f.cy, f.r);
        } else {
            // The first point moves, the others draw, so two figures of one band stay separate
            // outlines within a single path.
            for (int i = 0; i < f.count; ++i) grad_path_point(r.ctx, r.obj, r.pl, f.pts[i][0], f.pts[i][1], i == 0);
        }
    }
    grad_path_end(r.ctx, r.obj);
    r.obj->color_spec = saved;
    r.obj->color = saved_rgb;
    if (r.ps) output(OUT_OBJECT_HOOK, r.ctx, r.obj);
}

void emit(BandRun& r, const Band& band, uint32_t colorref, const ColorSpec& spec)
{
    if (r.print) {
        // The colour alone serves the device context; the ColorSpec matters just for printed
        // paths.
        if (r.obj) print_band(r, band, colorref, spec);
    } else if (r.dev.dc) {
        paint_band(r, band, colorref);
    }
}

// A band's colour and ColorSpec at step j of the segment s0 -> s1.
struct StepColour {
    uint32_t colour;
    ColorSpec spec;
};
// Colour and ink components are interpolated separately. Fields of the ColorSpec other than c, m,
// y and k are those of s0 for the whole segment.
StepColour step_of(const GradientStop& s0, const GradientStop& s1, int j, int n)
{
    StepColour c{grad_step_colour(s0.colour, s1.colour, j, n), s0.spec};
    c.spec.c = grad_step_component(s0.spec.c, s1.spec.c, j, n);
    c.spec.m = grad_step_component(s0.spec.m, s1.spec.m, j, n);
    c.spec.y = grad_step_component(s0.spec.y, s1.spec.y, j, n);
    c.spec.k = grad_step_component(s0.spec.k, s1.spec.k, j, n);
    return c;
}

// ------------------------------------------------------------ set-up

DocObject* first_selected(DocContext* ctx)
{
    DocObject* obj = nullptr;
    // obj stays null when the host fills nothing in, which callers treat as no selection.
    if (ctx) plugin_host(0xC05, ctx, &obj);
    return obj;
}

double rotation_of(DocObject* obj)
{
    double deg = 0;
    if (obj) plugin_host(0xD1E, obj, &deg);
    return deg;
}

// The group holding a member, through the host's object lookup.
DocObject* holder_of(DocContext* ctx, DocObject* obj)
{
    if (!ctx || !obj || !(obj->flags & OBJF_MEMBER)) return nullptr;
    HostObjectRec rec{HOSTREC_OBJECT, int32_t(sizeof(HostObjectRec)), ctx, nullptr, obj->group_id, {0, 0, 0}};
    // An object reported as its own holder counts as having none, which would otherwise keep
    // group_chain climbing on the spot.
    if (plugin_host(OBJ_BY_ID, &rec, nullptr) < 0 || rec.obj == obj) return nullptr;
    return rec.obj;
}

// The editor's preview: drawn into the dialog's pixels inside control 11
// (the controls have no pixels of their own), clipped to the box.
int setup_dialog(BandRun& r, void* target)
{
    WINDOW dlg = static_cast<WINDOW>(target);
    WINDOW ctl = dlg ? xvt_win_get_ctl(dlg, GRAD_DIALOG_PREVIEW) : NULL_WIN;
    // The control supplies the position and size, but the context is that of the dialog, so the
    // coordinates below are relative to the dialog.
    r.dev.dc = ctl ? dc_for_window(dlg) : nullptr;
    if (!r.dev.dc) return GRAD_ERR_NO_DC;
    r.owns_dc = true;
    RCT c{};
    xvt_vobj_get_outer_rect(ctl, &c);
    int32_t box[4];
    // Uses the frame's width and height for the proportions, so W and H must be set before this
    // call. Without an object they are 0 and the box becomes a square.
    grad_dialog_box(c.right - c.left, c.bottom - c.top, r.W, r.H, box);
    const int left = c.left + box[0], top = c.top + box[1], w = box[2] - box[0], h = box[3] - box[1];
    r.W = w, r.H = h;
    // The origin sits at the lower left corner because grad_map_point subtracts y: local y grows
    // upwards, pixel rows grow downwards.
    r.pl.px = left, r.pl.py = top + h;
    grad_set_clip(&r.dev, left, top, left + w, top + h, nullptr);
    r.dev.rop = ROP_COPY;
    return 0;
}

// Device, placement's view part, box size, clip and raster operation.
int setup_target(BandRun& r, void* target)
{
    // Frame coordinates grow upwards, so the height is top minus bottom. It is set ahead of the
    // dialog branch, which needs the proportions.
    if (r.obj) {
        r.W = r.obj->frame.right - r.obj->frame.left;
        r.H = r.obj->frame.top - r.obj->frame.bottom;
    }
    if (r.flags & GRADF_DIALOG) return setup_dialog(r, target);
    // Dialog and swatch are tested before GRADF_PRINT, so a print flag given along with either of
    // them has no effect.
    if (r.flags & GRADF_SWATCH) {
        r.dev.dc = static_cast<DrawDC*>(target);
        r.W = r.H = GRAD_SWATCH_SIZE;
        r.pl.py = GRAD_SWATCH_SIZE;
        grad_set_clip(&r.dev, 0, 0, GRAD_SWATCH_SIZE, GRAD_SWATCH_SIZE, nullptr);
        r.dev.rop = ROP_COPY;
        return 0;
    }
    r.print = (r.flags & GRADF_PRINT) != 0;
    // Paths need neither a device context nor a clip box, so the set-up ends here.
    if (r.print) return 0;
    r.dev.dc = static_cast<DrawDC*>(target);
    r.dev.rop = ROP_XOR;
    if ((r.flags & GRADF_SCREEN) && r.ctx) {
        const ViewTransform& v = r.ctx->view;
        r.pl.ox = v.origin_x, r.pl.oy = v.origin_y, r.pl.sx = v.scale_x, r.pl.sy = v.scale_y;
        r.pl.px = v.client_rect.left, r.pl.py = v.client_rect.bottom;
        if (r.obj) {
            // screen_rect holds top, left, bottom, right with the sides possibly in reverse order,
            // hence min and max. The result is intersected with the client rectangle.
            const int16_t* s = r.obj->screen_rect;
            grad_set_clip(&r.dev, std::max<int32_t>(std::min(s[1], s[3]), v.client_rect.left),
                          std::max<int32_t>(std::min(s[0], s[2]), v.client_rect.top),
                          std::min<int32_t>(std::max(s[1], s[3]), v.client_rect.right),
                          std::min<int32_t>(std::max(s[0], s[2]), v.client_rect.bottom), nullptr);
        }
    }
    return 0;
}

bool begin(BandRun& r, DocContext* ctx, DocObject* obj, int flags, void* target, int* rc)
{
    r.ctx = ctx;
    r.flags = flags;
    r.steps = grad_steps(flags);
    // A caller may pass no object, as the editor's preview does; the first selected one then takes
    // its place.
    r.obj = obj ? obj : first_selected(ctx);
    GradState* st = grad_state();
    r.ps = st && st->postscript;
    // Nothing to draw is not an error: rc is 0, and the renderer returns it at once.
    if (!r.obj && !(flags & (GRADF_DIALOG | GRADF_SWATCH))) {
        *rc = 0;
        return false;
    }
    *rc = setup_target(r, target);
    // A missing context also yields false with rc 0, so renderers may draw whenever this returns
    // true.
    return *rc == 0 && (r.print || r.dev.dc);
}

bool in_range(int32_t v, int32_t lo, int32_t hi)
{
    return v >= lo && v <= hi;
}

// The centre of the concentric, conical, radial and square renderers in
// local coordinates, with the placement's translation set.
void place_centre(BandRun& r, double cx, double cy, double* x, double* y)
{
    // Previews show the box unrotated, so the centre is a plain fraction of it, measured from the
    // lower left.
    if (!r.obj || (r.flags & (GRADF_DIALOG | GRADF_SWATCH))) {
        *x = cx * r.W, *y = cy * r.H;
        return;
    }
    const double rho = rotation_of(r.obj) * DEG;
    // Offset of the centre from the middle of the unrotated box, which is then turned with the
    // object. With W 200, cx 0.75, cy 0.5 and a rotation of 90 degrees, dx is 50 and the centre
    // lies 50 above the middle.
    const double dx = cx * r.W - r.W / 2, dy = cy * r.H - r.H / 2;
    double mx = 0, my = 0;
    // The mean of the handles, each weighing an eighth, is the middle of the object also when it
    // is rotated.
    for (const DPoint& h : r.obj->handles) mx += h.x / 8, my += h.y / 8;
    // The translation is subtracted again from x and y below, so world_of adds up to the true
    // centre.
    r.pl.tx = r.obj->bbox.left, r.pl.ty = r.obj->bbox.bottom;
    *x = mx + std::cos(rho) * dx - std::sin(rho) * dy - r.pl.tx;
    *y = my + std::sin(rho) * dx + std::cos(rho) * dy - r.pl.ty;
}

double far_factor(double c)
{
    return c < 0.5 ? 1 - c : c;
}

// ------------------------------------------------------------ plans

// Linear, concentric and square: bands along an axis from a0 (position 0)
// by dir x U (position 100), bounds in the axis' units.
template <class Shape>
void axis_plan(BandRun& r, const GradWork& w, double a0, double dir, double U, Shape shape)
{
    // Stops are counted from 1 here; entry 0 of the vector is passed over.
    const int n = w.count(), N = r.steps;
    const double end = a0 + dir * U;
    for (int i = 1; i <= n; ++i) {
        const GradientStop& s0 = w.stops[size_t(i)];
        // The last stop is paired with itself, which makes its step 0 and leaves one band running
        // on to the end of the axis.
        const GradientStop& s1 = i < n ? w.stops[size_t(i) + 1] : s0;
        const double p0 = s0.position * 0.01, p1 = s1.position * 0.01;
        const double step = (p1 - p0) * U / N;
        double u = a0 + dir * p0 * U;
        for (int j = 0; j <= N; ++j) {
            // The first turn of the first segment is spent on the plain area before the first
            // stop. With a step of 0, j jumps so that the loop goes on at N, skipping the empty
            // bands between.
            if (i == 1 && j == 0) {
                emit(r, shape(a0, u), s0.colour, s0.spec);
                if (step == 0) j = N - 1;
                continue;
            }
            StepColour c = step_of(s0, s1, j, N);
            // Fills from the last stop to position 100. For a single stop at 40, the lead-in
            // covers 0 to 40 and this band 40 to 100, both in the same colour.
            if (i == n) {
                emit(r, shape(u, end), c.colour, s1.spec);
                u = end;
                if (step == 0) break;
            } else if (j == N) {
                // The bound is computed afresh from p1 instead of being summed up, so rounding
                // gathered in u leaves no gap before the next segment.
                emit(r, shape(u, a0 + dir * p1 * U), c.colour, s1.spec);
                u = a0 + dir * p1 * U;
            } else {
                emit(r, shape(u, u + dir * step), c.colour, c.spec);
                u += dir * step;
            }
        }
    }
}

// Conical and radial: segments from position 0 to the first stop, between
// the stops, and from the last stop to 100, over U of turn.
template <class Shape>
void turn_plan(BandRun& r, const GradWork& w, double U, Shape shape)
{
    const int n = w.count(), N = r.steps;
    // With stops at 20 and 80 the three segments cover 0 to 20, 20 to 80 and 80 to 100. The outer
    // two blend a stop with itself and so have one colour.
    for (int k = 0; k <= n; ++k) {
        const GradientStop& s0 = w.stops[size_t(std::max(k, 1))];
        const GradientStop& s1 = w.stops[size_t(k == 0 ? 1 : std::min(k + 1, n))];
        const double p0 = k == 0 ? 0.0 : s0.position * 0.01;
        const double p1 = k == n ? 1.0 : s1.position * 0.01;
        const double step = (p1 - p0) * U / N;
        double u = p0 * U;
        // One-coloured segments are split into N wedges too. A single triangle spanning half a
        // turn would be flat and cover nothing.
        for (int j = 0; j < N; ++j, u += step) {
            StepColour c = step_of(s0, s1, j, N);
            emit(r, shape(u, u + step), c.colour, c.spec);
        }
        // Takes up what the repeated additions left between u and the exact end of the segment.
        emit(r, shape(u, p1 * U), step_of(s0, s1, N, N).colour, s1.spec);
    }
}

// Accepts at most five points, the size of pts; the callers here pass four or five.
Figure poly(std::initializer_list<std::pair<double, double>> pts)
{
    Figure f;
    for (const auto& p : pts) {
        f.pts[f.count][0] = p.first;
        f.pts[f.count][1] = p.second;
        ++f.count;
    }
    return f;
}

Figure round_figure(Figure::Kind kind, double cx, double cy, double radius)
{
    Figure f;
    f.kind = kind;
    f.cx = cx, f.cy = cy, f.r = radius;
    return f;
}

// The rotation of the object and of every group that holds it, and the
// linear renderer's width and height factors of those groups.
double group_chain(BandRun& r, double* kw, double* kh)
{
    double deg = rotation_of(r.obj);
    int depth = 0;
    // Climbs from group to enclosing group. The depth limit ends the climb if the groups refer to
    // one another in a circle.
    for (DocObject* g = holder_of(r.ctx, r.obj); g && depth < 64; g = holder_of(r.ctx, g), ++depth) {
        deg += rotation_of(g);
        HostObjectRec rec{HOSTREC_OBJECT, int32_t(sizeof(HostObjectRec)), r.ctx, g, 0, {0, 0, 0}};
        if (plugin_host(GROUP_REF_WIDTH, &rec, nullptr) == 0 && rec.values[0] != 0) {
            // The group's growth against its reference width. A width of 300 against 200 gives
            // 1.5; with a width_factor of 2, kw grows by 3 and kh by 1.5. The caller must start
            // both at 1.
            const double k = g->width / rec.values[0];
            *kw *= k * g->width_factor;
            *kh *= k;
        }
    }
    return deg;
}

}  // namespace

// ------------------------------------------------------------ helpers

uint32_t grad_step_colour(uint32_t a, uint32_t b, int j, int n)
{
    uint32_t out = 0;
    // Works on the three low bytes one at a time and leaves the top byte 0. Fractions are cut off:
    // halfway from 0 to 255 gives 127. n must not be 0.
    for (int shift = 0; shift < 24; shift += 8) {
        const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= (uint32_t(int32_t(ca + j * ((cb - ca) / n))) & 0xFF) << shift;
    }
    return out;
}

int32_t grad_step_component(int32_t a, int32_t b, int j, int n)
{
    // The difference is taken in double, so components far apart cannot overflow an integer.
    return int32_t(a + j * ((double(b) - double(a)) / n));
}

void grad_dialog_box(int cw, int ch, double W, double H, int32_t box[4])
{
    // One pixel is held back in both directions, and tiny controls count as at least 1 to avoid a
    // division by 0.
    const double pw = std::max(1, cw - 1), ph = std::max(1, ch - 1);
    // Written as a negated test so that NaN is replaced as well.
    if (!(W > 0)) W = 1;
    if (!(H > 0)) H = 1;
    // The larger ratio decides, so the whole frame fits. A 200 by 100 frame in a control of 101 by
    // 101 gives a scale of 2 and a box from 0, 25 to 100, 75.
    const double scale = std::max(W / pw, H / ph);
    const int w = int(W / scale), h = int(H / scale);
    box[0] = (cw - w) / 2;
    box[1] = (ch - h) / 2;
    box[2] = box[0] + w;
    box[3] = box[1] + h;
}

void grad_map_point(const GradPlacement& pl, double a, double b, DcPoint* out)
{
    double x, y;
    world_of(pl, a, b, &x, &y);
    // Far outside any window or page: kept at the edge of what a pixel
    // coordinate holds.
    const auto pixel = [](double v) { return std::isfinite(v) ? int32_t(std::clamp(v, -1e9, 1e9)) : 0; };
    // Values that are not finite become 0, since converting them to an integer is undefined.
    out->h = pixel((x - pl.ox) * pl.sx + pl.px);
    // Flips the vertical axis: with py 400, oy 10 and sy 2, a y of 30 lands on row 360.
    out->v = pixel(pl.py - (y - pl.oy) * pl.sy);
}

void grad_circle_poly(const GradPlacement& pl, double x, double y, double r, int count, DcPoint* out)
{
    if (count < 2) return;
    // Spreads count - 1 different points over the turn; the last entry is a copy of the first, so
    // the outline closes on the same pixel.
    for (int k = 0; k < count - 1; ++k) {
        const double a = k * TWO_PI / (count - 1);
        grad_map_point(pl, x + r * std::cos(a), y + r * std::sin(a), &out[k]);
    }
    out[count - 1] = out[0];
}

void grad_square_poly(const GradPlacement& pl, double x, double y, double r, DcPoint* out)
{
    const double c[5][2] = {{x - r, y - r}, {x - r, y + r}, {x + r, y + r}, {x + r, y - r}, {x - r, y - r}};
    for (int i = 0; i < 5; ++i) grad_map_point(pl, c[i][0], c[i][1], &out[i]);
}

void grad_set_clip(GradDevice* dev, int32_t left, int32_t top, int32_t right, int32_t bottom, GradDevice* before)
{
    if (!dev) return;
    // Saves the whole device, not just the clip, before anything changes. Assigning it back
    // restores the former state.
    if (before) *before = *dev;
    // Equal left and right sides stand for no clipping.
    dev->clipped = left != right;
    dev->clip[0] = left, dev->clip[1] = top, dev->clip[2] = right, dev->clip[3] = bottom;
}

// Points may follow until grad_path_end; print_band sends one such pair for a band.
void grad_path_begin(DocContext* ctx, DocObject* obj)
{
    output(OUT_PATH_BEGIN, ctx, obj);
}

void grad_path_end(DocContext* ctx, DocObject* obj)
{
    output(OUT_PATH_END, ctx, obj);
}

void grad_path_point(DocContext* ctx, DocObject* obj, const GradPlacement& pl, double a, double b, bool move)
{
    HostOutputRec r = output_rec(ctx, obj);
    world_of(pl, a, b, &r.x, &r.y);
    plugin_host(move ? OUT_MOVE : OUT_DRAW, &r, nullptr);
}

void grad_path_circle(DocContext* ctx, DocObject* obj, const GradPlacement& pl, double x, double y, double r)
{
    for (int k = 0; k < GRAD_CIRCLE_POINTS; ++k) {
        // The remainder takes the last point back to angle 0, so it matches the first exactly
        // instead of through a rounded full turn.
        const double a = (k % (GRAD_CIRCLE_POINTS - 1)) * TWO_PI / (GRAD_CIRCLE_POINTS - 1);
        grad_path_point(ctx, obj, pl, x + r * std::cos(a), y + r * std::sin(a), k == 0);
    }
}

void grad_path_square(DocContext* ctx, DocObject* obj, const GradPlacement& pl, double x, double y, double r)
{
    const double c[5][2] = {{x - r, y - r}, {x - r, y + r}, {x + r, y + r}, {x + r, y - r}, {x - r, y - r}};
    for (int i = 0; i < 5; ++i) grad_path_point(ctx, obj, pl, c[i][0], c[i][1], i == 0);
}

// ------------------------------------------------------------ renderers

int grad_render_linear(DocContext* ctx, DocObject* obj, const GradWork* w, int flags, void* target)
{
    if (!w || w->count() < 1) return 0;
    const int32_t alpha = w->head.param[0];
    // Parameters are checked before begin, so a rejected value costs no device context.
    if (!in_range(alpha, -180, 180)) return GRAD_ERR_PARAM1;
    BandRun r;
    int rc = 0;
    if (!begin(r, ctx, obj, flags, target, &rc)) return rc;
    double phi = alpha;
    if (flags & GRADF_SWATCH) {
        phi = 0;
    } else if (!(flags & GRADF_DIALOG) && r.obj) {
        double kw = 1, kh = 1;
        // Adds the rotations of the object and its groups to the gradient's own angle. The dialog
        // branch leaves them out, because its box is drawn upright.
        phi += group_chain(r, &kw, &kh);
        r.W *= kw, r.H *= kh;
    }
    phi *= DEG;
    r.pl.m11 = std::cos(phi), r.pl.m12 = -std::sin(phi), r.pl.m21 = std::sin(phi), r.pl.m22 = std::cos(phi);
    if (flags & (GRADF_DIALOG | GRADF_SWATCH)) {
        // Local coordinates have their origin in the middle of the box, so the bands can be turned
        // about it.
        r.pl.tx = r.W / 2, r.pl.ty = r.H / 2;
    } else {
        r.pl.tx = (r.obj->bbox.left + r.obj->bbox.right) / 2;
        r.pl.ty = (r.obj->bbox.top + r.obj->bbox.bottom) / 2;
    }
    double a = std::fabs(alpha * DEG);
    // The extents depend just on how steep the axis is, so 120 degrees is folded to 60.
    if (a >= HALF_PI) a = PI - a;
    // Length of the turned box along the axis, and below it the width across. A 200 by 100 box at
    // 90 degrees gives 202 and 101.
    const double L = (std::cos(a) * r.H + std::sin(a) * r.W) * ENLARGE;
    const double Wp = (std::cos(a) * r.W + std::sin(a) * r.H) * ENLARGE;
    const double e = std::sin(a) * L;
    const double xl = -e - Wp * ENLARGE / 2, xr = Wp * ENLARGE / 2 + e;
    // Direction -1 puts position 0 at the top edge, L / 2, and position 100 at the bottom.
    axis_plan(r, *w, L / 2, -1.0, L, [&](double y0, double y1) {
        return Band{poly({{xl, y0}, {xl, y1}, {xr, y1}, {xr, y0}, {xl, y0}})};
    });
    return 0;
}

namespace {

int centred(DocContext* ctx, DocObject* obj, const GradWork* w, int flags, void* target, Figure::Kind kind)
{
    if (!w || w->count() < 1) return 0;
    if (!in_range(w->head.param[0], 0, 100)) return GRAD_ERR_PARAM1;
    if (!in_range(w->head.param[1], 0, 100)) return GRAD_ERR_PARAM2;
    BandRun r;
    int rc = 0;
    if (!begin(r, ctx, obj, flags, target, &rc)) return rc;
    const double cx = w->head.param[0] * 0.01, cy = w->head.param[1] * 0.01;
    double x, y;
    place_centre(r, cx, cy, &x, &y);
    // Distances from the centre to the farther vertical and horizontal side.
    const double fw = far_factor(cx) * ENLARGE * r.W, fh = far_factor(cy) * ENLARGE * r.H;
    // A circle has to reach the farthest corner, a square just the farthest side. A 300 by 400 box
    // with its centre at 50, 50 gives 252.5 and 202.
    const double U = kind == Figure::CIRCLE ? std::sqrt(fw * fw + fh * fh) : std::max(fw, fh);
    axis_plan(r, *w, 0.0, 1.0, U, [&](double r0, double r1) {
        // Two outlines make one ring: the inner figure covers its area a second time, which the
        // even-odd rule leaves out.
        return Band{round_figure(kind, x, y, r0), round_figure(kind, x, y, r1)};
    });
    return 0;
}

// Conical and radial: wedges turning from direction base.
int wedges(DocContext* ctx, DocObject* obj, const GradWork* w, int flags, void* target, bool conical)
{
    if (!w || w->count() < 1) return 0;
    const int32_t* p = w->head.param;
    // Conical gradients keep their angle in param[0], which moves the centre to param[1] and
    // param[2]. The error codes shift in step to name the parameter at fault.
    const int first = conical ? 1 : 0;
    if (conical && !in_range(p[0], -180, 180)) return GRAD_ERR_PARAM1;
    if (!in_range(p[first], 0, 100)) return conical ? GRAD_ERR_PARAM2 : GRAD_ERR_PARAM1;
    if (!in_range(p[first + 1], 0, 100)) return conical ? GRAD_ERR_PARAM3 : GRAD_ERR_PARAM2;
    BandRun r;
    int rc = 0;
    if (!begin(r, ctx, obj, flags, target, &rc)) return rc;
    DocObject* turned = (flags & GRADF_DIALOG) ? first_selected(ctx) : r.obj;
    const double base = ((conical ? p[0] : 0) + rotation_of(turned)) * DEG;
    double x, y;
    place_centre(r, p[first] * 0.01, p[first + 1] * 0.01, &x, &y);
    // The box's diagonal plus one percent: no corner is farther than that from a centre inside the
    // box.
    const double R = std::sqrt(ENLARGE * r.W * ENLARGE * r.W + ENLARGE * r.H * ENLARGE * r.H);
    // Angle 0 points up and grows anticlockwise: at 90 degrees the tip lies to the left, at x - R.
    auto tip = [&](double psi) { return std::make_pair(x - R * std::sin(psi), y + R * std::cos(psi)); };
    // A conical gradient runs over half a turn and is mirrored onto the other half; a radial one
    // goes all the way round.
    turn_plan(r, *w, conical ? PI : TWO_PI, [&](double t0, double t1) {
        Band b{poly({{x, y}, tip(base + t0), tip(base + t1), {x, y}})};
        // The mirrored wedge joins the same band, so both sides are painted in one go with one
        // colour.
        if (conical) b.push_back(poly({{x, y}, tip(base - t0), tip(base - t1), {x, y}}));
        return b;
    });
    return 0;
}

}  // namespace

int grad_render_concentric(DocContext* ctx, DocObject* obj, const GradWork* w, int flags, void* target)
{
    return centred(ctx, obj, w, flags, target, Figure::CIRCLE);
}

int grad_render_square(DocContext* ctx, DocObject* obj, const GradWork* w, int flags, void* target)
{
    return centred(ctx, obj, w, flags, target, Figure::SQUARE);
}

int grad_render_conical(DocContext* ctx, DocObject* obj, const GradWork* w, int flags, void* target)
{
    return wedges(ctx, obj, w, flags, target, true);
}

int grad_render_radial(DocContext* ctx, DocObject* obj, const GradWork* w, int flags, void* target)
{
    return wedges(ctx, obj, w, flags, target, false);
}
