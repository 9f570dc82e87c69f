#include "exchange/vectrace.h"

#include "geometry/layer.h"
#include "geometry/pool.h"
#include "geometry/spline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The grey value of a pixel byte is the byte with these bits only.
constexpr uint8_t GREY_MASK = 0xFC;
constexpr uint8_t FRAME = 252;       // the bright frame of the picture
constexpr int SUB = 256;             // sub-pixel units per pixel
constexpr int PATH_ROOM = 250;
constexpr int64_t PARALLEL_DOT = 46333;  // |n1 . n2| above: within 45 degrees
constexpr int JUNCTION_FACTOR = 8;
// The point selection's tolerance as a share of the curve fit's: the fit
// over the vertices may still leave out vertices within its own
// tolerance, so the polygon takes less of it.
constexpr double POLYGON_SHARE = 0.7;
// The fit splits the polygon's chords under this share of its tolerance:
// the merging after it leaves out again what the drawn spline does not
// need, judged against the trace rather than against the vertices.
constexpr double FIT_SHARE = 0.6;
// After the fit a corner may become smooth when the drawn spline stays
// within SMOOTH_REACH pixels of the traced points, and a smooth point may
// go when it stays within DROP_REACH (a corner made smooth turns a sharp
// outline round, a smooth point left out only straightens a gentle curve);
// curves are sampled in chords of at most SAMPLE_CHORD pixels, at most
// MERGE_STEPS to a segment, in at most MERGE_PASSES passes
// over a loop. A change is judged on the knots of its run up to RUN_SIDE
// either side; a smooth point settles by at most SETTLE_LIMIT pixels.
constexpr int MERGE_STEPS = 16;
constexpr double SAMPLE_CHORD = 1.5;
constexpr int MERGE_PASSES = 6;
constexpr double SMOOTH_REACH = 0.35;
constexpr double DROP_REACH = 0.6;
constexpr int RUN_SIDE = 6;
constexpr double SETTLE_LIMIT = 0.4;
// A short edge between two sharp turns is a rounded-off corner when the
// lines of its neighbours meet within this many polygon tolerances.
constexpr double JOIN_REACH = 8;

const int tolerance_table[VEC_LEVELS] = {350, 150, 70, 50, 35};

// ---- rows and marks ----------------------------------------------------

// The grey value of pixel (r, c), the frame's along the picture's edges.
inline int value(const VecTrace* t, int r, int c)
{
    // (Rows 1 .. height - 2 and columns 1 .. width - 2 are inside.)
    if (unsigned(r - 1) >= unsigned(t->height - 2) || unsigned(c - 1) >= unsigned(t->width - 2)) return FRAME;
    return t->picture.rows[size_t(r) * t->picture.stride + size_t(c)] & GREY_MASK;
}

inline bool bright(const VecTrace* t, int v)
{
    return t->threshold < (v & GREY_MASK);
}

// Eight pixels at a time: a grey value g (a multiple of 4) is bright when
// g / 4 > threshold / 4 (rounded down), and with both under 64 the sum
// g / 4 + 63 - threshold / 4 carries into bit 6 exactly then, never out
// of its byte.
struct Brightness {
    uint64_t add;
    // (A threshold outside 0 .. 255 counts as -1 or 255: all bright or none.)
    explicit Brightness(int threshold)
        : add(uint64_t(63 - (std::clamp(threshold, -1, 255) >> 2)) * 0x0101010101010101ull)
    {
    }
    // One bit for each of the eight pixels (bit k for byte k): 1 where
    // that pixel is bright. The multiplication gathers bit 0 of byte k
    // into bit 56 + k; no two of its partial products meet.
    uint32_t operator()(uint64_t px) const
    {
        const uint64_t b = ((((px >> 2) & 0x3F3F3F3F3F3F3F3Full) + add) >> 6) & 0x0101010101010101ull;
        return uint32_t((b * 0x0102040810204080ull) >> 56);
    }
};

