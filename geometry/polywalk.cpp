// Crossing classification and result walk of the polygon engine on vector
// temporary files, and the point writers of its result file.
#include "geometry/polywalk.h"

#include "core/progress.h"
#include "geometry/vecfile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

static PolyEngineState g_engine;

PolyEngineState& poly_engine()
{
    return g_engine;
}

// The stream the writer wrote to last; a stream that was read from since
// (or any other) is positioned with a seek before the next write, as update
// streams require.
static FILE* g_last_written = nullptr;
// Where the writer's last record ended in that stream.
static long g_written_to = -1;

static constexpr double EPS = 1e-8;

// Records held back for the result file while one writer alone writes it
// (poly_result_hold): a run of records from index `first` on, written out
// when it is full, when a record falls outside it and at the release.
static constexpr size_t HOLD_RECORDS = size_t(1) << 14;
static struct {
    FILE* f = nullptr;
    int32_t first = 0;
    std::vector<PathPoint> recs;
} g_held;

// Writes the held run to its file. false when a write failed.
static bool write_held()
{
    if (!g_held.f || g_held.recs.empty()) return true;
    const bool ok = vecfile_write_records(g_held.f, g_held.first, int(g_held.recs.size()), g_held.recs.data());
    g_held.recs.clear();
    g_last_written = nullptr;
    return ok;
}

