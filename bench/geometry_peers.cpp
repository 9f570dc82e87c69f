// The kernel's booleans, unions and offsets beside GEOS (C API) and
// Clipper 1 on the same input in one run: two wavy outlines that cross
// about 140 times at 10^3, 10^4 and 10^5 points (objects, pools and files;
// union, difference, intersection; offsets by +-8 mm), unions of 50 to
// 1000 freely overlapping circles (in a layer and in a file), and a line
// of DejaVu Sans text against a shifted copy, a turned copy and bars, and
// offset by 2 mm outwards and inwards (as an object, its loops united, and
// as a layer). Beside
// them, seeded shape families at 10^3 to 10^5 points (object booleans,
// file union, offset): waves of small amplitude and high frequency and of
// large amplitude and low frequency, long thin strips running nearly
// parallel, many small loops, and combs whose teeth share collinear
// edges; two combs of 10 to 80 teeth crossed at a right angle; and
// outlines traced from scanned-looking pictures by our tracer and by
// potrace (a ring, a logo with lettering and dust specks), offset and
// combined as objects.
//
// Every iteration times the three engines one after the other on fresh
// copies of the input; a case reports the medians and the ratios
// GEOS / ours and Clipper / ours (above 1 we are faster). At the end a
// table lists every case with its target, the growth of our time from
// 10^4 to 10^5 points, the peak resident memory of a process that runs
// one 10^5 case once (inputs included) and how far our result lies from
// GEOS's (area of the symmetric difference over the area).
// With --time_of=<case> it runs our operation of one case ten times and
// prints the median and a digest of the result (for profiling and for
// comparing builds). With --file_memory it prints instead
// the peak memory of the file booleans and of the union of a file's loops
// at 10^4 to 10^6 points.
#include "document/objbool.h"
#include "document/object.h"
#include "geometry/container.h"
#include "geometry/contour.h"
#include "geometry/layer.h"
#include "geometry/layerbool.h"
#include "geometry/polybool.h"
#include "geometry/polycross.h"
#include "geometry/pool.h"
#include "geometry/poolcross.h"
#include "geometry/vecfile.h"
#include "platform/os/osfile.h"
#include "tests/support/peer_shapes.h"
#include "tests/support/traced_shapes.h"
#include "ui/floorserve.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace peer_shapes;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// ---------------------------------------------------------------------------
// Inputs for each engine.

std::vector<PathPoint> path_of(const Ring& r)
{
    std::vector<PathPoint> pts;
    pts.reserve(r.size() + 1);
    for (size_t i = 0; i <= r.size(); ++i) pts.push_back({i ? PT_LINE : PT_MOVE, r[i % r.size()].x, r[i % r.size()].y});
    return pts;
}

PathLayer* layer_of(const Rings& rs)
{
    PathLayer* l = layr_new(int(rs.size()) + 1);
    for (const Ring& r : rs) {
        const std::vector<PathPoint> pts = path_of(r);
        PointPool* p = pool_new(int(pts.size()));
        pool_set_points(p, 0, pts.data(), int(pts.size()));
        layr_append_pool(l, &p);
    }
    layr_update_bbox(l);
    return l;
}

DocObject* object_of(const Rings& rs)
{
    auto* o = new DocObject();
    o->type = OBJ_VECTOR;
    o->flags = OBJF_OUTLINE;
    o->outline = cnta_new(1);
    PathLayer* l = layer_of(rs);
    cnta_append_layer(o->outline, &l);
    return o;
}

void free_object(DocObject* o)
{
    if (o->outline) cnta_free(o->outline);
    delete o;
}

Rings rings_of(PathLayer* l)
{
    Rings out;
    for (int i = 0; l && i < layr_pool_count(l); ++i) {
        PointPool* p = layr_pool(l, i);
        Ring r;
        for (int k = 0; k < pool_point_count(p); ++k) r.push_back({pool_points(p)[k].x, pool_points(p)[k].y});
        if (r.size() > 1 && r.back().x == r.front().x && r.back().y == r.front().y) r.pop_back();
        if (r.size() >= 3) out.push_back(r);
    }
    return out;
}

