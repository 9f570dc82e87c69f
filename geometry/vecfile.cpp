// Vector temporary files: header, records, loop marks, loop information,
// re-orientation and compaction.
#include "geometry/vecfile.h"

#include "geometry/pool.h"
#include "platform/os/bytes.h"
#include "platform/os/osfile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace {

constexpr char MAGIC[4] = {'s', 's', 'Q', 'Q'};
constexpr int ORIENT_CHUNK = 1638;
constexpr int COMPACT_CHUNK = 3250;
constexpr int READ_CHUNK = 1024;
// Records read at a time into a whole file's points.
constexpr int32_t LOAD_BLOCK = 4096;

long long stream_size(FILE* f)
{
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    long end = std::ftell(f);
    return end < 0 ? -1 : end;
}

long long record_offset(long long index)
{
    return VECFILE_HEADER_SIZE + index * VECFILE_RECORD_SIZE;
}

// The header's record count, checked against the size of the file.
int read_count(FILE* f, int32_t* count)
{
    long long size = stream_size(f);
    if (size < VECFILE_HEADER_SIZE) return VECFILE_ERR_READ;
    uint8_t b[4];
    if (std::fseek(f, 6, SEEK_SET) != 0 || std::fread(b, 1, 4, f) != 4) return VECFILE_ERR_READ;
    int32_t n = int32_t(get_le32(b));
    if (n < 0 || record_offset(n) > size) return VECFILE_ERR_COUNT;
    *count = n;
    return 0;
}

int write_count(FILE* f, int32_t count)
{
    uint8_t b[4];
    put_le32(b, uint32_t(count));
    if (std::fseek(f, 6, SEEK_SET) != 0 || std::fwrite(b, 1, 4, f) != 4) return VECFILE_ERR_WRITE;
    return 0;
}

void decode(const uint8_t* b, PathPoint* p)
{
    p->code = int32_t(get_le32(b));
    p->x = get_le_f64(b + 4);
    p->y = get_le_f64(b + 12);
}

void encode(uint8_t* b, const PathPoint& p)
{
    put_le32(b, uint32_t(p.code));
    put_le_f64(b + 4, p.x);
    put_le_f64(b + 12, p.y);
}

// Records go through blocks of up to this many (large reads and writes
// bypass the stream's own small buffer).
constexpr int RECORD_BLOCK = 2048;

// Moves n records from index on through blocks: block(bytes, done, k)
// carries the k records from done on between the buffer and the file.
template <class Block>
bool move_records(FILE* f, long long index, int n, Block block)
{
    if (n <= 0) return true;
    if (std::fseek(f, long(record_offset(index)), SEEK_SET) != 0) return false;
    std::vector<uint8_t> b;
    try {
        b.resize(size_t(VECFILE_RECORD_SIZE) * size_t(n < RECORD_BLOCK ? n : RECORD_BLOCK));
    } catch (const std::bad_alloc&) {
        return false;
    }
    int done = 0;
    while (done < n) {
        int k = n - done < RECORD_BLOCK ? n - done : RECORD_BLOCK;
        if (!block(b.data(), done, k)) return false;
        done += k;
    }
    return true;
}

// Reads n records from index on; the caller has checked the range.
bool read_records(FILE* f, long long index, int n, PathPoint* out)
{
    return move_records(f, index, n, [&](uint8_t* b, int done, int k) {
        if (std::fread(b, VECFILE_RECORD_SIZE, size_t(k), f) != size_t(k)) return false;
        for (int i = 0; i < k; ++i) decode(b + i * VECFILE_RECORD_SIZE, &out[done + i]);
        return true;
    });
}

bool write_records(FILE* f, long long index, int n, const PathPoint* in)
{
    return move_records(f, index, n, [&](uint8_t* b, int done, int k) {
        for (int i = 0; i < k; ++i) encode(b + i * VECFILE_RECORD_SIZE, in[done + i]);
        return std::fwrite(b, VECFILE_RECORD_SIZE, size_t(k), f) == size_t(k);
    });
}

bool write_record(FILE* f, long long index, const PathPoint& p)
{
    return write_records(f, index, 1, &p);
}

// Walks the records [0, count) in chunks, handing each to fn(index, point).
// fn may write to the file; the walk seeks before every read.
template <class Fn>
bool walk_records(FILE* f, long long count, Fn fn)
{
    PathPoint buf[READ_CHUNK];
    for (long long at = 0; at < count;) {
        int k = count - at < READ_CHUNK ? int(count - at) : READ_CHUNK;
        if (!read_records(f, at, k, buf)) return false;
        for (int i = 0; i < k; ++i) fn(at + i, buf[i]);
        at += k;
    }
    return true;
}

// A buffer of up to `want` records, halved while memory is short.
PathPoint* chunk_buffer(int want, int* got)
{
    if (want < 1) want = 1;
    while (want >= 1) {
        PathPoint* p = new (std::nothrow) PathPoint[size_t(want)];
        if (p) {
            *got = want;
            return p;
        }
        want /= 2;
    }
    *got = 0;
    return nullptr;
}

bool is_start(int32_t code)
{
    return pt_kind(code) == PT_MOVE;
}

}  // namespace

