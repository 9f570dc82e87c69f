// Curve flattening of point pools and the reduction of sampled arcs.
#include "geometry/flatten.h"

#include "geometry/container.h"

#include "geometry/spline.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Flags of the second run that pool_flatten makes over its own result: arcs are treated, the
// radius range decides which, the first result is consumed, and FLAT_NO_SECOND_PASS keeps the
// recursion to one level.
constexpr uint32_t SECOND_PASS = FLAT_NO_SECOND_PASS | FLAT_ARC_RANGE | FLAT_ARCS | FLAT_CONSUME;

// Zero and negative counts mean "not set"; replacing them here also keeps them out of the
// divisions by the step count.
int steps_or(int32_t n, int fallback)
{
    return n > 0 ? n : fallback;
}

// The state of one flattening.
struct Flattener {
    FlattenParams* req;
    PointPool* out;
    // Comes from calloc in spline_point and is released with free by pool_flatten, as the struct
    // has no destructor.
    double* work;  // the spline work area, made zeroed by the first spline run
    bool failed = false;

    // The points gather here and go into the pool at once (flush).
    std::vector<PathPoint> buf;

    void add(const PathPoint& p)
    {
        // After a failure further points are dropped silently, so callers need to test the flag
        // only where a long loop is worth leaving early. The exception stops here because
        // pool_flatten still has to free the work area and the new pool.
        if (failed) return;
        try {
            buf.push_back(p);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    }
    void flush()
    {
        if (!failed && !buf.empty() && pool_set_points(out, 0, buf.data(), int(buf.size())) < 0) failed = true;
    }
    void add(int32_t code, double x, double y) { add(PathPoint{code, x, y}); }

    // ---- splines ---------------------------------------------------------

    // Knots first+1 .. last written back (the knot at first is already out).
    void spline_knots(int first, int last, int32_t end_code, bool closed)
    {
        const int32_t k = closed ? PT_SPLINE_CLOSED : PT_SPLINE;
        for (int i = first + 1; i <= last; ++i) add(i == last ? end_code : k, work[SPLINE_X + i], work[SPLINE_Y + i]);
    }

    void spline_points(int first, int last, int32_t end_code, bool closed)
    {
        // Each segment adds its inner points and its far knot; the near knot is already out. The
        // very last knot takes end_code. Of the output modes Beziers win over arcs, arcs over
        // fixed steps, and without any of them the step follows the curvature.
        const uint32_t fl = req->flags;
        const int32_t k = closed ? PT_SPLINE_CLOSED : PT_SPLINE;
        const int32_t inner = (fl & FLAT_KNOT_CODES) ? k : req->spline_code;
        for (int i = first; i <= last - 1; ++i) {
            const double h = work[SPLINE_H + i];
            const bool last_seg = i == last - 1;
            if (fl & FLAT_SPLINE_BEZIER) {
                const double x0 = work[SPLINE_X + i], y0 = work[SPLINE_Y + i];
                const double bx = work[SPLINE_BX + i], by = work[SPLINE_BY + i];
                const double cx = work[SPLINE_CX + i], cy = work[SPLINE_CY + i];
                const double dx = work[SPLINE_DX + i], dy = work[SPLINE_DY + i];
                // The segment is x0 + b*t + c*t^2 + d*t^3 for t from 0 to h, rewritten as Bezier
                // controls. With x0 = 0, b = 3, c = 3, d = 1 and h = 1 the controls are 1 and 3
                // and the end is 7.
                const double c1x = x0 + bx * h / 3, c1y = y0 + by * h / 3;
                add(PT_BEZIER_CTRL, c1x, c1y);
                add(PT_BEZIER_CTRL, c1x + (bx * h + cx * h * h) / 3, c1y + (by * h + cy * h * h) / 3);
                add(last_seg ? end_code : PT_BEZIER_END, x0 + bx * h + cx * h * h + dx * h * h * h,
                    y0 + by * h + cy * h * h + dy * h * h * h);
                continue;
            }
            double step;
            if (fl & FLAT_SPLINE_ARCS) {
                // Every arc takes two sub-steps. With the default 5 the step is h/10, which gives
                // nine inner points coded middle, end, ... middle, and the far knot then ends the
                // fifth arc.
                step = h / (2.0 * steps_or(req->spline_steps, 5));
            } else if (fl & FLAT_SPLINE_FIXED) {
                step = h / steps_or(req->spline_steps, 5);
            } else {
                const double s = flatten_spline_step(i, first, req->spline_res, work);
                // The wanted step is shortened so that whole steps fill the segment: h = 10 and s
                // = 3 give m = 4 and a step of 2.5. The negated test also catches NaN, and at
                // least one inner point results.
                double m = std::trunc(h / s) + 1.0;
                if (!(m >= 2.0)) m = 2.0;
                step = h / m;
            }
            bool arc_mid = true;
            for (int n = 1;; ++n) {
                const double t = n * step;
                // The margin of 4 percent keeps rounding in n * step from adding a point
                // practically on the far knot, which is added below with its exact coordinates. A
                // segment of zero length gets no inner points.
                if (!(t < 0.96 * h)) break;
                int32_t code = req->spline_code;
                if (fl & FLAT_SPLINE_ARCS) {
                    code = arc_mid ? PT_ARC_MID : PT_ARC_END;
                    arc_mid = !arc_mid;
                }
                add(code, spline_x(work, i, t), spline_y(work, i, t));
                if (failed) return;
            }
            add(last_seg ? end_code : inner, work[SPLINE_X + i + 1], work[SPLINE_Y + i + 1]);
        }
    }

    // Flattens the knots 2 .. last collected in the work area.
    void spline_run(int last, int32_t end_code, bool closed)
    {
        // The coefficients are made even when only the knots go out, and the index returned here,
        // not last, is where the output ends.
        const int used = spline_coeffs(SPLINE_FIRST_KNOT, last, closed ? 1 : 0, work);
        if (used < 0) {
            failed = true;
            return;
        }
        if (req->flags & FLAT_SPLINES)
            spline_points(SPLINE_FIRST_KNOT, used, end_code, closed);
        else
            spline_knots(SPLINE_FIRST_KNOT, used, end_code, closed);
    }

    // ---- arcs and circles ------------------------------------------------

    void arc_points(const PathPoint& p0, const PathPoint& p1, const PathPoint& p2)
    {
        const uint32_t fl = req->flags;
        if (!(fl & FLAT_ARCS)) {
            add(p1);
            add(p2);
            return;
        }
        const PathPoint pts[3] = {p0, p1, p2};
        ArcInfo arc{};
        // No arc can be drawn through the three points, so the path goes straight to the end point
        // and the middle is dropped.
        if (geo_arc_3points(pts, &arc) != 0) {
            add(p2);
            return;
        }
        if (fl & FLAT_ARC_RANGE) {
            // A limit of 0 is switched off. With limits 1 and 100 an arc of radius 20 stays an
            // arc, while radii 0.5 and 250 are sampled.
            const bool too_small = req->min_arc_radius > 0 && arc.radius < req->min_arc_radius;
            const bool too_big = req->max_arc_radius > 0 && arc.radius > req->max_arc_radius;
            if (!too_small && !too_big) {
                add(p1);
                add(p2);
                return;
            }
        }
        const double step =
            (fl & FLAT_ARC_FIXED) ? GEO_TWO_PI / steps_or(req->arc_steps, 24) : flatten_arc_step(&arc, req->arc_res);
        // Adding does nothing once memory has failed.
        geo_arc_walk(arc, step, [&](double a) {
            add(req->arc_code, arc.centre_x + arc.radius * std::cos(a), arc.centre_y + arc.radius * std::sin(a));
            return !failed;
        });
        // The end point goes out as stored, with its own code, and not as computed from an angle,
        // so the next element joins exactly.
        add(p2);
    }

    void circle_points(const PathPoint& s, const PathPoint& c, const PathPoint& r)
    {
        const uint32_t fl = req->flags;
        if (!(fl & FLAT_CIRCLES)) {
            add(c);
            add(r);
            add(s);
            return;
        }
        const PathPoint pts[3] = {s, c, r};
        ArcInfo arc{};
        geo_arc_centre(pts, &arc);
        int n;
        if (fl & FLAT_CIRCLE_FIXED) {
            n = steps_or(req->circle_points, 16);
        } else {
            n = int(std::trunc(GEO_TWO_PI / flatten_arc_step(&arc, req->circle_res) + 1.0));
        }
        // The start counts as one of the n points. With 16 the step is an eighth of pi, 15 points
        // are computed, and the start is repeated as a line point to close the ring without
        // rounding error.
        double step = GEO_TWO_PI / n;
        // A nonzero direction runs the angle downwards, so the polygon keeps the circle's sense of
        // rotation.
        if (arc.direction != 0) step = -step;
        for (int k = 1; k <= n - 1; ++k) {
            const double a = arc.start_angle + k * step;
            add(req->circle_code, arc.centre_x + arc.radius * std::cos(a), arc.centre_y + arc.radius * std::sin(a));
            if (failed) return;
        }
        add(PT_LINE, s.x, s.y);
    }

    // ---- Bezier segments -------------------------------------------------

    // p0 the segment's start, c1 and c2 its controls, p3 its end (null when
    // the pool does not hold a well-formed segment). The end point itself
    // is handled afterwards as an ordinary point.
    void bezier(const PathPoint& p0, const PathPoint& c1, const PathPoint& c2, const PathPoint* p3)
    {
        const uint32_t fl = req->flags;
        if (!(fl & FLAT_BEZIER_LINES)) {
            add(c1);
            add(c2);
            return;
        }
        if (!p3) {
            // Without a proper end point there is no cubic to evaluate, so both controls become
            // corners of a polyline.
            add(PT_LINE, c1.x, c1.y);
            add(PT_LINE, c2.x, c2.y);
            return;
        }
        // The chord of a parameter interval dt deviates from the cubic by at
        // most dt^2 / 8 times the largest second derivative, which is 6 times
        // the larger second difference of the control points.
        int n;
        const double res = req->spline_res;
        if ((fl & FLAT_SPLINE_FIXED) || !(res > 0)) {
            n = steps_or(req->spline_steps, 5);
        } else {
            const double ax = p0.x - 2 * c1.x + c2.x, ay = p0.y - 2 * c1.y + c2.y;
            const double bx = c1.x - 2 * c2.x + p3->x, by = c1.y - 2 * c2.y + p3->y;
            const double m = std::fmax(std::hypot(ax, ay), std::hypot(bx, by));
            // With n pieces the deviation is at most 6m / (8n^2), so this count bounds it by res^2
            // / 8, not by res itself. For m = 24 and res = 0.5 the root is 12 and n is 24; the
            // bound is then 0.03125.
            double nn = std::ceil(std::sqrt(6.0 * m) / res);
            // The negated test turns NaN into one piece as well, and the upper cap keeps the
            // conversion to int in range.
            if (!(nn >= 1.0)) nn = 1.0;
            if (nn > 10000.0) nn = 10000.0;
            n = int(nn);
        }
        for (int k = 1; k < n; ++k) {
            const double t = double(k) / n, u = 1.0 - t;
            const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
            add(PT_LINE, b0 * p0.x + b1 * c1.x + b2 * c2.x + b3 * p3->x,
                b0 * p0.y + b1 * c1.y + b2 * c2.y + b3 * p3->y);
            if (failed) return;
        }
    }

    // ---- the walk --------------------------------------------------------

    // The source's points; the last one is read as a line point.
    const PathPoint* pts = nullptr;
    int n = 0;
    // The point before, and the spline run being gathered in the work area.
    PathPoint prev{PT_MOVE, 0, 0};
    // Tells a real previous point from the initial value of prev, so that a path starting on a
    // spline point does not get a knot at the origin.
    bool have_prev = false;
    bool in_run = false, run_closed = false;
    int last_knot = 0;
    int32_t inner_knot_of_piece = 0;

    // Reading the last point as a line means that a spline run reaching the end of the path is
    // closed by plain_point, whatever code the pool holds there.
    PathPoint get(int i) const
    {
        PathPoint p = pts[i];
        if (i == n - 1) p.code = PT_LINE;
        return p;
    }

    void end_run(int32_t end_code)
    {
        // The run's last knot has to be in the work area already; end_code becomes the code of
        // that knot in the output.
        spline_run(last_knot, end_code, run_closed);
        in_run = false;
    }

    // The work area is full: this piece ends here and the next one starts
    // from its last knot. False when its coefficients could not be made.
    bool end_full_piece()
    {
        // A piece is solved as an open spline even in a closed run, because its knots do not
        // return to the start.
        const int used = spline_coeffs(SPLINE_FIRST_KNOT, last_knot, 0, work);
        if (used < 0) {
            failed = true;
            return false;
        }
        if (req->flags & FLAT_SPLINES)
            spline_points(SPLINE_FIRST_KNOT, used, inner_knot_of_piece, false);
        else
            spline_knots(SPLINE_FIRST_KNOT, used, inner_knot_of_piece, false);
        // The last knot of this piece becomes the first of the next. It has just been written out,
        // which is what spline_points and spline_knots expect of their first knot.
        work[SPLINE_X + SPLINE_FIRST_KNOT] = work[SPLINE_X + used];
        work[SPLINE_Y + SPLINE_FIRST_KNOT] = work[SPLINE_Y + used];
        last_knot = SPLINE_FIRST_KNOT;
        // The remaining knots no longer hold the whole ring, so the rest of the run is solved as
        // open too.
        run_closed = false;
        return true;
    }

    void add_knot(const PathPoint& p)
    {
        // The split happens only when another knot arrives, so a run that exactly fills the work
        // area is still solved in one piece, with its closed flag intact.
        if (last_knot >= SPLINE_LAST_KNOT && !end_full_piece()) return;
        ++last_knot;
        work[SPLINE_X + last_knot] = p.x;
        work[SPLINE_Y + last_knot] = p.y;
    }

    // A spline point: a knot of the run, which it starts (from the point
    // before as its first knot) when none is open.
    void spline_point(const PathPoint& p, int kind)
    {
        if (!in_run) {
            if (!work) work = static_cast<double*>(std::calloc(SPLINE_WORK_SIZE, sizeof(double)));
            if (!work) {
                failed = true;
                return;
            }
            in_run = true;
            // The first spline point decides for the whole run; the kinds of later ones are not
            // looked at.
            run_closed = kind == PT_SPLINE_CLOSED;
            last_knot = SPLINE_FIRST_KNOT;
            if (!have_prev) {
                // A path that starts on a spline point: it is its own
                // first knot.
                add(p);
                work[SPLINE_X + last_knot] = p.x;
                work[SPLINE_Y + last_knot] = p.y;
                return;
            }
            // The previous point is already in the output, so it goes into the work area only.
            work[SPLINE_X + last_knot] = prev.x;
            work[SPLINE_Y + last_knot] = prev.y;
        }
        add_knot(p);
    }

    // An arc's middle, a Bezier control or a circle record at i, with the
    // records it takes after it; i and p move on to the last one taken.
    void curve_record(int& i, PathPoint& p, int kind)
    {
        // A pending run has to be written before the curve, or the points would come out in the
        // wrong order. Its last knot is also prev, the curve's start.
        if (in_run) end_run(PT_LINE);
        if (i + 1 >= n) {
            // Nothing follows: the record is a plain point.
            add(PT_LINE, p.x, p.y);
            return;
        }
        const PathPoint next = get(i + 1);
        if (kind == PT_ARC_MID) {
            arc_points(prev, p, next);
            p = next;
            i += 1;
        } else if (kind == PT_BEZIER_CTRL) {
            PathPoint end{};
            const PathPoint* endp = nullptr;
            // The end is tested on the stored code, since get would report the pool's last point
            // as a line and a segment ending the path would not be recognised.
            if (pt_kind(next.code) == PT_BEZIER_CTRL && i + 2 < n && pt_kind(pts[i + 2].code) == PT_BEZIER_END) {
                end = get(i + 2);
                endp = &end;
            }
            bezier(prev, p, next, endp);
            // Only the two controls are taken here. The end point stays for the walk, which adds
            // it as an ordinary point.
            p = next;
            i += 1;
        } else {
            circle_points(prev, p, next);
            // circle_points has written the closing point itself, so the record after the radius
            // is skipped; otherwise it would appear twice.
            if (i + 2 < n) {
                p = get(i + 2);
                i += 2;
            } else {
                p = next;
                i += 1;
            }
        }
    }

    // Any other point: the end knot of an open run, or a point as it is.
    void plain_point(const PathPoint& p)
    {
        if (in_run) {
            // The point that ends a run is also its last knot, so the curve passes through it, and
            // its own code goes out with it.
            add_knot(p);
            end_run(p.code);
        } else {
            add(p);
        }
    }

    void walk(PointPool* src)
    {
        n = pool_query(src, POOLQ_COUNT, nullptr);
        pts = pool_points(src);
        inner_knot_of_piece = (req->flags & FLAT_KNOT_CODES) ? PT_SPLINE : req->spline_code;
        for (int i = 0; i < n && !failed; ++i) {
            PathPoint p = get(i);
            const int kind = pt_kind(p.code);
            // Points generated from an earlier curve are left out, and prev stays as it is, so the
            // next element starts from the last real point.
            if (kind == PT_ARC_SAMPLE || kind == PT_SPLINE_FILL) continue;
            switch (kind) {
            case PT_SPLINE_CLOSED:
            case PT_SPLINE:
                spline_point(p, kind);
                break;
            case PT_MOVE:
                if (in_run) end_run(PT_LINE);
                add(p);
                break;
            case PT_ARC_MID:
            case PT_BEZIER_CTRL:
            case PT_CIRCLE:
                curve_record(i, p, kind);
                break;
            default:
                plain_point(p);
                break;
            }
            // curve_record may have moved p forward, so this is the last record taken and not
            // always the one the pass began with.
            prev = p;
            have_prev = true;
        }
        if (in_run && !failed) end_run(PT_LINE);
    }
};

}  // namespace