inline uint64_t load8(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// The brightness of row r, a bit a pixel, into out[0 .. t->words - 1]
// (the bits beyond the last column clear). Eight pixels at a time without
// branches: a noisy picture near the threshold would mispredict every
// other pixel. Whole blocks of eight only, so that no byte beyond the
// row's last is read.
void bright_row(const VecTrace* t, int r, uint64_t* out)
{
    const int w = t->width;
    const bool frame = bright(t, FRAME);
    std::fill(out, out + t->words, 0);
    if (r == 0 || r == t->height - 1) {
        for (int c = 0; frame && c < w; c++) out[c >> 6] |= uint64_t(1) << (c & 63);
        return;
    }
    const Brightness bright8(t->threshold);
    const uint8_t* row = t->picture.rows + size_t(r) * t->picture.stride;
    int c = 0;
    for (; c + 8 <= w; c += 8) out[c >> 6] |= uint64_t(bright8(load8(row + c))) << (c & 63);
    for (; c < w; c++) out[c >> 6] |= uint64_t(bright(t, row[c])) << (c & 63);
    // The frame's columns.
    const uint64_t first = 1, last = uint64_t(1) << ((w - 1) & 63);
    out[0] = frame ? out[0] | first : out[0] & ~first;
    uint64_t& end = out[size_t(w - 1) >> 6];
    end = frame ? end | last : end & ~last;
}

// Marks every crossing of the picture: between each pixel and its right
// neighbour (the last column has none) and each pixel and the one above
// (the top row has none) where one is bright and the other dark.
void mark_rows(VecTrace* t)
{
    const size_t n = t->words;
    const int w = t->width, h = t->height;
    std::vector<uint64_t> here(n + 1), above(n + 1);  // a spare zero word past the last
    const uint64_t tail = (w - 1) & 63 ? (uint64_t(1) << ((w - 1) & 63)) - 1 : ~uint64_t(0);
    const size_t right_words = size_t(w - 1 + 63) >> 6;  // the words holding columns 0 .. w - 2
    bright_row(t, 0, here.data());
    for (int r = 0; r < h; r++) {
        uint64_t* right = t->marks.data() + size_t(r) * 2 * n;
        uint64_t* up = right + n;
        for (size_t k = 0; k < right_words; k++) right[k] = here[k] ^ (here[k] >> 1 | here[k + 1] << 63);
        if (right_words) right[right_words - 1] &= tail;
        if (r + 1 < h) {
            bright_row(t, r + 1, above.data());
            for (size_t k = 0; k < n; k++) up[k] = here[k] ^ above[k];
            here.swap(above);
        }
    }
}

// The fraction of the crossing from pixel value d towards e, in 1/256,
// rounded. The crossing lies at the grey level midway between the
// brightest dark value and the darkest bright one (grey values are
// multiples of 4), so that it never falls on a dark pixel's centre: an
// outline through a pixel centre leaves that pixel to chance once the
// outline is smoothed.
int32_t fraction(int threshold, int d, int e)
{
    const int level = (threshold & ~3) + 2;
    if (threshold < d) return int32_t(((d - level) * SUB * 2 + (d - e)) / (2 * (d - e)));
    return int32_t(((level - d) * SUB * 2 + (e - d)) / (2 * (e - d)));
}

enum Kind { HORIZ, VERT };

// The word of the marks of kind k that holds column i of row r.
inline uint64_t* mark_word(VecTrace* t, Kind k, int r, int i)
{
    return t->marks.data() + size_t(r) * 2 * t->words + (k == HORIZ ? 0 : t->words) + (size_t(i) >> 6);
}

// Takes the crossing of kind k at (r, i) when it is there: true, its point
// in *p.
bool take(VecTrace* t, Kind k, int r, int i, VecPoint* p)
{
    uint64_t* word = mark_word(t, k, r, i);
    const uint64_t bit = uint64_t(1) << (i & 63);
    if (!(*word & bit)) return false;
    *word &= ~bit;
    const int d = value(t, r, i);
    const int e = k == HORIZ ? value(t, r, i + 1) : value(t, r + 1, i);
    const int32_t f = fraction(t->threshold, d, e);
    if (k == HORIZ) *p = {i * SUB + f, r * SUB};
    else *p = {i * SUB, r * SUB + f};
    return true;
}

// ---- the walkers -------------------------------------------------------

enum Heading { EAST, NORTH, WEST, SOUTH };
enum Edge { EB, ERT, ET, EL };  // bottom, right, top, left of a cell

// The order in which a walker asks for the edges; the last entry is the
// edge it came through and ends the loop.
const Edge walker_a[4][4] = {
    {EB, ERT, ET, EL}, {ERT, ET, EL, EB}, {ET, EL, EB, ERT}, {EL, EB, ERT, ET}};
const Edge walker_b[4][4] = {
    {ET, ERT, EB, EL}, {EL, ET, ERT, EB}, {EB, EL, ET, ERT}, {ERT, EB, EL, ET}};

struct Walker {
    const Edge (*order)[4];
    Heading heading;
    int row, col;
};

bool take_edge(VecTrace* t, const Walker& w, Edge e, VecPoint* p)
{
    switch (e) {
    case EB: return take(t, HORIZ, w.row, w.col, p);
    case ET: return take(t, HORIZ, w.row + 1, w.col, p);
    case EL: return take(t, VERT, w.row, w.col, p);
    case ERT: return take(t, VERT, w.row, w.col + 1, p);
    }
    return false;
}

// Moves through edge e into the next cell: false when the move would
// leave the grid of cells.
bool move_through(const VecTrace* t, Walker* w, Edge e)
{
    switch (e) {
    case ERT:
        if (w->col + 1 >= t->width - 1) return false;
        w->col++, w->heading = EAST;
        return true;
    case ET:
        if (w->row + 1 >= t->height - 1) return false;
        w->row++, w->heading = NORTH;
        return true;
    case EL:
        if (w->col <= 0) return false;
        w->col--, w->heading = WEST;
        return true;
    case EB:
        if (w->row <= 0) return false;
        w->row--, w->heading = SOUTH;
        return true;
    }
    return false;
}

// Walks from the start crossing (already taken) until the loop ends;
// appends the loop when it was opened.
void walk(VecTrace* t, Walker w, VecPoint start)
{
    // The points gather in the trace's scratch buffer and the loop keeps a
    // copy of exactly their size: a picture with many small loops would
    // otherwise hold up to twice their points in spare room.
    std::vector<VecPoint>& loop = t->walking;
    loop.clear();
    for (;;) {
        const Edge* order = w.order[w.heading];
        VecPoint p;
        int k = 0;
        while (k < 3 && !take_edge(t, w, order[k], &p)) k++;
        if (k == 3) break;  // only the edge it came through is left
        if (loop.empty()) loop.push_back(start);
        loop.push_back(p);
        if (!move_through(t, &w, order[k])) break;
    }
    if (loop.empty()) return;
    loop.push_back(start);
    t->loops.emplace_back(loop.begin(), loop.end());
}

// Starts the walk of a crossing the scan found at (r, c).
void start_walk(VecTrace* t, Kind k, int r, int c, VecPoint start)
{
    const bool dark = !bright(t, value(t, r, c));
    Walker w{dark ? walker_a : walker_b, k == VERT ? EAST : NORTH, r, c};
    if (k == VERT && !dark) w.col = c - 1;
    if (w.col < 0) return;  // left of the first column: the frame keeps crossings away from there
    walk(t, w, start);
}

// ---- fitting -----------------------------------------------------------

struct Segment {
    VecPoint start, end, middle;
    int32_t nx, ny;
    int32_t length;
    int64_t deviation;
    int start_node, end_node;
};

struct Fitter {
    VecTrace* t;
    const std::vector<VecPoint>* ring;
    int64_t tolerance;
    double polygon_tolerance;  // of the point selection, in 1/256 pixel
    double smooth_reach;       // of the curve from the traced points where a corner becomes smooth, in output units
    double drop_reach;         // the same where a smooth point goes
    Segment previous{};
    bool have_previous = false;
    PointPool* path = nullptr;
    const std::vector<int>* ring_at = nullptr;  // the traced index of each ring node
    std::vector<int> emitted_at;                // the traced index of each point of the path
    std::vector<char> calm;                     // the merging's marks of corners left as they are
    double* work = nullptr;                     // a spline work area
    std::vector<char> firm;                     // the merging's marks of smooth points left as they are
};

// The node midway between p and q (exclusive); p when none lies between.
// (A second pointer that advances every second step of a walk from p to
// q; the ring's nodes lie in order, so it is counted directly.)
int middle_node(int p, int q)
{
    return p + (q - p) / 2;
}

// The node to split the span p .. q at, -1 for none.
int split_node(const std::vector<VecPoint>& ring, int p, int q, int64_t tol)
{
    if (q - p < 2) return -1;
    const VecPoint a = ring[size_t(p)], b = ring[size_t(q)];
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(a.y) - b.y;
    const int32_t d = vec_length(dx, dy);
    if (d < 255) return middle_node(p, q);
    const int64_t nx = dy * SUB / d, ny = dx * SUB / d;
    int64_t best = -1, sum = 0;
    int at = -1;
    for (int n = p + 1; n < q; n++) {
        const VecPoint c = ring[size_t(n)];
        const int64_t e = nx * (int64_t(c.x) - a.x) + ny * (int64_t(c.y) - a.y);
        sum += e;
        if (std::llabs(e) > best) best = std::llabs(e), at = n;
    }
    if (best > tol) return at;
    const double k = double(q - p);
    if (std::sqrt(k) * double(tol) < std::fabs(double(sum))) return at;
    return -1;
}

Segment make_segment(const std::vector<VecPoint>& ring, int p, int e)
{
    Segment s{};
    s.start = ring[size_t(p)];
    s.end = ring[size_t(e)];
    s.start_node = p;
    s.end_node = e;
    if (e == p + 1) s.middle = {int32_t((int64_t(s.start.x) + s.end.x) / 2), int32_t((int64_t(s.start.y) + s.end.y) / 2)};
    else s.middle = ring[size_t(middle_node(p, e))];
    const int64_t a = int64_t(s.start.y) - s.end.y, b = int64_t(s.end.x) - s.start.x;
    s.length = vec_length(a, b);
    if (s.length) {
        s.nx = int32_t(a * SUB / s.length);
        s.ny = int32_t(b * SUB / s.length);
    }
    s.deviation = std::llabs((int64_t(s.middle.x) - s.start.x) * s.nx + (int64_t(s.middle.y) - s.start.y) * s.ny);
    return s;
}

bool emit(Fitter* f, int32_t code, VecPoint v, int node)
{
    VecTrace* t = f->t;
    if (code == PT_MOVE) f->emitted_at.clear();
    f->emitted_at.push_back((*f->ring_at)[size_t(node)]);
    if (code == PT_MOVE) {
        if (f->path && layr_append_pool(t->layer, &f->path) < 0) return false;
        // A path has at most as many points as its ring has nodes: a small
        // loop's path gets no more room than it can use.
        f->path = pool_new(std::min(PATH_ROOM, int(f->ring->size())));
        if (!f->path) return false;
    }
    const PathPoint p{code, double(v.x) * t->scale / SUB, double(v.y) * t->scale / SUB};
    if (pool_append_point(f->path, &p) < 0) return false;
    if (code == PT_SPLINE) t->smooth_points++;
    else t->corner_points++;
    return true;
}

bool smooth_junction(const Fitter* f, const Segment& prev, const Segment& cur)
{
    if (!(3 * int64_t(prev.length) > cur.length && 3 * int64_t(cur.length) > prev.length)) return false;
    const int64_t dot = int64_t(prev.nx) * cur.nx + int64_t(prev.ny) * cur.ny;
    if (std::llabs(dot) <= PARALLEL_DOT) return false;
    return split_node(*f->ring, prev.start_node, cur.end_node, JUNCTION_FACTOR * f->tolerance) < 0;
}

inline bool same_place(VecPoint a, VecPoint b)
{
    return a.x == b.x && a.y == b.y;
}

// The segment of the span p .. q: from split node to split node, so that
// every split node is a point of the outline. The ring's last node repeats
// the loop's closing point; the last segment ends on that point.
bool emit_segment(Fitter* f, int p, int q, bool first, bool last)
{
    const std::vector<VecPoint>& ring = *f->ring;
    int e = q;
    if (last && q - 1 > p && same_place(ring[size_t(q)], ring[size_t(q - 1)])) e = q - 1;
    if (!first && same_place(ring[size_t(p)], ring[size_t(e)])) {
        // No length: nothing to join; the last one closes the path.
        if (last && f->have_previous) return emit(f, PT_LINE, f->previous.end, f->previous.end_node);
        return true;
    }
    const Segment s = make_segment(ring, p, e);
    if (first) {
        if (!emit(f, PT_MOVE, s.start, s.start_node)) return false;
    } else if (f->have_previous) {
        const int32_t code = smooth_junction(f, f->previous, s) ? PT_SPLINE : PT_LINE;
        if (!emit(f, code, f->previous.end, f->previous.end_node)) return false;
    }
    f->previous = s;
    f->have_previous = true;
    if (last) return emit(f, PT_LINE, s.end, s.end_node);
    return true;
}

// Splits the whole ring on a stack of its own, in the order of a
// recursive split (left span before right span).
bool fit_ring(Fitter* f)
{
    const int last = int(f->ring->size()) - 1;
    std::vector<std::pair<int, int>> stack;
    stack.emplace_back(0, last);
    while (!stack.empty()) {
        const auto [p, q] = stack.back();
        stack.pop_back();
        const int r = split_node(*f->ring, p, q, int64_t(FIT_SHARE * double(f->tolerance)));
        if (r >= 0) {
            stack.emplace_back(r, q);
            stack.emplace_back(p, r);
        } else if (!emit_segment(f, p, q, p == 0, q == last)) {
            return false;
        }
    }
    return true;
}

// ---- point selection ----------------------------------------------------
//
// Before the fit, a closed ring of traced points is reduced to the
// vertices of a polygon with few edges: from each vertex the next one is
// the farthest traced point such that every point between lies within
// the pixel tolerance of the straight line between the two. A noisy edge
// thus becomes one straight run instead of a chain of short chords, and a
// vertex lands near the place where the outline really turns. The fit
// and the corner decision then work on these vertices.

// The two pixel centres a traced point lies between (a crossing lies on
// the grid line from one pixel centre to its right or upper neighbour):
// false for a point on a pixel centre itself.
bool centres_of(VecPoint p, double* cx, double* cy)
{
    if (p.y % SUB == 0 && p.x % SUB != 0) {
        cx[0] = double(p.x / SUB * SUB), cx[1] = cx[0] + SUB, cy[0] = cy[1] = p.y;
        return true;
    }
    if (p.x % SUB == 0 && p.y % SUB != 0) {
        cy[0] = double(p.y / SUB * SUB), cy[1] = cy[0] + SUB, cx[0] = cx[1] = p.x;
        return true;
    }
    return false;
}

// The cone of directions from a vertex that the lines still allowed may
// take, from its right edge r counter-clockwise to its left edge l (less
// than a half turn). Narrowing an edge past the other empties it.
struct Cone {
    double lx = 0, ly = 0, rx = 0, ry = 0;
    bool open = false;
    bool empty() const { return rx * ly - ry * lx < 0; }
    // Keeps the directions right of (x, y); false when none is left.
    bool right_of(double x, double y)
    {
        if (lx * y - ly * x < 0) lx = x, ly = y;
        return !empty();
    }
    // Keeps the directions left of (x, y).
    bool left_of(double x, double y)
    {
        if (rx * y - ry * x > 0) rx = x, ry = y;
        return !empty();
    }
};

// The farthest index j in (i, limit] such that the line from ring[i]
// towards ring[j] passes within tol of every point between them (at
// least i + 1), and between the two pixel centres each of those points
// lies between: a line that passed on the other side of a pixel centre
// would move that pixel from dark to bright or back, which a noisy edge
// with crossings close to pixel centres otherwise does all along. The
// lines allowed by the points seen so far form a cone of directions from
// ring[i].
int reach(const std::vector<VecPoint>& ring, int i, int limit, double tol)
{
    const double ax = ring[size_t(i)].x, ay = ring[size_t(i)].y;
    const double tol2 = tol * tol;
    Cone cone;
    int best = i + 1;
    for (int k = i + 1; k <= limit; k++) {
        const double vx = ring[size_t(k)].x - ax, vy = ring[size_t(k)].y - ay;
        const double d2 = vx * vx + vy * vy;
        const double mx = cone.lx + cone.rx, my = cone.ly + cone.ry;  // the cone's middle
        if (cone.open && (cone.rx * vy - cone.ry * vx < 0 || vx * cone.ly - vy * cone.lx < 0 || vx * mx + vy * my <= 0)) {
            if (d2 > tol2 && vx * mx + vy * my <= 0) break;  // turned back
        } else {
            best = k;
        }
        double cx[2], cy[2];
        if ((vx != 0 || vy != 0) && centres_of(ring[size_t(k)], cx, cy)) {
            if (!cone.open) {
                // Lines ahead of the vertex: within 89 degrees of this point.
                const double c = 0.0175, s = 0.9998;
                cone.lx = vx * c - vy * s, cone.ly = vx * s + vy * c;
                cone.rx = vx * c + vy * s, cone.ry = vy * c - vx * s;
                cone.open = true;
            }
            // The line through the vertex and this point parts the two
            // centres; an allowed line must part them the same way.
            bool left = true;
            for (int m = 0; m < 2 && left; m++) {
                const double wx = cx[m] - ax, wy = cy[m] - ay;
                const double side = vx * wy - vy * wx;
                if (side > 0) left = cone.right_of(wx, wy);
                else if (side < 0) left = cone.left_of(wx, wy);
            }
            if (!left) break;
        }
        if (d2 <= tol2) continue;  // every line from ring[i] passes near it
        const double d = std::sqrt(d2), s = tol / d, c = std::sqrt(1 - s * s);
        const double nlx = vx * c - vy * s, nly = vx * s + vy * c;  // turned left by asin(tol / d)
        const double nrx = vx * c + vy * s, nry = vy * c - vx * s;  // turned right
        if (!cone.open) {
            cone.lx = nlx, cone.ly = nly, cone.rx = nrx, cone.ry = nry, cone.open = true;
            continue;
        }
        if (!cone.right_of(nlx, nly) || !cone.left_of(nrx, nry)) break;  // no line is left
    }
    return best;
}

// Where the lines through a, b and through c, d cross; false when they
// are near parallel.
bool cross_lines(VecPoint a, VecPoint b, VecPoint c, VecPoint d, double* x, double* y)
{
    const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, vx = double(d.x) - c.x, vy = double(d.y) - c.y;
    const double den = ux * vy - uy * vx;
    if (std::fabs(den) <= 0.5 * std::sqrt((ux * ux + uy * uy) * (vx * vx + vy * vy))) return false;  // under 30 degrees
    const double s = ((double(c.x) - a.x) * vy - (double(c.y) - a.y) * vx) / den;
    *x = a.x + s * ux, *y = a.y + s * uy;
    return true;
}

inline double distance(VecPoint a, double x, double y)
{
    return std::hypot(x - a.x, y - a.y);
}

// A corner the trace rounded off (a blurred scan rounds every corner by a
// pixel or two) gives the polygon a short edge between two long ones that
// turn sharply: its two vertices become the one where the long edges'
// lines meet, when that lies within the short edge's reach.
void join_cut_corners(std::vector<VecPoint>* poly, std::vector<int>* at, double tol)
{
    std::vector<VecPoint>& v = *poly;
    std::vector<int>& ix = *at;
    const double short_edge = JOIN_REACH * tol;
    size_t w = 1;
    for (size_t a = 1; a < v.size(); a++) {
        const size_t b = a + 1;
        if (b + 1 < v.size()) {
            const VecPoint p = v[w - 1], q = v[b + 1];
            const double len = std::hypot(double(v[b].x) - v[a].x, double(v[b].y) - v[a].y);
            const double lp = std::hypot(double(v[a].x) - p.x, double(v[a].y) - p.y);
            const double lq = std::hypot(double(q.x) - v[b].x, double(q.y) - v[b].y);
            double x, y;
            if (len < short_edge && lp > 3 * len && lq > 3 * len && cross_lines(p, v[a], v[b], q, &x, &y) &&
                distance(v[a], x, y) < short_edge && distance(v[b], x, y) < short_edge) {
                ix[w] = ix[a];
                v[w++] = VecPoint{int32_t(std::lround(x)), int32_t(std::lround(y))};
                a++;  // b is taken as well
                continue;
            }
        }
        ix[w] = ix[a];
        v[w++] = v[a];
    }
    v.resize(w);
    ix.resize(w);
}

// True when every point between a and b lies within tol of the line
// through them (of the point a when they coincide).
bool straight(const std::vector<VecPoint>& ring, int a, int b, double tol)
{
    const VecPoint pa = ring[size_t(a)], pb = ring[size_t(b)];
    const double ux = double(pb.x) - pa.x, uy = double(pb.y) - pa.y, len = std::hypot(ux, uy);
    for (int k = a + 1; k < b; k++) {
        const double vx = double(ring[size_t(k)].x) - pa.x, vy = double(ring[size_t(k)].y) - pa.y;
        const double d = len > 0 ? std::fabs(ux * vy - uy * vx) / len : std::hypot(vx, vy);
        if (d > tol) return false;
    }
    return true;
}

// Moves each vertex of the polygon (indices into the ring) halfway
// between its neighbours where both edges stay straight: a greedy polygon
// leaves a short edge at the end of every run, and a spline through
// edges of very different lengths swings out.
void even_out(const std::vector<VecPoint>& ring, std::vector<int>* at, double tol)
{
    std::vector<int>& v = *at;
    for (int pass = 0; pass < 2; pass++)
        for (size_t k = 1; k + 1 < v.size(); k++) {
            const int mid = v[k - 1] + (v[k + 1] - v[k - 1]) / 2;
            if (mid != v[k] && straight(ring, v[k - 1], mid, tol) && straight(ring, mid, v[k + 1], tol)) v[k] = mid;
        }
}

// The polygon's vertices of a closed ring (its last node repeats the
// first), as a closed ring again: the first node stays where the trace
// began, and no edge spans more than a third of the ring, so that a
// loop never collapses into a line.
void select_points(const std::vector<VecPoint>& ring, double tol, std::vector<VecPoint>* out, std::vector<int>* out_at)
{
    const int last = int(ring.size()) - 1;
    const int span = std::max(1, last / 3);
    std::vector<int> at{0};
    for (int i = 0; i < last;) {
        i = reach(ring, i, std::min(last, i + span), tol);
        at.push_back(i);
    }
    even_out(ring, &at, tol);
    out->clear();
    for (int i : at) out->push_back(ring[size_t(i)]);
    *out_at = at;
    join_cut_corners(out, out_at, tol);
}

// ---- merging --------------------------------------------------------------
//
// The fit keeps a point wherever a polygon vertex was needed for the
// chords, and makes it a corner wherever the chords around it differ in
// length or turn by more than a little; the spline a path draws through
// fewer points often follows the outline as well. So, after the fit, each
// loop's points are revisited against the traced points they stand for:
// a corner becomes a smooth point, and a smooth point goes, when the
// spline the path then draws stays within the merge's reach of every
// traced point under the segments it changes. The spline is judged as
// drawn: the interpolating spline through the run of smooth points
// between two corners, parametrised by chord length (taken up to
// RUN_SIDE knots either side; the spline's response to a knot dies away
// within a few knots). Last, every point moves across the outline by the
// mean offset of its traced points from the drawn curve, so that the
// curve runs through their middle rather than through the few traced
// points the polygon picked.

// The knots of a spline run gathered for judging: their points in the
// spline work area, their traced indices in idx.
struct Knots {
    double* work;
    int idx[2 * RUN_SIDE + 4] = {};
    int m = 0;
    void add(const PathPoint& p, int at)
    {
        work[SPLINE_X + m] = p.x, work[SPLINE_Y + m] = p.y, idx[m] = at;
        m++;
    }
};

// The first knot of the run that v[j] lies in, looking backwards from it
// (j itself when it is a corner), at most RUN_SIDE knots back.
size_t run_from(const std::vector<PathPoint>& v, size_t j)
{
    size_t from = j;
    while (from > 0 && j - from < RUN_SIDE && v[from].code == PT_SPLINE) from--;
    return from;
}

// The last knot of the run that v[j] lies in, looking onwards from it,
// at most RUN_SIDE knots on.
size_t run_to(const std::vector<PathPoint>& v, size_t j)
{
    size_t to = j;
    while (to + 1 < v.size() && to - j < RUN_SIDE && v[to].code == PT_SPLINE) to++;
    return to;
}

// The sampled curve of one segment: its points and how many chords.
struct Samples {
    double x[MERGE_STEPS + 1], y[MERGE_STEPS + 1];
    double ux[MERGE_STEPS], uy[MERGE_STEPS], uu[MERGE_STEPS];  // each chord's step and its square
    int n = 0;
    int hint = -1;  // the chord the last point lay nearest to
};

// Segment seg of the gathered knots (their coefficients made), sampled in
// chords of about SAMPLE_CHORD pixels (chord = that in output units).
void sample(const double* work, int seg, double chord, Samples* out)
{
    const double h = work[SPLINE_H + seg];
    out->n = std::clamp(int(std::ceil(h / chord)), 2, MERGE_STEPS);
    out->hint = -1;
    for (int step = 0; step <= out->n; step++) {
        const double u = h * step / out->n;
        out->x[step] = spline_x(work, seg, u), out->y[step] = spline_y(work, seg, u);
    }
    for (int step = 0; step < out->n; step++) {
        const double ux = out->x[step + 1] - out->x[step], uy = out->y[step + 1] - out->y[step];
        out->ux[step] = ux, out->uy[step] = uy, out->uu[step] = ux * ux + uy * uy;
    }
}

// The distance of the point (x, y) from the sampled curve; its offset
// from the nearest point of the curve in *dx, *dy. The points of a
// segment are asked for in order along it, so after the first one only
// the chords near the last one's are searched.
inline double offset(Samples* c, double x, double y, double* dx_out, double* dy_out)
{
    double best = HUGE_VAL;
    const int lo = c->hint < 0 ? 0 : std::max(0, c->hint - 2), hi = c->hint < 0 ? c->n : std::min(c->n, c->hint + 4);
    for (int step = lo; step < hi; step++) {
        const double ux = c->ux[step], uy = c->uy[step], uu = c->uu[step];
        const double wx = x - c->x[step], wy = y - c->y[step];
        // The clamped ends need no division (most chords of the window
        // lie beside the point's foot); a chord of no length has dot 0.
        const double dot = ux * wx + uy * wy;
        const double s = dot <= 0 ? 0.0 : dot >= uu ? 1.0 : dot / uu;
        const double dx = wx - s * ux, dy = wy - s * uy, d2 = dx * dx + dy * dy;
        if (d2 < best) best = d2, *dx_out = dx, *dy_out = dy, c->hint = step;
    }
    return std::sqrt(best);
}

// True when the spline through the gathered knots passes within `reach`
// (output units) of every traced point under its segments first .. last.
// The segments are judged from the middle of the range outwards: the
// change lies there, and so, mostly, does the first traced point out of
// reach (each segment is sampled on its own, so the order does not alter
// the answer).
bool knots_hold(Knots& k, int first, int last, const std::vector<VecPoint>& traced, double scale, double reach)
{
    if (spline_coeffs(0, k.m - 1, 0, k.work) != k.m - 1) return false;  // coinciding knots: leave it
    const int lo = std::max(0, first), hi = std::min(k.m - 2, last), mid = (first + last) / 2;
    for (int i = 0; i <= 2 * (last - first) + 1; i++) {
        const int seg = mid + ((i & 1) ? (i + 1) / 2 : -(i / 2));
        if (seg < lo || seg > hi) continue;
        Samples curve;
        sample(k.work, seg, SAMPLE_CHORD * std::fabs(scale), &curve);
        for (int q = k.idx[seg]; q <= k.idx[seg + 1]; q++) {
            double dx, dy;
            const double x = traced[size_t(q)].x * scale / SUB, y = traced[size_t(q)].y * scale / SUB;
            if (offset(&curve, x, y, &dx, &dy) > reach) return false;
        }
    }
    return true;
}

// Whether the smooth point v[k] may go, with v[w - 1] the kept point
// before it and v[k + 1] the one after: the segments around the gap.
bool drop_holds(const std::vector<PathPoint>& v, const std::vector<int>& at, size_t w, size_t k,
                const std::vector<VecPoint>& traced, double scale, double reach, double* work)
{
    Knots knots{work};
    for (size_t i = run_from(v, w - 1); i < w; i++) knots.add(v[i], at[i]);
    const int gap = knots.m - 1;
    for (size_t i = k + 1, to = run_to(v, k + 1); i <= to; i++) knots.add(v[i], at[i]);
    return knots_hold(knots, gap - 1, gap + 1, traced, scale, reach);
}

// Whether the corner v[j] may become a smooth point: the segments around
// it in the run it then joins.
bool smooth_holds(const std::vector<PathPoint>& v, const std::vector<int>& at, size_t j,
                  const std::vector<VecPoint>& traced, double scale, double reach, double* work)
{
    Knots knots{work};
    const size_t from = run_from(v, j - 1);
    for (size_t i = from, to = run_to(v, j + 1); i <= to; i++) knots.add(v[i], at[i]);
    const int c = int(j - from);
    return knots_hold(knots, c - 2, c + 1, traced, scale, reach);
}

// Moves every inner point of the loop across the outline (along the
// normal of the chord between its neighbours) by the mean offset of the
// traced points on its two segments from the drawn curve; a smooth point
// by at most SETTLE_LIMIT pixels, since its curve was found to follow the
// trace already and a larger shift comes from traced points that lie
// nearer another part of the curve.
void settle(std::vector<PathPoint>* points, const std::vector<int>& at, const std::vector<VecPoint>& traced,
            double scale, double* work)
{
    std::vector<PathPoint>& v = *points;
    const double limit = SETTLE_LIMIT * std::fabs(scale);
    for (size_t j = 1; j + 1 < v.size(); j++) {
        const double nx = v[j - 1].y - v[j + 1].y, ny = v[j + 1].x - v[j - 1].x, nl = std::hypot(nx, ny);
        if (!(nl > 0)) continue;
        double sum = 0;
        int count = 0;
        // Both segments often lie in one short run: its spline is made once.
        size_t made_from = 1, made_to = 0;
        for (size_t seg = j - 1; seg <= j; seg++) {
            const size_t from = v[seg].code == PT_SPLINE ? run_from(v, seg) : seg;
            const size_t to = v[seg + 1].code == PT_SPLINE ? run_to(v, seg + 1) : seg + 1;
            if (from != made_from || to != made_to) {
                Knots knots{work};
                for (size_t i = from; i <= to; i++) knots.add(v[i], at[i]);
                if (spline_coeffs(0, knots.m - 1, 0, work) != knots.m - 1) return;
                made_from = from, made_to = to;
            }
            if (at[seg] + 1 >= at[seg + 1]) continue;  // no traced point between
            Samples curve;
            sample(work, int(seg - from), SAMPLE_CHORD * std::fabs(scale), &curve);
            for (int q = at[seg] + 1; q < at[seg + 1]; q++) {
                double dx = 0, dy = 0;
                offset(&curve, traced[size_t(q)].x * scale / SUB, traced[size_t(q)].y * scale / SUB, &dx, &dy);
                sum += (dx * nx + dy * ny) / nl;
                count++;
            }
        }
        if (count == 0) continue;
        double shift = sum / count;
        if (v[j].code == PT_SPLINE) shift = std::clamp(shift, -limit, limit);
        v[j].x += shift * nx / nl, v[j].y += shift * ny / nl;
    }
}

// Revisits the fitted loop in the fitter's path against its traced
// points: corners become smooth points and smooth points go where the
// drawn spline stays within the merge's reach of the trace; then the
// points settle. The first and the last point stay. The point after a
// dropped one stays in the same pass, so that no curve is judged against
// neighbours that go too.
bool merge_smooth(Fitter* f, const std::vector<VecPoint>& traced, std::vector<PathPoint>* scratch)
{
    PointPool* path = f->path;
    const double scale = f->t->scale;
    std::vector<PathPoint>& v = *scratch;
    std::vector<int>& at = f->emitted_at;
    const int n = pool_point_count(path);
    v.assign(pool_points(path), pool_points(path) + n);
    // A corner that could not become smooth is tried again only once a
    // point near it has changed.
    std::vector<char>& calm = f->calm;
    calm.assign(v.size(), 0);
    auto stir = [&](size_t j) {
        for (size_t i = j > 2 ? j - 2 : 0; i <= j + 2 && i < calm.size(); i++) calm[i] = 0;
    };
    // A smooth point that could not go is not judged again until a point
    // within reach of the knots its judgement gathers (RUN_SIDE + 1 either
    // side, one more once a point between goes) has changed: the same
    // knots give the same answer.
    constexpr size_t FIRM_REACH = RUN_SIDE + 3;
    std::vector<char>& firm = f->firm;
    firm.assign(v.size(), 0);
    for (int pass = 0; pass < MERGE_PASSES && v.size() > 3; pass++) {
        bool changed = false;
        for (size_t j = 1; j + 1 < v.size(); j++) {
            if (v[j].code != PT_LINE || calm[j]) continue;
            if (smooth_holds(v, at, j, traced, scale, f->smooth_reach, f->work)) {
                v[j].code = PT_SPLINE;
                changed = true;
                stir(j);
                for (size_t i = j > FIRM_REACH ? j - FIRM_REACH : 0; i <= j + FIRM_REACH && i < firm.size(); i++)
                    firm[i] = 0;
            } else {
                calm[j] = 1;
            }
        }
        const size_t count = v.size();
        size_t w = 1;  // v[0 .. w - 1] are kept
        bool dropped = false;
        for (size_t k = 1; k + 1 < count; k++) {
            const PathPoint c = v[k];
            if (c.code == PT_SPLINE && !dropped && !firm[k]) {
                if (drop_holds(v, at, w, k, traced, scale, f->drop_reach, f->work)) {
                    dropped = true;
                    calm[w - 1] = 0;
                    if (w >= 2) calm[w - 2] = 0;
                    calm[k + 1] = 0;
                    if (k + 2 < count) calm[k + 2] = 0;
                    for (size_t i = 1; i <= FIRM_REACH && i <= w; i++) firm[w - i] = 0;
                    for (size_t i = k + 1; i <= k + FIRM_REACH && i < count; i++) firm[i] = 0;
                    continue;
                }
                firm[k] = 1;
            }
            dropped = false;
            at[w] = at[k];
            calm[w] = calm[k];
            firm[w] = firm[k];
            v[w++] = c;
        }
        at[w] = at[count - 1];
        calm[w] = calm[count - 1];
        firm[w] = firm[count - 1];
        v[w++] = v[count - 1];
        v.resize(w);
        at.resize(w);
        calm.resize(w);
        firm.resize(w);
        if (w == count && !changed) break;
    }
    settle(&v, at, traced, scale, f->work);
    if (n > int(v.size()) && pool_delete_points(path, int(v.size()), n - int(v.size())) < 0) return false;
    std::copy(v.begin(), v.end(), pool_points(path));
    return true;
}

bool fit_all(VecTrace* t, Fitter* f)
{
    std::vector<VecPoint> traced, ring;
    std::vector<int> ring_at;
    std::vector<PathPoint> merged;
    for (auto& loop : t->loops) {
        if (loop.empty()) continue;
        const size_t count = loop.size() + 1;
        if (count < size_t(std::max(t->min_points, 0))) {
            loop = {};
            continue;
        }
        traced.assign(loop.begin(), loop.end());
        traced.push_back(loop.front());
        // A fitted loop's points go at once, so that the traced loops and
        // the fitted paths are not held in full side by side.
        loop = {};
        select_points(traced, f->polygon_tolerance, &ring, &ring_at);
        f->ring = &ring;
        f->ring_at = &ring_at;
        f->have_previous = false;
        PointPool* const earlier = f->path;
        if (!fit_ring(f)) return false;
        if (f->path != earlier && !merge_smooth(f, traced, &merged)) return false;
    }
    t->loops.clear();
    if (f->path && layr_append_pool(t->layer, &f->path) < 0) return false;
    f->path = nullptr;
    return true;
}

}  // namespace