void vecfile_header_fresh(uint8_t* h, int32_t count, double min_x, double min_y, double max_x, double max_y)
{
    std::memset(h, 0, VECFILE_HEADER_SIZE);
    vecfile_header_set(h, count, min_x, min_y, max_x, max_y);
}

void vecfile_header_set(uint8_t* h, int32_t count, double min_x, double min_y, double max_x, double max_y)
{
    std::memcpy(h, MAGIC, 4);
    put_le16(h + 4, uint16_t(VECFILE_VERSION));
    vecfile_header_set_count(h, count);
    put_le_f64(h + 10, min_x);
    put_le_f64(h + 18, min_y);
    put_le_f64(h + 26, max_x);
    put_le_f64(h + 34, max_y);
}

void vecfile_header_set_count(uint8_t* h, int32_t count)
{
    put_le32(h + 6, uint32_t(count));
}

void vecfile_header_keep_tail(uint8_t* h, const uint8_t* from)
{
    std::memcpy(h + VECFILE_HEADER_TAIL, from + VECFILE_HEADER_TAIL, VECFILE_HEADER_SIZE - VECFILE_HEADER_TAIL);
}

void vecfile_header_box(const uint8_t* h, double* min_x, double* min_y, double* max_x, double* max_y)
{
    *min_x = get_le_f64(h + 10);
    *min_y = get_le_f64(h + 18);
    *max_x = get_le_f64(h + 26);
    *max_y = get_le_f64(h + 34);
}

int vecfile_read_header_bytes(FILE* f, uint8_t* h, int32_t* count)
{
    if (!f) return VECFILE_ERR_READ;
    int32_t n = 0;
    int rc = read_count(f, &n);
    if (rc < 0) return rc;
    if (std::fseek(f, 0, SEEK_SET) != 0 || std::fread(h, 1, VECFILE_HEADER_SIZE, f) != size_t(VECFILE_HEADER_SIZE))
        return VECFILE_ERR_READ;
    if (count) *count = n;
    return 0;
}

int vecfile_write_header_bytes(FILE* f, const uint8_t* h)
{
    if (!f || std::fseek(f, 0, SEEK_SET) != 0 ||
        std::fwrite(h, 1, VECFILE_HEADER_SIZE, f) != size_t(VECFILE_HEADER_SIZE))
        return VECFILE_ERR_WRITE;
    return 0;
}

int vecfile_write_count(FILE* f, int32_t count)
{
    return f ? write_count(f, count) : VECFILE_ERR_WRITE;
}

int64_t vecfile_record_offset(int64_t index)
{
    return record_offset(index);
}

bool vecfile_read_records(FILE* f, int64_t first, int n, PathPoint* out)
{
    return f && first >= 0 && read_records(f, first, n, out);
}

bool vecfile_write_records(FILE* f, int64_t first, int n, const PathPoint* in)
{
    return f && first >= 0 && write_records(f, first, n, in);
}

bool vecfile_put_record(FILE* f, const PathPoint& p)
{
    uint8_t b[VECFILE_RECORD_SIZE];
    encode(b, p);
    return f && std::fwrite(b, 1, sizeof b, f) == sizeof b;
}

int vecfile_write_header(FILE* f, const VecFileHeader& h)
{
    ByteWriter w;
    w.bytes(MAGIC, 4);
    w.le16(uint16_t(h.version));
    w.le32(uint32_t(h.count));
    w.le_f64(h.min_x);
    w.le_f64(h.min_y);
    w.le_f64(h.max_x);
    w.le_f64(h.max_y);
    w.le_f64(h.min_x);
    w.le_f64(h.max_x);
    w.le_f64(h.min_y);
    w.le_f64(h.max_y);
    w.zeros(16);
    if (std::fseek(f, 0, SEEK_SET) != 0 || !w.write_to(f)) return VECFILE_ERR_WRITE;
    return 0;
}

int vecfile_read_header(FILE* f, VecFileHeader* h)
{
    long long size = stream_size(f);
    if (size < 0) return VECFILE_ERR_READ;
    uint8_t b[VECFILE_HEADER_SIZE];
    size_t have = 0;
    if (std::fseek(f, 0, SEEK_SET) == 0) have = std::fread(b, 1, sizeof b, f);
    return vecfile_parse_header(b, have, uint64_t(size), h);
}

int vecfile_parse_header(const uint8_t* b, size_t have, uint64_t file_size, VecFileHeader* h)
{
    if (!b || have < size_t(VECFILE_HEADER_SIZE) || file_size < uint64_t(VECFILE_HEADER_SIZE)) return VECFILE_ERR_READ;
    const int32_t count = int32_t(get_le32(b + 6));
    if (count < 0 || uint64_t(record_offset(count)) > file_size) return VECFILE_ERR_COUNT;
    if (std::memcmp(b, MAGIC, 4) != 0 || int16_t(get_le16(b + 4)) != VECFILE_VERSION) return VECFILE_ERR_FORMAT;
    if (h) {
        h->version = int16_t(get_le16(b + 4));
        h->count = count;
        h->min_x = get_le_f64(b + 10);
        h->min_y = get_le_f64(b + 18);
        h->max_x = get_le_f64(b + 26);
        h->max_y = get_le_f64(b + 34);
    }
    return 0;
}

