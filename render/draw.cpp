// The render stage: outline jobs from begin to end, the point loop with its
// decoding, interpolation and transform, the outline events and the hand-
// over to the collectors.
#include "render/draw.h"

#include "core/bus.h"
#include "core/log.h"
#include "core/msgcodes.h"
#include "core/systime.h"
#include "document/object.h"
#include "document/shapefit.h"
#include "fonts/glyph.h"
#include "geometry/arcfit.h"
#include "geometry/container.h"
#include "document/contobj.h"
#include "geometry/hatch.h"
#include "geometry/layer.h"
#include "document/outconv.h"
#include "geometry/pool.h"
#include "platform/os/bytes.h"
#include "render/curveflat.h"
#include "render/out.h"
#include "render/outservice.h"
#include "render/vcache.h"
#include "text/textarc.h"
#include "document/spheremap.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

double draw_curve_tolerance = 0.1;
DrawFillHooks draw_fill_hooks = {nullptr, nullptr};

namespace {

enum Distortion : int32_t { DIST_NONE = 0, DIST_PERSPECTIVE, DIST_CORNERS, DIST_SPHERE };

// The stored sizes of the point formats.
constexpr int STORED6 = 6;
constexpr int STORED10 = 10;
constexpr int STORED20 = 20;

bool printing(const DocContext* ctx)
{
    return (ctx->doc_flags & DOC_PRINTING) != 0;
}

// The object whose placement applies: the partner for the shape of a fit
// and the path of a text on a path.
DocObject* transform_object(DocObject* obj)
{
    if ((obj->flags & (OBJF_PATH | OBJF_FITSHAPE)) && obj->partner) return obj->partner;
    return obj;
}

int32_t record_size(uint32_t flags)
{
    if (flags & (OJF_POINT20 | OJF_CONTAINER)) return int32_t(sizeof(PathPoint));
    if (flags & OJF_POINT10) return int32_t(sizeof(GlyphPoint));
    return int32_t(sizeof(DrawPoint6));
}

int32_t stored_size(uint32_t flags)
{
    if (flags & OJF_POINT20) return STORED20;
    if (flags & OJF_POINT10) return STORED10;
    return STORED6;
}

void set_up_distortion(OutlineJob* job, DocObject* tobj)
{
    job->xform.flags = 0;
    job->distortion = DIST_NONE;
    if (tobj->perspective) {
        xform_perspective_init(tobj, 0, &job->xform);
        job->distortion = DIST_PERSPECTIVE;
    } else if (tobj->freeform) {
        xform_corners_init(tobj, &job->xform);
        job->distortion = DIST_CORNERS;
    } else if (tobj->sphere) {
        sphere_begin(tobj, &job->xform);
        job->distortion = DIST_SPHERE;
    }
}

void end_distortion(OutlineJob* job)
{
    switch (job->distortion) {
    case DIST_PERSPECTIVE:
        xform_perspective_clear(&job->xform);
        break;
    case DIST_CORNERS:
        xform_corners_clear(&job->xform);
        break;
    case DIST_SPHERE:
        sphere_end(&job->xform);
        break;
    default:
        break;
    }
    job->distortion = DIST_NONE;
}

// ------------------------------------------------------------ collectors

int collector_begin(DocContext* ctx, DocObject* obj, OutlineJob* job)
{
    const uint32_t k = ctx->output_kind;
    if (k & OUT_EXPORT) return out_export_begin(ctx, obj, job);
    if (k & OUT_DEVICE) return out_dc_begin(ctx, obj, job);
    if (k & OUT_SCREEN) return out_screen_begin(ctx, obj, job);
    if (k & OUT_PLOTTER) return out_plot_begin(ctx, obj, job);
    return 0;
}

// Every coordinate of the container multiplied by f.
void scale_coords(OutlineContainer* c, double f)
{
    cnta_each_pool(
        c,
        [&](PointPool* pool) {
            const int n = pool_query(pool, POOLQ_COUNT, nullptr);
            PathPoint* p = n > 0 ? pool_points(pool) : nullptr;
            for (int k = 0; p && k < n; ++k) {
                p[k].x *= f;
                p[k].y *= f;
            }
            if (p) pool_update_bbox(pool);
        },
        [](PathLayer* layer, int) { layr_update_bbox(layer); });
}

// The contour lines of plotter and printer output, added at the job's
// scale.
void add_scaled_contours(DocContext* ctx, DocObject* obj, OutlineContainer* c, uint32_t flags)
{
    if (!c || !obj->contour_on || !(ctx->view_flags & VIEW_AUX_CONTOURS)) return;
    const double s = out_plot_scale();
    const bool scaled = s != 0.0 && s != 1.0;
    if (scaled) scale_coords(c, 1.0 / s);
    contour_object_outlines(ctx, obj, c, 1.0, flags);
    if (scaled) scale_coords(c, s);
}

void broadcast_output(uint32_t code, DocContext* ctx)
{
    OutputEventRecord rec{MSGREC_OUTPUT, int32_t(sizeof(OutputEventRecord)), ctx, 0, nullptr, 0};
    bus_broadcast(code, &rec, 0);
}

void end_screen(OutlineJob* job, DocContext* ctx, DocObject* obj)
{
    OutlineContainer* c = out_screen_paths();
    if (c && obj->contour_on && (ctx->view_flags & VIEW_AUX_CONTOURS))
        contour_object_outlines(ctx, obj, c, 0.0, job->flags);
    if (ctx->output_kind & OUT_CAPTURE) {
        // The capture keeps copies: the collector lets the object go, as
        // drawing it would.
        cnta_collect_layers(c);
        out_screen_release();
        return;
    }
    const double saved = draw_curve_tolerance;
    draw_curve_tolerance = (ctx->view_flags & VIEW_SMOOTH) ? 6.0 : 2.0;
    draw_flatten_paths(ctx, obj, c, 1, nullptr);
    out_screen_set_paths(c);
    out_screen_draw(ctx, obj);
    draw_curve_tolerance = saved;
}

void end_plotter(OutlineJob* job, DocContext* ctx, DocObject* obj)
{
    out_plot_drop_empty();
    OutlineContainer* c = out_plot_paths();
    add_scaled_contours(ctx, obj, c, job->flags);
    draw_curve_tolerance = draw_plot_tolerance();
    out_plot_set_paths(c);
    out_plot_send(ctx, obj);
    broadcast_output(EV_PLOT_PATHS_READY, ctx);
    if (out_plot_hatch_fill()) {
        c = out_plot_paths();
        draw_flatten_paths(ctx, obj, c, 1, nullptr);
        broadcast_output(EV_PLOT_HATCH_BEGIN, ctx);
        hatch_fill_cnta(c);
        out_plot_set_paths(c);
        out_plot_send(ctx, obj);
        broadcast_output(EV_PLOT_HATCH_END, ctx);
    }
    if (ctx->draw.after_path) ctx->draw.after_path(ctx, obj);
}

void end_device(OutlineJob* job, DocContext* ctx, DocObject* obj)
{
    OutlineContainer* c = out_dc_paths();
    add_scaled_contours(ctx, obj, c, job->flags);
    const int32_t caps = int32_t(out_plot_caps());
    draw_flatten_paths(ctx, obj, c, 0, &caps);
    out_dc_set_paths(c);
    out_dc_draw(ctx, obj, job->flags);
}

void end_export(OutlineJob* job, DocContext* ctx, DocObject* obj)
{
    OutlineContainer* c = out_export_paths();
    if (c && obj->contour_on && (ctx->view_flags & VIEW_AUX_CONTOURS))
        contour_object_outlines(ctx, obj, c, 1.0, job->flags);
    out_export_set_paths(c);
    out_export_end(ctx, obj, job->flags);
}

// The object's temporary point file, drawn while the object itself is
// still open in the collector: what the object collected so far is set
// aside meanwhile, so that the file's begin does not free it, and the
// object's own end still finds it.
void draw_tempfile_nested(DocContext* ctx, DocObject* obj, int part)
{
    OutCollectorSaved saved;
    out_collector_suspend(ctx, &saved);
    out_draw_tempfile(ctx, obj, part);
    out_collector_resume(&saved);
}

// ------------------------------------------------------------ point loop

// The chain of current transforms is a pure translation: its summed
// offsets, else false.
bool translation_only(const DocContext* ctx, double* dx, double* dy)
{
    double sx = 0, sy = 0;
    for (const Xform* xf = &ctx->xform; xf; xf = xf->outer) {
        if (xf->flags & (XF_PRESCALE | XF_PERSPECTIVE | XF_CORNERS | XF_SPHERE)) return false;
        if (xf->m00 != 1.0 || xf->m01 != 0.0 || xf->m10 != 0.0 || xf->m11 != 1.0) return false;
        sx += xf->ox;
        sy += xf->oy;
    }
    *dx = sx;
    *dy = sy;
    return true;
}

// Reads up to n stored points from fd into the job's buffer; the number
// read (whole records only).
int read_points(OutlineJob* job, int n)
{
    const int size = stored_size(job->flags);
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(size_t(n) * size_t(size)));
    if (!bytes) return 0;
    size_t want = size_t(n) * size_t(size), got = 0;
    while (got < want) {
        const ssize_t r = ::read(job->fd, bytes + got, want - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += size_t(r);
    }
    const int whole = int(got / size_t(size));
    for (int k = 0; k < whole; ++k) {
        const uint8_t* b = bytes + size_t(k) * size_t(size);
        if (job->flags & OJF_POINT20) {
            auto* p = static_cast<PathPoint*>(job->points) + k;
            *p = PathPoint{int32_t(get_le32(b)), get_le_f64(b + 4), get_le_f64(b + 12)};
        } else if (job->flags & OJF_POINT10) {
            auto* p = static_cast<GlyphPoint*>(job->points) + k;
            *p = GlyphPoint{int16_t(get_le16(b)), get_le_f32(b + 2), get_le_f32(b + 6)};
        } else {
            auto* p = static_cast<DrawPoint6*>(job->points) + k;
            *p = DrawPoint6{int16_t(get_le16(b)), int16_t(get_le16(b + 2)), int16_t(get_le16(b + 4))};
        }
    }
    std::free(bytes);
    return whole;
}

struct RawPoint {
    int32_t kind;
    double x, y;
};

// The record forms of a chunk's points, as the job's flags name them.
enum class Form { GLYPH, SCALED, STORED, SHORT };

Form form_of(uint32_t f, bool glyph)
{
    if (glyph || (f & OJF_POINT10)) return Form::GLYPH;
    // Container points are scaled, also when the painter names their
    // 20-byte form as well (0x10002).
    if (f & OJF_CONTAINER) return Form::SCALED;
    return (f & OJF_POINT20) ? Form::STORED : Form::SHORT;
}

// One point of the current chunk in form F, decoded and scaled, slanted
// and offset.
template <Form F, class Job>
[[gnu::always_inline]] inline RawPoint decode_as(const Job* job, const void* chunk, int k)
{
    int32_t code;
    double x, y;
    if constexpr (F == Form::GLYPH) {
        const GlyphPoint& g = static_cast<const GlyphPoint*>(chunk)[k];
        code = g.code;
        x = double(g.x) * job->scale_x;
        y = double(g.y) * job->scale_y;
        if (job->flags & OJF_MATRIX) {
            const double nx = job->matrix[0] * x + job->matrix[1] * y;
            const double ny = job->matrix[2] * x + job->matrix[3] * y;
            x = nx;
            y = ny;
        }
    } else if constexpr (F == Form::SCALED) {
        const PathPoint& p = static_cast<const PathPoint*>(chunk)[k];
        code = p.code;
        x = p.x * job->scale_x;
        y = p.y * job->scale_y;
    } else if constexpr (F == Form::STORED) {
        const PathPoint& p = static_cast<const PathPoint*>(chunk)[k];
        code = p.code;
        x = p.x;
        y = p.y;
    } else {
        const DrawPoint6& p = static_cast<const DrawPoint6*>(chunk)[k];
        code = p.code;
        x = double(p.x) * job->scale_x;
        y = double(p.y) * job->scale_y;
    }
    x += job->slant * y;
    x += job->offset_x;
    y += job->offset_y;
    int32_t kind = code & 7;
    if (kind == PT_CLOSE) kind = PT_LINE;
    return RawPoint{kind, x, y};
}

[[gnu::always_inline]] inline RawPoint decode(const OutlineJob* job, const void* chunk, int k, bool glyph)
{
    switch (form_of(job->flags, glyph)) {
    case Form::GLYPH:
        return decode_as<Form::GLYPH>(job, chunk, k);
    case Form::SCALED:
        return decode_as<Form::SCALED>(job, chunk, k);
    case Form::STORED:
        return decode_as<Form::STORED>(job, chunk, k);
    default:
        return decode_as<Form::SHORT>(job, chunk, k);
    }
}

// The state of one draw_outline_points call.
struct PointRun {
    OutlineJob* job;
    DocContext* ctx;
    DocObject* obj;
    int32_t mode;
    bool events;
    bool fast;
    double fast_x = 0, fast_y = 0;
    DRect box = drect_empty();                               // draw mode 98
    float fbox[4] = {-FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX};  // draw mode 100: top, left, bottom, right
    bool have_src = false;                                   // the previous source point (after mirroring)
    double src_x = 0, src_y = 0;
    int32_t src_kind = 0;
    bool have_out = false;  // the previous generated point
    double out_x = 0, out_y = 0;
    bool generated = false;
};

void send(const PointRun& r, uint32_t code)
{
    if (r.events) obj_broadcast(code, r.ctx, r.obj);
}

// One point in source coordinates through shape fit or text arc, the
// transform and out by draw mode.
void emit(PointRun& r, int32_t kind, double sx, double sy)
{
    DocContext* ctx = r.ctx;
    DocObject* obj = r.obj;
    // The mappings write through pointers into a pair of their own, so
    // that the point itself stays in registers on the plain path.
    if (obj->flags & (OBJF_FITSHAPE | OBJF_DISTORTED)) {
        double mx = sx, my = sy;
        if (obj->flags & OBJF_FITSHAPE) {
            // The shape's outline comes from the active fit capture.
            const OutlineJob* fit = draw_capture_active();
            const DocObject* shape = fit ? fit->capture_object : nullptr;
            const DocObject* content = r.job ? r.job->object : (shape ? shape->partner : nullptr);
            xform_shapefit_point(shape, content, fit ? fit->capture.points : nullptr, fit ? fit->capture.count : 0, sx,
                                 sy, &mx, &my);
        } else
            text_arc_map_point(ctx, sx, sy, &mx, &my, r.job);
        sx = mx, sy = my;
    }
    double x, y;
    if (r.fast) {
        x = sx + r.fast_x;
        y = sy + r.fast_y;
    } else {
        double tx = sx, ty = sy;
        xform_apply_point(ctx, obj, &tx, &ty, XFA_CHAIN_ONLY);
        x = tx, y = ty;
    }
    switch (r.mode) {
    case DRAW_MEASURE_PATH:
        if (obj->partner) drect_add(obj->partner->frame, x, y);
        break;
    case DRAW_MEASURE_GROUP:
        drect_add(r.box, x, y);
        break;
    case DRAW_MEASURE_EXTENT: {
        const float fx = float(std::fmax(-FLT_MAX, std::fmin(FLT_MAX, x)));
        const float fy = float(std::fmax(-FLT_MAX, std::fmin(FLT_MAX, y)));
        if (fy > r.fbox[0]) r.fbox[0] = fy;
        if (fx < r.fbox[1]) r.fbox[1] = fx;
        if (fy < r.fbox[2]) r.fbox[2] = fy;
        if (fx > r.fbox[3]) r.fbox[3] = fx;
        break;
    }
    default: {
        OutlineJob* job = r.job;
        if (kind == PT_MOVE)
            ++job->stat_paths;
        else if (r.have_out)
            job->stat_length += std::sqrt((x - r.out_x) * (x - r.out_x) + (y - r.out_y) * (y - r.out_y));
        ++job->stat_points;
        if (job->flags & OJF_EMIT) {
            const PathPoint p{kind, x, y};
            if (kind == PT_MOVE) {
                if (r.generated) send(r, EV_OUTLINE_PATH_END);
                send(r, EV_OUTLINE_PATH_BEGIN);
                if (ctx->draw.move_to) ctx->draw.move_to(ctx, &p);
            } else if (ctx->draw.draw_to) {
                ctx->draw.draw_to(ctx, &p);
            }
        }
        break;
    }
    }
    r.generated = true;
    r.have_out = true;
    r.out_x = x;
    r.out_y = y;
}

bool curve_kind(int32_t kind)
{
    return kind == PT_SPLINE || kind == PT_SPLINE_CLOSED;
}

// Eight points of kind 5 on the segment from the previous source point, at
// t = 0.05 + k 0.9 / 7.
void draw_interpolate(PointRun& r, double x, double y)
{
    const double dx = x - r.src_x, dy = y - r.src_y;
    for (int k = 0; k < 8; ++k) {
        const double t = 0.05 + k * 0.9 / 7.0;
        const double ix = r.src_x + dx * t;
        const double iy = std::fabs(dx) < 0.001 ? r.src_y + dy * t : r.src_y + (ix - r.src_x) * dy / dx;
        emit(r, PT_SPLINE, ix, iy);
    }
}

// One source point: copy, mirror, interpolation, then out.
void source_point(PointRun& r, int index, RawPoint p)
{
    OutlineJob* job = r.job;
    if ((job->flags & OJF_COPY) && job->copy && index < job->copy_capacity)
        job->copy[index] = PathPoint{p.kind, p.x, p.y};
    if (r.obj->mirror_x) p.x = job->mirror_x_ref - p.x;
    if (r.obj->mirror_y) p.y = job->mirror_y_ref - p.y;
    const bool split = (job->flags & OJF_INTERPOLATE) && r.have_src && p.kind != PT_MOVE && !curve_kind(p.kind) &&
                       !curve_kind(r.src_kind);
    if (split) draw_interpolate(r, p.x, p.y);
    emit(r, p.kind, p.x, p.y);
    r.have_src = true;
    r.src_x = p.x;
    r.src_y = p.y;
    r.src_kind = p.kind;
}

// The abort is asked once in this many points of the plain loop.
constexpr int ABORT_STRIDE = 64;

// Lines of the plain loop written into the plot job's capture in place:
// the open path's room, its box grown in locals. Where the capture takes
// no lines in place they are held in `spare` and added one by one.
struct LineRoom {
    DocContext* ctx;
    PathPoint* spare;  // room for ABORT_STRIDE lines
    PathPoint* at = nullptr;
    PathPoint* end = nullptr;
    DRect box{};
    bool in_pool = false;