int64_t vec_tolerance(int level)
{
    level = std::clamp(level, 0, VEC_LEVELS - 1);
    return int64_t(tolerance_table[level]) * 65536 / 100;
}

int32_t vec_length(int64_t a, int64_t b)
{
    a = std::llabs(a), b = std::llabs(b);
    return int32_t((246 * std::max(a, b) + 102 * std::min(a, b)) >> 8);
}

int vec_histogram_threshold(VecTrace* t, const VecGrey& g)
{
    if (!g.rows || g.width < 1 || g.height < 1 || g.stride < size_t(g.width)) return VEC_ERR_NO_BITMAP;
    const uint64_t pixels = uint64_t(g.width) * uint64_t(g.height);
    if (g.width > VEC_MAX_SIDE || g.height > VEC_MAX_SIDE || pixels > VEC_MAX_PIXELS) return -1;
    t->picture = g;
    t->width = g.width, t->height = g.height;
    // Four interleaved counts, summed afterwards, keep the increments
    // independent of each other.
    uint32_t part[4][256] = {};
    for (int r = 0; r < g.height; r++) {
        const uint8_t* px = g.rows + size_t(r) * g.stride;
        const int n = g.width;
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            part[0][px[i]]++;
            part[1][px[i + 1]]++;
            part[2][px[i + 2]]++;
            part[3][px[i + 3]]++;
        }
        for (; i < n; i++) part[0][px[i]]++;
    }
    uint64_t histogram[256];
    for (int k = 0; k < 256; k++) histogram[k] = uint64_t(part[0][k]) + part[1][k] + part[2][k] + part[3][k];
    int dark = 0, bright_level = 255;
    uint64_t best_dark = 0;
    for (int v = 0; v <= 126; v++)
        if (histogram[v] > best_dark) best_dark = histogram[v], dark = v;
    uint64_t best_bright = 0;
    for (int v = 128; v <= 255; v++)
        if (histogram[v] > best_bright) best_bright = histogram[v], bright_level = v;
    return dark + (bright_level - dark) / 2;
}