void vecfile_decode_record(const uint8_t* record, PathPoint* p)
{
    decode(record, p);
}

int vecfile_write(FILE* f, const PathPoint* points, int count)
{
    if (count < 0 || (count > 0 && !points)) return VECFILE_ERR_COUNT;
    VecFileHeader h;
    h.count = count;
    DRect box = drect_empty();
    for (int i = 0; i < count; ++i) drect_add(box, points[i].x, points[i].y);
    h.min_x = box.left;
    h.min_y = box.bottom;
    h.max_x = box.right;
    h.max_y = box.top;
    int rc = vecfile_write_header(f, h);
    if (rc < 0) return rc;
    if (!write_records(f, 0, count, points) || std::fflush(f) != 0) return VECFILE_ERR_WRITE;
    return 0;
}

int vecfile_read(FILE* f, std::vector<PathPoint>& points, VecFileHeader* h)
{
    points.clear();
    VecFileHeader head;
    int rc = vecfile_read_header(f, &head);
    if (rc < 0) return rc;
    try {
        points.resize(size_t(head.count));
    } catch (const std::bad_alloc&) {
        return VECFILE_ERR_MEMORY;
    }
    if (!read_records(f, 0, head.count, points.data())) {
        points.clear();
        return VECFILE_ERR_READ;
    }
    if (h) *h = head;
    return 0;
}

namespace {

constexpr int LAYER_POOL_ROOM = 100;
constexpr double CLOSED_WITHIN = 0.001;

bool closed_within(const PathPoint& a, const PathPoint& b)
{
    return std::fabs(a.x - b.x) < CLOSED_WITHIN && std::fabs(a.y - b.y) < CLOSED_WITHIN;
}

// The records of one pool as they go to the file.
void pool_records(PointPool* pool, bool tidy, std::vector<PathPoint>& out)
{
    const int n = pool_point_count(pool);
    if (n <= 0) return;
    const PathPoint* p = pool_points(pool);
    const size_t first = out.size();
    if (tidy) {
        const bool was_closed = closed_within(p[0], p[n - 1]);
        for (int i = 0; i < n; ++i)
            if (p[i].code != PT_SPLINE_FILL) out.push_back(p[i]);
        if (out.size() == first) return;
        if (was_closed && !closed_within(out[first], out.back()))
            out.push_back(PathPoint{PT_LINE, out[first].x, out[first].y});
        out.back().code = PT_LINE;
    } else {
        out.insert(out.end(), p, p + n);
    }
    out[first].code = PT_MOVE;
}

}  // namespace

PathLayer* vecfile_read_layer(FILE* f, uint8_t* header)
{
    std::vector<PathPoint> pts;
    uint8_t head[VECFILE_HEADER_SIZE];
    if (!f || vecfile_read(f, pts) != 0 || vecfile_read_header_bytes(f, head, nullptr) != 0) return nullptr;
    if (header) std::memcpy(header, head, sizeof head);

    PathLayer* layer = layr_new(4);
    if (!layer) return nullptr;
    PointPool* pool = nullptr;
    for (size_t i = 0; i < pts.size(); ++i) {
        PathPoint p = pts[i];
        if (i == 0) p.code = PT_MOVE;
        if (i == 0 || pt_kind(p.code) == PT_MOVE) {
            if (pool && layr_append_pool(layer, &pool) < 0) {
                pool_free(pool);
                return layer;
            }
            pool = pool_new(LAYER_POOL_ROOM);
            // Out of memory: the paths read so far are what the file gives.
            if (!pool) return layer;
        }
        if (pool_append_point(pool, &p) < 0) break;
    }
    if (pool && layr_append_pool(layer, &pool) < 0) pool_free(pool);
    return layer;
}

int vecfile_write_layer(FILE* f, const uint8_t* header, PathLayer* layer, bool tidy)
{
    std::vector<PathPoint> pts;
    try {
        const int npools = layr_pool_count(layer);
        for (int i = 0; i < npools; ++i)
            if (PointPool* pool = layr_pool(layer, i)) pool_records(pool, tidy, pts);
    } catch (const std::bad_alloc&) {
        return -3;
    }
    if (pts.size() > size_t(INT32_MAX / VECFILE_RECORD_SIZE)) return -3;
    // Count and box follow the records actually written; a caller's header
    // keeps its own bytes apart from the count.
    int rc = vecfile_write(f, pts.data(), int(pts.size()));
    if (rc == 0 && header) {
        uint8_t head[VECFILE_HEADER_SIZE];
        std::memcpy(head, header, sizeof head);
        vecfile_header_set_count(head, int32_t(pts.size()));
        if (vecfile_write_header_bytes(f, head) != 0 || std::fflush(f) != 0) rc = -2;
    }
    if (rc == 0 && !pts.empty() && geo_tempfile_mark_loops(f, -1, nullptr) != 1) rc = -2;
    return rc == 0 ? 0 : -2;
}