Rings rings_of(OutlineContainer* c)
{
    Rings out;
    for (int i = 0; c && i < cnta_layer_count(c); ++i) {
        Rings r = rings_of(cnta_layer(c, i));
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

void write_file(const std::string& path, const Rings& rs)
{
    std::vector<PathPoint> all;
    for (const Ring& r : rs) {
        const std::vector<PathPoint> p = path_of(r);
        all.insert(all.end(), p.begin(), p.end());
    }
    FILE* f = os_fopen(path.c_str(), "w+b");
    vecfile_write(f, all.data(), int(all.size()));
    geo_tempfile_mark_loops(f, -1, nullptr);
    std::fclose(f);
}

Rings read_file(const std::string& path)
{
    Rings out;
    FILE* f = os_fopen(path.c_str(), "rb");
    if (!f) return out;
    std::vector<PathPoint> pts;
    poly_read_points(f, pts);
    std::fclose(f);
    Ring cur;
    auto flush = [&] {
        if (cur.size() > 1 && cur.back().x == cur.front().x && cur.back().y == cur.front().y) cur.pop_back();
        if (cur.size() >= 3) out.push_back(cur);
        cur.clear();
    };
    for (const PathPoint& p : pts) {
        if ((p.code & 0xF) == PT_MOVE) flush();
        cur.push_back({p.x, p.y});
    }
    flush();
    return out;
}

struct Geos {
    GEOSContextHandle_t h = GEOS_init_r();
    ~Geos() { GEOS_finish_r(h); }

    GEOSGeometry* ring_polygon(const Ring& r) const
    {
        GEOSCoordSequence* cs = GEOSCoordSeq_create_r(h, unsigned(r.size()) + 1, 2);
        for (size_t i = 0; i <= r.size(); ++i)
            GEOSCoordSeq_setXY_r(h, cs, unsigned(i), r[i % r.size()].x, r[i % r.size()].y);
        GEOSGeometry* g = GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, cs), nullptr, 0);
        if (!GEOSisValid_r(h, g)) {
            GEOSGeometry* v = GEOSMakeValid_r(h, g);
            GEOSGeom_destroy_r(h, g);
            g = v;
        }
        return g;
    }
    // The region the rings fill by parity, built pairwise.
    GEOSGeometry* parity(const Rings& rs) const
    {
        std::vector<GEOSGeometry*> parts;
        for (const Ring& r : rs)
            if (r.size() >= 3) parts.push_back(ring_polygon(r));
        if (parts.empty()) return GEOSGeom_createEmptyPolygon_r(h);
        while (parts.size() > 1) {
            std::vector<GEOSGeometry*> next;
            for (size_t i = 0; i + 1 < parts.size(); i += 2) {
                next.push_back(GEOSSymDifference_r(h, parts[i], parts[i + 1]));
                GEOSGeom_destroy_r(h, parts[i]);
                GEOSGeom_destroy_r(h, parts[i + 1]);
            }
            if (parts.size() % 2) next.push_back(parts.back());
            parts.swap(next);
        }
        return parts[0];
    }
    // The rings as one collection of polygons (for the unary union).
    GEOSGeometry* collection(const Rings& rs) const
    {
        std::vector<GEOSGeometry*> parts;
        for (const Ring& r : rs) parts.push_back(ring_polygon(r));
        return GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, parts.data(), unsigned(parts.size()));
    }
    double area(const GEOSGeometry* g) const
    {
        double a = 0;
        GEOSArea_r(h, g, &a);
        return a;
    }
    // Area of the symmetric difference over the area of the reference.
    double deviation(const Rings& ours, const GEOSGeometry* ref) const
    {
        GEOSGeometry* o = parity(ours);
        GEOSGeometry* x = GEOSSymDifference_r(h, o, ref);
        const double a = area(ref), d = area(x);
        GEOSGeom_destroy_r(h, o);
        GEOSGeom_destroy_r(h, x);
        return a > 0 ? d / a : d;
    }
    void free(GEOSGeometry* g) const
    {
        if (g) GEOSGeom_destroy_r(h, g);
    }
};

Geos& geos()
{
    static Geos g;
    return g;
}

constexpr double CLIPPER_SCALE = 1e6;  // integer units per millimetre