    // Room for up to n lines (n from 1 to ABORT_STRIDE).
    void open(int n)
    {
        const PlotLineRoom r = out_plot_open_lines(n);
        in_pool = r.at != nullptr;
        at = in_pool ? r.at : spare;
        end = in_pool ? r.end : spare + ABORT_STRIDE;
        box = r.box;
    }
    // The lines written become the path's; no room is open after.
    void close()
    {
        if (in_pool)
            out_plot_close_lines(PlotLineRoom{at, end, box});
        else
            for (PathPoint* q = spare; q < at; ++q) out_plot_add_point(ctx, q);
        at = end = nullptr;
        in_pool = false;
    }
    // A line; room for up to n lines is opened when there is none left.
    void add(int32_t code, double x, double y, int n)
    {
        if (at == end) {
            if (at) close();
            open(n);
        }
        *at++ = PathPoint{code, x, y};
        box.top = y > box.top ? y : box.top;
        box.bottom = y < box.bottom ? y : box.bottom;
        box.left = x < box.left ? x : box.left;
        box.right = x > box.right ? x : box.right;
    }
};

// A generated point of the plain loop out to the context's sink.
void emit_point(PointRun& r, const PathPoint& q)
{
    DocContext* ctx = r.ctx;
    if (q.code == PT_MOVE) {
        if (r.generated) send(r, EV_OUTLINE_PATH_END);
        send(r, EV_OUTLINE_PATH_BEGIN);
        if (ctx->draw.move_to) ctx->draw.move_to(ctx, &q);
    } else if (ctx->draw.draw_to == out_plot_capture) {
        // A plot job's capture, without the call.
        out_plot_add_point(ctx, &q);
    } else if (ctx->draw.draw_to) {
        ctx->draw.draw_to(ctx, &q);
    }
}

// The terms of a job's decoding (decode_as reads them by the job's names),
// held apart from the job while the plain loop runs: the points it writes
// would otherwise make them be read again for every point.
struct DecodeTerms {
    uint32_t flags;
    double scale_x, scale_y, slant, offset_x, offset_y;
    double matrix[4];