namespace {

// The directions of the loops of a record sequence, fed record by record:
// a loop starts at every record of kind 1 and runs to the record before
// the next one; mark(start index, start record) hears each loop's start
// record with its start code by the loop's signed area.
template <class Mark>
struct DirectionScan {
    Mark mark;
    bool open = false;
    long long start = 0;
    PathPoint first{}, prev{};
    double sum = 0.0;
    int found = 0;

    void close()
    {
        sum += (prev.x - first.x) * (prev.y + first.y);
        mark(start, PathPoint{sum > 0.0 ? VECFILE_LOOP_CCW : VECFILE_LOOP_CW, first.x, first.y});
    }
    void point(long long i, const PathPoint& p)
    {
        if (is_start(p.code)) {
            if (open) close();
            open = true;
            start = i;
            first = p;
            sum = 0.0;
            ++found;
        } else {
            sum += (prev.x - p.x) * (prev.y + p.y);
        }
        prev = p;
    }
    void finish()
    {
        if (open) close();
    }
};

template <class Mark>
DirectionScan<Mark> direction_scan(Mark mark)
{
    return DirectionScan<Mark>{mark};
}

}  // namespace

int geo_tempfile_mark_loops(FILE* f, int count, int* loops)
{
    if (loops) *loops = 0;
    int32_t stored = 0;
    int rc = read_count(f, &stored);
    if (rc < 0) return rc;
    long long n = count < 0 ? stored : count;
    if (record_offset(n) > stream_size(f)) return VECFILE_ERR_COUNT;

    bool write_ok = true;
    auto scan = direction_scan([&](long long start, const PathPoint& mark) {
        if (!write_record(f, start, mark)) write_ok = false;
    });
    bool read_ok = walk_records(f, n, [&](long long i, const PathPoint& p) { scan.point(i, p); });
    if (!read_ok) return VECFILE_ERR_READ;
    scan.finish();
    if (!write_ok || std::fflush(f) != 0) return VECFILE_ERR_WRITE;
    if (loops) *loops = scan.found;
    return 1;
}

int vecfile_mark_points(std::vector<PathPoint>& pts, bool* changed)
{
    auto scan = direction_scan([&](long long start, const PathPoint& mark) {
        PathPoint& at = pts[size_t(start)];
        if (at.code != mark.code) *changed = true;
        at.code = mark.code;
    });
    for (size_t i = 0; i < pts.size(); ++i) scan.point((long long)i, pts[i]);
    scan.finish();
    return scan.found;
}

namespace {

// The first point of a closed loop whose upward ray may cross the loop
// being swept.
struct RayStart {
    double x, y;
    int loop;
};

// Ray starts ordered by x, for lower_bound.
bool starts_before(const RayStart& r, double x)
{
    return r.x < x;
}

// The upward vertical rays from the first points of the closed loops that
// may meet one loop s, fed point by point: crossings[l] counts how often
// the ray of loop l crosses s, and `touched` lists every l whose count was
// raised from 0. The rays that may meet s (those starting within its x
// extent and below its top, ordered by x) are its `starts`; for each
// segment only those within the segment's x extent are tried.
struct RaySweep {
    const std::vector<RayStart>& starts;
    std::vector<int>& crossings;
    std::vector<int>& touched;
    PathPoint p{};
    bool have = false;

