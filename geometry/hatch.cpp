// The band hatch fill. Stages: hatch_collect_edges (flattened loops to an
// edge list, vertices nudged off the scan lines), hatch_edge_table and
// bandsort (the sweep's table), banddraw (the sweep, pairing crossings into
// zig-zag strokes).
#include "geometry/hatch.h"

#include "core/bus.h"
#include "core/dlg.h"
#include "core/log.h"
#include "core/msgcodes.h"
#include "geometry/container.h"
#include "geometry/flatten.h"
#include "geometry/layer.h"
#include "geometry/pool.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Passed to bus_subscribe together with the priority below. hatch_on_message answers 0 whatever
// arrives, so the choice of messages has no effect on the fill itself.
constexpr uint32_t HATCH_BUS_MASK = 0x84000000;
constexpr int32_t HATCH_BUS_PRIORITY = 9000;
constexpr double HATCH_DEFAULT_DISTANCE = 1.0;
// Curves left in a layer are flattened this finely (mm); the render stage
// has normally flattened them already at the plotter's tolerance.
constexpr double HATCH_CURVE_RES = 0.05;
// Serves as both a and b of hatch_layer. At a spacing of 1 mm the first scan line lies 0.5 mm
// inside the left bound, and each stroke end is drawn back by 0.5 mm.
constexpr double HATCH_PERCENT = 50.0;

struct HatchModule {
    BusSubscriber* sub = nullptr;
    double fill_distance = HATCH_DEFAULT_DISTANCE;
};

HatchModule* hatch_mod = nullptr;

// The edges of one flattened pool appended, loops closed within t.
void add_loop_edges(std::vector<HatchEdge>& edges, PointPool* flat, double s, double x_start)
{
    const double t = 0.005 * s, nudge = 4 * t;
    int n = pool_point_count(flat);
    PathPoint* pts = pool_points(flat);
    bool open = false;
    double fx = 0, fy = 0, px = 0, py = 0;
    auto add = [&](double ax, double ay, double bx, double by) {
        // The ends are put in order of x here because intake, the interpolation in draw_line and
        // join_inside all rely on x1 <= x2.
        if (ax <= bx)
            edges.push_back({ax, ay, bx, by});
        else
            edges.push_back({bx, by, ax, ay});
    };
    // An outline left open gets an edge back to its start, without which scan lines would meet it
    // an odd number of times. An end within t of the start in both x and y counts as closed
    // already.
    auto close_loop = [&] {
        if (open && (std::fabs(px - fx) > t || std::fabs(py - fy) > t)) add(px, py, fx, fy);
    };
    for (int i = 0; i < n; ++i) {
        double x = pts[i].x, y = pts[i].y;
        // k is the number of the nearest scan line. With s = 1, x_start = 0 and x = 3.002, k is 3,
        // the gap of 0.002 is below t = 0.005, and x becomes 3.022. Lines then cut edges between
        // their ends instead of hitting a shared vertex.
        double k = std::floor((x - x_start) / s + 0.5);
        if (std::fabs(k * s - (x - x_start)) < t) x += nudge;
        // The first point of a pool opens a loop whatever its code. A later move closes the loop
        // before it, so one pool may hold several loops.
        if (pt_kind(pts[i].code) == PT_MOVE || !open) {
            close_loop();
            fx = px = x;
            fy = py = y;
            open = true;
            continue;
        }
        add(px, py, x, y);
        px = x;
        py = y;
    }
    close_loop();
}

// 1 when the segments ab and cd cross at a point inside both.
bool segments_cross(double ax, double ay, double bx, double by, const HatchEdge& e)
{
    // The sign of the cross product: 1 when r lies left of the line from p to q, -1 when right, 0
    // when on it. For p (0,0), q (2,0) and r (1,1), v is 2 and the answer 1.
    auto side = [](double px, double py, double qx, double qy, double rx, double ry) {
        double v = (qx - px) * (ry - py) - (qy - py) * (rx - px);
        return (v > 0) - (v < 0);
    };
    int s1 = side(ax, ay, bx, by, e.x1, e.y1), s2 = side(ax, ay, bx, by, e.x2, e.y2);
    int s3 = side(e.x1, e.y1, e.x2, e.y2, ax, ay), s4 = side(e.x1, e.y1, e.x2, e.y2, bx, by);
    // Each segment must have the ends of the other strictly on opposite sides. An end that only
    // touches gives a product of 0 and does not count as a crossing.
    return s1 * s2 < 0 && s3 * s4 < 0;
}