ClipperLib::Paths clipper_paths(const Rings& rs)
{
    ClipperLib::Paths out;
    for (const Ring& r : rs) {
        ClipperLib::Path p;
        for (const XY& q : r)
            p.push_back({ClipperLib::cInt(std::llround(q.x * CLIPPER_SCALE)),
                         ClipperLib::cInt(std::llround(q.y * CLIPPER_SCALE))});
        out.push_back(p);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Cases.

// One run of a case: the time of each engine (ms), and after the last run
// our result and GEOS's for the comparison.
struct Run {
    double ours = 0, geos = 0, clipper = 0;
};

enum class Kind { Objects, Pools, Files, Offset, Union, Text, Combs, Traced };

struct Case {
    std::string name;
    Kind kind;
    int size;  // points per outline, or circles
    // One timed run of every engine; with `check` our result is compared
    // with GEOS's and the deviation returned through *dev.
    std::function<Run(bool check, double* dev)> run;
    // Our operation alone, for the memory measure.
    std::function<double()> ours_once;
    // Our result of one run (for comparing builds).
    std::function<Rings()> ours_result;
};

struct Result {
    std::string name;
    Kind kind;
    int size;
    double ours, geos, clipper, dev;
    double rss_mb = -1;
};

// Only the case of this name is set up, when not empty (for profiling
// one case on its own).
std::string& only_case()
{
    static std::string s;
    return s;
}

bool skipped(const std::string& name)
{
    return !only_case().empty() && only_case() != name;
}

std::vector<Case>& cases()
{
    static std::vector<Case> c;
    return c;
}
std::vector<Result>& results()
{
    static std::vector<Result> r;
    return r;
}

std::string temp_dir()
{
    static std::string dir = [] {
        char tmpl[] = "/tmp/mvkpeersXXXXXX";
        return std::string(mkdtemp(tmpl) ? tmpl : "/tmp");
    }();
    return dir;
}

const char* op_name(int op)
{
    return op == 0 ? "union" : op == 1 ? "difference" : "intersection";
}

GEOSGeometry* geos_op(const GEOSGeometry* a, const GEOSGeometry* b, int op)
{
    GEOSContextHandle_t h = geos().h;
    return op == 0 ? GEOSUnion_r(h, a, b) : op == 1 ? GEOSDifference_r(h, a, b) : GEOSIntersection_r(h, a, b);
}

ClipperLib::ClipType clip_type(int op)
{
    return op == 0 ? ClipperLib::ctUnion : op == 1 ? ClipperLib::ctDifference : ClipperLib::ctIntersection;
}

double clipper_op(const ClipperLib::Paths& a, const ClipperLib::Paths& b, int op)
{
    const auto t = Clock::now();
    ClipperLib::Clipper c;
    c.AddPaths(a, ClipperLib::ptSubject, true);
    c.AddPaths(b, ClipperLib::ptClip, true);
    ClipperLib::Paths out;
    c.Execute(clip_type(op), out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    benchmark::DoNotOptimize(out.data());
    return ms_since(t);
}

double geos_time(const std::function<GEOSGeometry*()>& f, GEOSGeometry** keep)
{
    const auto t = Clock::now();
    GEOSGeometry* g = f();
    const double ms = ms_since(t);
    if (keep)
        *keep = g;
    else
        geos().free(g);
    return ms;
}

// A case of a binary operation: ours (timed, its rings for the check)
// beside GEOS and Clipper on the same two outline sets.
template <class Ours>
void push_binary_case(const std::string& name, Kind kind, int size, const Rings& a, const Rings& b, int op, Ours ours)
{
    auto ga = std::make_shared<GEOSGeometry*>(geos().parity(a));
    auto gb = std::make_shared<GEOSGeometry*>(geos().parity(b));
    auto ca = std::make_shared<ClipperLib::Paths>(clipper_paths(a));
    auto cb = std::make_shared<ClipperLib::Paths>(clipper_paths(b));
    Case c{name, kind, size, nullptr, [ours] { return ours(nullptr); }, [ours] {
        Rings r;
        ours(&r);
        return r;
    }};
    c.run = [=](bool check, double* dev) {
        Run r;
        Rings mine;
        r.ours = ours(check ? &mine : nullptr);
        GEOSGeometry* ref = nullptr;
        r.geos = geos_time([&] { return geos_op(*ga, *gb, op); }, check ? &ref : nullptr);
        r.clipper = clipper_op(*ca, *cb, op);
        if (check) {
            *dev = geos().deviation(mine, ref);
            geos().free(ref);
        }
        return r;
    };
    cases().push_back(c);
}

// Two outline sets combined as objects.
void add_object_case(const std::string& name, Kind kind, int size, const Rings& a, const Rings& b, int op)
{
    if (skipped(name)) return;
    auto ours = [a, b, op](Rings* out) {
        DocObject* oa = object_of(a);
        DocObject* ob = object_of(b);
        BoolObjectParams req{};
        req.op = op;
        const auto t = Clock::now();
        poly_bool_objects(oa, ob, &req);
        const double ms = ms_since(t);
        if (out) *out = rings_of(oa->outline);
        free_object(oa);
        free_object(ob);
        return ms;
    };
    push_binary_case(name, kind, size, a, b, op, ours);
}

// Two single outlines combined as pools.
void add_pool_case(const std::string& name, int size, const Ring& a, const Ring& b, int op)
{
    if (skipped(name)) return;
    const Rings a_rings{a}, b_rings{b};
    const std::vector<PathPoint> pa = path_of(a), pb = path_of(b);
    auto ours = [pa, pb, op](Rings* out) {
        PointPool* x = pool_new(int(pa.size()));
        PointPool* y = pool_new(int(pb.size()));
        pool_set_points(x, 0, pa.data(), int(pa.size()));
        pool_set_points(y, 0, pb.data(), int(pb.size()));
        PathLayer* separate = layr_new(1);
        const auto t = Clock::now();
        PathLayer* res = poly_combine_pools(&x, &y, separate, nullptr, op, 0, 0, 0);
        const double ms = ms_since(t);
        if (out) {
            *out = rings_of(res);
            // Pools that stay apart belong to a union, and to a difference
            // only as A itself.
            Rings s = rings_of(separate);
            if (op == 0) out->insert(out->end(), s.begin(), s.end());
        }
        if (res) layr_free(res);
        layr_free(separate);
        pool_free(x);
        pool_free(y);
        return ms;
    };
    push_binary_case(name, Kind::Pools, size, a_rings, b_rings, op, ours);
}

// Two outline sets combined as files.
void add_file_case(const std::string& name, int size, const Rings& a, const Rings& b, int op)
{
    if (skipped(name)) return;
    const int16_t ra = op == 2 ? 1 : 0, rb = op == 0 ? 0 : 1;
    auto ours = [a, b, ra, rb](Rings* out) {
        const std::string pa = temp_dir() + "/a.tmp", pb = temp_dir() + "/b.tmp";
        write_file(pa, a);
        write_file(pb, b);
        const auto t = Clock::now();
        poly_bool_files(pa.c_str(), pb.c_str(), ra, rb);
        const double ms = ms_since(t);
        if (out) *out = read_file(pb);
        os_remove(pa.c_str());
        os_remove(pb.c_str());
        return ms;
    };
    push_binary_case(name, Kind::Files, size, a, b, op, ours);
}

// Offsets (mitred joins for the peers, cut at five times the distance, as
// ours are mitred and cut only at sharp corners). With `object` the offset is
// that of an object (its pools united afterwards).
void add_offset_case(const std::string& name, Kind kind, int size, const Rings& rs, double d, bool object)
{
    if (skipped(name)) return;
    auto g = std::make_shared<GEOSGeometry*>(geos().parity(rs));
    auto cp = std::make_shared<ClipperLib::Paths>(clipper_paths(rs));
    auto ours = [rs, d, object](Rings* out) {
        double ms = 0;
        if (object) {
            DocObject* o = object_of(rs);
            const auto t = Clock::now();
            poly_offset_object(o, d);
            ms = ms_since(t);
            if (out) *out = rings_of(o->outline);
            free_object(o);
        } else {
            PathLayer* src = layer_of(rs);
            OffsetParams req{};
            req.flags = OFFS_CORNERS;
            req.layer = src;
            req.distance = d;
            const auto t = Clock::now();
            contour_offset_layer(&req);
            ms = ms_since(t);
            if (out) *out = rings_of(req.layer);
            if (req.layer) layr_free(req.layer);
            layr_free(src);
        }
        return ms;
    };
    Case c{name, kind, size, nullptr, [ours] { return ours(nullptr); }, [ours] {
        Rings r;
        ours(&r);
        return r;
    }};
    c.run = [=](bool check, double* dev) {
        Run r;
        Rings mine;
        r.ours = ours(check ? &mine : nullptr);
        GEOSGeometry* ref = nullptr;
        r.geos = geos_time(
            [&] { return GEOSBufferWithStyle_r(geos().h, *g, d, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, 5.0); },
            check ? &ref : nullptr);
        const auto t = Clock::now();
        ClipperLib::ClipperOffset co(5.0, 0.02 * CLIPPER_SCALE);
        co.AddPaths(*cp, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
        ClipperLib::Paths out;
        co.Execute(out, d * CLIPPER_SCALE);
        r.clipper = ms_since(t);
        if (check) {
            *dev = geos().deviation(mine, ref);
            geos().free(ref);
        }
        return r;
    };
    cases().push_back(c);
}

// The union of the rings of one layer or one file.
void add_union_case(const std::string& name, int size, const Rings& rs, bool file)
{
    if (skipped(name)) return;
    auto g = std::make_shared<GEOSGeometry*>(geos().collection(rs));
    auto cp = std::make_shared<ClipperLib::Paths>(clipper_paths(rs));
    auto ours = [rs, file](Rings* out) {
        double ms = 0;
        if (file) {
            const std::string p = temp_dir() + "/u.tmp";
            write_file(p, rs);
            FILE* f = os_fopen(p.c_str(), "r+b");
            const auto t = Clock::now();
            poly_unite_file_loops(&f, p.c_str(), -1, 0);
            ms = ms_since(t);
            if (f) std::fclose(f);
            if (out) *out = read_file(p);
            os_remove(p.c_str());
        } else {
            PathLayer* l = layer_of(rs);
            const auto t = Clock::now();
            layr_unite_pools(&l);
            ms = ms_since(t);
            if (out) *out = rings_of(l);
            layr_free(l);
        }
        return ms;
    };
    Case c{name, Kind::Union, size, nullptr, [ours] { return ours(nullptr); }, [ours] {
        Rings r;
        ours(&r);
        return r;
    }};
    c.run = [=](bool check, double* dev) {
        Run r;
        Rings mine;
        r.ours = ours(check ? &mine : nullptr);
        GEOSGeometry* ref = nullptr;
        r.geos = geos_time([&] { return GEOSUnaryUnion_r(geos().h, *g); }, check ? &ref : nullptr);
        const auto t = Clock::now();
        ClipperLib::Clipper c;
        c.AddPaths(*cp, ClipperLib::ptSubject, true);
        ClipperLib::Paths out;
        c.Execute(ClipperLib::ctUnion, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        r.clipper = ms_since(t);
        if (check) {
            *dev = geos().deviation(mine, ref);
            geos().free(ref);
        }
        return r;
    };
    cases().push_back(c);
}

// ---------------------------------------------------------------------------
// Shape families beyond the two wavy circles, seeded: waves of several
// amplitudes and frequencies, long thin strips running nearly parallel,
// many small loops, and combs whose teeth share collinear edges.

// A circle of radius 500 with waves of amplitude `amp` and `freq` per
// turn (phase from the seed), n points, clockwise, turned and moved.
Ring wave_outline(int n, double amp, int freq, unsigned seed, double turn, double dx, double dy)
{
    std::mt19937 rng(seed);
    const double phase = std::uniform_real_distribution<double>(0, 2 * M_PI)(rng);
    Ring r;
    r.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const double t = -2 * M_PI * i / n;
        const double rad = 500 + amp * std::sin(freq * t + phase);
        r.push_back({dx + rad * std::cos(t + turn), dy + rad * std::sin(t + turn)});
    }
    return r;
}

// A strip 3 mm wide and 2000 mm long following a gentle seeded wave, n
// points, clockwise, moved up by dy.
Ring thin_strip(int n, unsigned seed, double dy)
{
    std::mt19937 rng(seed);
    const double f = std::uniform_real_distribution<double>(3, 9)(rng);
    const int half = n / 2;
    auto mid = [f](double x) { return 40 * std::sin(f * 2 * M_PI * x / 2000); };
    Ring r;
    r.reserve(size_t(n));
    for (int i = 0; i < half; ++i) {
        const double x = 2000.0 * i / (half - 1);
        r.push_back({x, dy + mid(x) + 1.5});
    }
    for (int i = half - 1; i >= 0; --i) {
        const double x = 2000.0 * i / (half - 1);
        r.push_back({x, dy + mid(x) - 1.5});
    }
    return r;
}

// n / 32 circles of 32 points, radius 4 mm, on a jittered 10 mm grid.
Rings small_loops(int n, unsigned seed, double dx)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-1, 1);
    const int count = std::max(1, n / 32), side = int(std::ceil(std::sqrt(double(count))));
    Rings out;
    for (int k = 0; k < count; ++k)
        out.push_back(circle(dx + 10 * (k % side) + jitter(rng), 10 * (k / side) + jitter(rng), 4, 32, jitter(rng)));
    return out;
}

// A comb of n points: teeth 2 mm wide with 2 mm gaps, heights from the
// seed, clockwise; a copy moved by a whole tooth shares collinear edges.
Ring comb(int n, unsigned seed, double dx)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> height(5, 9);
    const int teeth = std::max(1, (n - 2) / 4);
    Ring r;
    r.push_back({dx, 0});
    for (int k = 0; k < teeth; ++k) {
        const double h = height(rng);
        r.push_back({dx + 4 * k, h});
        r.push_back({dx + 4 * k + 2, h});
        r.push_back({dx + 4 * k + 2, 3});
        r.push_back({dx + 4 * k + 4, 3});
    }
    r.push_back({dx + 4 * teeth, 0});
    return r;
}

// A comb of `teeth` teeth 1 mm wide with 1 mm gaps on a base bar, the
// teeth 2 teeth + 1 mm long, clockwise; turned, the same comb turned a
// quarter clockwise and moved so that each of its teeth crosses every
// tooth of the upright one (4 teeth^2 crossings in all).
Ring crossed_comb(int teeth, bool turned)
{
    const double len = 2.0 * teeth + 1;
    Ring r{{0, -1}};
    for (int k = 0; k < teeth; ++k) {
        r.push_back({2.0 * k, len});
        r.push_back({2.0 * k + 1, len});
        if (k + 1 < teeth) {
            r.push_back({2.0 * k + 1, 0});
            r.push_back({2.0 * k + 2, 0});
        }
    }
    r.push_back({2.0 * teeth - 1, -1});
    if (turned)
        for (XY& q : r) q = {q.y - 0.5, len - 0.5 - q.x};
    return r;
}

// The families at one size: two of each, object booleans, file union and
// an offset.
void register_family(const std::string& family, int n, const Rings& a, const Rings& b, double offset)
{
    const std::string sz = "/" + std::to_string(n);
    for (int op = 0; op < 3; ++op)
        add_object_case(family + "/objects/" + op_name(op) + sz, Kind::Objects, n, a, b, op);
    add_file_case(family + "/files/union" + sz, n, a, b, 0);
    add_offset_case(family + "/offset" + sz, Kind::Offset, n, a, offset, false);
}

void register_families()
{
    for (int n : {1000, 10000, 100000}) {
        const struct {
            double amp;
            int freq;
        } waves[] = {{2, 300}, {40, 11}};
        for (unsigned s = 0; s < 2; ++s) {
            const std::string w = "wave-a" + std::to_string(int(waves[s].amp)) + "-f" + std::to_string(waves[s].freq);
            register_family(w, n, {wave_outline(n, waves[s].amp, waves[s].freq, 11 + s, 0, 0, 0)},
                            {wave_outline(n, waves[s].amp, waves[s].freq, 21 + s, 0.013, 0.7, -0.4)}, 1.5);
        }
        register_family("thin", n, {thin_strip(n, 31, 0)}, {thin_strip(n, 31, 1.1)}, 1.0);
        register_family("small-loops", n, small_loops(n, 41, 0), small_loops(n, 41, 3), 0.5);
        register_family("comb", n, {comb(n, 51, 0)}, {comb(n, 52, 4)}, 0.5);
    }
}

// Crossed combs of 10 to 80 teeth: object and file booleans, whose work
// grows with the square of the teeth.
void register_combs()
{
    for (int teeth : {10, 20, 40, 80}) {
        const Rings a{crossed_comb(teeth, false)}, b{crossed_comb(teeth, true)};
        const std::string t = "/" + std::to_string(teeth);
        for (int op = 0; op < 3; ++op) {
            add_object_case(std::string("crossed-combs/objects/") + op_name(op) + t, Kind::Combs, teeth, a, b, op);
            add_file_case(std::string("crossed-combs/files/") + op_name(op) + t, teeth, a, b, op);
        }
    }
}

// Outlines as a scan gives them (blurred, noisy pictures traced by our
// tracer and by potrace, points on the 0.01 mm grid of a stored outline,
// made into rings GEOS takes alike): the outer edge of a ring of radius
// 18 mm at 600 dpi (about 10^3 points) offset as an object, and a logo
// with lettering and dust specks at 4 and 16 times its size offset as an
// object and combined with a copy of itself moved 0.7 mm. The pictures
// are traced only when one of their cases runs.
void register_traced_source(const std::string& name, PathLayer* (*make)(), std::initializer_list<double> distances,
                            bool booleans)
{
    const bool wanted = only_case().empty() || only_case().rfind(name + "/", 0) == 0;
    if (!wanted) return;
    PathLayer* l = make();
    GEOSGeometry* g = traced_shapes::oracle_ready(geos().h, &l);
    geos().free(g);
    const Rings rs = rings_of(l);
    layr_free(l);
    const int n = int(points(rs));
    const std::string sz = "/" + std::to_string(n);
    for (double d : distances) {
        char ds[16];
        std::snprintf(ds, sizeof ds, "%+g", d);
        add_offset_case(name + "/offset/" + ds + sz, Kind::Traced, n, rs, d, true);
    }
    if (!booleans) return;
    const Rings moved_copy = moved(rs, 0.7, 0.4);
    for (int op = 0; op < 3; ++op)
        add_object_case(name + "/objects/" + op_name(op) + sz, Kind::Traced, n, rs, moved_copy, op);
}

void register_traced()
{
    using namespace traced_shapes;
    register_traced_source(
        "traced-ring/ours", [] { return traced_layer(ring_picture(18, 12, 600, 1, 12, 3), 600, 20, 0.01); },
        {1.5, 3.0, -1.5}, false);
    register_traced_source(
        "traced-ring/potrace", [] { return potrace_layer(ring_picture(18, 12, 600, 1, 12, 3), 600, 0.01); },
        {1.5, 3.0, -1.5}, false);
    register_traced_source(
        "traced-logo-x4/ours", [] { return traced_layer(logo_picture(4, 1, 14, 5), 600, 0, 0.01); },
        {1.5, -0.4}, true);
    register_traced_source(
        "traced-logo-x4/potrace", [] { return potrace_layer(logo_picture(4, 1, 14, 5), 600, 0.01); }, {1.5, -0.4},
        true);
    register_traced_source(
        "traced-logo-x16/ours", [] { return traced_layer(logo_picture(16, 1, 14, 5), 600, 0, 0.01); },
        {1.5, -0.4}, true);
}

void register_cases()
{
    register_families();
    register_combs();
    register_traced();
    for (int n : {1000, 10000, 100000}) {
        const Ring a = wavy(n), b = wavy_second(n);
        const std::string sz = std::to_string(n);
        for (int op = 0; op < 3; ++op) {
            add_object_case(std::string("wavy/objects/") + op_name(op) + "/" + sz, Kind::Objects, n, {a}, {b}, op);
            add_pool_case(std::string("wavy/pools/") + op_name(op) + "/" + sz, n, a, b, op);
            add_file_case(std::string("wavy/files/") + op_name(op) + "/" + sz, n, {a}, {b}, op);
        }
        for (double d : {8.0, -8.0})
            add_offset_case("wavy/offset/" + std::string(d > 0 ? "+8/" : "-8/") + sz, Kind::Offset, n, {a}, d, false);
    }
    for (int k : {50, 200, 400, 1000}) {
        const Rings cs = random_circles(k);
        add_union_case("circles/layer/" + std::to_string(k), k, cs, false);
        add_union_case("circles/file/" + std::to_string(k), k, cs, true);
    }
    const Rings t = text_line();
    if (t.empty()) return;
    const int tn = int(points(t));
    const double w = width(t);
    const Rings shifted = moved(t, 1.7, 0), rotated = turned(t, w / 2, 36, M_PI / 180), bar = bars(w);
    add_object_case("text/shifted/objects/union", Kind::Text, tn, t, shifted, 0);
    add_file_case("text/shifted/files/union", tn, t, shifted, 0);
    add_object_case("text/turned/objects/union", Kind::Text, tn, t, rotated, 0);
    add_object_case("text/turned/objects/intersection", Kind::Text, tn, t, rotated, 2);
    add_object_case("text/bars/objects/intersection", Kind::Text, tn, t, bar, 2);
    add_object_case("text/bars/objects/difference", Kind::Text, tn, t, bar, 1);
    add_offset_case("text/offset/+2", Kind::Text, tn, t, 2.0, true);
    add_offset_case("text/offset/layer/+2", Kind::Text, tn, t, 2.0, false);
    add_offset_case("text/offset/-2", Kind::Text, tn, t, -2.0, true);
    add_offset_case("text/offset/layer/-2", Kind::Text, tn, t, -2.0, false);
}

// Peak resident memory of a process that sets up one case and runs our
// operation once: this program started again with --rss_of=<case>, which
// prints its own peak (VmHWM of a fresh address space; the peak a child
// reports through wait4 would include what it shared with this process).
double peak_rss_mb(const Case& c)
{
    std::fflush(nullptr);
    const std::string cmd = "/proc/" + std::to_string(getpid()) + "/exe '--rss_of=" + c.name + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    double kb = -1;
    if (std::fscanf(p, "%lf", &kb) != 1) kb = -1;
    return pclose(p) == 0 && kb >= 0 ? kb / 1024.0 : -1;
}

// The peak resident memory of this process in kB (0 when unknown).
double own_peak_kb()
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    double kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %lf", &kb) == 1) break;
    std::fclose(f);
    return kb;
}