    explicit DecodeTerms(const OutlineJob* job)
        : flags(job->flags), scale_x(job->scale_x), scale_y(job->scale_y), slant(job->slant),
          offset_x(job->offset_x), offset_y(job->offset_y),
          matrix{job->matrix[0], job->matrix[1], job->matrix[2], job->matrix[3]}
    {
    }
};

// The job's statistics and the run's last generated point, held in
// locals between the calls out of the plain loop (put back before each).
struct HeldStats {
    int32_t points, paths;
    double length;
    bool have_out, generated;
    double out_x, out_y;

    void load(const PointRun& r)
    {
        points = r.job->stat_points;
        paths = r.job->stat_paths;
        length = r.job->stat_length;
        have_out = r.have_out;
        generated = r.generated;
        out_x = r.out_x;
        out_y = r.out_y;
    }
    void store(PointRun& r) const
    {
        r.job->stat_points = points;
        r.job->stat_paths = paths;
        r.job->stat_length = length;
        r.have_out = have_out;
        r.generated = generated;
        r.out_x = out_x;
        r.out_y = out_y;
    }
};

// The mirror of a decoded point in the plain loop.
struct Mirror {
    bool x, y;
    double ref_x, ref_y;
};

// Point k of the chunk as form F decodes it, mirrored where m says.
template <Form F, bool Mirrored>
[[gnu::always_inline]] inline RawPoint decode_mirrored(const DecodeTerms& terms, const void* chunk, int k,
                                                       const Mirror& m)
{
    RawPoint p = decode_as<F>(&terms, chunk, k);
    if constexpr (Mirrored) {
        if (m.x) p.x = m.ref_x - p.x;
        if (m.y) p.y = m.ref_y - p.y;
    }
    return p;
}

// The square root of a sum of squares (never below zero; a NaN stays one)
// without the library's error path.
inline double root_of_squares(double v)
{
#if defined(__SSE2__)
    return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(v)));
