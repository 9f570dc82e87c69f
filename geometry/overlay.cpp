// The overlay of outlines: splitting, edges, sides and linking.
#include "geometry/overlay.h"

#include "geometry/bands.h"
#include "geometry/pool.h"
#include "geometry/segpairs.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

constexpr double TWO_PI = 6.283185307179586;

// An input: a loop or a path of consecutive points, numbered from `first`
// among the points of all inputs. Its points lie at src (from the build
// on): in the overlay's own store from `stored`, or the caller's (-1).
struct Input {
    int32_t set;
    bool closed;
    int32_t first, count;  // points
    const PathPoint* src = nullptr;
    int64_t stored = -1;
    const PathPoint& at(int32_t i) const { return src[i - first]; }
    int32_t first_seg = 0, nseg = 0;
    int32_t first_piece = 0, npieces = 0;
    int32_t units = 0;  // of its pieces
};

// A segment between two input points of one input.
struct Seg {
    int32_t input;
    int32_t p0, p1;
};

// Where the points of an input lie, beside the input in a short row of
// its own for the segment search.
struct InputPoints {
    const PathPoint* src;
    int32_t first;
    const PathPoint& at(int32_t i) const { return src[i - first]; }
};

// A place found on a segment: a crossing or a vertex of another segment.
// The pair of segments whose test found it is seg and other.
struct Hit {
    double x, y;
    int32_t seg, other;
};

// A piece of input `input` between two nodes: a part of a segment between
// two consecutive nodes on it, or whole segments through nmid input points
// that only pass on (those after from_pt, which are no nodes: nothing else
// lies there). Its units are the parts between consecutive places,
// nmid + 1, numbered over all pieces from `unit`. from_pt and to_pt are the
// input points at its ends, -1 where an end lies inside a segment.
struct Piece {
    int32_t input;
    int32_t from, to;
    int32_t edge;
    int32_t from_pt, to_pt;
    int32_t nmid = 0;
    int32_t unit = 0;
};

// An edge of the arrangement: either pieces between the same two nodes
// (a < b; pieces of several inputs that run along each other), or a run
// of consecutive pieces of one input through nodes where nothing else
// meets it, from a to b in the input's direction (a equals b for a loop
// that meets nothing). Its sides are told seen from a towards b.
struct Edge {
    int32_t a, b;          // nodes
    int32_t first, count;  // its pieces in edge_pieces: a run's in order
    int32_t units;         // its pieces' units (a run's are its length)
    uint8_t sets;
    bool open_only;
    bool run;
    OvlWinding left, right;
};


double orient(double ax, double ay, double bx, double by, double cx, double cy)
{
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// How near point p lies to the segment a-b: 2 within eps, 1 within
// 2 eps, 0 farther (near_segment at both tolerances, the distance made
// once).
int nearness(const PathPoint& p, const PathPoint& a, const PathPoint& b, double eps)
{
    const double e2 = 2 * eps;
    const double lx = std::min(a.x, b.x), hx = std::max(a.x, b.x), ly = std::min(a.y, b.y), hy = std::max(a.y, b.y);
    if (p.x < lx - e2 || p.x > hx + e2 || p.y < ly - e2 || p.y > hy + e2) return 0;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
    const double d2 = ex * ex + ey * ey;
    if (d2 > e2 * e2) return 0;
    const bool in_box = !(p.x < lx - eps || p.x > hx + eps || p.y < ly - eps || p.y > hy + eps);
    return in_box && d2 <= eps * eps ? 2 : 1;
}

// Union-find over the places that become nodes.
struct Clusters {
    std::vector<int32_t> parent;
    explicit Clusters(size_t n) : parent(n)
    {
        for (size_t i = 0; i < n; ++i) parent[i] = int32_t(i);
    }
    int32_t find(int32_t i)
    {
        while (parent[size_t(i)] != i) {
            parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
            i = parent[size_t(i)];
        }
        return i;
    }
    void unite(int32_t a, int32_t b)
    {
        a = find(a);
        b = find(b);
        if (a == b) return;
        // The smaller index stays the root: the cluster's first place (an
        // input point where there is one) gives the node its position.
        if (a < b)
            parent[size_t(b)] = a;
        else
            parent[size_t(a)] = b;
    }
};

}  // namespace

struct Overlay::Impl {
    std::vector<PathPoint> store;  // the points of the inputs added as copies
    int32_t npts = 0;              // of all inputs
    std::vector<Input> inputs;
    std::vector<Seg> segs;
    std::vector<InputPoints> input_points;
    std::vector<segpairs::Chain> chains;  // the segments' monotone chains
    std::vector<Hit> hits;
    double eps = 1e-9;
    // Input points that may share a node with another place: those that
    // lie near a segment other than their own, and the ends of segments
    // shorter than the tolerance. Every other point is a node of its own.
    std::vector<char> involved;

    std::vector<double> nx, ny;       // node positions
    // Node of every input point that is one (-1 until make_pieces gives a
    // node of its own to a point that shares none), and of every hit.
    std::vector<int32_t> pt_node;
    std::vector<int32_t> hit_node;
    // Of every node: the one input with a piece ending there (-2 for
    // several), the sets with a piece ending there, and the number of
    // piece ends there (counted up to three).
    struct NodeEnds {
        int32_t input = -1;
        uint8_t sets = 0;
        uint8_t ends = 0;
    };
    std::vector<NodeEnds> node_at;

    std::vector<Piece> pieces;
    int32_t units = 0;  // of all pieces
    std::vector<Edge> edge;
    std::vector<int32_t> edge_pieces;
    // How the windings step across each edge (edge_delta), made with it.
    std::vector<OvlWinding> edge_step;
    std::vector<char> input_isolated;
    // The units of loops by x, for the windings at points asked for
    // (rays upwards), built at the first such question.
    mutable SegmentBands up;
    // The banded units' ends and sets (-1 for a path's).
    struct UnitSeg {
        double ax, ay, bx, by;
        int32_t set;
    };
    mutable std::vector<UnitSeg> unit_seg;
    mutable bool bands_built = false;
    void build_bands() const;