    void start()
    {
        have = false;
        touched.clear();
    }
    void point(const PathPoint& q)
    {
        if (have && p.x != q.x) segment(q);
        p = q;
        have = true;
    }
    void segment(const PathPoint& q)
    {
        const double lo = p.x < q.x ? p.x : q.x, hi = p.x < q.x ? q.x : p.x;
        const double top = p.y > q.y ? p.y : q.y;
        auto it = std::lower_bound(starts.begin(), starts.end(), lo, starts_before);
        for (; it != starts.end() && it->x <= hi; ++it) {
            const double x0 = it->x, y0 = it->y;
            if (!(y0 < top)) continue;
            if (!((p.x >= x0 && x0 > q.x) || (p.x < x0 && x0 <= q.x))) continue;
            const double ys = p.y + (x0 - p.x) * (q.y - p.y) / (q.x - p.x);
            if (y0 < ys && crossings[size_t(it->loop)]++ == 0) touched.push_back(it->loop);
        }
    }
};

// Nesting: the level of a closed loop is the number of other closed loops
// whose outline the upward ray from its first point crosses an odd number
// of times. feed(s, sweep) hands the points of loop s to the sweep; false
// when it could not.
template <class Feed>
bool nest_levels(LoopInfo* infos, int loops, Feed feed)
{
    std::vector<int> crossings, touched;
    std::vector<RayStart> by_x, starts;
    try {
        crossings.resize(size_t(loops));
        for (int l = 0; l < loops; ++l)
            if (infos[l].closed && std::isfinite(infos[l].first_x))  // others meet no ray
                by_x.push_back(RayStart{infos[l].first_x, infos[l].first_y, l});
        std::sort(by_x.begin(), by_x.end(), [](const RayStart& a, const RayStart& b) { return a.x < b.x; });
        RaySweep sweep{starts, crossings, touched};
        for (int s = 0; s < loops; ++s) {
            const LoopInfo& li = infos[s];
            if (!li.closed) continue;
            // A ray can only cross loop s when it starts within the loop's
            // x extent and below its top.
            starts.clear();
            auto it = std::lower_bound(by_x.begin(), by_x.end(), li.min_x, starts_before);
            for (; it != by_x.end() && it->x <= li.max_x; ++it)
                if (it->loop != s && it->y < li.max_y) starts.push_back(*it);
            if (starts.empty()) continue;
            sweep.start();
            if (!feed(s, sweep)) return false;
            for (int l : touched) {
                if (crossings[size_t(l)] & 1) ++infos[l].level;
                crossings[size_t(l)] = 0;
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The loops of a point sequence, point by point: a loop starts at the
// first point and at every point of kind 1. Loops beyond the expected
// number are counted only.
struct LoopScan {
    LoopInfo* infos;
    int loops;
    double tolerance;
    int found = 0;
    LoopInfo* cur = nullptr;
    PathPoint last{};
    // The current loop's box, kept here until the loop ends.
    double min_x = GEO_BIG, min_y = GEO_BIG, max_x = -GEO_BIG, max_y = -GEO_BIG;

    void finish(long long end)
    {
        cur->count = int32_t(end - cur->first);
        cur->closed = std::fabs(last.x - cur->first_x) < tolerance && std::fabs(last.y - cur->first_y) < tolerance;
        cur->min_x = min_x;
        cur->min_y = min_y;
        cur->max_x = max_x;
        cur->max_y = max_y;
    }
    void point(long long i, const PathPoint& p)
    {
        if (i == 0 || is_start(p.code)) {
            if (cur && found <= loops) finish(i);
            ++found;
            if (found > loops) return;  // counted only: the file is refused
            cur = &infos[found - 1];
            cur->first = int32_t(i);
            cur->first_x = p.x;
            cur->first_y = p.y;
            cur->level = 0;
            cur->hole = int16_t(p.code & VECFILE_HOLE_BIT);
            min_x = min_y = GEO_BIG;
            max_x = max_y = -GEO_BIG;
        }
        if (found > loops) return;
        min_x = p.x < min_x ? p.x : min_x;
        max_x = p.x > max_x ? p.x : max_x;
        min_y = p.y < min_y ? p.y : min_y;
        max_y = p.y > max_y ? p.y : max_y;
        last = p;
    }
    // Whether the expected number of loops was found (and the last one
    // finished at n).
    bool done(long long n)
    {
        if (found != loops) return false;
        finish(n);
        return true;
    }
};

// The record that ends a closed loop of more than one point: its start
// again, as a line point (false for other loops).
bool snap_record(const LoopInfo& li, PathPoint* p)
{
    if (!li.closed || li.count <= 1) return false;
    *p = PathPoint{PT_LINE, li.first_x, li.first_y};
    return true;
}

// Whether the orientation rule turns the loop round: a hole at an even
// level or an outline at an odd one; keep clears the decision, invert
// negates it.
bool reverses(const LoopInfo& li, int invert, int keep)
{
    const bool odd = (li.level & 1) != 0;
    bool reverse = li.hole ? !odd : odd;
    if (keep) reverse = false;
    if (invert) reverse = !reverse;
    return reverse;
}

}  // namespace

int loopinfos(FILE* f, LoopInfo** out, int loops, double tolerance)
{
    *out = nullptr;
    if (loops <= 0) return 0;
    auto* infos = static_cast<LoopInfo*>(std::calloc(size_t(loops), sizeof(LoopInfo)));
    if (!infos) return 0;
    if (!f) {
        *out = infos;
        return 1;
    }
    auto fail = [&]() {
        loopinfo_free(infos);
        return 0;
    };

    int32_t n = 0;
    if (read_count(f, &n) < 0) return fail();
    LoopScan scan{infos, loops, tolerance};
    bool read_ok = walk_records(f, n, [&](long long i, const PathPoint& p) { scan.point(i, p); });
    if (!read_ok || !scan.done(n)) return fail();
    // A closed loop ends exactly on its start; a one-point loop keeps its
    // start code. Written only once the file is accepted, so a refused file
    // is left as it was.
    for (int l = 0; l < loops; ++l) {
        PathPoint end{};
        if (snap_record(infos[l], &end) && !write_record(f, (long long)infos[l].first + infos[l].count - 1, end))
            return fail();
    }
    if (std::fflush(f) != 0) return fail();

    // The points of each loop are read once, in chunks.
    auto feed = [&](int s, RaySweep& sweep) {
        PathPoint buf[READ_CHUNK];
        const int count = infos[s].count;
        for (int done = 0; done < count;) {
            int k = count - done < READ_CHUNK ? count - done : READ_CHUNK;
            if (!read_records(f, infos[s].first + done, k, buf)) return false;
            for (int i = 0; i < k; ++i) sweep.point(buf[i]);
            done += k;
        }
        return true;
    };
    if (!nest_levels(infos, loops, feed)) return fail();
    *out = infos;
    return 1;
}

int vecfile_load(FILE* f, uint8_t* head, std::vector<PathPoint>& pts)
{
    pts.clear();
    int32_t n = 0;
    int rc = vecfile_read_header_bytes(f, head, &n);
    if (rc < 0) return rc;
    // The records in blocks, each block's points made room for just before
    // they are decoded.
    std::vector<uint8_t> b;
    try {
        pts.reserve(size_t(n));
        b.resize(size_t(VECFILE_RECORD_SIZE) * size_t(n < LOAD_BLOCK ? n : LOAD_BLOCK));
    } catch (const std::bad_alloc&) {
        return VECFILE_ERR_MEMORY;
    }
    if (n > 0 && std::fseek(f, long(record_offset(0)), SEEK_SET) != 0) return VECFILE_ERR_READ;
    for (int32_t done = 0; done < n;) {
        const int32_t k = n - done < LOAD_BLOCK ? n - done : LOAD_BLOCK;
        if (std::fread(b.data(), VECFILE_RECORD_SIZE, size_t(k), f) != size_t(k)) {
            pts.clear();
            return VECFILE_ERR_READ;
        }
        pts.resize(size_t(done) + size_t(k));
        PathPoint* out = pts.data() + done;
        for (int32_t i = 0; i < k; ++i) decode(b.data() + size_t(i) * VECFILE_RECORD_SIZE, &out[i]);
        done += k;
    }
    return 0;
}

int vecfile_save_beside(const char* path, const uint8_t* head, const std::vector<PathPoint>& pts)
{
    const std::string target = os_replace_target(path);  // a link's target
    if (target.empty()) return VECFILE_ERR_WRITE;
    const std::string tmp = target + ".new~";
    FILE* g = os_fopen(tmp.c_str(), "w+b");
    if (!g) return VECFILE_ERR_WRITE;
    bool ok = std::fwrite(head, 1, VECFILE_HEADER_SIZE, g) == size_t(VECFILE_HEADER_SIZE) &&
              (pts.size() > size_t(INT_MAX) ? false : write_records(g, 0, int(pts.size()), pts.data()));
    ok = std::fflush(g) == 0 && ok;
    ok = std::fclose(g) == 0 && ok;
    if (!ok || geo_tempfile_replace(tmp.c_str(), path) != 0) {
        os_remove(tmp.c_str());
        return VECFILE_ERR_WRITE;
    }
    return 0;
}

int loopinfos_of_points(std::vector<PathPoint>& pts, LoopInfo** out, int loops, double tolerance, bool nesting,
                        bool* changed)
{
    *out = nullptr;
    if (loops <= 0) return 0;
    auto* infos = static_cast<LoopInfo*>(std::calloc(size_t(loops), sizeof(LoopInfo)));
    if (!infos) return 0;
    const long long n = (long long)pts.size();
    LoopScan scan{infos, loops, tolerance};
    for (long long i = 0; i < n; ++i) scan.point(i, pts[size_t(i)]);
    if (n > INT32_MAX || !scan.done(n)) {
        loopinfo_free(infos);
        return 0;
    }
    for (int l = 0; l < loops; ++l) {
        PathPoint end{};
        if (!snap_record(infos[l], &end)) continue;
        PathPoint& at = pts[size_t(infos[l].first) + size_t(infos[l].count) - 1];
        if (at.code != end.code || std::memcmp(&at.x, &end.x, sizeof end.x) != 0 ||
            std::memcmp(&at.y, &end.y, sizeof end.y) != 0)
            *changed = true;
        at = end;
    }
    auto feed = [&](int s, RaySweep& sweep) {
        const PathPoint* p = pts.data() + infos[s].first;
        for (int i = 0; i < infos[s].count; ++i) sweep.point(p[i]);
        return true;
    };
    if (nesting && !nest_levels(infos, loops, feed)) {
        loopinfo_free(infos);
        return 0;
    }
    *out = infos;
    return 1;
}

namespace {

// The loops' ranges checked against n records, and the largest loop.
int check_ranges(const LoopInfo* infos, int loops, long long n, int* largest)
{
    if (loops < 0 || (loops > 0 && !infos)) return VECFILE_ERR_COUNT;
    *largest = 0;
    for (int i = 0; i < loops; ++i) {
        const LoopInfo& li = infos[i];
        if (li.first < 0 || li.count < 0 || (long long)li.first + li.count > n) return VECFILE_ERR_COUNT;
        if (li.count > *largest) *largest = li.count;
    }
    return 0;
}

}  // namespace

int vecfile_orient_points(std::vector<PathPoint>& pts, LoopInfo* infos, int loops, int invert, int keep, bool* changed)
{
    int largest = 0;
    int rc = check_ranges(infos, loops, (long long)pts.size(), &largest);
    if (rc < 0) return rc;
    if (largest == 0) return 1;
    bool same = true;
    for (int i = 0; i < loops && same; ++i) {
        const LoopInfo& li = infos[i];
        if (li.count > 0) same = !reverses(li, invert, keep) && pts[size_t(li.first)].code == PT_MOVE;
    }
    if (same) return 1;
    // Loops that share records are oriented on the file by the chunked
    // rewrite only; those built from the records never do.
    for (int i = 0; i < loops; ++i) {
        LoopInfo& li = infos[i];
        if (li.count == 0) continue;
        PathPoint* a = pts.data() + li.first;
        if (reverses(li, invert, keep)) {
            li.hole = li.hole ? 0 : int16_t(VECFILE_HOLE_BIT);
            std::reverse(a, a + li.count);
            a[0].code = PT_MOVE;
            if (li.count > 1) a[li.count - 1].code = PT_LINE;
        } else {
            a[0].code = PT_MOVE;
        }
    }
    *changed = true;
    return 1;
}

namespace {

// Whether the file's loops all keep their direction and start with a
// move (then the file stays as it is): 1 when they do, 0 when not, or a
// failure code.
int orientation_kept(FILE* f, const LoopInfo* infos, int loops, int invert, int keep)
{
    for (int i = 0; i < loops; ++i) {
        const LoopInfo& li = infos[i];
        if (li.count == 0) continue;
        PathPoint p{};
        if (!read_records(f, li.first, 1, &p)) return VECFILE_ERR_READ;
        if (reverses(li, invert, keep) || p.code != PT_MOVE) return 0;
    }
    return 1;
}

// The re-oriented copy of a file being written beside it, with the buffer
// its records pass through.
struct OrientCopy {
    PathPoint* buf = nullptr;
    int cap = 0;
    FILE* g = nullptr;
    std::string tmp;

    // Gives up the copy: frees the buffer, closes and removes the file.
    int abandon(int code)
    {
        delete[] buf;
        std::fclose(g);
        os_remove(tmp.c_str());
        return code;
    }
};

// Opens the copy beside the file at `path` (a link's target) and writes
// the file's header into it. 0 or a failure code (nothing left open).
int open_orient_copy(FILE* f, const char* path, int largest, OrientCopy& c)
{
    c.buf = chunk_buffer(largest < ORIENT_CHUNK ? largest : ORIENT_CHUNK, &c.cap);
    if (!c.buf) return VECFILE_ERR_MEMORY;
    uint8_t head[VECFILE_HEADER_SIZE];
    if (std::fseek(f, 0, SEEK_SET) != 0 || std::fread(head, 1, sizeof head, f) != sizeof head) {
        delete[] c.buf;
        return VECFILE_ERR_READ;
    }
    const std::string target = os_replace_target(path);  // a link's target
    c.tmp = target + ".orient~";
    c.g = target.empty() ? nullptr : os_fopen(c.tmp.c_str(), "w+b");
    if (!c.g) {
        delete[] c.buf;
        return VECFILE_ERR_WRITE;
    }
    if (std::fwrite(head, 1, sizeof head, c.g) != sizeof head) return c.abandon(VECFILE_ERR_WRITE);
    return 0;
}

// Every loop goes to the same place in the copy, so records outside the
// loops (there are none in a well-formed file) would be lost: the whole
// record range is copied first, except the ranges [first, end) that
// reversed loops write whole when no two loops share a record. Those
// ranges, in order (may throw bad_alloc).
std::vector<std::pair<long long, long long>> reversed_ranges(const LoopInfo* infos, int loops, int invert, int keep)
{
    std::vector<std::pair<long long, long long>> ranges, skip;
    for (int i = 0; i < loops; ++i)
        if (infos[i].count > 0) ranges.push_back({infos[i].first, (long long)infos[i].first + infos[i].count});
    std::sort(ranges.begin(), ranges.end());
    bool apart = true;
    for (size_t i = 1; i < ranges.size() && apart; ++i) apart = ranges[i].first >= ranges[i - 1].second;
    for (int i = 0; i < loops && apart; ++i) {
        const LoopInfo& li = infos[i];
        if (li.count > 0 && reverses(li, invert, keep)) skip.push_back({li.first, (long long)li.first + li.count});
    }
    std::sort(skip.begin(), skip.end());
    return skip;
}

// Copies the n records of the file into the copy, passing over the
// ranges in skip. 0 or a failure code.
int copy_unreversed(FILE* f, long long n, const std::vector<std::pair<long long, long long>>& skip, OrientCopy& c)
{
    size_t next_skip = 0;
    for (long long at = 0; at < n;) {
        if (next_skip < skip.size() && at >= skip[next_skip].first) {
            at = std::max(at, skip[next_skip++].second);
            continue;
        }
        long long stop = next_skip < skip.size() ? std::min<long long>(n, skip[next_skip].first) : n;
        int k = stop - at < c.cap ? int(stop - at) : c.cap;
        if (!read_records(f, at, k, c.buf)) return VECFILE_ERR_READ;
        if (!write_records(c.g, at, k, c.buf)) return VECFILE_ERR_WRITE;
        at += k;
    }
    return 0;
}

// Writes the loop reversed into its place in the copy, chunk by chunk from
// its end; it starts with a move and ends with a line. 0 or a failure code.
int write_reversed_loop(FILE* f, const LoopInfo& li, OrientCopy& c)
{
    const long long a = li.first;
    long long out = a;
    for (long long hi = a + li.count; hi > a;) {
        int k = hi - a < c.cap ? int(hi - a) : c.cap;
        if (!read_records(f, hi - k, k, c.buf)) return VECFILE_ERR_READ;
        for (int j = 0; j < k / 2; ++j) std::swap(c.buf[j], c.buf[k - 1 - j]);
        if (out == a) c.buf[0].code = PT_MOVE;
        if (hi - k == a && li.count > 1) c.buf[k - 1].code = PT_LINE;
        if (!write_records(c.g, out, k, c.buf)) return VECFILE_ERR_WRITE;
        out += k;
        hi -= k;
    }
    return 0;
}

// Writes every loop into the copy: a reversed loop whole (its hole flag
// flipped), any other its first record as a move. 0 or a failure code.
int write_oriented_loops(FILE* f, LoopInfo* infos, int loops, int invert, int keep, OrientCopy& c)
{
    for (int i = 0; i < loops; ++i) {
        LoopInfo& li = infos[i];
        if (li.count == 0) continue;
        if (reverses(li, invert, keep)) {
            li.hole = li.hole ? 0 : int16_t(VECFILE_HOLE_BIT);
            const int rc = write_reversed_loop(f, li, c);
            if (rc < 0) return rc;
        } else {
            PathPoint p{};
            if (!read_records(f, li.first, 1, &p)) return VECFILE_ERR_READ;
            p.code = PT_MOVE;
            if (!write_record(c.g, li.first, p)) return VECFILE_ERR_WRITE;
        }
    }
    return 0;
}

// Closes the finished copy and puts it in the place of the file at
// `path`, *fp reopened on the result (on the old file when that failed).
int put_orient_copy(FILE** fp, const char* path, OrientCopy& c)
{
    delete[] c.buf;
    if (std::fflush(c.g) != 0 || std::ferror(c.g)) {
        std::fclose(c.g);
        os_remove(c.tmp.c_str());
        return VECFILE_ERR_WRITE;
    }
    std::fclose(c.g);

    std::fclose(*fp);
    *fp = nullptr;
    if (geo_tempfile_replace(c.tmp.c_str(), path) != 0) {
        os_remove(c.tmp.c_str());
        *fp = os_fopen(path, "r+b");
        return VECFILE_ERR_WRITE;
    }
    *fp = os_fopen(path, "r+b");
    return *fp ? 1 : VECFILE_ERR_READ;
}

}  // namespace

int geo_tempfile_orient(FILE** fp, const char* path, LoopInfo* infos, int loops, int invert, int keep)
{
    FILE* f = *fp;
    int32_t n = 0;
    int rc = read_count(f, &n);
    if (rc < 0) return rc;
    int largest = 0;
    if ((rc = check_ranges(infos, loops, n, &largest)) < 0) return rc;
    if (largest == 0) return 1;
    if ((rc = orientation_kept(f, infos, loops, invert, keep)) != 0) return rc;

    OrientCopy c;
    if ((rc = open_orient_copy(f, path, largest, c)) < 0) return rc;
    std::vector<std::pair<long long, long long>> skip;
    try {
        skip = reversed_ranges(infos, loops, invert, keep);
    } catch (const std::bad_alloc&) {
        return c.abandon(VECFILE_ERR_MEMORY);
    }
    if ((rc = copy_unreversed(f, n, skip, c)) < 0 || (rc = write_oriented_loops(f, infos, loops, invert, keep, c)) < 0)
        return c.abandon(rc);
    return put_orient_copy(fp, path, c);
}

int geo_tempfile_replace(const char* from, const char* path)
{
    if (!from || !path) return -1;
    // A link stays and its target is replaced; the new file takes the
    // old one's permissions.
    const std::string target = os_replace_target(path);
    if (target.empty() || !os_replace_take_attrs(from, target.c_str())) return -1;
    const char* to = target.c_str();
    if (!os_file_exists(to)) return os_rename(from, to);
    const std::string aside = std::string(to) + ".old~";
    os_remove(aside.c_str());
    if (os_rename(to, aside.c_str()) != 0) return os_rename(from, to);  // then in one step
    if (os_rename(from, to) != 0) {
        os_rename(aside.c_str(), to);
        return -1;
    }
    os_remove(aside.c_str());
    return 0;
}

int geo_tempfile_compact(FILE* f)
{
    int32_t n = 0;
    int rc = read_count(f, &n);
    if (rc < 0) return rc;
    if (n == 0) return 0;
    int cap = 0;
    PathPoint* buf = chunk_buffer(n < COMPACT_CHUNK ? n : COMPACT_CHUNK, &cap);
    if (!buf) return VECFILE_ERR_MEMORY;
    long long w = 0;
    for (long long r = 0; r < n;) {
        int k = n - r < cap ? int(n - r) : cap;
        if (!read_records(f, r, k, buf)) {
            delete[] buf;
            return VECFILE_ERR_READ;
        }
        int kept = 0;
        for (int i = 0; i < k; ++i) {
            if (buf[i].code == PT_SPLINE_FILL) continue;
            buf[kept] = buf[i];
            buf[kept].code &= 0xFF;
            ++kept;
        }
        if (!write_records(f, w, kept, buf)) {
            delete[] buf;
            return VECFILE_ERR_WRITE;
        }
        w += kept;
        r += k;
    }
    delete[] buf;
    if (write_count(f, int32_t(w)) < 0 || std::fflush(f) != 0) return VECFILE_ERR_WRITE;
    return int(w);
}