#else
    return std::sqrt(v);
#endif
}

// The plain loop's points from i on while each is a line, up to `stop`
// (the next abort test or the last point), into the plot job's capture in
// place: the room opened as it fills, the statistics and the last point
// kept as the loop keeps them point by point (the previous point is
// there). The index after the last line written.
template <Form F, bool Mirrored>
int line_stretch(const DecodeTerms& terms, const void* chunk, int i, int stop, const Mirror& m, double fast_x,
                 double fast_y, HeldStats& s, LineRoom& room)
{
    double length = s.length, px = s.out_x, py = s.out_y;
    int k = i;
    while (k < stop) {
        if (room.at == room.end) {
            if (room.at) room.close();
            room.open(stop - k);
        }
        PathPoint* at = room.at;
        const int lim = std::min(stop, k + int(room.end - at));
#if defined(__SSE2__)
        static_assert(offsetof(PathPoint, y) == offsetof(PathPoint, x) + sizeof(double));
        // x in the low lane, y in the high: the box's right and top grow
        // as (x > right ? x : right) (maxpd), its left and bottom as
        // (x < left ? x : left) (minpd), the length's squares added low
        // then high, as the loop point by point does it.
        __m128d high = _mm_set_pd(room.box.top, room.box.right), low = _mm_set_pd(room.box.bottom, room.box.left);
        __m128d prev = _mm_set_pd(py, px), len = _mm_set_sd(length);
        const __m128d shift = _mm_set_pd(fast_y, fast_x);
        for (; k < lim; ++k) {
            const RawPoint p = decode_mirrored<F, Mirrored>(terms, chunk, k, m);
            if (p.kind != PT_LINE) break;
            const __m128d q = _mm_add_pd(_mm_set_pd(p.y, p.x), shift);
            const __m128d d = _mm_sub_pd(q, prev);
            const __m128d sq = _mm_mul_pd(d, d);
            len = _mm_add_sd(len, _mm_sqrt_sd(sq, _mm_add_sd(sq, _mm_unpackhi_pd(sq, sq))));
            prev = q;
            at->code = p.kind;
            _mm_storeu_pd(&at->x, q);
            ++at;
            high = _mm_max_pd(q, high);
            low = _mm_min_pd(q, low);
        }
        room.at = at;
        room.box = DRect{_mm_cvtsd_f64(_mm_unpackhi_pd(high, high)), _mm_cvtsd_f64(low),
                         _mm_cvtsd_f64(_mm_unpackhi_pd(low, low)), _mm_cvtsd_f64(high)};
        px = _mm_cvtsd_f64(prev);
        py = _mm_cvtsd_f64(_mm_unpackhi_pd(prev, prev));
        length = _mm_cvtsd_f64(len);
#else
        DRect box = room.box;
        for (; k < lim; ++k) {
            const RawPoint p = decode_mirrored<F, Mirrored>(terms, chunk, k, m);
            if (p.kind != PT_LINE) break;
            const double x = p.x + fast_x, y = p.y + fast_y;
            length += root_of_squares((x - px) * (x - px) + (y - py) * (y - py));
            px = x;
            py = y;
            *at++ = PathPoint{p.kind, x, y};
            box.top = y > box.top ? y : box.top;
            box.bottom = y < box.bottom ? y : box.bottom;
            box.left = x < box.left ? x : box.left;
            box.right = x > box.right ? x : box.right;
        }
        room.at = at;
        room.box = box;
#endif
        if (k < lim) break;
    }
    if (k > i) {
        s.points += k - i;
        s.length = length;
        s.out_x = px;
        s.out_y = py;
        s.generated = true;
    }
    return k;
}