    void make_segments();
    void find_hits(const std::function<void(int)>& progress);
    void test_pair(int32_t s, int32_t t);
    void make_nodes();
    int32_t point_node(const Input& in, int32_t i);
    void make_pieces();
    // A run of pieces along one input between two nodes that are not
    // passed through (make_edges).
    struct Run {
        int32_t key;           // its lowest piece
        int32_t first, count;  // its first piece and how many
        int32_t a, b;
        bool run;
    };
    void make_edges();
    void count_node_ends();
    void find_runs(std::vector<Run>& runs) const;
    void group_single_runs(std::vector<Run>& runs, std::vector<int32_t>& group) const;
    std::vector<int32_t> number_edges(const std::vector<Run>& runs, const std::vector<int32_t>& group);
    void fill_edges(const std::vector<Run>& runs, const std::vector<int32_t>& group, const std::vector<int32_t>& id);
    void mark_isolated();
    void classify();
    // The windings on a ray from (x, y) upwards.
    OvlWinding ray_up(double x, double y) const;
    OvlWinding edge_delta(int32_t e) const;
    // A ray of classify's: from the middle of one piece of edge e, upwards
    // or to the right, and the windings it meets.
    struct SideRay {
        int32_t edge, unit;
        double along, from;
        bool upward, ray_on_left;
        OvlWinding w;
    };
    SideRay side_ray(int32_t e) const;
    void cast(std::vector<SideRay>& rays) const;
    void set_sides(const SideRay& r);
    std::vector<int32_t> make_faces(std::vector<int32_t>& face, std::vector<int32_t>& first_half) const;
    bool closed_piece(int32_t p) const { return inputs[size_t(pieces[size_t(p)].input)].closed; }
    int32_t piece_set(int32_t p) const { return inputs[size_t(pieces[size_t(p)].input)].set; }
    int32_t piece_input(int32_t p) const { return pieces[size_t(p)].input; }
    bool edge_isolated(int32_t e) const
    {
        const Edge& g = edge[size_t(e)];
        return (g.run || g.count == 1) && input_isolated[size_t(piece_input(edge_pieces[size_t(g.first)]))];
    }
    // Whether the piece runs from its edge's a towards b.
    bool piece_forward(int32_t p) const
    {
        const Edge& g = edge[size_t(pieces[size_t(p)].edge)];
        return g.run || pieces[size_t(p)].from == g.a;
    }
    // Where the points a piece passes on lie (of a piece with such).
    const PathPoint* passed(const Piece& p) const { return &inputs[size_t(p.input)].at(p.from_pt + 1); }
    // The ends of unit j of piece p.
    void unit_ends(const Piece& p, int32_t j, double& ax, double& ay, double& bx, double& by) const
    {
        if (j == 0) {
            ax = nx[size_t(p.from)];
            ay = ny[size_t(p.from)];
        } else {
            ax = passed(p)[j - 1].x;
            ay = passed(p)[j - 1].y;
        }
        if (j == p.nmid) {
            bx = nx[size_t(p.to)];
            by = ny[size_t(p.to)];
        } else {
            bx = passed(p)[j].x;
            by = passed(p)[j].y;
        }
    }
    // The place next to the start of half-edge h (2e runs along edge e
    // from a, 2e + 1 back from b), which gives the way it leaves its node.
    void lead(size_t h, double& x, double& y) const
    {
        const Edge& g = edge[h / 2];
        double ax, ay, bx, by;
        if (!g.run) {
            const int32_t v = h % 2 ? g.a : g.b;
            x = nx[size_t(v)];
            y = ny[size_t(v)];
        } else if (h % 2) {
            const Piece& p = pieces[size_t(edge_pieces[size_t(g.first + g.count - 1)])];
            unit_ends(p, p.nmid, x, y, bx, by);
        } else {
            unit_ends(pieces[size_t(edge_pieces[size_t(g.first)])], 0, ax, ay, x, y);
        }
    }
    // The direction in which half-edge h leaves its node.
    double lead_angle(size_t h) const
    {
        const int32_t u = h % 2 ? edge[h / 2].b : edge[h / 2].a;
        double x, y;
        lead(h, x, y);
        return std::atan2(y - ny[size_t(u)], x - nx[size_t(u)]);
    }
    // A number that grows with lead_angle(h) over its range (-pi, pi],
    // cheaper to make: the sine and cosine of the direction in a diamond
    // instead of a circle, for sorting the half-edges round a node.
    double lead_order(size_t h) const
    {
        const int32_t u = h % 2 ? edge[h / 2].b : edge[h / 2].a;
        double x, y;
        lead(h, x, y);
        const double dx = x - nx[size_t(u)], dy = y - ny[size_t(u)];
        if (dx == 0 && dy == 0) return 0;
        const double c = dx / (std::fabs(dx) + std::fabs(dy));
        return dy < 0 ? c - 1 : 1 - c;
    }
    // The piece of the edge whose midpoint its side ray starts from: the
    // first in the order of the pieces.
    int32_t ray_piece(int32_t e) const
    {
        const Edge& g = edge[size_t(e)];
        int32_t best = edge_pieces[size_t(g.first)];
        for (int32_t k = g.first + 1; k < g.first + g.count; ++k) best = std::min(best, edge_pieces[size_t(k)]);
        return best;
    }
    // The number of units a step passes: a run's units; pieces along each
    // other count once.
    int32_t step_units(const OvlStep& s) const
    {
        const Edge& g = edge[size_t(s.edge)];
        return g.run ? g.units : 1;
    }
    // The points that `count` units of a step from unit `first` (in the
    // way it runs) reach, with the codes of the input points there (-1 for
    // none), given to put in their order.
    template <class Put>
    void step_points(const OvlStep& s, int32_t first, int32_t count, Put put) const;
};

template <class Put>
void Overlay::Impl::step_points(const OvlStep& s, int32_t first, int32_t count, Put put) const
{
    const Edge& g = edge[size_t(s.edge)];
    if (!g.run) {
        if (count <= 0) return;
        const Piece& p = pieces[size_t(edge_pieces[size_t(g.first)])];
        auto code = [&](int32_t pt) { return pt >= 0 ? inputs[size_t(p.input)].at(pt).code : -1; };
        const int32_t pt = s.forward == piece_forward(edge_pieces[size_t(g.first)]) ? p.to_pt : p.from_pt;
        const int32_t n = s.forward ? g.b : g.a;
        put(OvlPoint{nx[size_t(n)], ny[size_t(n)], code(pt)});
        return;
    }
    // A run's pieces the way they are passed, and the units of each.
    int32_t skip = first;
    for (int32_t i = 0; i < g.count && count > 0; ++i) {
        const Piece& p = pieces[size_t(edge_pieces[size_t(g.first + (s.forward ? i : g.count - 1 - i))])];
        auto code = [&](int32_t pt) { return pt >= 0 ? inputs[size_t(p.input)].at(pt).code : -1; };
        const int32_t nu = p.nmid + 1;
        const PathPoint* mid = p.nmid > 0 ? passed(p) : nullptr;
        if (skip >= nu) {
            skip -= nu;
            continue;
        }
        for (int32_t j = skip; j < nu && count > 0; ++j, --count) {
            if (s.forward)
                put(j < p.nmid ? OvlPoint{mid[j].x, mid[j].y, mid[j].code}
                               : OvlPoint{nx[size_t(p.to)], ny[size_t(p.to)], code(p.to_pt)});
            else {
                // Unit nmid - j passed backwards reaches its start.
                const int32_t k = p.nmid - j;
                put(k > 0 ? OvlPoint{mid[k - 1].x, mid[k - 1].y, mid[k - 1].code}
                          : OvlPoint{nx[size_t(p.from)], ny[size_t(p.from)], code(p.from_pt)});
            }
        }
        skip = 0;
    }
}

Overlay::Overlay() : d_(new Impl) {}
Overlay::~Overlay() = default;

void Overlay::reserve(size_t points)
{
    d_->store.reserve(d_->store.size() + points);
}

int Overlay::add_input(const PathPoint* pts, int n, int set, bool closed, bool copy)
{
    Input in;
    in.set = std::clamp(set, 0, OVL_SETS - 1);
    in.closed = closed;
    // A loop's closing point repeating its first is the loop's closing
    // segment, not a point of its own.
    while (closed && n > 1 && pts[n - 1].x == pts[0].x && pts[n - 1].y == pts[0].y) --n;
    in.count = std::max(n, 0);
    if (in.count > INT32_MAX - d_->npts) throw std::bad_alloc();
    in.first = d_->npts;
    if (copy) {
        in.stored = int64_t(d_->store.size());
        d_->store.insert(d_->store.end(), pts, pts + in.count);
    } else {
        in.src = pts;
    }
    d_->npts += in.count;
    d_->inputs.push_back(in);
    return int(d_->inputs.size()) - 1;
}

int Overlay::add(const PathPoint* pts, int n, int set, bool closed)
{
    return add_input(pts, n, set, closed, true);
}

int Overlay::add_view(const PathPoint* pts, int n, int set, bool closed)
{
    return add_input(pts, n, set, closed, false);
}

void Overlay::Impl::make_segments()
{
    // The largest coordinate of the places with a position (a value that
    // is not a number or infinite fails the test), in four independent
    // runs (the largest is the largest in any order).
    auto size_of = [](const PathPoint& p) {
        const double ax = std::fabs(p.x), ay = std::fabs(p.y);
        const bool known = ax <= std::numeric_limits<double>::max() && ay <= std::numeric_limits<double>::max();
        return known ? std::max(ax, ay) : 0.0;
    };
    double m0 = 1, m1 = 1, m2 = 1, m3 = 1;
    for (Input& in : inputs) {
        if (in.stored >= 0) in.src = store.data() + in.stored;
        const PathPoint* q = in.src;
        const size_t np = size_t(in.count);
        size_t i4 = 0;
        for (; i4 + 4 <= np; i4 += 4) {
            m0 = std::max(m0, size_of(q[i4]));
            m1 = std::max(m1, size_of(q[i4 + 1]));
            m2 = std::max(m2, size_of(q[i4 + 2]));
            m3 = std::max(m3, size_of(q[i4 + 3]));
        }
        for (; i4 < np; ++i4) m0 = std::max(m0, size_of(q[i4]));
    }
    const double m = std::max(std::max(m0, m1), std::max(m2, m3));
    eps = std::max(1e-9, m * 1e-11);
    involved.assign(size_t(npts), 0);
    segs.reserve(size_t(npts));
    input_points.reserve(inputs.size());
    for (const Input& in : inputs) input_points.push_back(InputPoints{in.src, in.first});
    for (size_t i = 0; i < inputs.size(); ++i) {
        Input& in = inputs[i];
        in.first_seg = int32_t(segs.size());
        segpairs::ChainSplit split(in.first_seg, int32_t(i));
        auto finite = [&](int32_t k) { return std::isfinite(in.src[k].x) && std::isfinite(in.src[k].y); };
        const int32_t nseg = in.closed ? (in.count > 1 ? in.count : 0) : std::max(in.count - 1, 0);
        for (int32_t k = 0; k < nseg; ++k) {
            const int32_t k1 = k + 1 < in.count ? k + 1 : 0;
            const int32_t p0 = in.first + k, p1 = in.first + k1;
            // Nothing can be split or judged at a place without a position.
            if (!finite(k) || !finite(k1)) continue;
            const PathPoint& a = in.src[k];
            const PathPoint& b = in.src[k1];
            // The ends of a segment within the tolerance are one place.
            if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps)
                involved[size_t(p0)] = involved[size_t(p1)] = 1;
            if (a.x == b.x && a.y == b.y) continue;
            segs.push_back(Seg{int32_t(i), p0, p1});
            split.add(a.x, a.y, b.x, b.y, chains);
        }
        split.finish(chains);
        in.nseg = int32_t(segs.size()) - in.first_seg;
    }
}