void run_case(benchmark::State& state, size_t index)
{
    const Case& c = cases()[index];
    std::vector<double> ours, geo, clip;
    for (auto _ : state) {
        const Run r = c.run(false, nullptr);
        state.SetIterationTime(r.ours / 1e3);
        ours.push_back(r.ours);
        geo.push_back(r.geos);
        clip.push_back(r.clipper);
    }
    double dev = 0;
    c.run(true, &dev);
    Result res{c.name, c.kind, c.size, median(ours), median(geo), median(clip), dev};
    if (c.size == 100000) res.rss_mb = peak_rss_mb(c);
    state.counters["ours_ms"] = res.ours;
    state.counters["geos_ms"] = res.geos;
    state.counters["clipper_ms"] = res.clipper;
    state.counters["geos/ours"] = res.ours > 0 ? res.geos / res.ours : 0;
    state.counters["clipper/ours"] = res.ours > 0 ? res.clipper / res.ours : 0;
    state.counters["deviation"] = dev;
    if (res.rss_mb >= 0) state.counters["rss_mb"] = res.rss_mb;
    // The library calls a case more than once while it settles the number
    // of iterations; the last call counts.
    for (Result& old : results())
        if (old.name == res.name) {
            old = res;
            return;
        }
    results().push_back(res);
}