// The loop over points in memory (form F) on a chain that only moves
// them, in a mode that draws: the steps of source_point and emit that
// apply, without their general tests. A job that needs more (a copy,
// interpolation, a shape fit or a text arc) goes the general way.
template <Form F>
void plain_loop(PointRun& r)
{
    OutlineJob* job = r.job;
    DocContext* ctx = r.ctx;
    DocObject* obj = r.obj;
    const void* chunk = job->points;
    const int n = job->count;
    const bool general =
        (job->flags & (OJF_COPY | OJF_INTERPOLATE)) || (obj->flags & (OBJF_FITSHAPE | OBJF_DISTORTED));
    if (general) {
        for (int i = 0; i < n && i < job->count; ++i) {
            if (i % ABORT_STRIDE == 0 && out_plot_aborted()) break;
            source_point(r, i, decode_as<F>(job, chunk, i));
        }
        return;
    }
    const bool mirror_x = obj->mirror_x, mirror_y = obj->mirror_y;
    const double fast_x = r.fast_x, fast_y = r.fast_y;
    // What the calls out of the loop may change is read again after each;
    // between them only the held lines are written.
    DecodeTerms terms(job);
    double mirror_x_ref = job->mirror_x_ref, mirror_y_ref = job->mirror_y_ref;
    int count = job->count;
    bool capture = ctx->draw.draw_to == out_plot_capture;
    HeldStats s{};
    s.load(r);
    auto reload = [&] {
        s.load(r);
        terms = DecodeTerms(job);
        mirror_x_ref = job->mirror_x_ref;
        mirror_y_ref = job->mirror_y_ref;
        count = job->count;
        capture = ctx->draw.draw_to == out_plot_capture;
    };
    // Lines into a plot job's capture are written into its path in place
    // (no callback runs between them).
    PathPoint spare[ABORT_STRIDE];
    LineRoom held{ctx, spare};
    for (int i = 0; i < n && i < count; ++i) {
        if (i % ABORT_STRIDE == 0) {
            s.store(r);
            held.close();
            if (out_plot_aborted()) break;
            reload();
        }
        const Mirror m{mirror_x, mirror_y, mirror_x_ref, mirror_y_ref};
        if (capture && s.have_out && (terms.flags & OJF_EMIT)) {
            // A stretch of lines at once, up to the next abort test.
            const int stop = std::min(std::min(n, count), (i / ABORT_STRIDE + 1) * ABORT_STRIDE);
            const int k = mirror_x || mirror_y
                              ? line_stretch<F, true>(terms, chunk, i, stop, m, fast_x, fast_y, s, held)
                              : line_stretch<F, false>(terms, chunk, i, stop, m, fast_x, fast_y, s, held);
            if (k > i) {
                i = k - 1;
                continue;
            }
        }
        const RawPoint p = decode_mirrored<F, true>(terms, chunk, i, m);
        const double x = p.x + fast_x, y = p.y + fast_y;
        if (p.kind == PT_MOVE)
            ++s.paths;
        else if (s.have_out)
            s.length += std::sqrt((x - s.out_x) * (x - s.out_x) + (y - s.out_y) * (y - s.out_y));
        ++s.points;
        s.have_out = true;
        s.out_x = x;
        s.out_y = y;
        if (terms.flags & OJF_EMIT) {
            if (p.kind == PT_LINE && capture) {
                // Room up to the next abort test or the last point.
                held.add(p.kind, x, y, std::min(ABORT_STRIDE - i % ABORT_STRIDE, n - i));
            } else {
                s.store(r);
                held.close();
                const PathPoint q{p.kind, x, y};
                emit_point(r, q);
                reload();
            }
        }
        s.generated = true;
    }
    s.store(r);
    held.close();
}