// A join from the previous stroke's end to the next stroke's start stays
// inside the shape when it crosses no edge of the outline.
bool join_inside(const HatchEdgeTable* t, double xp, double yp, double x, double y)
{
    for (const HatchEdge& e : t->edges) {
        // The edges are sorted by x1, so the first one starting right of x ends the search. This
        // holds only after bandsort, and with xp left of x, as the sweep delivers them.
        if (e.x1 > x) break;
        if (e.x2 < xp) continue;
        if (segments_cross(xp, yp, x, y, e)) return false;
    }
    return true;
}

// next only moves forward, so each edge is looked at once for intake. The active pointers reach
// into t->edges, so that vector must not be changed or sorted during the sweep.
struct Sweep {
    HatchEdgeTable* t;
    PointPool* strokes;
    std::vector<double> ys;
    size_t next = 0;
    bool odd_reported = false;
};

// Edges starting at or left of X join the active list (those still
// reaching right of X), the list kept sorted by x2.
void intake(Sweep& w, double X)
{
    std::vector<const HatchEdge*>& act = w.t->active;
    bool added = false;
    while (w.next < w.t->edges.size()) {
        const HatchEdge& e = w.t->edges[w.next];
        if (X < e.x1) break;
        // Edges count for x1 <= X < x2. A vertical edge, with x1 equal to x2, never qualifies, and
        // an edge lying wholly between two scan lines is passed over for good.
        if (X < e.x2) {
            act.push_back(&e);
            added = true;
        }
        ++w.next;
    }
    if (added)
        std::sort(act.begin(), act.end(),
                  [](const HatchEdge* a, const HatchEdge* b) { return hatch_active_compare(*a, *b) < 0; });
}

// The strokes of one scan line; false when the pool cannot grow.
bool draw_line(Sweep& w, double X, double s, double e, bool descending, bool& first, double& xp, double& yp)
{
    w.ys.clear();
    // The divisor cannot be 0, since intake admits only edges with x1 <= X < x2. An edge from
    // (0,0) to (4,8) at X = 1 gives 1 * 8 / 4 + 0 = 2.
    for (const HatchEdge* a : w.t->active) w.ys.push_back((X - a->x1) * (a->y2 - a->y1) / (a->x2 - a->x1) + a->y1);
    // An odd count leaves the last crossing without a partner, and the pairing loop ignores it.
    // Every such line is logged, but the dialog comes up once per sweep.
    if (w.ys.size() % 2) {
        log_printf("vectToHold ungerade at x %.4f: %zu crossings\n", X, w.ys.size());
        if (!w.odd_reported) dlg_message("vectToHold ungerade ");
        w.odd_reported = true;
    }
    if (descending)
        std::sort(w.ys.begin(), w.ys.end(), [](double a, double b) { return hatch_y_descending(a, b) < 0; });
    else
        std::sort(w.ys.begin(), w.ys.end(), [](double a, double b) { return hatch_y_ascending(a, b) < 0; });
    // Strokes run from y0 to y1, so the inset takes the sign of the direction. Going down from 10
    // to 2 with e = 0.5 draws 9.5 to 2.5; going up draws 2.5 to 9.5.
    const double inset = descending ? -e : e;
    int32_t code = PT_MOVE;
    if (!w.ys.empty() && !first) {
        double y = w.ys[0] + inset;
        // A join is drawn with the pen down only if it is short and crosses no outline edge. With
        // s = 1 and neighbouring lines, the 1.5 limit allows a difference in y of about 1.118.
        if (std::hypot(X - xp, y - yp) <= 1.5 * s && join_inside(w.t, xp, yp, X, y)) code = PT_LINE;
    }
    for (size_t i = 0; i + 1 < w.ys.size(); i += 2) {
        double y0 = w.ys[i], y1 = w.ys[i + 1];
        // Two insets would use up such a span or turn the stroke round, so it is skipped. With e =
        // 0.5, spans up to 1 mm get no stroke.
        if (std::fabs(y0 - y1) <= 2 * e) continue;
        PathPoint a{code, X, y0 + inset}, b{PT_LINE, X, y1 - inset};
        if (pool_append_point(w.strokes, &a) < 0 || pool_append_point(w.strokes, &b) < 0) return false;
        xp = X;
        yp = y1 - inset;
        first = false;
        code = PT_MOVE;
    }
    return true;
}

}  // namespace