// The target of a case, as text, and whether it is met.
std::string target(const Result& r, bool* met)
{
    const double xg = r.ours > 0 ? r.geos / r.ours : 0, xc = r.ours > 0 ? r.clipper / r.ours : 0;
    *met = true;
    std::string t;
    if (r.kind == Kind::Files) {
        t = "clipper/ours >= 1, geos/ours >= 0.5";
        *met = xc >= 1 && xg >= 0.5;
    } else if ((r.kind == Kind::Union && r.size >= 200) || r.kind == Kind::Combs ||
               (r.kind != Kind::Union && r.kind != Kind::Text && r.size >= 10000)) {
        t = "geos/ours >= 1";
        *met = xg >= 1;
    } else {
        t = "-";
    }
    if (r.rss_mb >= 0) {
        t += ", < 200 MB";
        *met = *met && r.rss_mb < 200;
    }
    if (r.dev > 1e-6) {
        t += ", deviation < 1e-6";
        *met = false;
    }
    return t;
}

void print_summary()
{
    std::printf("\n%-40s %10s %10s %10s %10s %12s %9s %10s  %s\n", "case", "ours ms", "GEOS ms", "Clipper ms",
                "GEOS/ours", "Clipper/ours", "MB", "deviation", "target");
    for (const Result& r : results()) {
        bool met = true;
        const std::string t = target(r, &met);
        char mb[16] = "";
        if (r.rss_mb >= 0) std::snprintf(mb, sizeof mb, "%.0f", r.rss_mb);
        std::printf("%-40s %10.3f %10.3f %10.3f %10.3f %12.3f %9s %10.1e  %s%s\n", r.name.c_str(), r.ours, r.geos,
                    r.clipper, r.ours > 0 ? r.geos / r.ours : 0, r.ours > 0 ? r.clipper / r.ours : 0, mb, r.dev,
                    t.c_str(), met ? "" : "  NOT MET");
    }
    // Growth of our time from 10^4 to 10^5 points.
    std::map<std::string, std::pair<double, double>> growth;
    for (const Result& r : results()) {
        const size_t slash = r.name.rfind('/');
        if (r.size == 10000) growth[r.name.substr(0, slash)].first = r.ours;
        if (r.size == 100000) growth[r.name.substr(0, slash)].second = r.ours;
    }
    std::printf("\n%-40s %10s  %s\n", "growth 10^4 -> 10^5", "exponent", "target <= 1.2");
    for (const auto& [name, t] : growth) {
        if (t.first <= 0 || t.second <= 0) continue;
        const double e = std::log10(t.second / t.first);
        std::printf("%-40s %10.2f  %s\n", name.c_str(), e, e <= 1.2 ? "" : "NOT MET");
    }
}