// Step along a spline segment, taken from the curvature at its far knot: 0.5 * f / q is the radius
// there, since c is half the second derivative. The candidate is kept in a static for the next
// call, so segments have to be asked for in rising order starting with first, and two flattenings
// must not interleave.
double flatten_spline_step(int segment, int first, double res, double* work)
{
    static double previous = 0.0;
    const int i = segment;
    const double bx = work[SPLINE_BX + i + 1], by = work[SPLINE_BY + i + 1];
    const double cx = work[SPLINE_CX + i + 1], cy = work[SPLINE_CY + i + 1];
    const double f = std::pow(bx * bx + by * by, 1.5);
    const double q = bx * cy - by * cx;
    double step;
    if (i == first) {
        step = q == 0.0 ? work[SPLINE_H + i] / 4.0 : res * std::sqrt(std::fabs(f / q));
        previous = step;
    } else {
        // Without curvature a quarter of the segment serves as the candidate. The smaller of this
        // candidate and the one before wins, so a segment next to a tight bend is sampled finely
        // as well.
        const double cand = q == 0.0 ? work[SPLINE_H + i] / 4.0 : res * std::sqrt(std::fabs(0.5 * f / q));
        step = cand < previous ? cand : previous;
        previous = cand;
    }
    // The floor limits the number of points near cusps, where the step tends to zero, and the
    // negated test replaces NaN.
    if (!(step >= 0.05)) step = 0.05;
    return step;
}