int vec_trace_contours(VecTrace* t, int threshold)
{
    t->threshold = threshold;
    t->loops.clear();
    if (!t->picture.rows || t->width < 1 || t->height < 1) return VEC_OK;
    try {
        t->words = (size_t(t->width) + 63) >> 6;
        t->marks.assign(size_t(t->height) * 2 * t->words, 0);
        mark_rows(t);
        const size_t n = t->words;
        const int last = t->width - 2;  // the last column a crossing may start from
        for (int r = 0; r + 1 < t->height; r++) {
            const uint64_t* right = t->marks.data() + size_t(r) * 2 * n;
            const uint64_t* up = right + n;
            // Columns without a crossing left are passed a word at a time;
            // a walk may take crossings of this row, so the word is read
            // again after each.
            for (int c = 0; c <= last;) {
                const size_t k = size_t(c) >> 6;
                const uint64_t left = (right[k] | up[k]) >> (c & 63);
                if (!left) {
                    c = int(k + 1) << 6;
                    continue;
                }
                c += __builtin_ctzll(left);
                if (c > last) break;
                VecPoint p;
                for (;;) {
                    if (take(t, VERT, r, c, &p)) start_walk(t, VERT, r, c, p);
                    else if (take(t, HORIZ, r, c, &p)) start_walk(t, HORIZ, r, c, p);
                    else break;
                }
                c++;
            }
        }
    } catch (const std::bad_alloc&) {
        t->loops = {};
        t->marks = {};
        return VEC_ERR_NO_MEMORY;
    }
    return VEC_OK;
}