// ---------------------------------------------------------------------------
// Peak memory of the file booleans on large files: the files are written
// here, and a fresh process (this program with --file_peak) runs one
// operation on them and prints its own peak resident memory, so the peak
// is the operation's (the program's own code and libraries included).

// The child: op is union, intersection or unite; b is unused for unite.
int file_peak(const std::string& arg)
{
    const size_t c1 = arg.find(':'), c2 = arg.find(':', c1 + 1);
    if (c1 == std::string::npos || c2 == std::string::npos) return 1;
    const std::string op = arg.substr(0, c1), pa = arg.substr(c1 + 1, c2 - c1 - 1), pb = arg.substr(c2 + 1);
    if (op == "unite") {
        FILE* f = os_fopen(pa.c_str(), "r+b");
        if (!f || poly_unite_file_loops(&f, pa.c_str(), -1, 0) != POLY_OK) return 1;
        std::fclose(f);
    } else {
        const int16_t rule = op == "union" ? 0 : 1;
        if (poly_bool_files(pa.c_str(), pb.c_str(), rule, rule) != POLY_OK) return 1;
    }
    std::printf("%.0f\n", own_peak_kb());
    return 0;
}

double child_peak_mb(const std::string& op, const std::string& pa, const std::string& pb, double* ms)
{
    std::fflush(nullptr);
    const std::string cmd = "/proc/" + std::to_string(getpid()) + "/exe '--file_peak=" + op + ":" + pa + ":" + pb + "'";
    const auto t = Clock::now();
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    double kb = -1;
    if (std::fscanf(p, "%lf", &kb) != 1) kb = -1;
    const bool ok = pclose(p) == 0;
    *ms = ms_since(t);
    return ok && kb >= 0 ? kb / 1024.0 : -1;
}