// Equal keys give 1 in both directions. The sorts test for < 0, so equal elements are simply "not
// less" either way, which std::sort requires; testing for anything else would break that.
int hatch_edge_compare(const HatchEdge& a, const HatchEdge& b)
{
    return a.x1 < b.x1 ? -1 : 1;
}

int hatch_active_compare(const HatchEdge& a, const HatchEdge& b)
{
    return a.x2 < b.x2 ? -1 : 1;
}

int hatch_y_ascending(double a, double b)
{
    return a < b ? -1 : 1;
}

int hatch_y_descending(double a, double b)
{
    return a > b ? -1 : 1;
}

int hatch_collect_edges(std::vector<HatchEdge>& edges, PathLayer* layer, double s, double x_start)
{
    edges.clear();
    int np = layr_pool_count(layer);
    try {
        for (int i = 0; i < np; ++i) {
            PointPool* p = layr_pool(layer, i);
            if (!p || pool_point_count(p) == 0) continue;
            FlattenParams req{};
            req.flags = FLAT_SPLINES | FLAT_ARCS;
            req.source = p;
            req.spline_code = PT_ARC_END;
            req.arc_code = PT_ARC_END;
            req.circle_code = PT_ARC_END;
            req.spline_res = req.arc_res = req.circle_res = HATCH_CURVE_RES;
            PointPool* flat = pool_flatten(&req);
            if (!flat) return -1;
            add_loop_edges(edges, flat, s, x_start);
            // The request lacks FLAT_CONSUME, so the source still belongs to the layer. Only a
            // separate result pool is freed, once its edges have been copied.
            if (flat != p) pool_free(flat);
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return static_cast<int>(edges.size());
}

int hatch_edge_table(HatchEdgeTable* table, std::vector<HatchEdge>&& edges, double right)
{
    table->edges = std::move(edges);
    table->count = static_cast<int32_t>(table->edges.size());
    table->right = right;
    table->active.clear();
    return 0;
}

int bandsort(HatchEdgeTable* table)
{
    try {
        // The active list can never exceed the number of edges, so intake's push_back needs no
        // further memory during the sweep.
        table->active.reserve(table->edges.size());
    } catch (const std::bad_alloc&) {
        dlg_message("bandsort: noMEM");
        return -2;
    }
    std::sort(table->edges.begin(), table->edges.end(),
              [](const HatchEdge& a, const HatchEdge& b) { return hatch_edge_compare(a, b) < 0; });
    return 0;
}

PathLayer* banddraw(HatchEdgeTable* table, double x_end, double s, double x_start, double e)
{
    // A first size for the stroke pool: 100 mm at a spacing of 1 mm asks for 150 points. Each
    // stroke takes two points, so pool_append_point may have to enlarge it.
    int room = std::max(2, static_cast<int>(1.5 * (x_end - x_start) / s));
    Sweep w{table, pool_new(room), {}};
    if (!w.strokes) return nullptr;
    table->active.clear();
    bool first = true, descending = true, ok = true;
    double X = x_start, xp = 0, yp = 0;
    long k = 0;
    try {
        // The first line is drawn before x_end is tested, so a shape narrower than the two side
        // margins still gets one scan line.
        do {
            intake(w, X);
            if (!draw_line(w, X, s, e, descending, first, xp, yp)) {
                ok = false;
                break;
            }
            descending = !descending;
            // Computed from k rather than by adding s repeatedly, so rounding does not pile up and
            // the lines stay on the grid that add_loop_edges moved the vertices away from.
            X = x_start + static_cast<double>(++k) * s;
            std::vector<const HatchEdge*>& act = table->active;
            // The list is sorted by x2, so the edges that are finished at the new X form its front
            // part and can be cut off in one piece.
            size_t drop = 0;
            while (drop < act.size() && act[drop]->x2 <= X) ++drop;
            act.erase(act.begin(), act.begin() + static_cast<long>(drop));
        } while (X < x_end);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    PathLayer* out = ok ? layr_new(1) : nullptr;
    // The layer owns the strokes only once the append succeeds. On failure layer and pool are
    // still separate, and both are freed.
    if (!out || layr_append_pool(out, &w.strokes) < 0) {
        if (out) layr_free(out);
        pool_free(w.strokes);
        dlg_message("banddraw: mem for ySchnitt");
        return nullptr;
    }
    // layr_new starts with a stale box, which an append does not widen, so the box has to be
    // computed here.
    layr_update_bbox(out);
    return out;
}

PathLayer* hatch_layer(PathLayer* layer, double s, double a, double b)
{
    // Written as !(s > 0) so that a NaN spacing is refused along with zero and negative ones.
    if (!layer || !(s > 0)) return nullptr;
    const double o = a * s / 100, e = b * s / 100;
    layr_update_bbox(layer);
    // Pools without any points leave the empty box, whose left is greater than its right.
    if (layr_pool_count(layer) == 0 || layer->bbox.left > layer->bbox.right) return nullptr;
    const double x_start = layer->bbox.left + o, x_end = layer->bbox.right - o;
    HatchEdgeTable table{};
    try {
        std::vector<HatchEdge> edges;
        if (hatch_collect_edges(edges, layer, s, x_start) < 0) return nullptr;
        hatch_edge_table(&table, std::move(edges), layer->bbox.right);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (bandsort(&table) < 0) return nullptr;
    return banddraw(&table, x_end, s, x_start, e);
}

int hatch_fill_cnta(OutlineContainer* cnta)
{
    const double s = hatch_fill_distance();
    int n = cnta_layer_count(cnta);
    for (int i = 0; i < n; ++i) {
        PathLayer* old = cnta_layer(cnta, i);
        // A missing layer ends the loop, but the layers before it have already been replaced.
        if (!old) return -10;
        layr_update_bbox(old);
        PathLayer* h = hatch_layer(old, s, HATCH_PERCENT, HATCH_PERCENT);
        if (!h) continue;
        layr_set_colour(h, &old->colour);
        layr_set_user(h, layr_get_user(old));
        // The old layer is freed only after the container has accepted the new one; if it refuses,
        // the hatch is freed and the old layer stays in place.
        if (cnta_set_layer(cnta, i, &h) < 0) {
            layr_free(h);
            continue;
        }
        layr_free(old);
    }
    return 0;
}

int hatch_on_message(uint32_t, void*, intptr_t)
{
    return 0;
}

double hatch_fill_distance()
{
    // The default also covers a job whose distance is zero, negative or NaN.
    return hatch_mod && hatch_mod->fill_distance > 0 ? hatch_mod->fill_distance : HATCH_DEFAULT_DISTANCE;
}

int hatch_init(double fill_distance)
{
    // A second start ends the first one, so there is never more than one record and one
    // subscription.
    if (hatch_mod) hatch_exit();
    hatch_mod = new (std::nothrow) HatchModule;
    if (!hatch_mod) return -2;
    hatch_mod->fill_distance = fill_distance;
    hatch_mod->sub = bus_subscribe(hatch_on_message, HATCH_BUS_MASK, HATCH_BUS_PRIORITY, 0);
    return 0;
}

int hatch_exit()
{
    if (!hatch_mod) return 0;
    if (hatch_mod->sub) bus_unsubscribe(hatch_mod->sub);
    delete hatch_mod;
    hatch_mod = nullptr;
    return 0;
}