int vec_fit_loops(VecTrace* t)
{
    t->smooth_points = t->corner_points = 0;
    if (t->layer) layr_free(t->layer);
    t->layer = layr_new(16);
    if (!t->layer) return VEC_ERR_NO_RING;
    if (t->loops.empty()) return VEC_ERR_NO_LOOPS;
    const int64_t tol = vec_tolerance(t->level);
    std::vector<double> work(SPLINE_WORK_SIZE);
    Fitter f{t,
             nullptr,
             tol,
             POLYGON_SHARE * double(tol) / SUB,
             SMOOTH_REACH * std::fabs(t->scale),
             DROP_REACH * std::fabs(t->scale),
             {},
             false,
             nullptr,
             nullptr,
             {},
             {},
             work.data(),
             {}};
    bool ok = false;
    try {
        ok = fit_all(t, &f);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (f.path) pool_free(f.path);
    if (!ok) {
        layr_free(t->layer);
        t->layer = nullptr;
        return VEC_ERR_NO_RING;
    }
    return VEC_OK;
}

int vec_trace(VecTrace* t, const VecGrey& g, int* code)
{
    int rc = vec_histogram_threshold(t, g);
    if (rc >= 0) rc = vec_trace_contours(t, rc);
    if (rc == VEC_OK) {
        // The marks and the walk's buffer are done with: the fit's memory
        // may take their place.
        t->marks = {};
        t->walking = {};
        rc = vec_fit_loops(t);
        if (rc == VEC_ERR_NO_LOOPS) rc = VEC_OK;  // a picture without dark pixels: an empty layer
    }
    t->picture = {};
    t->marks = {};
    t->loops = {};
    t->walking = {};
    if (code) *code = rc;
    if (rc == VEC_OK) return 1;
    if (t->layer) layr_free(t->layer);
    t->layer = nullptr;
    return 0;
}