// Grows the box by what the pool draws. The box is not reset, so the caller has to initialise it;
// that lets cnta_drawn_box gather many pools in one.
int pool_drawn_box(PointPool* pool, double res, DRect* box)
{
    if (!pool || !box) return -10;
    const bool curves = pool_query(pool, POOLQ_SPLINE, nullptr) || pool_query(pool, POOLQ_ARC, nullptr) ||
                        pool_query(pool, POOLQ_CIRCLE, nullptr) || pool_query(pool, POOLQ_BEZIER, nullptr);
    PointPool* flat = nullptr;
    // Control points and circle records do not lie on the drawn line and would spoil the box, so
    // curves are measured on a flattened copy. Without FLAT_CONSUME the source stays as it is.
    if (curves) {
        FlattenParams req{};
        req.flags = FLAT_SPLINES | FLAT_ARCS | FLAT_CIRCLES | FLAT_BEZIER_LINES;
        req.source = pool;
        req.spline_code = req.arc_code = req.circle_code = PT_LINE;
        req.spline_res = req.arc_res = req.circle_res = res;
        flat = pool_flatten(&req);
    }
    DRect own{};
    // When flattening fails the box still grows by the raw points, and -20 tells the caller that
    // it is only approximate.
    const int rc = curves && !flat ? -20 : 0;
    if (pool_query(flat ? flat : pool, POOLQ_BBOX, &own) == 0 && !drect_is_empty(own)) {
        drect_add(*box, own.left, own.bottom);
        drect_add(*box, own.right, own.top);
    }
    if (flat) pool_free(flat);
    return rc;
}