// Peak memory of file union, intersection and the union of a file's loops
// at 10^4, 10^5 and 10^6 points, and its growth.
void print_file_memory()
{
    std::printf("%-28s %10s %10s %10s\n", "file operation", "points", "peak MB", "ms");
    const std::string pa = temp_dir() + "/ma.tmp", pb = temp_dir() + "/mb.tmp";
    for (const char* op : {"union", "intersection", "unite"}) {
        for (int n : {10000, 100000, 1000000}) {
            const bool unite = std::string(op) == "unite";
            if (unite) {
                write_file(pa, random_circles(n / 64));
            } else {
                write_file(pa, {wavy(n)});
                write_file(pb, {wavy_second(n)});
            }
            double ms = 0;
            const double mb = child_peak_mb(op, pa, pb, &ms);
            std::printf("%-28s %10d %10.1f %10.0f%s\n", op, unite ? n : 2 * n, mb, ms,
                        n == 1000000 && (mb < 0 || mb > 300) ? "  NOT MET (<= 300 MB)" : "");
            os_remove(pa.c_str());
            os_remove(pb.c_str());
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    layr_init();
    floors_serve_document();
    // The process that measures the memory of one case.
    const std::string rss_of = "--rss_of=";
    if (argc == 2 && std::string(argv[1]).rfind(rss_of, 0) == 0) {
        only_case() = std::string(argv[1]).substr(rss_of.size());
        register_cases();
        if (cases().size() != 1) return 1;
        cases()[0].ours_once();
        std::printf("%.0f\n", own_peak_kb());
        layr_exit();
        return 0;
    }
    // Our operation of one case alone, run ten times (for profiling): the
    // median time in ms.
    const std::string time_of = "--time_of=";
    if (argc == 2 && std::string(argv[1]).rfind(time_of, 0) == 0) {
        only_case() = std::string(argv[1]).substr(time_of.size());
        register_cases();
        if (cases().size() != 1) return 1;
        std::vector<double> ms;
        for (int i = 0; i < 10; ++i) ms.push_back(cases()[0].ours_once());
        // A digest of the result's coordinates, bit for bit.
        uint64_t digest = 1469598103934665603ull;
        size_t rings = 0, pts = 0;
        for (const Ring& r : cases()[0].ours_result()) {
            ++rings;
            for (const XY& q : r) {
                ++pts;
                for (double v : {q.x, q.y}) {
                    uint64_t bits;
                    std::memcpy(&bits, &v, sizeof bits);
                    digest = (digest ^ bits) * 1099511628211ull;
                }
            }
        }
        std::printf("%.3f rings %zu points %zu digest %016llx\n", median(ms), rings, pts,
                    static_cast<unsigned long long>(digest));
        layr_exit();
        return 0;
    }
    const std::string file_peak_of = "--file_peak=";
    if (argc == 2 && std::string(argv[1]).rfind(file_peak_of, 0) == 0) {
        const int rc = file_peak(std::string(argv[1]).substr(file_peak_of.size()));
        layr_exit();
        return rc;
    }
    if (argc == 2 && std::string(argv[1]) == "--file_memory") {
        print_file_memory();
        rmdir(temp_dir().c_str());
        layr_exit();
        return 0;
    }
    register_cases();
    for (size_t i = 0; i < cases().size(); ++i)
        benchmark::RegisterBenchmark(cases()[i].name.c_str(), [i](benchmark::State& s) { run_case(s, i); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_summary();
    rmdir(temp_dir().c_str());
    layr_exit();
    return 0;
}