// The loop over the job's points, chunk by chunk.
void point_loop(PointRun& r)
{
    OutlineJob* job = r.job;
    const bool glyph = (job->flags & OJF_GLYPH) != 0;
    const bool in_memory = (job->flags & (OJF_IN_MEMORY | OJF_CONTAINER)) != 0;
    if (in_memory && !glyph && r.fast && !draw_mode_measuring(r.mode)) {
        if (!job->points) return;
        switch (form_of(job->flags, false)) {
        case Form::GLYPH:
            plain_loop<Form::GLYPH>(r);
            break;
        case Form::SCALED:
            plain_loop<Form::SCALED>(r);
            break;
        case Form::STORED:
            plain_loop<Form::STORED>(r);
            break;
        default:
            plain_loop<Form::SHORT>(r);
        }
        return;
    }
    const void* chunk = nullptr;
    int have = 0, at = 0;
    for (int i = 0; i < job->count && !out_plot_aborted(); ++i, ++at) {
        if (at >= have) {
            at = 0;
            if (glyph) {
                GlyphPoint* buf = nullptr;
                have = glyph_read_points(job->glyph, &buf);
                chunk = buf;
            } else if (in_memory) {
                have = i == 0 && job->points ? job->count : 0;
                chunk = job->points;
            } else if (job->fd >= 0 && job->points && job->capacity > 0) {
                have = read_points(job, std::min(job->count - i, job->capacity));
                chunk = job->points;
            } else {
                have = 0;
            }
            if (have <= 0 || !chunk) break;
        }
        source_point(r, i, decode(job, chunk, at, glyph));
    }
}