int cnta_drawn_box(OutlineContainer* container, double res, DRect* box)
{
    if (!box) return -10;
    *box = drect_empty();
    int rc = 0;
    cnta_each_pool(container, [&](PointPool* pool) {
        // A failure does not stop the loop: the other pools still count, and the result reports
        // that at least one box was approximate.
        if (pool_drawn_box(pool, res, box) < 0) rc = -20;
    });
    return rc;
}

// Angle step for an arc, about res / sqrt(radius), so that a chord strays from the arc by about
// res^2 / 8 at every radius. Radius 100 with res 0.5 asks for 125.66 steps per turn and gets 125.
// The count is held between 2 and 10000, and NaN gives 2.
double flatten_arc_step(const ArcInfo* arc, double res)
{
    const double v = GEO_TWO_PI / (res / std::sqrt(arc->radius));
    double n;
    if (std::isnan(v) || v < 2.0)
        n = 2.0;
    else if (v > 10000.0)
        n = 10000.0;
    else
        n = std::trunc(v);
    return GEO_TWO_PI / n;
}

// Returns the flattened pool, also in req->result, or null without memory. With FLAT_CONSUME the
// source is freed and req->source cleared on success only; after a failure it still belongs to the
// caller.
PointPool* pool_flatten(FlattenParams* req)
{
    PointPool* src = req->source;
    const uint32_t fl = req->flags;
    const int n = pool_query(src, POOLQ_COUNT, nullptr);

    if (fl & FLAT_CONSUME) {
        const bool any = ((fl & FLAT_SPLINES) && pool_query(src, POOLQ_SPLINE, nullptr)) ||
                         ((fl & FLAT_ARCS) && pool_query(src, POOLQ_ARC, nullptr)) ||
                         ((fl & FLAT_CIRCLES) && pool_query(src, POOLQ_CIRCLE, nullptr)) ||
                         ((fl & FLAT_BEZIER_LINES) && pool_query(src, POOLQ_BEZIER, nullptr));
        if (!any) {
            // With nothing to flatten the source itself is the result and req->source stays set,
            // so a caller must not free both.
            req->result = src;
            return src;
        }
    }

    // Only a first guess of the size: 500 points reserve 1500 places, 501 reserve 601, and an
    // empty source still gets one. Flattening can produce more.
    PointPool* out = pool_new(3 * n > 1500 ? n + 100 : (3 * n > 0 ? 3 * n : 1));
    req->result = out;
    if (!out) return nullptr;

    // The spline work area (97 KB, zeroed) is made only for paths with
    // spline runs.
    Flattener fz{req, out, nullptr, false, {}};
    ArcInfo circle{};
    if ((fl & FLAT_FIND_CIRCLES) && pool_find_circle(src, &circle)) {
        const double cx = circle.centre_x, cy = circle.centre_y, r = circle.radius;
        // The whole path is replaced by a circle starting at its leftmost point: the centre
        // record, a record with the radius in x, and the start again as the closing line.
        fz.add(PT_MOVE, cx - r, cy);
        fz.add(PT_CIRCLE, cx, cy);
        fz.add(PT_CIRCLE, r, 1.0);
        fz.add(PT_LINE, cx - r, cy);
    } else {
        fz.walk(src);
    }
    fz.flush();
    std::free(fz.work);
    if (fz.failed) {
        pool_free(out);
        req->result = nullptr;
        return nullptr;
    }

    // The first run can itself create arcs, from splines drawn as arcs, so the radius limits are
    // applied again to its result.
    if (!(fl & FLAT_NO_SECOND_PASS) && (fl & FLAT_ARC_RANGE) && (req->max_arc_radius > 0 || req->min_arc_radius > 0) &&
        pool_query(out, POOLQ_ARC, nullptr)) {
        FlattenParams again = *req;
        again.flags = SECOND_PASS;
        again.source = out;
        again.result = nullptr;
        PointPool* second = pool_flatten(&again);
        if (second) {
            // The second run has freed the first result by now. If it fails and leaves its source
            // in place, the first result is returned, with the arcs it holds.
            out = second;
        } else if (!again.source) {
            // The first result was handed over and lost with the failure.
            out = nullptr;
        }
        req->result = out;
    }

    if ((fl & FLAT_CONSUME) && out) {
        pool_free(src);
        req->source = nullptr;
    }
    return out;
}