// The places where two segments meet: an end of one lying on the other
// (this also finds shared vertices and edges running along each other), or
// a crossing inside both.
void Overlay::Impl::test_pair(int32_t s, int32_t t)
{
    const int32_t ps[2] = {segs[size_t(s)].p0, segs[size_t(s)].p1};
    const int32_t qs[2] = {segs[size_t(t)].p0, segs[size_t(t)].p1};
    const InputPoints& is = input_points[size_t(segs[size_t(s)].input)];
    const InputPoints& it = input_points[size_t(segs[size_t(t)].input)];
    const PathPoint& p1 = is.at(ps[0]);
    const PathPoint& p2 = is.at(ps[1]);
    const PathPoint& q1 = it.at(qs[0]);
    const PathPoint& q2 = it.at(qs[1]);
    const PathPoint* pp[2] = {&p1, &p2};
    const PathPoint* qq[2] = {&q1, &q2};
    // An end that is exactly an end of the other segment (as between the
    // segments of one path) splits nothing: it is already a node of both.
    auto same = [](const PathPoint& a, const PathPoint& b) { return a.x == b.x && a.y == b.y; };
    // An end near the other segment may share a node with a place on it
    // (within twice the tolerance); an end within the tolerance lies on it.
    // An end farther than four times the tolerance from the other
    // segment's line (its orient over that segment's length) is near
    // nothing there; only the others are measured.
    const double d1 = orient(q1.x, q1.y, q2.x, q2.y, p1.x, p1.y);
    const double d2 = orient(q1.x, q1.y, q2.x, q2.y, p2.x, p2.y);
    const double d3 = orient(p1.x, p1.y, p2.x, p2.y, q1.x, q1.y);
    const double d4 = orient(p1.x, p1.y, p2.x, p2.y, q2.x, q2.y);
    const double lp2 = (p2.x - p1.x) * (p2.x - p1.x) + (p2.y - p1.y) * (p2.y - p1.y);
    const double lq2 = (q2.x - q1.x) * (q2.x - q1.x) + (q2.y - q1.y) * (q2.y - q1.y);
    const double far2 = 16 * eps * eps;
    const double dp[2] = {d1, d2}, dq[2] = {d3, d4};
    int p_near[2], q_near[2];
    for (int k = 0; k < 2; ++k) {
        p_near[k] = dp[k] * dp[k] > far2 * lq2 ? 0 : nearness(*pp[k], q1, q2, eps);
        q_near[k] = dq[k] * dq[k] > far2 * lp2 ? 0 : nearness(*qq[k], p1, p2, eps);
        if (p_near[k]) involved[size_t(ps[k])] = 1;
        if (q_near[k]) involved[size_t(qs[k])] = 1;
    }
    bool touch = false;
    for (int k = 0; k < 2; ++k)
        if (p_near[k] == 2) {
            const PathPoint* p = pp[k];
            if (!same(*p, q1) && !same(*p, q2)) hits.push_back(Hit{p->x, p->y, t, s});
            touch = true;
        }
    for (int k = 0; k < 2; ++k)
        if (q_near[k] == 2) {
            const PathPoint* q = qq[k];
            if (!same(*q, p1) && !same(*q, p2)) hits.push_back(Hit{q->x, q->y, s, t});
            touch = true;
        }
    if (touch) return;
    if (!((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0))) return;
    if (!((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return;
    const double u = d1 / (d1 - d2);
    const double x = p1.x + u * (p2.x - p1.x), y = p1.y + u * (p2.y - p1.y);
    hits.push_back(Hit{x, y, s, t});
    hits.push_back(Hit{x, y, t, s});
}

void Overlay::Impl::find_hits(const std::function<void(int)>& progress)
{
    if (progress) progress(0);
    // The segments of every input in monotone chains (split as they were
    // made); only segments of different chains whose boxes come within
    // the tolerance are tested.
    auto seg = [&](int32_t k, double& ax, double& ay, double& bx, double& by) {
        const Seg& sg = segs[size_t(k)];
        const InputPoints& in = input_points[size_t(sg.input)];
        const PathPoint& a = in.at(sg.p0);
        const PathPoint& b = in.at(sg.p1);
        ax = a.x;
        ay = a.y;
        bx = b.x;
        by = b.y;
    };
    size_t done = 0;
    int shown = 0;
    const size_t total = segs.size();
    segpairs::find_pairs(chains, eps, false, seg, [&](int32_t k, int32_t l) {
        if (progress && total > 0) {
            const int pct = int(std::min<size_t>(++done, total) * 100 / total);
            if (pct != shown) progress(shown = pct);
        }
        test_pair(std::min(k, l), std::max(k, l));
    });
    std::vector<segpairs::Chain>().swap(chains);
    // The hits in the order of the pairs that found them, so that the
    // places they give do not depend on the order of the search.
    // A pair is its two segments' numbers (s < t): the hits are counted
    // into place by t, then by s, each pass keeping the order of the one
    // before.
    {
        std::vector<Hit> by(hits.size());
        std::vector<int32_t> at(segs.size() + 1);
        for (bool higher : {true, false}) {
            auto seg_of = [higher](const Hit& h) {
                return size_t(higher == (h.seg > h.other) ? h.seg : h.other);
            };
            std::fill(at.begin(), at.end(), 0);
            for (const Hit& h : hits) ++at[seg_of(h) + 1];
            for (size_t k = 1; k < at.size(); ++k) at[k] += at[k - 1];
            for (const Hit& h : hits) by[size_t(at[seg_of(h)]++)] = h;
            hits.swap(by);
        }
    }
    if (progress) progress(100);
}

void Overlay::Impl::make_nodes()
{
    const size_t np = size_t(npts);
    // Places within the tolerance are one. Only the hits and the input
    // points that the search found near another segment can lie near
    // another place; every other place is a node of its own. In the order
    // of x, then y, the places within the tolerance in x form a window; in
    // it, every run of one x holds its places in the order of y, so a place
    // looks only at the part of each run within the tolerance in y.
    struct Place {
        double x, y;
        int32_t i;  // the place (input points, then hits)
        int32_t k;  // its number among the places that may share a node
    };
    std::vector<Place> order;
    order.reserve(hits.size());
    auto add_place = [&](size_t i, double x, double y) {
        if (std::isfinite(x) && std::isfinite(y)) order.push_back(Place{x, y, int32_t(i), int32_t(order.size())});
    };
    for (const Input& in : inputs)
        for (int32_t k = 0; k < in.count; ++k)
            if (involved[size_t(in.first + k)]) add_place(size_t(in.first + k), in.src[k].x, in.src[k].y);
    // A hit at the very place of the hit before it (the second of a
    // crossing's two) has that hit's neighbours and comes after it: it
    // takes that hit's node.
    auto twin = [&](size_t h) {
        return h > 0 && hits[h].x == hits[h - 1].x && hits[h].y == hits[h - 1].y && std::isfinite(hits[h].x) &&
               std::isfinite(hits[h].y);
    };
    for (size_t h = 0; h < hits.size(); ++h)
        if (!twin(h)) add_place(np + h, hits[h].x, hits[h].y);
    const size_t m = order.size();
    // The places by their numbers.
    const std::vector<Place> place(order);
    // The clusters by the places' numbers, which follow their indices: the
    // root of a cluster (its smallest number) is its first place, an input
    // point where there is one, and gives the node its position.
    Clusters cl(m);
    // In the order of x, then y, then the place. Many places: x by a radix
    // sort of its bits (which go in the order of the numbers once their
    // sign is turned into the top bit, -0 taken as 0), the places of one x
    // by y.
    const auto by_x = [](const Place& a, const Place& b) {
        return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.i < b.i;
    };
    if (m < 4096) {
        std::sort(order.begin(), order.end(), by_x);
    } else {
        struct Keyed {
            uint64_t key;
            int32_t k;
        };
        std::vector<Keyed> ks(m), tmp(m);
        for (size_t k = 0; k < m; ++k) {
            const double x = place[k].x == 0 ? 0.0 : place[k].x;
            uint64_t b;
            std::memcpy(&b, &x, sizeof b);
            ks[k] = Keyed{b >> 63 ? ~b : b | uint64_t(1) << 63, int32_t(k)};
        }
        constexpr int bits = 11;
        std::vector<int32_t> at((size_t(1) << bits) + 1);
        for (int shift = 0; shift < 64; shift += bits) {
            auto digit = [shift](const Keyed& e) { return size_t(e.key >> shift & ((uint64_t(1) << bits) - 1)); };
            std::fill(at.begin(), at.end(), 0);
            for (const Keyed& e : ks) ++at[digit(e) + 1];
            // A digit that all share orders nothing.
            if (at[digit(ks[0]) + 1] == int32_t(m)) continue;
            for (size_t d = 1; d < at.size(); ++d) at[d] += at[d - 1];
            for (const Keyed& e : ks) tmp[size_t(at[digit(e)]++)] = e;
            ks.swap(tmp);
        }
        for (size_t j = 0; j < m; ++j) order[j] = place[size_t(ks[j].k)];
        for (size_t j = 0; j < m;) {
            size_t e = j + 1;
            while (e < m && ks[e].key == ks[j].key) ++e;
            if (e - j > 1) std::sort(order.begin() + long(j), order.begin() + long(e), by_x);
            j = e;
        }
    }
    for (size_t a = 0; a < m; ++a) {
        const double x = order[a].x, y = order[a].y;
        for (size_t run = a; run < m && order[run].x <= x + eps;) {
            const double rx = order[run].x;
            // The run's end, looked for in growing steps from its start:
            // most runs hold one place.
            size_t known = run, probe = run + 1;
            for (size_t step = 1; probe < m && order[probe].x == rx; probe = run + step) {
                known = probe;
                step *= 2;
            }
            const size_t end = size_t(std::upper_bound(order.begin() + long(known + 1),
                                                       order.begin() + long(std::min(probe, m)), rx,
                                                       [](double v, const Place& k) { return v < k.x; }) -
                                      order.begin());
            size_t k = size_t(std::lower_bound(order.begin() + long(run), order.begin() + long(end), y - eps,
                                               [](const Place& q, double v) { return q.y < v; }) -
                              order.begin());
            for (; k < end && order[k].y <= y + eps; ++k)
                if (k != a) cl.unite(order[a].k, order[k].k);
            run = end;
        }
    }
    // The clusters' nodes in the order of their first place, and a node of
    // its own for every other hit; other input points get theirs when a
    // piece ends there.
    std::vector<int32_t> id(m, -1);
    // Room for every node there can be: each input point and each hit at
    // most one (pages only touched as the nodes come).
    nx.reserve(np + hits.size());
    ny.reserve(np + hits.size());
    pt_node.assign(np, -1);
    hit_node.assign(hits.size(), -1);
    for (size_t k = 0; k < m; ++k) {
        const size_t i = size_t(place[k].i);
        const int32_t r = cl.find(int32_t(k));
        if (id[size_t(r)] < 0) {
            id[size_t(r)] = int32_t(nx.size());
            nx.push_back(place[k].x);
            ny.push_back(place[k].y);
        }
        (i < np ? pt_node[i] : hit_node[i - np]) = id[size_t(r)];
    }
    for (size_t h = 0; h < hits.size(); ++h)
        if (twin(h))
            hit_node[h] = hit_node[h - 1];
        else if (hit_node[h] < 0) {
            hit_node[h] = int32_t(nx.size());
            nx.push_back(hits[h].x);
            ny.push_back(hits[h].y);
        }
}

int32_t Overlay::Impl::point_node(const Input& in, int32_t i)
{
    int32_t& n = pt_node[size_t(i)];
    if (n < 0) {
        n = int32_t(nx.size());
        nx.push_back(in.at(i).x);
        ny.push_back(in.at(i).y);
    }
    return n;
}

void Overlay::Impl::make_pieces()
{
    // Hits by segment (in their order on a segment): their indices in the
    // order of the segments; the hits are few beside the segments.
    std::vector<int32_t> order(hits.size());
    {
        // Counted by segment, each segment's hits in their order.
        std::vector<int32_t> at(segs.size() + 1, 0);
        for (const Hit& h : hits) ++at[size_t(h.seg) + 1];
        for (size_t k = 1; k < at.size(); ++k) at[k] += at[k - 1];
        for (size_t i = 0; i < hits.size(); ++i) order[size_t(at[size_t(hits[i].seg)]++)] = int32_t(i);
    }
    size_t next_hit = 0;
    std::vector<std::pair<double, int32_t>> on;
    pieces.reserve(nx.size() + hits.size());
    for (Input& in : inputs) {
        const int32_t ii = int32_t(&in - inputs.data());
        in.first_piece = 0;
        in.npieces = 0;
        const size_t first_of_input = pieces.size();
        const int32_t end = in.first_seg + in.nseg;
        for (int32_t s = in.first_seg; s < end; ++s) {
            const Seg& sg = segs[size_t(s)];
            const int32_t hit_seg = next_hit < order.size() ? hits[size_t(order[next_hit])].seg : INT32_MAX;
            if (hit_seg != s) {
                // Nothing lies on the segment: one piece on through the
                // points the input only passes on. Such a point shares no
                // node and lies between two segments of its input with
                // nothing on them (the last point of a loop ends its last
                // segment, so the input's first never does); its node
                // would be its own, so the way runs straight back there
                // only where the points before and after are one node.
                int32_t t = s;
                for (; t + 1 < end && t + 1 < hit_seg; ++t) {
                    const Seg& a = segs[size_t(t)];
                    const Seg& b = segs[size_t(t) + 1];
                    if (a.p1 != b.p0 || pt_node[size_t(a.p1)] >= 0) break;
                    const int32_t na = pt_node[size_t(a.p0)];
                    if (a.p0 == b.p1 || (na >= 0 && na == pt_node[size_t(b.p1)])) break;
                }
                const int32_t p1 = segs[size_t(t)].p1;
                const int32_t n0 = point_node(in, sg.p0), n1 = point_node(in, p1);
                if (n0 != n1 || t > s)
                    pieces.push_back(Piece{ii, n0, n1, -1, sg.p0, p1, t - s, 0});
                s = t;
                continue;
            }
            const int32_t n0 = point_node(in, sg.p0), n1 = point_node(in, sg.p1);
            const PathPoint& a = in.at(sg.p0);
            const PathPoint& b = in.at(sg.p1);
            const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
            on.clear();
            on.emplace_back(0.0, n0);
            for (; next_hit < order.size() && hits[size_t(order[next_hit])].seg == s; ++next_hit) {
                const int32_t node = hit_node[size_t(order[next_hit])];
                if (node == n0 || node == n1) continue;
                double t = ((nx[size_t(node)] - a.x) * dx + (ny[size_t(node)] - a.y) * dy) / len2;
                on.emplace_back(std::clamp(t, 0.0, 1.0), node);
            }
            on.emplace_back(1.0, n1);
            // In the order of the places along the segment (pairs that
            // are equal are the same place): a few by insertion.
            if (on.size() <= 18) {
                for (size_t k = 2; k + 1 < on.size(); ++k) {
                    const std::pair<double, int32_t> v = on[k];
                    size_t j = k;
                    for (; j > 1 && v < on[j - 1]; --j) on[j] = on[j - 1];
                    on[j] = v;
                }
            } else {
                std::sort(on.begin() + 1, on.end() - 1);
            }
            int32_t from = on[0].second, from_pt = sg.p0;
            const size_t first = pieces.size();
            for (size_t k = 1; k < on.size(); ++k) {
                const int32_t to = on[k].second;
                if (to == from) continue;
                const bool last = k + 1 == on.size();
                pieces.push_back(Piece{ii, from, to, -1, from_pt, last ? sg.p1 : -1});
                from = to;
                from_pt = -1;
            }
            // A segment that came back to its start (its ends one node) has
            // no piece; its last piece ends at the segment's end point.
            if (pieces.size() > first) pieces.back().to_pt = sg.p1;
        }
        if (pieces.size() > first_of_input) {
            in.first_piece = int32_t(first_of_input);
            in.npieces = int32_t(pieces.size() - first_of_input);
        }
        for (size_t p = first_of_input; p < pieces.size(); ++p) {
            pieces[p].unit = units;
            units += pieces[p].nmid + 1;
        }
        in.units = units - (pieces.size() > first_of_input ? pieces[first_of_input].unit : units);
    }
}

// The edges of the overlay: the runs of pieces between nodes where inputs
// meet, single pieces between the same two nodes taken together.
void Overlay::Impl::make_edges()
{
    count_node_ends();
    std::vector<Run> runs;
    find_runs(runs);
    std::vector<int32_t> group(runs.size(), -1);
    group_single_runs(runs, group);
    const std::vector<int32_t> id = number_edges(runs, group);
    fill_edges(runs, group, id);
}

// Which sets and inputs end pieces at each node, and how many ends (up to 3).
void Overlay::Impl::count_node_ends()
{
    const size_t nn = nx.size();
    node_at.assign(nn, NodeEnds{});
    for (size_t i = 0; i < inputs.size(); ++i) {
        const Input& inp = inputs[i];
        const int32_t in = int32_t(i);
        const uint8_t bit = uint8_t(1u << inp.set);
        auto end_at = [&](int32_t n) {
            NodeEnds& t = node_at[size_t(n)];
            t.sets |= bit;
            t.ends = uint8_t(t.ends + (t.ends < 3));
            t.input = t.input == -1 || t.input == in ? in : -2;
        };
        for (int32_t p = inp.first_piece; p < inp.first_piece + inp.npieces; ++p) {
            end_at(pieces[size_t(p)].from);
            end_at(pieces[size_t(p)].to);
        }
    }
}

// A node where exactly one piece arrives and the input's next piece
// leaves, not straight back, is passed through: nothing else meets the
// input there. (Where a node has two piece ends, one a piece p arriving
// and the other the next piece leaving, they are its only ends; so a
// piece starts at a node passed through exactly when the piece before
// it on its input passes through its end.)
// Runs: from a node that is not passed through along the pieces of one
// input until the next such node; a loop that passes every node is one
// run from its first piece. The pieces of a run follow each other on
// their input (round a loop), and a run ends where the next starts. A
// run of one piece joins the other pieces between the same two nodes.
void Overlay::Impl::find_runs(std::vector<Run>& runs) const
{
    std::vector<int32_t> starts;
    // The places next to a piece's ends along it (input points passed on
    // counted below the nodes), to tell a way straight back.
    auto after_from = [](const Piece& pc) { return pc.nmid > 0 ? -2 - pc.from_pt : pc.to; };
    auto before_to = [](const Piece& pc) { return pc.nmid > 0 ? -1 - (pc.from_pt + pc.nmid) : pc.from; };
    for (const Input& in : inputs) {
        if (in.npieces == 0) continue;
        const int32_t lo = in.first_piece, hi = in.first_piece + in.npieces;
        // Whether the input passes through the end of piece p.
        auto passes = [&](int32_t p) {
            const int32_t q = p + 1 < hi ? p + 1 : in.closed ? lo : -1;
            const Piece& pc = pieces[size_t(p)];
            return q >= 0 && node_at[size_t(pc.to)].ends == 2 && pieces[size_t(q)].from == pc.to &&
                   before_to(pc) != after_from(pieces[size_t(q)]);
        };
        starts.clear();
        bool before = in.closed && passes(hi - 1);
        for (int32_t p = lo; p < hi; ++p) {
            if (!before) starts.push_back(p);
            before = passes(p);
        }
        if (starts.empty()) {
            runs.push_back(Run{lo, lo, in.npieces, pieces[size_t(lo)].from, pieces[size_t(hi - 1)].to, true});
            continue;
        }
        for (size_t k = 0; k < starts.size(); ++k) {
            const int32_t p0 = starts[k];
            int32_t count = k + 1 < starts.size() ? starts[k + 1] - p0 : hi - p0;
            int32_t key = p0, last = p0 + count - 1;
            if (k + 1 == starts.size() && in.closed && starts[0] > lo) {
                // Round the loop to the first start.
                count += starts[0] - lo;
                key = lo;
                last = starts[0] - 1;
            }
            runs.push_back(Run{key, p0, count, pieces[size_t(p0)].from, pieces[size_t(last)].to, true});
        }
    }
}

// Single units between the same two nodes, listed at the lower node
// (in a table by node made only when there are such pieces): group[r] is
// the first such run of r's pair of nodes, which leads the group.
void Overlay::Impl::group_single_runs(std::vector<Run>& runs, std::vector<int32_t>& group) const
{
    std::vector<int32_t> head, next(runs.size(), -1);
    for (size_t r = 0; r < runs.size(); ++r) {
        Run& u = runs[r];
        if (u.count != 1 || pieces[size_t(u.first)].nmid > 0) continue;
        if (head.empty()) head.assign(nx.size(), -1);
        u.run = false;
        const int32_t a = std::min(u.a, u.b), b = std::max(u.a, u.b);
        u.a = a;
        u.b = b;
        int32_t g = head[size_t(a)];
        while (g >= 0 && runs[size_t(g)].b != b) g = next[size_t(g)];
        if (g < 0) {
            next[r] = head[size_t(a)];
            head[size_t(a)] = int32_t(r);
            group[r] = int32_t(r);
        } else {
            group[r] = g;
            runs[size_t(g)].key = std::min(runs[size_t(g)].key, u.key);
        }
    }
}

// Edges in the order of their lowest piece, each with its place in
// edge_pieces; returns every leading run's edge number (-1 for the others).
std::vector<int32_t> Overlay::Impl::number_edges(const std::vector<Run>& runs, const std::vector<int32_t>& group)
{
    std::vector<int32_t> lead_runs;
    for (size_t r = 0; r < runs.size(); ++r)
        if (runs[r].run || group[r] == int32_t(r)) lead_runs.push_back(int32_t(r));
    // Every run's key is a piece of its own (a group's, the lowest of its
    // runs'): the leading runs go in the order of the pieces.
    {
        std::vector<int32_t> by_piece(pieces.size(), -1);
        for (int32_t r : lead_runs) by_piece[size_t(runs[size_t(r)].key)] = r;
        std::vector<int32_t> in_order;
        in_order.reserve(lead_runs.size());
        for (int32_t r : by_piece)
            if (r >= 0) in_order.push_back(r);
        if (in_order.size() == lead_runs.size())
            lead_runs.swap(in_order);
        else
            std::sort(lead_runs.begin(), lead_runs.end(),
                      [&](int32_t x, int32_t y) { return runs[size_t(x)].key < runs[size_t(y)].key; });
    }
    std::vector<int32_t> id(runs.size(), -1);
    edge.assign(lead_runs.size(), Edge{0, 0, 0, 0, 0, 0, true, false, {}, {}});
    for (size_t e = 0; e < lead_runs.size(); ++e) {
        const Run& u = runs[size_t(lead_runs[e])];
        id[size_t(lead_runs[e])] = int32_t(e);
        edge[e].a = u.a;
        edge[e].b = u.b;
        edge[e].run = u.run;
    }
    for (size_t r = 0; r < runs.size(); ++r) edge[size_t(runs[r].run ? id[r] : id[size_t(group[r])])].count += runs[r].count;
    int32_t at = 0;
    for (Edge& e : edge) {
        e.first = at;
        at += e.count;
        e.count = 0;
    }
    return id;
}

// A run's pieces in its order (all of one input); pieces between two
// nodes in theirs (the single runs come in the order of their piece).
void Overlay::Impl::fill_edges(const std::vector<Run>& runs, const std::vector<int32_t>& group,
                               const std::vector<int32_t>& id)
{
    edge_pieces.assign(pieces.size(), 0);
    // The winding steps across an edge by one for every loop piece on it:
    // left minus right is -1 for a piece running from a to b. A run is
    // crossed through one of its pieces.
    edge_step.assign(edge.size(), OvlWinding{});
    for (size_t r = 0; r < runs.size(); ++r) {
        const Run& u = runs[r];
        const int32_t e = u.run ? id[r] : id[size_t(group[r])];
        Edge& g = edge[size_t(e)];
        const Input& in = inputs[size_t(piece_input(u.first))];
        // Its pieces up to the input's end, then from its start round.
        const int32_t hi = in.first_piece + in.npieces, upto = std::min(hi, u.first + u.count);
        int32_t* out = edge_pieces.data() + g.first + g.count;
        for (int32_t p = u.first; p < upto; ++p) {
            pieces[size_t(p)].edge = e;
            g.units += pieces[size_t(p)].nmid + 1;
            *out++ = p;
        }
        for (int32_t p = in.first_piece; p < in.first_piece + u.count - (upto - u.first); ++p) {
            pieces[size_t(p)].edge = e;
            g.units += pieces[size_t(p)].nmid + 1;
            *out++ = p;
        }
        g.count += u.count;
        g.sets |= uint8_t(1u << in.set);
        if (in.closed) {
            g.open_only = false;
            edge_step[size_t(e)].w[in.set] += u.run || pieces[size_t(u.first)].from == g.a ? -1 : 1;
        }
    }
}

void Overlay::Impl::mark_isolated()
{
    input_isolated.assign(inputs.size(), 0);
    for (size_t i = 0; i < inputs.size(); ++i) {
        const Input& in = inputs[i];
        if (in.npieces == 0 || in.units != in.nseg) continue;
        bool alone = true;
        for (int32_t p = in.first_piece; p < in.first_piece + in.npieces && alone; ++p) {
            const Piece& pc = pieces[size_t(p)];
            const Edge& g = edge[size_t(pc.edge)];
            if (!g.run && g.count != 1) alone = false;
            for (int32_t n : {pc.from, pc.to})
                if (node_at[size_t(n)].input != int32_t(i) || node_at[size_t(n)].ends > 2) alone = false;
        }
        input_isolated[i] = alone;
    }
}

OvlWinding Overlay::Impl::ray_up(double x, double y) const
{
    // The units are met by x, the winding taken across from the left.
    build_bands();
    OvlWinding w;
    up.query(x, [&](int32_t u) {
        const UnitSeg& k = unit_seg[size_t(u)];
        if ((k.ax > x) == (k.bx > x)) return;
        if (k.ay <= y && k.by <= y) return;
        const double at = k.ay + (x - k.ax) * (k.by - k.ay) / (k.bx - k.ax);
        if (at > y) w.w[k.set] += k.bx > k.ax ? 1 : -1;
    });
    return w;
}

OvlWinding Overlay::Impl::edge_delta(int32_t e) const
{
    return edge_step[size_t(e)];
}

Overlay::Impl::SideRay Overlay::Impl::side_ray(int32_t e) const
{
    // The ray starts from the middle of one piece of the edge, seen in
    // the edge's direction.
    const Edge& g = edge[size_t(e)];
    const int32_t p = ray_piece(e);
    double ax = nx[size_t(g.a)], ay = ny[size_t(g.a)], bx = nx[size_t(g.b)], by = ny[size_t(g.b)];
    if (g.run) unit_ends(pieces[size_t(p)], 0, ax, ay, bx, by);
    const double mx = (ax + bx) / 2, my = (ay + by) / 2;
    SideRay r;
    r.edge = e;
    r.unit = pieces[size_t(p)].unit;
    r.upward = std::fabs(bx - ax) >= std::fabs(by - ay);
    r.ray_on_left = r.upward ? bx > ax : by < ay;
    r.along = r.upward ? mx : my;
    r.from = r.upward ? my : mx;
    return r;
}

// The windings the rays meet, all in one pass over the units of the loops
// for each way: a unit is crossed by the rays whose line runs through its
// extent (the rays in the order of their lines).
void Overlay::Impl::cast(std::vector<SideRay>& rays) const
{
    for (bool upward : {true, false}) {
        std::vector<int32_t> by;
        for (size_t i = 0; i < rays.size(); ++i)
            if (rays[i].upward == upward) by.push_back(int32_t(i));
        if (by.empty()) continue;
        std::sort(by.begin(), by.end(),
                  [&](int32_t a, int32_t b) { return rays[size_t(a)].along < rays[size_t(b)].along; });
        std::vector<double> line(by.size());
        for (size_t k = 0; k < by.size(); ++k) line[k] = rays[size_t(by[k])].along;
        const double lo_all = line.front(), hi_all = line.back();
        auto cross = [&](const Piece& pc, int32_t u, double ax, double ay, double bx, double by_) {
            const double a0 = upward ? ax : ay, a1 = upward ? ay : ax;
            const double b0 = upward ? bx : by_, b1 = upward ? by_ : bx;
            // The rays along lines from the lower end of the extent up to,
            // not including, its upper end.
            const double lo = std::min(a0, b0), hi = std::max(a0, b0);
            if (hi <= lo_all || lo > hi_all) return;
            size_t k = 0;
            if (line.size() > 8)
                k = size_t(std::lower_bound(line.begin(), line.end(), lo) - line.begin());
            else
                while (line[k] < lo) ++k;
            const int32_t set = inputs[size_t(pc.input)].set;
            const int step = (b0 > a0) == upward ? 1 : -1;
            for (; k < line.size() && line[k] < hi; ++k) {
                SideRay& r = rays[size_t(by[k])];
                if (u == r.unit || (pc.edge == r.edge && !edge[size_t(r.edge)].run)) continue;
                if (a1 <= r.from && b1 <= r.from) continue;
                const double at = a1 + (r.along - a0) * (b1 - a1) / (b0 - a0);
                if (at > r.from) r.w.w[set] += step;
            }
        };
        for (const Piece& pc : pieces) {
            if (!inputs[size_t(pc.input)].closed) continue;
            const double fx = nx[size_t(pc.from)], fy = ny[size_t(pc.from)];
            const double tx = nx[size_t(pc.to)], ty = ny[size_t(pc.to)];
            if (pc.nmid == 0) {
                cross(pc, pc.unit, fx, fy, tx, ty);
                continue;
            }
            // From the node through the points passed on to the node.
            const PathPoint* mid = passed(pc);
            cross(pc, pc.unit, fx, fy, mid[0].x, mid[0].y);
            for (int32_t k = 0; k + 1 < pc.nmid; ++k)
                cross(pc, pc.unit + k + 1, mid[k].x, mid[k].y, mid[k + 1].x, mid[k + 1].y);
            cross(pc, pc.unit + pc.nmid, mid[pc.nmid - 1].x, mid[pc.nmid - 1].y, tx, ty);
        }
    }
}

void Overlay::Impl::set_sides(const SideRay& r)
{
    Edge& g = edge[size_t(r.edge)];
    const OvlWinding delta = edge_delta(r.edge);
    for (int s = 0; s < OVL_SETS; ++s) {
        if (r.ray_on_left) {
            g.left.w[s] = r.w.w[s];
            g.right.w[s] = r.w.w[s] - delta.w[s];
        } else {
            g.right.w[s] = r.w.w[s];
            g.left.w[s] = r.w.w[s] + delta.w[s];
        }
    }
}

// The faces of the arrangement: half-edge 2e runs along edge e from a to
// b, 2e + 1 back; the face on a half-edge's left continues with the
// leaving half-edge next clockwise from its way back. Every half-edge gets
// its face's number, every face its first half-edge; returns the half-edge
// after each round its face.
std::vector<int32_t> Overlay::Impl::make_faces(std::vector<int32_t>& face, std::vector<int32_t>& first_half) const
{
    const size_t nh = edge.size() * 2;
    // The nodes at the edges' ends (far fewer than the nodes where runs
    // pass through), numbered in their order, and how many half-edges
    // leave each.
    std::vector<int32_t> end_of(nx.size(), -1);
    for (const Edge& g : edge) end_of[size_t(g.a)] = end_of[size_t(g.b)] = 0;
    int32_t ends = 0;
    for (int32_t& k : end_of)
        if (k == 0) k = ends++;
    std::vector<int32_t> start(size_t(ends) + 1, 0), order(nh);
    for (const Edge& g : edge) {
        ++start[size_t(end_of[size_t(g.a)]) + 1];
        ++start[size_t(end_of[size_t(g.b)]) + 1];
    }
    for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    // The half-edges by the node they leave, and the direction of each
    // that leaves a node where more than two leave (where only one or two
    // leave, any order is their order round it).
    // (Only those of such nodes are made: no need to clear them first.)
    std::unique_ptr<double[]> key(new double[nh]);
    {
        std::vector<int32_t> at(start.begin(), start.end() - 1);
        for (size_t h = 0; h < nh; ++h) {
            const Edge& g = edge[h / 2];
            const size_t n = size_t(end_of[size_t(h % 2 ? g.b : g.a)]);
            order[size_t(at[n]++)] = int32_t(h);
            if (start[n + 1] - start[n] > 2) key[h] = lead_order(h);
        }
    }
    // Around a node the leaving half-edges go by their direction.
    std::vector<std::pair<double, int32_t>> many;
    // The half-edge after h round its face: half-edge h ^ 1 leaves h's end.
    std::vector<int32_t> next(nh);
    for (size_t n = 0; n + 1 < start.size(); ++n) {
        const int32_t a = start[n], b = start[n + 1], deg = b - a;
        if (deg > 2 && deg <= 16) {
            // A few: put in order by insertion, as the sort below does
            // with so few (equal directions keep their order).
            double few_key[16];
            int32_t few[16];
            for (int32_t k = 0; k < deg; ++k) {
                const int32_t h = order[size_t(a + k)];
                const double v = key[size_t(h)];
                int32_t j = k;
                for (; j > 0 && v < few_key[j - 1]; --j) {
                    few_key[j] = few_key[j - 1];
                    few[j] = few[j - 1];
                }
                few_key[j] = v;
                few[j] = h;
            }
            for (int32_t k = 0; k < deg; ++k) order[size_t(a + k)] = few[k];
        } else if (deg > 2) {
            many.clear();
            for (int32_t k = a; k < b; ++k) many.emplace_back(key[size_t(order[size_t(k)])], order[size_t(k)]);
            std::sort(many.begin(), many.end(),
                      [](const std::pair<double, int32_t>& p, const std::pair<double, int32_t>& q) {
                          return p.first < q.first;
                      });
            for (int32_t k = a; k < b; ++k) order[size_t(k)] = many[size_t(k - a)].second;
        }
        for (int32_t k = a; k < b; ++k) next[size_t(order[size_t(k)] ^ 1)] = order[size_t(k > a ? k - 1 : b - 1)];
    }
    face.assign(nh, -1);
    first_half.clear();
    for (size_t h0 = 0; h0 < nh; ++h0) {
        if (face[h0] >= 0) continue;
        const int32_t f = int32_t(first_half.size());
        for (size_t h = h0; face[h] < 0; h = size_t(next[h])) face[h] = f;
        first_half.push_back(int32_t(h0));
    }
    return next;
}

void Overlay::Impl::build_bands() const
{
    if (bands_built) return;
    bands_built = true;
    // Only the units of loops bound regions.
    unit_seg.resize(size_t(units));
    for (size_t p = 0; p < pieces.size(); ++p) {
        const Piece& pc = pieces[p];
        const int32_t set = closed_piece(int32_t(p)) ? piece_set(int32_t(p)) : -1;
        for (int32_t j = 0; j <= pc.nmid; ++j) {
            UnitSeg& k = unit_seg[size_t(pc.unit + j)];
            unit_ends(pc, j, k.ax, k.ay, k.bx, k.by);
            k.set = set;
        }
    }
    up.build(size_t(units), [&](size_t u, double& a, double& e) {
        const UnitSeg& k = unit_seg[u];
        if (k.set < 0) return false;
        a = std::min(k.ax, k.bx);
        e = std::max(k.ax, k.bx);
        return true;
    });
}

void Overlay::Impl::classify()
{
    // The winding is the same all over a face and steps across an edge by
    // the edge's pieces; so one ray per connected part of the arrangement
    // gives the windings of its first edge, and they spread from face to
    // face over the edges between them.
    std::vector<int32_t> face, first_half;
    // The half-edges of every face: round it from its first.
    const std::vector<int32_t> next = make_faces(face, first_half);
    const size_t nf = first_half.size();
    std::vector<OvlWinding> fw(nf);
    std::vector<char> known(nf, 0);
    // The faces in the order the windings spread to them: from each
    // connected part's first edge (the faces on its two sides, which its
    // ray gives) over the edges between faces.
    struct Reach {
        int32_t face, from, half;  // from -1: a side of the ray's edge half / 2
    };
    std::vector<Reach> reach;
    reach.reserve(nf);
    std::vector<SideRay> rays;
    std::vector<int32_t> queue;
    for (size_t e = 0; e < edge.size(); ++e) {
        if (known[size_t(face[2 * e])]) continue;
        rays.push_back(side_ray(int32_t(e)));
        for (size_t h : {2 * e, 2 * e + 1}) {
            if (known[size_t(face[h])]) continue;
            reach.push_back(Reach{face[h], -1, int32_t(h)});
            known[size_t(face[h])] = 1;
            queue.push_back(face[h]);
        }
        while (!queue.empty()) {
            const int32_t f = queue.back();
            queue.pop_back();
            const int32_t h0 = first_half[size_t(f)];
            int32_t h = h0;
            do {
                const int32_t g = face[size_t(h ^ 1)];
                if (!known[size_t(g)]) {
                    reach.push_back(Reach{g, f, h});
                    known[size_t(g)] = 1;
                    queue.push_back(g);
                }
                h = next[size_t(h)];
            } while (h != h0);
        }
    }
    cast(rays);
    for (const SideRay& r : rays) set_sides(r);
    for (const Reach& r : reach) {
        if (r.from < 0) {
            const Edge& g = edge[size_t(r.half / 2)];
            fw[size_t(r.face)] = r.half % 2 ? g.right : g.left;
            continue;
        }
        const OvlWinding d = edge_delta(r.half / 2);
        for (int s = 0; s < OVL_SETS; ++s)
            fw[size_t(r.face)].w[s] = fw[size_t(r.from)].w[s] - (r.half % 2 ? -d.w[s] : d.w[s]);
    }
    for (size_t e = 0; e < edge.size(); ++e) {
        edge[e].left = fw[size_t(face[2 * e])];
        edge[e].right = fw[size_t(face[2 * e + 1])];
    }
}

bool Overlay::build(const std::function<void(int)>& progress)
{
    try {
        d_->make_segments();
        d_->find_hits(progress);
        d_->make_nodes();
        d_->make_pieces();
        d_->make_edges();
        d_->mark_isolated();
        d_->classify();
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool Overlay::isolated(int input) const
{
    return input >= 0 && size_t(input) < d_->input_isolated.size() && d_->input_isolated[size_t(input)];
}

bool Overlay::sides_of(int input, OvlWinding* left, OvlWinding* right) const
{
    if (input < 0 || size_t(input) >= d_->inputs.size() || d_->inputs[size_t(input)].npieces == 0) return false;
    const int32_t first = d_->inputs[size_t(input)].first_piece;
    const Edge& e = d_->edge[size_t(d_->pieces[size_t(first)].edge)];
    const bool forward = d_->piece_forward(first);
    if (left) *left = forward ? e.left : e.right;
    if (right) *right = forward ? e.right : e.left;
    return true;
}

bool Overlay::sets_touch(int a, int b) const
{
    const uint8_t want = uint8_t((1u << a) | (1u << b));
    for (const Impl::NodeEnds& n : d_->node_at)
        if ((n.sets & want) == want) return true;
    return false;
}

OvlWinding Overlay::winding_at(double x, double y) const
{
    return d_->ray_up(x, y);
}

int Overlay::edges() const
{
    return int(d_->edge.size());
}
int Overlay::edge_sets(int e) const
{
    return d_->edge[size_t(e)].sets;
}
bool Overlay::edge_open_only(int e) const
{
    return d_->edge[size_t(e)].open_only;
}
const OvlWinding& Overlay::edge_left(int e) const
{
    return d_->edge[size_t(e)].left;
}
const OvlWinding& Overlay::edge_right(int e) const
{
    return d_->edge[size_t(e)].right;
}

std::vector<std::vector<OvlStep>> Overlay::link(const OvlInside& inside, bool skip_isolated) const
{
    const Impl& d = *d_;
    // The kept edges, directed with the region on their right.
    struct Dir {
        int32_t edge, from, to;
        bool forward;
        double angle;  // direction leaving `from`, NaN until asked for
    };
    std::vector<Dir> dirs;
    for (size_t e = 0; e < d.edge.size(); ++e) {
        const Edge& g = d.edge[e];
        if (g.open_only || (skip_isolated && d.edge_isolated(int32_t(e)))) continue;
        const bool in_l = inside(g.left), in_r = inside(g.right);
        if (in_l == in_r) continue;
        const int32_t from = in_r ? g.a : g.b, to = in_r ? g.b : g.a;
        dirs.push_back(Dir{int32_t(e), from, to, in_r, std::nan("")});
    }
    // Angles are needed only where a choice is made.
    auto angle_of = [&](int32_t i) {
        Dir& k = dirs[size_t(i)];
        if (std::isnan(k.angle)) k.angle = d.lead_angle(size_t(2 * k.edge + (k.forward ? 0 : 1)));
        return k.angle;
    };
    // The angle at which a kept edge arrives at its end, turned back.
    auto back_of = [&](int32_t i) {
        const Dir& k = dirs[size_t(i)];
        return d.lead_angle(size_t(2 * k.edge + (k.forward ? 1 : 0)));
    };
    // Leaving edges by node.
    std::vector<int32_t> start(d.nx.size() + 1, 0), out(dirs.size());
    for (const Dir& k : dirs) ++start[size_t(k.from) + 1];
    for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    {
        std::vector<int32_t> at(start.begin(), start.end() - 1);
        for (size_t i = 0; i < dirs.size(); ++i) out[size_t(at[size_t(dirs[i].from)]++)] = int32_t(i);
    }
    std::vector<char> used(dirs.size(), 0);
    // The edge leaving node v after arriving along `in`: the first leaving
    // edge counter-clockwise from the way back, the sharpest right turn.
    auto next_of = [&](int32_t in, int32_t first) {
        const int32_t v = dirs[size_t(in)].to;
        int32_t best = -1, best_free = -1;
        if (start[size_t(v) + 1] - start[size_t(v)] == 1) {
            best = best_free = out[size_t(start[size_t(v)])];
            if (best == first) return -1;  // the loop is closed
            return best;
        }
        const double back = d.edge[size_t(dirs[size_t(in)].edge)].run ? back_of(in) : angle_of(in) + TWO_PI / 2;
        double best_a = 0, best_free_a = 0;
        for (int32_t j = start[size_t(v)]; j < start[size_t(v) + 1]; ++j) {
            const int32_t o = out[size_t(j)];
            double a = std::fmod(angle_of(o) - back, TWO_PI);
            if (a <= 0) a += TWO_PI;
            if (best < 0 || a < best_a) {
                best = o;
                best_a = a;
            }
            if (!used[size_t(o)] && (best_free < 0 || a < best_free_a)) {
                best_free = o;
                best_free_a = a;
            }
        }
        if (best == first) return -1;  // the loop is closed
        return best >= 0 && !used[size_t(best)] ? best : best_free;
    };
    // The unit of a step that comes first in the order of the units.
    auto first_unit = [&](const OvlStep& st) {
        const Edge& g = d.edge[size_t(st.edge)];
        if (!g.run) return 0;
        int32_t best = 0, at = 0, best_at = 0;
        for (int32_t k = 0; k < g.count; ++k) {
            if (d.edge_pieces[size_t(g.first + k)] < d.edge_pieces[size_t(g.first + best)]) {
                best = k;
                best_at = at;
            }
            at += d.pieces[size_t(d.edge_pieces[size_t(g.first + k)])].nmid + 1;
        }
        return st.forward ? best_at : g.units - 1 - best_at;
    };
    std::vector<std::vector<OvlStep>> loops;
    for (size_t i = 0; i < dirs.size(); ++i) {
        if (used[i]) continue;
        std::vector<OvlStep> loop;
        int32_t cur = int32_t(i);
        while (cur >= 0) {
            used[size_t(cur)] = 1;
            loop.push_back(OvlStep{dirs[size_t(cur)].edge, dirs[size_t(cur)].forward});
            cur = next_of(cur, int32_t(i));
        }
        // The loop begins with the piece that comes first, and then starts
        // where inputs meet, when it passes such a place; within a run
        // nothing else meets the input.
        const int32_t u0 = first_unit(loop[0]);
        auto meets = [&](const OvlStep& st) {
            const Edge& g = d.edge[size_t(st.edge)];
            return d.node_at[size_t(st.forward ? g.a : g.b)].input == -2;
        };
        size_t at = loop.size();
        if (u0 == 0 && meets(loop[0])) at = 0;
        for (size_t k = 1; k < loop.size() && at == loop.size(); ++k)
            if (meets(loop[k])) at = k;
        if (at == loop.size() && u0 > 0 && meets(loop[0])) at = 0;
        if (at < loop.size()) {
            std::rotate(loop.begin(), loop.begin() + long(at), loop.end());
        } else if (u0 > 0) {
            // Nowhere do inputs meet: the loop begins inside its first run.
            OvlStep head = loop[0], tail = loop[0];
            head.first = u0;
            head.count = d.step_units(loop[0]) - u0;
            tail.first = 0;
            tail.count = u0;
            loop[0] = head;
            loop.push_back(tail);
        }
        loops.push_back(std::move(loop));
    }
    return loops;
}

std::vector<OvlPoint> Overlay::loop_points(const std::vector<OvlStep>& loop, bool reversed) const
{
    const Impl& d = *d_;
    std::vector<OvlStep> steps(loop);
    for (OvlStep& s : steps)
        if (s.count < 0) {
            s.first = 0;
            s.count = d.step_units(s);
        }
    if (reversed) {
        std::reverse(steps.begin(), steps.end());
        for (OvlStep& s : steps) {
            s.forward = !s.forward;
            s.first = d.step_units(s) - s.first - s.count;
        }
    }
    std::vector<OvlPoint> out;
    if (steps.empty()) return out;
    size_t n = 1;
    for (const OvlStep& s : steps) n += size_t(s.count);
    out.resize(n);
    OvlPoint* at = out.data();
    auto put = [&](const OvlPoint& q) { *at++ = q; };
    d.step_points(steps.back(), steps.back().first + steps.back().count - 1, 1, put);
    for (const OvlStep& s : steps) d.step_points(s, s.first, s.count, put);
    return out;
}

size_t Overlay::loop_point_count(const std::vector<OvlStep>& loop) const
{
    if (loop.empty()) return 0;
    size_t n = 1;
    for (const OvlStep& s : loop) n += size_t(s.count >= 0 ? s.count : d_->step_units(s));
    return n;
}

void Overlay::loop_path(const std::vector<OvlStep>& loop, PathPoint* out) const
{
    const Impl& d = *d_;
    if (loop.empty()) return;
    auto put = [&](const OvlPoint& q) { *out++ = PathPoint{q.code, q.x, q.y}; };
    const OvlStep& last = loop.back();
    if (last.count >= 0)
        d.step_points(last, last.first + last.count - 1, 1, put);
    else
        d.step_points(last, d.step_units(last) - 1, 1, put);
    for (const OvlStep& s : loop) d.step_points(s, s.count >= 0 ? s.first : 0, s.count >= 0 ? s.count : d.step_units(s), put);
}

std::vector<std::vector<OvlPoint>>
Overlay::open_runs(const std::function<bool(int set, const OvlWinding& left, const OvlWinding& right)>& keep) const
{
    const Impl& d = *d_;
    std::vector<std::vector<OvlPoint>> runs;
    for (const Input& in : d.inputs) {
        if (in.closed) continue;
        std::vector<OvlPoint> run;
        // The units of a piece lie on one edge: one answer for all.
        for (int32_t p = in.first_piece; p < in.first_piece + in.npieces; ++p) {
            const Piece& pc = d.pieces[size_t(p)];
            const Edge& g = d.edge[size_t(pc.edge)];
            const bool forward = d.piece_forward(p);
            const bool kept = keep(in.set, forward ? g.left : g.right, forward ? g.right : g.left);
            if (!kept) {
                if (run.size() > 1) runs.push_back(std::move(run));
                run.clear();
                continue;
            }
            if (run.empty())
                run.push_back(OvlPoint{d.nx[size_t(pc.from)], d.ny[size_t(pc.from)],
                                       pc.from_pt >= 0 ? in.at(pc.from_pt).code : -1});
            for (int32_t k = pc.from_pt + 1; k <= pc.from_pt + pc.nmid; ++k)
                run.push_back(OvlPoint{in.at(k).x, in.at(k).y, in.at(k).code});
            run.push_back(
                OvlPoint{d.nx[size_t(pc.to)], d.ny[size_t(pc.to)], pc.to_pt >= 0 ? in.at(pc.to_pt).code : -1});
        }
        if (run.size() > 1) runs.push_back(std::move(run));
    }
    return runs;
}

// The code of a loop pool's point i of n whose input code is code, as
// overlay_result_code makes it; false where the point is left out (a
// crossing or generated spline point between the first and the last).
static bool loop_point_code(int32_t code, size_t i, size_t n, int32_t* out)
{
    const int32_t raw = code < 0 ? PT_LINE : code & 0xFF;
    if ((raw == PT_SPLINE_FILL || raw == PT_CROSSING) && i > 0 && i + 1 < n) return false;
    *out = overlay_result_code(raw, i == 0, i + 1 == n);
    return true;
}

PointPool* overlay_loop_pool(const std::vector<OvlPoint>& pts)
{
    std::vector<PathPoint> out;
    if (!overlay_path_points(
            pts, [&](size_t i, int32_t* code) { return loop_point_code(pts[i].code, i, pts.size(), code); }, &out))
        return nullptr;
    PointPool* p = pool_new(int(out.size()) + 1);
    if (!p) return nullptr;
    if (!out.empty() && pool_set_points(p, 0, out.data(), int(out.size())) < 0) {
        pool_free(p);
        return nullptr;
    }
    pool_update_bbox(p);
    pool_mark_modified(p);
    return p;
}

PointPool* overlay_loop_path_pool(const Overlay& ov, const std::vector<OvlStep>& loop, size_t n)
{
    PointPool* p = pool_new(int(n));
    PathPoint* d = p ? pool_append_room(p, int(n)) : nullptr;
    if (!d) {
        if (p) pool_free(p);
        return nullptr;
    }
    ov.loop_path(loop, d);
    return p;
}

PointPool* overlay_loop_pool(const Overlay& ov, const std::vector<OvlStep>& loop)
{
    const size_t n = ov.loop_point_count(loop);
    if (n == 0 || n > size_t(INT32_MAX) - 1) return overlay_loop_pool(ov.loop_points(loop));
    PointPool* p = overlay_loop_path_pool(ov, loop, n);
    if (!p) return nullptr;
    overlay_loop_pool_finish(p, n);
    return p;
}

void overlay_loop_pool_finish(PointPool* p, size_t n)
{
    PathPoint* d = pool_points(p);
    // The kept points moved down in their order, their codes as above.
    size_t m = 0;
    for (size_t i = 0; i < n; ++i) {
        int32_t code;
        if (!loop_point_code(d[i].code, i, n, &code)) continue;
        d[m] = PathPoint{code, d[i].x, d[i].y};
        ++m;
    }
    if (m < n) pool_delete_points(p, int(m), int(n - m));
    pool_update_bbox(p);
    pool_mark_modified(p);
}