// The plot window's test against the plotted-extent table: true when the
// object is not plotted now.
bool extent_refuses(OutlineJob* job, DocContext* ctx, DocObject* obj)
{
    if (!(ctx->kind & WINKIND_PLOT) || ctx->draw_mode == DRAW_MEASURE_EXTENT || ctx->draw_mode == DRAW_MEASURE_GROUP ||
        (job->flags & OJF_NO_EXTENT))
        return false;
    return out_plot_extent_refuses(ctx, obj, job->part, draw_outline_plot_layer(ctx)) != 0;
}

void finish_extent(PointRun& r)
{
    float box[4] = {r.fbox[0], r.fbox[1], r.fbox[2], r.fbox[3]};
    const double d = r.obj->contour_dist[0];
    if (r.obj->contour_on && d > 0) {
        box[0] += float(d);
        box[1] -= float(d);
        box[2] -= float(d);
        box[3] += float(d);
    }
    out_plot_extent_add(r.ctx, r.obj, box, r.job->part, r.job->part2);
}

}  // namespace

// ------------------------------------------------------------------ begin

int draw_outline_begin(OutlineJob* job, DocContext* ctx, DocObject* obj)
{
    if (!job || !ctx || !obj) return -10;
    job->ctx = ctx;
    job->object = obj;
    job->stat_points = 0;
    job->stat_paths = 0;
    job->stat_length = 0.0;
    job->flags |= OJF_BEGUN | OJF_EMIT;
    if (obj->sphere) job->flags |= OJF_INTERPOLATE;

    if (!(job->flags & OJF_NO_VIEWCACHE)) {
        if ((ctx->view_flags & VIEW_CACHE) && ctx->draw_mode <= DRAW_FILLED)
            vcache_begin_object(ctx, obj);
        else if (ctx->draw_mode == DRAW_FILLED && draw_fill_hooks.object_begin)
            draw_fill_hooks.object_begin(ctx, obj);
    }
    if (job->flags & OJF_READ_BUFFER) {
        job->capacity = job->count;
        job->points = job->count > 0 ? std::calloc(size_t(job->count), size_t(record_size(job->flags))) : nullptr;
    }
    if (job->flags & OJF_COPY) {
        job->copy = job->copy_capacity > 0
                        ? static_cast<PathPoint*>(std::calloc(size_t(job->copy_capacity), sizeof(PathPoint)))
                        : nullptr;
        if (!job->copy) job->flags &= ~(OJF_COPY | OJF_TEMPFILE_AFTER);
    }
    if (!(job->flags & OJF_NO_XFORM)) {
        DocObject* tobj = transform_object(obj);
        set_up_distortion(job, tobj);
        xform_push_object(ctx, tobj, &job->xform, &job->saved_flags);
        job->saved_xform = &job->xform;
    }
    collector_begin(ctx, obj, job);
    return 0;
}

// ----------------------------------------------------------------- points

int draw_outline_points(OutlineJob* job)
{
    if (!job || !job->ctx || !job->object) return -1;
    DocContext* ctx = job->ctx;
    DocObject* obj = job->object;
    // The clock is read for the debug trace only.
    const uint32_t started = log_flags().debug ? sys_ticks() : 0;
    PointRun r{job, ctx, obj, ctx->draw_mode, false, false};
    r.events = (job->flags & OJF_EMIT) && !draw_mode_measuring(r.mode);

    if (job->count <= 0 || ((job->flags & OJF_GLYPH) && !job->glyph)) return -1;
    if (extent_refuses(job, ctx, obj)) return -1;

    send(r, EV_OUTLINE_BEGIN);
    // A fitted object or the text on a path is placed by its partner; its
    // own chain does not apply while its points are generated.
    const bool own_place = (obj->flags & (OBJF_FITTED | OBJF_ONPATH)) || r.mode == DRAW_MEASURE_PATH;
    Xform saved{};
    if (own_place) {
        saved = ctx->xform;
        xform_init(&ctx->xform);
    }
    // The fast path is decided on the chain that applies to the points.
    r.fast = translation_only(ctx, &r.fast_x, &r.fast_y);
    if (ctx->xform.flags & XF_OUTER_SPHERE) job->flags |= OJF_INTERPOLATE;
    send(r, EV_OUTLINE_POINTS_BEGIN);

    if ((job->flags & (OJF_EMIT | OJF_COPY)) || r.mode == DRAW_MEASURE_GROUP) point_loop(r);

    if (r.generated) send(r, EV_OUTLINE_PATH_END);
    send(r, EV_OUTLINE_POINTS_END);
    if (job->flags & OJF_COPY) {
        if (printing(ctx)) {
            job->flags |= OJF_BEGUN;
            draw_tempfile_nested(ctx, obj, job->part);
        } else {
            job->flags &= ~OJF_BEGUN;
        }
    }
    if (own_place) ctx->xform = saved;
    if (r.mode == DRAW_MEASURE_EXTENT) finish_extent(r);
    send(r, EV_OUTLINE_END);
    if ((ctx->kind & WINKIND_PLOT) && r.mode != DRAW_MEASURE_EXTENT) out_plot_object_done(ctx);
    if (r.mode == DRAW_MEASURE_GROUP) obj->frame = r.box;
    if (log_flags().debug) log_trace("Time1:  %d   bOffsetOnly:%d", int(sys_ticks() - started), r.fast ? 1 : 0);
    return 0;
}