// Tells whether a closed spline path is really a circle and fills out if so; out is untouched when
// the answer is 0. On a circle the perpendicular bisectors of all chords meet in the centre, so
// neighbouring bisectors are intersected and the results compared.
int pool_find_circle(PointPool* pool, ArcInfo* out)
{
    const int n = pool_query(pool, POOLQ_COUNT, nullptr);
    if (n < 5 || !pool_query(pool, POOLQ_CLOSED, nullptr)) return 0;
    const PathPoint* p = pool_points(pool);
    const int k1 = pt_kind(p[1].code);
    if (k1 != PT_SPLINE_CLOSED && k1 != PT_SPLINE) return 0;
    const int16_t direction = pool_orientation(pool, nullptr) == ORIENT_CW ? 1 : 0;

    // Bisectors of the chords (0,1) .. (n-3, n-2); consecutive pairs meet
    // in centre candidates.
    std::vector<LineEq> bis(size_t(n - 2));
    for (int i = 0; i < n - 2; ++i) geo_perp_bisector(&bis[size_t(i)], &p[i], &p[i + 1]);
    std::vector<PathPoint> cand;
    for (int i = 0; i + 1 < n - 2; ++i) {
        PathPoint c{0, 0, 0};
        // Parallel bisectors give no candidate, so there can be fewer candidates than pairs.
        if (geo_line_intersect(&c, &bis[size_t(i)], &bis[size_t(i + 1)]) == 0) cand.push_back(c);
    }
    const int k = int(cand.size());
    if (k == 0) return 0;
    // With more than six candidates the first and last are left out of the mean and the test: for
    // 10 candidates, indices 1 to 8 count.
    const int from = k > 6 ? 1 : 0, to = k > 6 ? k - 2 : k - 1;
    double mx = 0, my = 0;
    for (int i = from; i <= to; ++i) {
        mx += cand[size_t(i)].x;
        my += cand[size_t(i)].y;
    }
    mx /= (to - from + 1);
    my /= (to - from + 1);
    for (int i = from; i <= to; ++i)
        if (std::fabs(cand[size_t(i)].x - mx) > 0.1 || std::fabs(cand[size_t(i)].y - my) > 0.1) return 0;

    // Neighbouring bisectors cross at a small angle, which magnifies errors. The centre is
    // therefore taken from two that lie further apart, for 12 candidates numbers 3 and 6, with the
    // mean as fallback.
    const int q1 = k / 4, q2 = k / 2;
    PathPoint centre{0, mx, my};
    if (geo_line_intersect(&centre, &bis[size_t(q1)], &bis[size_t(q2)]) != 0) {
        centre.x = mx;
        centre.y = my;
    }
    const double r = geo_distance(&p[q1], &centre);
    auto round3 = [](double v) { return std::round(v * 1000.0) / 1000.0; };
    *out = ArcInfo{};
    out->centre_x = round3(centre.x);
    out->centre_y = round3(centre.y);
    out->radius = round3(r);
    out->start_x = out->end_x = p[0].x;
    out->start_y = out->end_y = p[0].y;
    out->start_angle = out->end_angle = 0.0;
    out->direction = direction;
    return 1;
}