// Holds one record; false when it could not be held or a write failed.
static bool hold_record(int32_t index, const PathPoint& p)
{
    bool ok = true;
    int64_t k = int64_t(index) - g_held.first;
    if (!g_held.recs.empty() && (k < 0 || k > int64_t(g_held.recs.size()))) ok = write_held();
    if (g_held.recs.empty()) {
        g_held.first = index;
        k = 0;
    }
    if (k < int64_t(g_held.recs.size())) {
        g_held.recs[size_t(k)] = p;
    } else {
        try {
            g_held.recs.push_back(p);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    if (g_held.recs.size() >= HOLD_RECORDS) ok = write_held() && ok;
    return ok;
}

void poly_result_hold(FILE* f)
{
    write_held();
    g_held.f = f;
    g_held.recs.clear();
    try {
        g_held.recs.reserve(HOLD_RECORDS);
    } catch (const std::bad_alloc&) {
        // grows as it goes then
    }
}

int32_t poly_result_release()
{
    const bool ok = write_held();
    g_held.f = nullptr;
    std::vector<PathPoint>().swap(g_held.recs);
    return ok ? POLY_OK : POLY_ERR_WRITE;
}

// ---------------------------------------------------------------------------
// Headers and writers

int32_t poly_write_header(FILE* f, int32_t count, double min_x, double min_y, double max_x, double max_y)
{
    uint8_t h[VECFILE_HEADER_SIZE];
    vecfile_header_fresh(h, count, min_x, min_y, max_x, max_y);
    g_last_written = nullptr;
    return vecfile_write_header_bytes(f, h) == 0 ? POLY_OK : POLY_ERR_WRITE;
}

// Reads the header of a vector temporary file: its bytes and point count,
// the count checked against the file's length.
static int32_t read_header(FILE* f, uint8_t* h, int32_t* count)
{
    if (f == g_held.f && !write_held()) g_engine.write_error = true;
    g_last_written = nullptr;
    return vecfile_read_header_bytes(f, h, count) == 0 ? POLY_OK : POLY_ERR_READ;
}

static void extend_box(double x, double y)
{
    PolyEngineState& e = g_engine;
    if (x < e.min_x) e.min_x = x;
    if (x > e.max_x) e.max_x = x;
    if (y < e.min_y) e.min_y = y;
    if (y > e.max_y) e.max_y = y;
}

// Whether a record at index simply extends the held run, with room left.
static bool held_next(int32_t index)
{
    const std::vector<PathPoint>& recs = g_held.recs;
    return !recs.empty() && int64_t(index) - g_held.first == int64_t(recs.size()) && recs.size() + 1 < HOLD_RECORDS &&
           recs.size() < recs.capacity();
}

static void write_record(int32_t index, int32_t code, double x, double y)
{
    PolyEngineState& e = g_engine;
    if (!e.result) {
        e.write_error = true;
        return;
    }
    if (e.result == g_held.f) {
        // The common case first: the next record of the run.
        if (held_next(index)) {
            g_held.recs.push_back(PathPoint{code, x, y});
            return;
        }
        if (!hold_record(index, PathPoint{code, x, y})) e.write_error = true;
        return;
    }
    // Writing goes on where the last record ended; anything else (a
    // take-back, another file, a read in between) seeks first.
    const long at = long(vecfile_record_offset(index));
    if ((g_last_written != e.result || g_written_to != at) && std::fseek(e.result, at, SEEK_SET) != 0) {
        e.write_error = true;
        g_last_written = nullptr;
        return;
    }
    g_last_written = e.result;
    g_written_to = at + VECFILE_RECORD_SIZE;
    if (!vecfile_put_record(e.result, PathPoint{code, x, y})) {
        e.write_error = true;
        g_last_written = nullptr;
    }
}

// The repeat rule and the write, on an already shifted point.
static void put_point(int32_t code, double x, double y, int32_t code_add)
{
    PolyEngineState& e = g_engine;
    if (code != PT_MOVE && std::fabs(x - e.last_x) < EPS && std::fabs(y - e.last_y) < EPS) {
        // A point repeated: kept once, except that a line point replaces a
        // just written spline point.
        if (e.last_code != PT_SPLINE || code == PT_SPLINE || e.result_points == 0) return;
        --e.result_points;
    }
    write_record(e.result_points, code + code_add, x, y);
    ++e.result_points;
    e.last_x = x;
    e.last_y = y;
    e.last_code = code;
    extend_box(x, y);
}

void poly_put_point(int32_t code, double x, double y, const CopyParams* cp)
{
    if (cp && cp->shift) {
        x += cp->dx;
        y += cp->dy;
    }
    put_point(code, x, y, cp ? cp->code_add : 0);
}

void poly_put_points(const PathPoint* pts, size_t n)
{
    PolyEngineState& e = g_engine;
    const bool held = e.result && e.result == g_held.f;
    double last_x = e.last_x, last_y = e.last_y;
    for (size_t k = 0; k < n; ++k) {
        const PathPoint& p = pts[k];
        // A point that is no repeat and extends the held run goes straight
        // into it; every other point takes the general way.
        const bool repeat = p.code != PT_MOVE && std::fabs(p.x - last_x) < EPS && std::fabs(p.y - last_y) < EPS;
        if (held && !repeat && held_next(e.result_points)) {
            g_held.recs.push_back(p);
            ++e.result_points;
            last_x = e.last_x = p.x;
            last_y = e.last_y = p.y;
            e.last_code = p.code;
            extend_box(p.x, p.y);
        } else {
            put_point(p.code, p.x, p.y, 0);
            last_x = e.last_x;
            last_y = e.last_y;
        }
    }
}

void poly_put_raw(int32_t code, double x, double y)
{
    PolyEngineState& e = g_engine;
    write_record(e.result_points, code, x, y);
    ++e.result_points;
    e.last_x = x;
    e.last_y = y;
    e.last_code = code;
}

// Copies points first..last of an array to the result file; backwards the
// codes are taken as stored.
static void copy_points(const PathPoint* pts, int32_t first, int32_t last, const CopyParams& cp, bool backwards)
{
    auto one = [&](PathPoint p) {
        int32_t code = backwards ? p.code : (p.code & PT_KIND_MASK);
        if (code == PT_SPLINE_FILL && !cp.keep_fill) return;
        if (code == PT_SPLINE_CLOSED && cp.spline_open) code = PT_SPLINE;
        if (cp.shift) {
            p.x += cp.dx;
            p.y += cp.dy;
        }
        extend_box(p.x, p.y);
        put_point(code, p.x, p.y, cp.code_add);
    };
    if (backwards)
        for (int32_t i = last; i >= first; --i) one(pts[i]);
    else
        for (int32_t i = first; i <= last; ++i) one(pts[i]);
}

int32_t poly_copy_points(const PathPoint* pts, int32_t first, int32_t last, const CopyParams* cp)
{
    CopyParams def;
    if (first <= last) copy_points(pts, first, last, cp ? *cp : def, cp && cp->reverse);
    return g_engine.write_error ? POLY_ERR_WRITE : POLY_OK;
}

int32_t poly_copy_run(FILE* src, int32_t first, int32_t last, const CopyParams* cp)
{
    CopyParams def;
    const CopyParams& c = cp ? *cp : def;
    if (first > last) return POLY_OK;
    uint8_t h[VECFILE_HEADER_SIZE];
    int32_t n = 0;
    int32_t rc = read_header(src, h, &n);
    if (rc != POLY_OK) return rc;
    if (first < 0 || last >= n) return POLY_ERR_READ;
    // Blocks of points, read in file order and handed on in the copy order.
    const int32_t block = 4096;
    std::vector<PathPoint> buf;
    try {
        buf.resize((size_t)std::min(block, last - first + 1));
    } catch (const std::bad_alloc&) {
        return POLY_ERR_MEMORY;
    }
    auto load = [&](int32_t from, int32_t k) {
        g_last_written = nullptr;
        return vecfile_read_records(src, from, k, buf.data());
    };
    if (!c.reverse) {
        for (int32_t from = first; from <= last; from += block) {
            int32_t k = std::min(block, last - from + 1);
            if (!load(from, k)) return POLY_ERR_READ;
            copy_points(buf.data(), 0, k - 1, c, false);
        }
    } else {
        for (int32_t to = last; to >= first; to -= block) {
            int32_t k = std::min(block, to - first + 1);
            if (!load(to - k + 1, k)) return POLY_ERR_READ;
            copy_points(buf.data(), 0, k - 1, c, true);
        }
    }
    return g_engine.write_error ? POLY_ERR_WRITE : POLY_OK;
}

int32_t poly_copy_loop(FILE* src, FILE* dst, int32_t first, int32_t count, int16_t fresh)
{
    uint8_t sh[VECFILE_HEADER_SIZE], dh[VECFILE_HEADER_SIZE];
    int32_t sn = 0, dn = 0;
    g_last_written = nullptr;
    int32_t rc = read_header(src, sh, &sn);
    if (rc != POLY_OK) return rc;
    if (count < 0) {
        first = 0;
        count = sn;
    }
    if (first < 0 || count < 0 || (int64_t)first + count > sn) return POLY_ERR_READ;
    if (fresh) {
        vecfile_header_fresh(dh, 0, POLY_EMPTY_MIN, POLY_EMPTY_MIN, POLY_EMPTY_MAX, POLY_EMPTY_MAX);
    } else {
        rc = read_header(dst, dh, &dn);
        if (rc != POLY_OK) return rc;
    }
    double minx, miny, maxx, maxy;
    vecfile_header_box(dh, &minx, &miny, &maxx, &maxy);
    std::vector<PathPoint> buf;
    try {
        buf.resize((size_t)std::min(count, 4096));
    } catch (const std::bad_alloc&) {
        return POLY_ERR_MEMORY;
    }
    for (int32_t done = 0; done < count;) {
        int32_t k = std::min(count - done, 4096);
        if (!vecfile_read_records(src, first + done, k, buf.data())) return POLY_ERR_READ;
        for (int32_t i = 0; i < k; ++i) {
            minx = std::min(minx, buf[(size_t)i].x);
            maxx = std::max(maxx, buf[(size_t)i].x);
            miny = std::min(miny, buf[(size_t)i].y);
            maxy = std::max(maxy, buf[(size_t)i].y);
        }
        if (!vecfile_write_records(dst, dn + done, k, buf.data())) return POLY_ERR_WRITE;
        done += k;
    }
    vecfile_header_set(dh, dn + count, minx, miny, maxx, maxy);
    if (vecfile_write_header_bytes(dst, dh) != 0) return POLY_ERR_WRITE;
    std::fflush(dst);
    return POLY_OK;
}

// ---------------------------------------------------------------------------
// Loops and records

static bool loops_fit(const LoopInfo* loops, int32_t n, size_t npts)
{
    if (n < 0 || (n > 0 && !loops)) return false;
    for (int32_t i = 0; i < n; ++i)
        if (loops[i].first < 0 || loops[i].count < 0 || (size_t)loops[i].first + (size_t)loops[i].count > npts)
            return false;
    return true;
}

// The loop whose point range holds point index seg, -1 when none.
static int32_t loop_holding(const LoopInfo* loops, int32_t n, int32_t seg)
{
    // Loops of a file follow each other: search by first point.
    int32_t lo = 0, hi = n;
    while (lo < hi) {
        int32_t mid = (lo + hi) / 2;
        if (loops[mid].first <= seg)
            lo = mid + 1;
        else
            hi = mid;
    }
    int32_t i = lo - 1;
    if (i >= 0 && seg < loops[i].first + loops[i].count) return i;
    for (i = 0; i < n; ++i)
        if (seg >= loops[i].first && seg < loops[i].first + loops[i].count) return i;
    return -1;
}

static int32_t first_record_at(const PolyCrossList& list, int32_t seg)
{
    auto it = std::lower_bound(list.rec.begin(), list.rec.end(), seg,
                               [](const PolyCrossing& c, int32_t v) { return c.seg < v; });
    return (int32_t)(it - list.rec.begin());
}

void poly_crossing_next(int32_t i, int32_t* next, const PolyCrossList& list, const LoopInfo* loops, int32_t loop,
                        int16_t* wrapped)
{
    const LoopInfo& l = loops[loop];
    int32_t last = l.first + l.count - 1;
    if (i + 1 < list.count() && list.rec[(size_t)i + 1].seg <= last) {
        *next = i + 1;
        *wrapped = 0;
        return;
    }
    int32_t j = first_record_at(list, l.first);
    *next = j < list.count() ? j : i;
    *wrapped = 1;
}

void poly_crossing_switch(const PolyCrossList& list, const PolyCrossList& other, int32_t i, int32_t* other_index,
                          int32_t* other_loop, const LoopInfo* other_loops, int32_t other_nloops)
{
    int32_t j = poly_crossing_partner(list, other, i);
    *other_index = j;
    *other_loop = j < other.count() ? loop_holding(other_loops, other_nloops, other.rec[(size_t)j].seg) : -1;
}

// ---------------------------------------------------------------------------
// Classification

namespace {

// Index of segments by x: a point's upward ray meets only the segments of
// its slab.
class SlabIndex {
  public:
    bool build(const std::vector<PathPoint>& pts, const std::vector<int32_t>& segs)
    {
        if (segs.empty()) return true;
        double lo = GEO_BIG, hi = -GEO_BIG;
        for (int32_t k : segs) {
            lo = std::min({lo, pts[k].x, pts[k + 1].x});
            hi = std::max({hi, pts[k].x, pts[k + 1].x});
        }
        if (!std::isfinite(lo) || !std::isfinite(hi)) {
            lo = 0;
            hi = 1;
        }
        n_ = (int32_t)std::clamp<size_t>(segs.size(), 1, 1 << 20);
        lo_ = lo;
        w_ = hi > lo ? (hi - lo) / n_ : 1;
        try {
            std::vector<int32_t> cnt((size_t)n_ + 1, 0);
            for (int32_t k : segs) {
                auto [a, b] = range(pts[k].x, pts[k + 1].x);
                for (int32_t c = a; c <= b; ++c) ++cnt[(size_t)c + 1];
            }
            for (size_t i = 1; i < cnt.size(); ++i) cnt[i] += cnt[i - 1];
            start_ = cnt;
            items_.resize((size_t)cnt.back());
            for (int32_t k : segs) {
                auto [a, b] = range(pts[k].x, pts[k + 1].x);
                for (int32_t c = a; c <= b; ++c) items_[(size_t)cnt[(size_t)c]++] = k;
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    template <class F>
    void query(double x, F f) const
    {
        if (items_.empty()) return;
        int32_t c = cell(x);
        for (int32_t j = start_[(size_t)c]; j < start_[(size_t)c + 1]; ++j) f(items_[(size_t)j]);
    }

  private:
    int32_t cell(double x) const
    {
        double c = (x - lo_) / w_;
        if (!(c >= 0)) return 0;
        if (c >= n_) return n_ - 1;
        return (int32_t)c;
    }
    std::pair<int32_t, int32_t> range(double a, double b) const
    {
        double m = w_ * 1e-6;
        return {cell(std::min(a, b) - m), cell(std::max(a, b) + m)};
    }
    double lo_ = 0, w_ = 1;
    int32_t n_ = 1;
    std::vector<int32_t> start_, items_;
};

// Does the upward ray from (x, y) cross the segment p..c?
inline bool ray_hits(double x, double y, const PathPoint& p, const PathPoint& c)
{
    if (!(y < p.y || y < c.y)) return false;
    if (!((p.x < x && x <= c.x) || (c.x < x && x <= p.x))) return false;
    return y < p.y + (x - p.x) * (c.y - p.y) / (c.x - p.x);
}

// How often the upward ray from (x, y) crosses the indexed segments of
// pts; segments standing upright (within EPS with `loose`, exactly
// otherwise) are passed over.
int ray_crossings(const SlabIndex& idx, const std::vector<PathPoint>& pts, double x, double y, bool loose)
{
    int hits = 0;
    idx.query(x, [&](int32_t k) {
        const PathPoint& p = pts[(size_t)k];
        const PathPoint& c = pts[(size_t)k + 1];
        if (loose ? std::fabs(c.x - p.x) <= EPS : c.x == p.x) return;
        if (ray_hits(x, y, p, c)) ++hits;
    });
    return hits;
}

// Crossings this close to each other or to a corner are not plain.
constexpr double CLOSE_BY = 1e-7;

// The test point of every own loop r0..r1 - 1 (whose hole flags are
// cleared): the middle of its first piece, or of the way from its first
// point to the first crossing on that piece.
std::vector<PathPoint> loop_test_points(LoopInfo* loops, int32_t r0, int32_t r1, const std::vector<PathPoint>& po,
                                        const PolyCrossList& list)
{
    std::vector<PathPoint> tp((size_t)std::max(0, r1 - r0));
    for (int32_t i = r0; i < r1; ++i) {
        LoopInfo& l = loops[i];
        l.hole = 0;
        PathPoint& t = tp[(size_t)(i - r0)];
        if (l.count <= 0) {
            t = PathPoint{0, GEO_BIG, GEO_BIG};
            continue;
        }
        const PathPoint& f = po[(size_t)l.first];
        const PathPoint& s = l.count > 1 ? po[(size_t)l.first + 1] : f;
        t = PathPoint{0, (f.x + s.x) / 2, (f.y + s.y) / 2};
        for (int32_t j = first_record_at(list, l.first); j < list.count() && list.rec[(size_t)j].seg == l.first; ++j)
            if (list.rec[(size_t)j].seg_dist != 0) {
                t.x = (f.x + list.rec[(size_t)j].x) / 2;
                t.y = (f.y + list.rec[(size_t)j].y) / 2;
                break;
            }
    }
    return tp;
}

// The segments of the other file's points s0..s1 that a ray can meet: not
// the step from one loop's end to the next loop's start.
std::vector<int32_t> ray_segments(const std::vector<PathPoint>& px, int32_t s0, int32_t s1)
{
    std::vector<int32_t> segs;
    for (int32_t k = s0; k < s1; ++k)
        if ((px[(size_t)k + 1].code & PT_KIND_MASK) != PT_MOVE) segs.push_back(k);
    return segs;
}

// A test point straight below a vertex of the other file would count that
// vertex's two segments by rounding: it is moved aside.
void nudge_test_points(std::vector<PathPoint>& tp, const std::vector<PathPoint>& px, int32_t s0, int32_t s1)
{
    std::vector<double> xs;
    xs.reserve((size_t)(s1 - s0 + 1));
    for (int32_t k = s0; k <= s1 && k >= 0; ++k) xs.push_back(px[(size_t)k].x);
    std::sort(xs.begin(), xs.end());
    for (PathPoint& t : tp) {
        for (int guard = 0; guard < 1000000; ++guard) {
            auto it = std::lower_bound(xs.begin(), xs.end(), t.x - EPS);
            bool near = false;
            for (; it != xs.end() && *it <= t.x + EPS; ++it)
                if (std::fabs(t.x - *it) < EPS) near = true;
            if (!near) break;
            t.x += 2e-8;
        }
    }
}

// The corners of the other file's points s0..s1, for the test whether a
// crossing lies at one.
class CornerSet {
  public:
    CornerSet(const std::vector<PathPoint>& px, int32_t s0, int32_t s1)
    {
        corners_.reserve(px.size());
        for (int32_t k = s0; k <= s1 && k >= 0; ++k) corners_.emplace_back(px[(size_t)k].x, px[(size_t)k].y);
        std::sort(corners_.begin(), corners_.end());
    }
    bool near(double x, double y) const
    {
        auto it = std::lower_bound(corners_.begin(), corners_.end(), std::make_pair(x - CLOSE_BY, -GEO_BIG));
        for (; it != corners_.end() && it->first <= x + CLOSE_BY; ++it)
            if (std::fabs(it->second - y) <= CLOSE_BY) return true;
        return false;
    }

  private:
    std::vector<std::pair<double, double>> corners_;
};

bool apart_xy(const PolyCrossing& a, double x, double y)
{
    return std::fabs(a.x - x) > CLOSE_BY || std::fabs(a.y - y) > CLOSE_BY;
}

// Whether record i is a plain crossing as far as the record itself tells:
// no touch, inside its piece, apart from the piece's end, from its
// neighbours in the list and from every corner of the other file.
bool plain_record(const PolyCrossList& list, int32_t i, const std::vector<PathPoint>& po, const CornerSet& corners)
{
    const PolyCrossing& c = list.rec[(size_t)i];
    const int32_t n = list.count();
    return c.touch == 0 && c.seg_dist > CLOSE_BY && (size_t)c.seg + 1 < po.size() &&
           apart_xy(c, po[(size_t)c.seg + 1].x, po[(size_t)c.seg + 1].y) &&
           apart_xy(c, list.rec[(size_t)i - 1].x, list.rec[(size_t)i - 1].y) &&
           (i + 1 == n || apart_xy(c, list.rec[(size_t)i + 1].x, list.rec[(size_t)i + 1].y)) && !corners.near(c.x, c.y);
}

// What the sides of the own records are judged by.
struct SideJudge {
    const std::vector<PathPoint>& po;
    const std::vector<PathPoint>& px;
    const SlabIndex& idx;
    const CornerSet& corners;
};

// The pieces after the records. Along a loop the side changes at every
// plain crossing (one segment of each file crossing inside both): there
// the side follows from the piece before; every other piece (the first of
// a loop, touching crossings, crossings at a vertex or close to another
// crossing) is tested with its ray. With progress, the share of the
// records classified shows at the first and then at about every twelfth.
void classify_records(PolyCrossList& list, const LoopInfo* loops, int32_t nloops, const SideJudge& judge,
                      int16_t progress)
{
    const int32_t n = list.count();
    int prev_side = -1;
    int32_t prev_loop = -1;
    const int32_t step = n / 12 > 0 ? n / 12 : 1;
    for (int32_t i = 0; i < n; ++i) {
        if (progress && i % step == 0) dlg_progress_shared_show((int32_t)((int64_t)i * 100 / n));
        PolyCrossing& c = list.rec[(size_t)i];
        int32_t lp = loop_holding(loops, nloops, c.seg);
        const bool plain =
            prev_side >= 0 && lp == prev_loop && lp >= 0 && plain_record(list, i, judge.po, judge.corners);
        int side;
        if (plain)
            side = !prev_side;
        else
            side = ray_crossings(judge.idx, judge.px, (c.x + c.next_x) / 2, (c.y + c.next_y) / 2, false) & 1;
        if (side) c.inside = (int16_t)!c.inside;
        prev_side = side;
        prev_loop = lp;
    }
}

// Whether the loop tables fit the points and the own records their points.
bool classify_inputs_fit(const LoopInfo* own_loops, int32_t own_nloops, int32_t own_loop, const PolyCrossList& own_list,
                         const std::vector<PathPoint>& po, const LoopInfo* other_loops, int32_t other_nloops,
                         int32_t other_loop, const std::vector<PathPoint>& px)
{
    if (!loops_fit(own_loops, own_nloops, po.size()) || !loops_fit(other_loops, other_nloops, px.size()) ||
        own_loop >= own_nloops || other_loop >= other_nloops)
        return false;
    for (const PolyCrossing& c : own_list.rec)
        if (c.seg < 0 || (size_t)c.seg >= po.size()) return false;
    return true;
}

}  // namespace

int32_t poly_classify_crossings(FILE* own, LoopInfo* own_loops, int32_t own_nloops, int32_t own_loop,
                                PolyCrossList& own_list, FILE* other, LoopInfo* other_loops, int32_t other_nloops,
                                int32_t other_loop, int16_t progress, int16_t nudge)
{
    std::vector<PathPoint> po, px;
    int32_t rc = poly_read_points(own, po);
    if (rc == POLY_OK) rc = poly_read_points(other, px);
    if (rc != POLY_OK) return rc;
    if (!classify_inputs_fit(own_loops, own_nloops, own_loop, own_list, po, other_loops, other_nloops, other_loop, px))
        return POLY_ERR_LOOPS;

    const int32_t r0 = own_loop >= 0 ? own_loop : 0, r1 = own_loop >= 0 ? own_loop + 1 : own_nloops;
    int32_t s0 = 0, s1 = (int32_t)px.size() - 1;
    if (other_loop >= 0) {
        s0 = other_loops[other_loop].first;
        s1 = other_loops[other_loop].first + other_loops[other_loop].count - 1;
    }
    try {
        std::vector<PathPoint> tp = loop_test_points(own_loops, r0, r1, po, own_list);
        const std::vector<int32_t> segs = ray_segments(px, s0, s1);
        if (nudge) nudge_test_points(tp, px, s0, s1);
        SlabIndex idx;
        if (!idx.build(px, segs)) return POLY_ERR_MEMORY;
        for (int32_t i = r0; i < r1; ++i) {
            const PathPoint& t = tp[(size_t)(i - r0)];
            own_loops[i].hole = (int16_t)(ray_crossings(idx, px, t.x, t.y, true) & 1);
        }
        const CornerSet corners(px, s0, s1);
        classify_records(own_list, own_loops, own_nloops, SideJudge{po, px, idx, corners}, progress);
    } catch (const std::bad_alloc&) {
        return POLY_ERR_MEMORY;
    }
    return POLY_OK;
}

// ---------------------------------------------------------------------------
// Touching points

namespace {

inline bool on_segment(double x, double y, const PathPoint& p, const PathPoint& q)
{
    const double tol = 1e-7;
    double dx = q.x - p.x, dy = q.y - p.y;
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((x - p.x) * dx + (y - p.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    double ex = p.x + t * dx - x, ey = p.y + t * dy - y;
    return ex * ex + ey * ey <= tol * tol;
}

struct Outline {
    const std::vector<PathPoint>* pts;
    SlabIndex idx;
    bool build(const std::vector<PathPoint>& p, const LoopInfo* loops, int32_t n)
    {
        pts = &p;
        std::vector<int32_t> segs;
        for (int32_t i = 0; i < n; ++i)
            for (int32_t k = loops[i].first; k + 1 < loops[i].first + loops[i].count; ++k) segs.push_back(k);
        return idx.build(p, segs);
    }
    bool touches(double x, double y) const
    {
        bool hit = false;
        idx.query(x, [&](int32_t k) {
            if (!hit && on_segment(x, y, (*pts)[(size_t)k], (*pts)[(size_t)k + 1])) hit = true;
        });
        return hit;
    }
};

// The record before i on its loop, round the loop's end.
int32_t previous_on_loop(const PolyCrossList& l, const LoopInfo* loops, int32_t nloops, int32_t i)
{
    int32_t lp = loop_holding(loops, nloops, l.rec[(size_t)i].seg);
    if (lp < 0) return i;
    const LoopInfo& lo = loops[lp];
    if (i > 0 && l.rec[(size_t)i - 1].seg >= lo.first) return i - 1;
    int32_t end = first_record_at(l, lo.first + lo.count);
    return end - 1 >= i ? end - 1 : i;
}

}  // namespace

int32_t poly_drop_touches(FILE* fa, LoopInfo* loops_a, int32_t nloops_a, FILE* fb, LoopInfo* loops_b, int32_t nloops_b,
                          PolyCrossList& list_a, PolyCrossList& list_b, int32_t* n)
{
    if (list_a.count() != list_b.count()) return POLY_ERR_LOOPS;
    if (list_a.count() == 0) return POLY_OK;
    std::vector<PathPoint> pa, pb;
    int32_t rc = poly_read_points(fa, pa);
    if (rc == POLY_OK) rc = poly_read_points(fb, pb);
    if (rc != POLY_OK) return rc;
    if (!loops_fit(loops_a, nloops_a, pa.size()) || !loops_fit(loops_b, nloops_b, pb.size())) return POLY_ERR_LOOPS;
    try {
        Outline oa, ob;
        if (!oa.build(pa, loops_a, nloops_a) || !ob.build(pb, loops_b, nloops_b)) return POLY_ERR_MEMORY;
        if ((int32_t)list_a.by_id.size() == 0 && (!list_a.reindex() || !list_b.reindex())) return POLY_ERR_MEMORY;
        // For one record: is it a point where the own outline stays on one
        // side of the other, and off it?
        auto stays = [](const PolyCrossList& l, const LoopInfo* loops, int32_t nl, int32_t i, const Outline& other) {
            const PolyCrossing& c = l.rec[(size_t)i];
            const PolyCrossing& p = l.rec[(size_t)previous_on_loop(l, loops, nl, i)];
            if (p.inside != c.inside) return false;
            if (other.touches((c.x + c.next_x) / 2, (c.y + c.next_y) / 2)) return false;
            if (other.touches((p.x + p.next_x) / 2, (p.y + p.next_y) / 2)) return false;
            return true;
        };
        std::vector<char> drop((size_t)list_a.count(), 0);
        bool any = false;
        for (int32_t i = 0; i < list_a.count(); ++i) {
            int32_t j = poly_crossing_partner(list_a, list_b, i);
            if (stays(list_a, loops_a, nloops_a, i, ob) && stays(list_b, loops_b, nloops_b, j, oa)) {
                drop[(size_t)i] = 1;
                any = true;
            }
        }
        if (any) {
            std::vector<char> drop_id(list_a.by_id.size(), 0);
            for (int32_t i = 0; i < list_a.count(); ++i)
                if (drop[(size_t)i]) drop_id[(size_t)list_a.rec[(size_t)i].id] = 1;
            for (PolyCrossList* l : {&list_a, &list_b}) {
                l->rec.erase(std::remove_if(l->rec.begin(), l->rec.end(),
                                            [&](const PolyCrossing& c) { return drop_id[(size_t)c.id] != 0; }),
                             l->rec.end());
                if (!l->reindex()) return POLY_ERR_MEMORY;
            }
            auto recount = [](const PolyCrossList& l, LoopInfo* loops, int32_t nl) {
                for (int32_t i = 0; i < nl; ++i)
                    loops[i].crossings =
                        first_record_at(l, loops[i].first + loops[i].count) - first_record_at(l, loops[i].first);
            };
            recount(list_a, loops_a, nloops_a);
            recount(list_b, loops_b, nloops_b);
        }
    } catch (const std::bad_alloc&) {
        return POLY_ERR_MEMORY;
    }
    g_engine.crossings = list_a.count();
    if (n) *n = list_a.count();
    return POLY_OK;
}

// ---------------------------------------------------------------------------
// The walk

namespace {

struct Side {
    const std::vector<PathPoint>* pts;
    LoopInfo* loops;
    int32_t nloops;
    PolyCrossList* list;
    int16_t rule;
};

inline bool near2(double ax, double ay, double bx, double by)
{
    return std::fabs(ax - bx) < EPS && std::fabs(ay - by) < EPS;
}

// Reads the result file's header and both files' points and checks the
// loops and the crossing lists against them; *n is cut to the lists'
// length. POLY_OK or a negative code.
int32_t read_walk_input(FILE* fa, FILE* fb, std::vector<PathPoint>& pa, std::vector<PathPoint>& pb, uint8_t* head,
                        const LoopInfo* loops_a, int32_t nloops_a, int32_t loop_a, const LoopInfo* loops_b,
                        int32_t nloops_b, int32_t loop_b, PolyCrossList& list_a, PolyCrossList& list_b, int32_t* n)
{
    PolyEngineState& eng = g_engine;
    int32_t have = 0;
    int32_t rc = read_header(eng.result, head, &have);
    if (rc != POLY_OK) return rc;
    eng.result_points = have;
    vecfile_header_box(head, &eng.min_x, &eng.min_y, &eng.max_x, &eng.max_y);
    rc = poly_read_points(fa, pa);
    if (rc == POLY_OK) rc = poly_read_points(fb, pb);
    if (rc != POLY_OK) return rc;
    if (!loops_fit(loops_a, nloops_a, pa.size()) || !loops_fit(loops_b, nloops_b, pb.size()) || loop_a >= nloops_a ||
        loop_b >= nloops_b)
        return POLY_ERR_LOOPS;
    *n = std::min({*n, list_a.count(), list_b.count()});
    if (list_a.count() != list_b.count()) return POLY_ERR_LOOPS;
    for (PolyCrossList* l : {&list_a, &list_b}) {
        const std::vector<PathPoint>& p = l == &list_a ? pa : pb;
        for (const PolyCrossing& c : l->rec)
            if (c.seg < 0 || (size_t)c.seg >= p.size()) return POLY_ERR_LOOPS;
    }
    if ((int32_t)list_a.by_id.size() == 0 && *n > 0) {
        if (!list_a.reindex() || !list_b.reindex()) return POLY_ERR_MEMORY;
    }
    return POLY_OK;
}

// The walk of one result loop, from record start of side start_side.
struct LoopWalk {
    Side* side;  // both files
    const CopyParams& cp;
    int64_t limit;   // steps before the loop counts as open
    int32_t cur[2];  // the current record on each side
    int32_t start, start_side = 0;
    bool fresh = true, closed = false, dropped = false;
    int64_t steps = 0;

    LoopWalk(Side* s, const CopyParams& params, int64_t max_steps, int32_t first)
        : side(s), cp(params), limit(max_steps), cur{first, 0}, start(first)
    {
    }
};

// Copies the own points strictly after record t's piece start up to record
// u's, round the loop end when the walk wrapped.
void copy_between(const Side& s, const LoopInfo& l, const PolyCrossing& t, const PolyCrossing& u, bool wrapped,
                  const CopyParams& cp)
{
    const PathPoint* pts = s.pts->data();
    if (!wrapped) {
        copy_points(pts, t.seg + 1, u.seg, cp, false);
    } else {
        copy_points(pts, t.seg + 1, l.first + l.count - 1, cp, false);
        copy_points(pts, l.first + 1, u.seg, cp, false);
    }
}

// Whether the walk goes on from record t to the next record u of its own
// list L (the other side's list OL): along a touching stretch that both
// outlines leave along the same edge, or along a piece on the kept side
// that is no shared edge.
bool may_step(const PolyCrossList& L, const PolyCrossList& OL, int32_t t, int32_t u, int16_t rule)
{
    const PolyCrossing& T = L.rec[(size_t)t];
    const PolyCrossing& U = L.rec[(size_t)u];
    bool same = false, shared = false;
    if (T.touch && U.touch && !U.used) {
        const PolyCrossing& K = OL.rec[(size_t)poly_crossing_partner(L, OL, t)];
        const PolyCrossing& M = OL.rec[(size_t)poly_crossing_partner(L, OL, u)];
        // Both files leave the crossing along the same edge.
        same = near2(T.next_x, T.next_y, K.next_x, K.next_y);
        // A shared edge when the partners are joined by a direct piece of
        // the other outline, in either direction.
        if (!same && near2(T.next_x, T.next_y, U.x, U.y))
            shared = near2(K.next_x, K.next_y, M.x, M.y) || near2(M.next_x, M.next_y, K.x, K.y);
    }
    return same || (!shared && T.inside == rule && !U.used);
}

// Walks on side x from record w.cur[x] while steps are possible, writing
// the pieces; the first step starts the loop.
void walk_side(LoopWalk& w, int x)
{
    PolyEngineState& eng = g_engine;
    Side& S = w.side[x];
    PolyCrossList& L = *S.list;
    PolyCrossList& OL = *w.side[1 - x].list;
    int32_t t = w.cur[x];
    int32_t lt = loop_holding(S.loops, S.nloops, L.rec[(size_t)t].seg);
    if (lt < 0) return;
    const LoopInfo& loop = S.loops[lt];
    for (;;) {
        if (!w.fresh && w.start_side == x && t == w.start) {
            w.closed = true;
            break;
        }
        if (++w.steps > w.limit) {
            w.dropped = true;
            return;
        }
        int32_t u = t;
        int16_t wrapped = 0;
        poly_crossing_next(t, &u, L, S.loops, lt, &wrapped);
        if (!may_step(L, OL, t, u, S.rule)) break;
        PolyCrossing& T = L.rec[(size_t)t];
        PolyCrossing& U = L.rec[(size_t)u];
        if (!w.fresh) {
            T.used = 1;
            OL.rec[(size_t)poly_crossing_partner(L, OL, t)].used = 1;
        } else {
            ++eng.result_loops;
            w.fresh = false;
            w.start_side = x;
            w.start = t;
            put_point(PT_MOVE, T.x, T.y, 0);
        }
        copy_between(S, loop, T, U, wrapped != 0, w.cp);
        t = u;
        put_point(PT_LINE, U.x, U.y, 0);
    }
    w.cur[x] = t;
}

// Walks the loop that starts at record cursor of A: over to B, walk there,
// back to A and walk there, until it closes. An unfinished loop is taken
// out of the result again. The start record is used afterwards.
void walk_loop(Side* side, const CopyParams& cp, int64_t limit, int32_t cursor)
{
    PolyEngineState& eng = g_engine;
    PolyCrossList& list_a = *side[0].list;
    PolyCrossList& list_b = *side[1].list;
    LoopWalk w(side, cp, limit, cursor);
    const int32_t points_before = eng.result_points;
    const double box_before[4] = {eng.min_x, eng.min_y, eng.max_x, eng.max_y};
    for (;;) {
        int32_t lb = -1;
        poly_crossing_switch(list_a, list_b, w.cur[0], &w.cur[1], &lb, side[1].loops, side[1].nloops);
        if (lb < 0) break;
        walk_side(w, 1);
        if (w.closed || w.dropped) break;
        int32_t la = -1;
        poly_crossing_switch(list_b, list_a, w.cur[1], &w.cur[0], &la, side[0].loops, side[0].nloops);
        if (la < 0) break;
        walk_side(w, 0);
        if (w.closed || w.dropped || w.fresh) break;
    }
    if (w.dropped && !w.fresh) {
        eng.result_points = points_before;
        eng.min_x = box_before[0];
        eng.min_y = box_before[1];
        eng.max_x = box_before[2];
        eng.max_y = box_before[3];
        --eng.result_loops;
        ++eng.dropped_loops;
    }
    PolyCrossList& SL = w.start_side == 0 ? list_a : list_b;
    PolyCrossList& OL = w.start_side == 0 ? list_b : list_a;
    SL.rec[(size_t)w.start].used = 1;
    OL.rec[(size_t)poly_crossing_partner(SL, OL, w.start)].used = 1;
}

// Loops without crossings: kept whole by their place in the other file.
void copy_uncrossed_loops(Side* side, const CopyParams& cp)
{
    for (int x = 0; x < 2; ++x) {
        Side& S = side[x];
        for (int32_t i = 0; i < S.nloops; ++i) {
            const LoopInfo& l = S.loops[i];
            if (l.crossings != 0 || l.count <= 0) continue;
            if ((l.hole != 0) != (S.rule == 1)) continue;
            copy_points(S.pts->data(), l.first, l.first + l.count - 1, cp, false);
            ++g_engine.result_loops;
        }
    }
}

}  // namespace

int32_t poly_walk_crossings(FILE* fa, LoopInfo* loops_a, int32_t nloops_a, int32_t loop_a, FILE* fb, LoopInfo* loops_b,
                            int32_t nloops_b, int32_t loop_b, PolyCrossList& list_a, PolyCrossList& list_b, int32_t n,
                            int16_t rule_a, int16_t rule_b, int16_t keep_fill)
{
    PolyEngineState& eng = g_engine;
    if (!eng.result) return POLY_ERR_FILES;
    eng.write_error = false;
    eng.dropped_loops = 0;

    uint8_t head[VECFILE_HEADER_SIZE];
    std::vector<PathPoint> pa, pb;
    int32_t rc =
        read_walk_input(fa, fb, pa, pb, head, loops_a, nloops_a, loop_a, loops_b, nloops_b, loop_b, list_a, list_b, &n);
    if (rc != POLY_OK) return rc;

    Side side[2] = {{&pa, loops_a, nloops_a, &list_a, rule_a}, {&pb, loops_b, nloops_b, &list_b, rule_b}};
    CopyParams cp;
    cp.spline_open = 1;
    cp.keep_fill = keep_fill;
    const int64_t limit = 5 * (int64_t)n;
    int32_t cursor = 0;
    for (;;) {
        while (cursor < list_a.count() && list_a.rec[(size_t)cursor].used) ++cursor;
        if (cursor >= list_a.count()) break;
        walk_loop(side, cp, limit, cursor);
    }
    if (loop_a < 0) copy_uncrossed_loops(side, cp);

    // The header: what was read, with the new count and box.
    vecfile_header_set(head, eng.result_points, eng.min_x, eng.min_y, eng.max_x, eng.max_y);
    g_last_written = nullptr;
    if (vecfile_write_header_bytes(eng.result, head) != 0) eng.write_error = true;
    std::fflush(eng.result);
    if (eng.write_error) return POLY_ERR_WRITE;
    return eng.dropped_loops ? POLY_ERR_OPEN_LOOP : POLY_OK;
}