int draw_outline_add_layer(DocContext* ctx, PathLayer* layer)
{
    if (!layer) return -10;
    if (!ctx) return 0;
    const uint32_t k = ctx->output_kind;
    if (k & OUT_SCREEN) return out_screen_add_layer(layer);
    if (k & OUT_PLOTTER) return out_plot_add_layer(layer);
    if (k & OUT_DEVICE) return out_dc_add_layer(layer);
    if (k & OUT_EXPORT) return out_export_add_layer(layer);
    return 0;
}

PathLayer* draw_outline_new_layer(DocContext* ctx)
{
    if (ctx && (ctx->output_kind & OUT_SCREEN)) return out_screen_new_layer();
    return layr_new(1);
}

PathLayer* draw_outline_plot_layer(DocContext* ctx)
{
    return ctx && (ctx->output_kind & OUT_PLOTTER) ? out_plot_current_layer() : nullptr;
}

PathLayer* draw_outline_current_layer(DocContext* ctx)
{
    if (!ctx) return nullptr;
    const uint32_t k = ctx->output_kind;
    if (k & OUT_SCREEN) return out_screen_current_layer();
    if (k & OUT_PLOTTER) return out_plot_current_layer();
    if (k & OUT_DEVICE) return out_dc_current_layer();
    if (k & OUT_EXPORT) return out_export_current_layer();
    return nullptr;
}

// -------------------------------------------------------------------- end

int draw_outline_end(OutlineJob* job)
{
    if (!job || !job->ctx || !job->object) return -10;
    DocContext* ctx = job->ctx;
    DocObject* obj = job->object;
    if (!(job->flags & OJF_NO_XFORM) && job->saved_xform) {
        xform_pop(ctx, &job->xform, job->saved_flags);
        end_distortion(job);
        job->saved_xform = nullptr;
    }
    if (job->flags & OJF_READ_BUFFER) {
        std::free(job->points);
        job->points = nullptr;
    }
    if (job->flags & OJF_ADD_STATS) {
        obj->stat_points += job->stat_points;
        obj->stat_segments += job->stat_paths;
        obj->stat_length += job->stat_length;
    } else {
        obj->stat_points = job->stat_points;
        obj->stat_segments = job->stat_paths;
        obj->stat_length = job->stat_length;
    }
    if (job->flags & OJF_COPY) {
        std::free(job->copy);
        job->copy = nullptr;
    }
    if ((job->flags & OJF_TEMPFILE_AFTER) && !printing(ctx)) draw_tempfile_nested(ctx, obj, 0);
    if (!(job->flags & OJF_NO_VIEWCACHE)) {
        if ((ctx->view_flags & VIEW_CACHE) && ctx->draw_mode <= DRAW_FILLED)
            vcache_end_object(ctx, obj, 0);
        else if (ctx->draw_mode == DRAW_FILLED && draw_fill_hooks.object_end)
            draw_fill_hooks.object_end(ctx, obj);
    }
    const uint32_t k = ctx->output_kind;
    if (k & OUT_SCREEN)
        end_screen(job, ctx, obj);
    else if (k & OUT_PLOTTER)
        end_plotter(job, ctx, obj);
    else if (k & OUT_DEVICE)
        end_device(job, ctx, obj);
    else if (k & OUT_EXPORT)
        end_export(job, ctx, obj);
    return 0;
}

// ------------------------------------------------------------ point array

int draw_push_point(PointArray* array, int32_t code, double x, double y)
{
    if (!array) return -10;
    if (array->count < 0 || array->capacity < 0 || array->count > array->capacity) return -10;
    if (array->count == array->capacity) {
        const int32_t grown = array->capacity < 16 ? 16 : array->capacity * 2;
        if (grown <= array->capacity) return -20;
        void* p = std::realloc(array->points, size_t(grown) * sizeof(PathPoint));
        if (!p) return -20;
        array->points = static_cast<PathPoint*>(p);
        array->capacity = grown;
    }
    array->points[array->count++] = PathPoint{code, x, y};
    return 0;
}

void draw_default_callbacks(DrawCallbacks* cb)
{
    if (!cb) return;
    *cb = DrawCallbacks{};
    cb->move_to = out_screen_move_to;
    cb->draw_to = out_screen_draw_to;
    cb->spline_out = curve_run_flattener;
}