// Makes a new pool from pts in which each run of sampled arc points is a single arc again and
// generated spline points are gone. The codes in pts may be rewritten on the way. Returns null
// without memory; an empty list gives an empty pool.
PointPool* pool_new_reduced(std::vector<PathPoint>& pts, unsigned flags)
{
    const int n = int(pts.size());
    PointPool* out = pool_new(n > 0 ? n : 1);
    if (!out) return nullptr;
    if (flags & 0x10) {
        // Makes one connected path: the first point is the only move, and later moves, close codes
        // and the last point become lines. This comes before the search for samples, so a sample
        // in last place counts as a line.
        for (int i = 0; i < n; ++i) {
            const int kind = pt_kind(pts[size_t(i)].code);
            if (i == 0)
                pts[size_t(i)].code = PT_MOVE;
            else if (i == n - 1 || kind == PT_MOVE || kind == PT_CLOSE)
                pts[size_t(i)].code = PT_LINE;
        }
    }
    // Without sampled arc points and generated spline points every point
    // stays: the points go into the pool as they are.
    bool plain = true;
    for (int i = 0; i < n && plain; ++i) {
        const int kind = pt_kind(pts[size_t(i)].code);
        plain = kind != PT_ARC_SAMPLE && kind != PT_SPLINE_FILL;
    }
    if (plain) {
        if (n > 0 && pool_set_points(out, 0, pts.data(), n) < 0) {
            pool_free(out);
            return nullptr;
        }
        return out;
    }
    std::vector<PathPoint> kept;
    try {
        // One place more than n, because a single sample at the pool's end yields two points, a
        // middle and an end.
        kept.reserve(size_t(n) + 1);
    } catch (const std::bad_alloc&) {
        pool_free(out);
        return nullptr;
    }
    bool failed = false;
    // The kept points gather and go into the new pool at once.
    auto add = [&](const PathPoint& p) {
        if (failed) return;
        try {
            kept.push_back(p);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    };
    for (int i = 0; i < n; ++i) {
        const PathPoint& p = pts[size_t(i)];
        const int kind = pt_kind(p.code);
        if (kind == PT_ARC_SAMPLE) {
            // A run of sampled arc points after point s, ended by the first
            // point of another kind or by the pool's end.
            const int s = i - 1;
            int e = i;
            while (e < n - 1 && pt_kind(pts[size_t(e)].code) == PT_ARC_SAMPLE) ++e;
            // The middle is chosen by count. With samples at 4 to 8 and the end at 9, s is 3 and
            // mid is 6, so the arc runs from 3 through 6 to 9. A sample at index 0 has no point
            // before it, which can make mid negative.
            const int mid = s + (e - s) / 2;
            if (mid >= 0) add(PathPoint{PT_ARC_MID, pts[size_t(mid)].x, pts[size_t(mid)].y});
            PathPoint end = pts[size_t(e)];
            if (end.code != PT_LINE && end.code != PT_ARC_END) end.code = PT_ARC_END;
            add(end);
            // The end point has been used, so the loop goes on after it.
            i = e;
            continue;
        }
        if (kind == PT_SPLINE_FILL) continue;
        add(p);
    }
    if (!kept.empty() && pool_set_points(out, 0, kept.data(), int(kept.size())) < 0) failed = true;
    if (failed) {
        pool_free(out);
        return nullptr;
    }
    return out;
}

PointPool* pool_copy_reduced(PointPool* pool, unsigned flags)
{
    const int n = pool_query(pool, POOLQ_COUNT, nullptr);
    std::vector<PathPoint> pts;
    try {
        // Works on a copy because pool_new_reduced may rewrite codes, and the source has to
        // survive a failure unchanged.
        if (n > 0) pts.assign(pool_points(pool), pool_points(pool) + n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    PointPool* out = pool_new_reduced(pts, flags);
    // The source is freed only once the new pool exists; after a null result the caller still owns
    // it.
    if (out && (flags & 0x1)) pool_free(pool);
    return out;
}
