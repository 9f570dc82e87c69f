// The layer offset as its callers take it, on traced outlines: a noisy
// ring, a logo with a star in a ring and a triangle, script lettering with
// a letter nested in another, each traced by our tracer and by potrace,
// with its loops oriented and with its holes running as its outlines do,
// and a sign as potrace traces it (outlines counter-clockwise, y up). For
// every set of flags the program's callers pass, the loops that come back,
// read by non-zero winding (as a cutter follows them and a renderer fills
// them), are GEOS's mitred buffer of the outlines: the same area, a
// symmetric difference within a thousandth of it, and as many loops. Tool
// compensation's cut path (its own corner limit of 30 degrees), on the
// loops as they come, lies between GEOS's buffers mitred at the two limits
// that bracket that rule. Beside them: small drawn layers whose offsets
// once came back wrong, and a seeded sweep of traced signs and lettering
// in the installed fonts, both tracers, every way of running the loops,
// the callers' flags and distances both ways.
#include "../../support/geos_oracle.h"
#include "../../support/pools.h"
#include "../../support/traced_shapes.h"

#include "../../support/temp_dir.h"

#include "core/appinfo.h"
#include "core/bus.h"
#include "core/ini.h"
#include "core/msgcodes.h"
#include "document/objbool.h"
#include "document/object.h"
#include "geometry/container.h"
#include "geometry/contour.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "plot/toolcomp.h"
#include "render/out.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using testpools::layer_rings;

constexpr int DPI = 300;
constexpr int SIGN_DPI = 150;
constexpr double GRID = 0.01;
constexpr double RELATIVE = 1e-3;
// Loops smaller than this (mm^2) are slivers no tool cuts; both sides count
// the loops above it.
constexpr double COUNTED_LOOP = 1e-3;
// GEOS's mitre limit, and the corner angle whose cut lies where it puts
// the cut (1.5 times the distance from the corner point).
constexpr double MITRE = 1.5;
const double MITRE_ANGLE = 2 * std::asin(1 / MITRE) * 180 / M_PI;
// Without the corner rule every corner is mitred in full.
constexpr double FULL_MITRE = 1e6;

// A traced picture: its outlines (made into the rings GEOS takes, loops
// oriented, or as the tracer gave them), the same with the holes running
// as the outlines do, and their polygon. ccw: the outlines run
// counter-clockwise (a layer of that rule grows inwards by a positive
// distance).
struct Traced {
    std::string name;
    PathLayer* layer;
    PathLayer* unoriented;
    GEOSGeometry* polygon;
    bool ccw;
};

// How a loop runs, read as the offset reads it: a path whose ends lie up
// to 1 mm apart is closed (a traced loop whose last point stops 0.01 mm
// short of its first is a loop, not a line).
int loop_orientation(PointPool* p)
{
    const double offsets_closing = 1.0;
    return pool_orientation(p, &offsets_closing);
}

// The layer with every hole turned to run as the outlines do (clockwise,
// or counter-clockwise with ccw), as a tracer or an import that does not
// orient its loops hands them on.
PathLayer* holes_as_outlines(PathLayer* l, bool ccw)
{
    PathLayer* c = layr_clone(l);
    for (int i = 0; i < layr_pool_count(c); i++)
        if (loop_orientation(layr_pool(c, i)) == (ccw ? ORIENT_CW : ORIENT_CCW)) pool_reverse(layr_pool(c, i));
    return c;
}

// The distance GEOS buffers by for an offset with these flags: with the
// layer's own rule a positive distance grows a counter-clockwise outline
// inwards.
double geos_distance(int32_t flags, double d, bool ccw)
{
    return (flags & OFFS_ORIENT) || !ccw ? d : -d;
}

// What one result measured against GEOS's buffers: its loops' points (a
// later result with the same points is not measured again) and the
// numbers the test compares.
struct Measured {
    std::vector<std::vector<PathPoint>> loops;
    double a, b;  // areas
    int count;    // loops of the region the result encloses
};

std::vector<std::vector<PathPoint>> points_of(PathLayer* l)
{
    std::vector<std::vector<PathPoint>> out;
    for (int i = 0; i < layr_pool_count(l); i++)
        out.emplace_back(pool_points(layr_pool(l, i)), pool_points(layr_pool(l, i)) + pool_point_count(layr_pool(l, i)));
    return out;
}

bool same_points(const std::vector<std::vector<PathPoint>>& a, const std::vector<std::vector<PathPoint>>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i].size() != b[i].size()) return false;
        for (size_t k = 0; k < a[i].size(); k++)
            if (a[i][k].x != b[i][k].x || a[i][k].y != b[i][k].y) return false;
    }
    return true;
}

struct FlagSet {
    const char* caller;
    int32_t flags;
    bool mirrored;  // the distance negated, as for a mirrored object
};

const FlagSet flag_sets[] = {
    {"outer contour, object and pool booleans", OFFS_CORNERS, false},
    {"tool compensation", OFFS_CORNERS | OFFS_PLOTTER_DOTS, false},
    {"contour attribute, corner limit", OFFS_CORNERS | OFFS_ORIENT, false},
    {"contour attribute, corner limit, mirrored", OFFS_CORNERS | OFFS_ORIENT | OFFS_ORIENT_INVERT, true},
    {"contour attribute", 0, false},
    {"contour attribute, loop direction", OFFS_ORIENT, false},
};

const double distances[] = {0.2, 1.5, 3.0, -0.4, -1.5};

// The traced inputs and GEOS's buffers of them, made once for a suite.
class TracedInputs : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        ASSERT_GE(layr_init(), 0);
        geos_ = new GeosOracle;
        using namespace traced_shapes;
        const auto add = [](std::string name, PathLayer* l) {
            GEOSGeometry* g = oracle_ready(geos_->h(), &l);
            inputs_.push_back(Traced{std::move(name), l, holes_as_outlines(l, false), g, false});
        };
        // The logo and the lettering as large as a sign's: about 100 mm
        // wide, scanned at 150 dpi.
        const Picture ring = ring_picture(18, 12, DPI, 2, 40, 3);
        const Picture logo = star_logo_picture(2, 1, 30, 7);
        const Picture script = script_picture(2, 1, 30, 8);
        add("ring, our tracer", traced_layer(ring, DPI, 20, GRID));
        add("ring, potrace", potrace_layer(ring, DPI, GRID));
        add("star logo, our tracer", traced_layer(logo, SIGN_DPI, 0, GRID));
        add("star logo, potrace", potrace_layer(logo, SIGN_DPI, GRID));
        add("script, our tracer", traced_layer(script, SIGN_DPI, 0, GRID));
        add("script, potrace", potrace_layer(script, SIGN_DPI, GRID));
        // A sign with a star whose points come near its ring's hole, a
        // triangle in a triangular frame, block capitals and script, as
        // potrace traces it: its holes were judged as outlines where the
        // ray of their nesting level met the first segment of the
        // outline around them.
        PathLayer* sign = potrace_layer(sign_picture(2, {"DejaVu Sans"}, 2, 1, 30), SIGN_DPI, GRID);
        for (int i = 0; i < layr_pool_count(sign); i++) pool_drop_close_points(layr_pool(sign, i), 0.01);
        ASSERT_TRUE(rings_apart(geos_->h(), sign)) << "the traced sign's loops cross";
        inputs_.push_back(Traced{"sign, potrace as traced", sign, holes_as_outlines(sign, true),
                                 parity_polygon(geos_->h(), sign), true});
    }
    static void TearDownTestSuite()
    {
        for (auto& b : buffers_) geos_->free(b.second.g);
        buffers_.clear();
        for (Traced& t : inputs_) {
            geos_->free(t.polygon);
            layr_free(t.layer);
            layr_free(t.unoriented);
        }
        inputs_.clear();
        delete geos_;
        geos_ = nullptr;
        layr_exit();
        cairo_debug_reset_static_data();
        FcFini();
    }

    // GEOS's buffer of input i and the number of its loops, made once for
    // the suite.
    struct Buffer {
        GEOSGeometry* g;
        int loops;
    };
    static const Buffer& buffer(size_t i, double d, double mitre)
    {
        Buffer& b = buffers_[{i, d, mitre}];
        if (!b.g) {
            b.g = geos_->mitred_buffer(inputs_[i].polygon, d, mitre);
            b.loops = geos_->loops(b.g, COUNTED_LOOP);
        }
        return b;
    }

    // The result measured by `how` (given the region its loops enclose by
    // non-zero winding), or as a result with the same points was.
    template <class How>
    static const Measured& measure(PathLayer* res, std::vector<Measured>& seen, How how)
    {
        std::vector<std::vector<PathPoint>> pts = points_of(res);
        for (const Measured& m : seen)
            if (same_points(m.loops, pts)) return m;
        GEOSGeometry* ours = geos_->nonzero_region(layer_rings(res));
        Measured m{std::move(pts), 0, 0, geos_->loops(ours, COUNTED_LOOP)};
        how(ours, m);
        geos_->free(ours);
        seen.push_back(std::move(m));
        return seen.back();
    }

    static GeosOracle* geos_;
    static std::vector<Traced> inputs_;
    static std::map<std::tuple<size_t, double, double>, Buffer> buffers_;
};

GeosOracle* TracedInputs::geos_ = nullptr;
std::vector<Traced> TracedInputs::inputs_;
std::map<std::tuple<size_t, double, double>, TracedInputs::Buffer> TracedInputs::buffers_;

class LayerOffsets : public TracedInputs {};
class CutPathOffsets : public TracedInputs {};

TEST_F(LayerOffsets, EveryCallersFlagsGiveGeosBuffer)
{
    for (size_t i = 0; i < inputs_.size(); i++) {
        const Traced& t = inputs_[i];
        SCOPED_TRACE(t.name);
        ASSERT_GT(layr_pool_count(t.layer), 0);
        for (double d : distances) {
            SCOPED_TRACE("distance " + std::to_string(d));
            std::vector<Measured> seen[2];
            for (PathLayer* source : {t.layer, t.unoriented}) {
                SCOPED_TRACE(source == t.layer ? "loops as given" : "holes running as the outlines do");
                for (const FlagSet& f : flag_sets) {
                    SCOPED_TRACE(f.caller);
                    const bool corners = (f.flags & OFFS_CORNERS) != 0;
                    const Buffer& buf = buffer(i, geos_distance(f.flags, d, t.ccw), corners ? MITRE : FULL_MITRE);
                    const GEOSGeometry* want = buf.g;
                    OffsetParams req{f.flags | OFFS_FREE_SOURCE, layr_clone(source), f.mirrored ? -d : d,
                                     corners ? MITRE_ANGLE : 0, 0, 0, 0};
                    ASSERT_EQ(contour_offset_layer(&req), 0);
                    ASSERT_NE(req.layer, nullptr);
                    const Measured& m = measure(req.layer, seen[corners], [&](const GEOSGeometry* ours, Measured& r) {
                        r.a = geos_->area(ours);
                        r.b = geos_->xor_area(ours, want);
                    });
                    const double area = geos_->area(want);
                    EXPECT_NEAR(m.a, area, RELATIVE * area) << layr_pool_count(req.layer) << " loops";
                    EXPECT_LE(m.b, RELATIVE * area) << "symmetric difference";
                    EXPECT_EQ(m.count, buf.loops);
                    layr_free(req.layer);
                }
            }
        }
    }
}

// Tool compensation as the plot job runs it: each traced layer sent as
// one path between the path events, the distance set in the module.
class ToolCompensation {
  public:
    ToolCompensation()
    {
        EXPECT_EQ(init_app_record(), 0);
        EXPECT_EQ(ini_set_file((test_files::temp_root() + "/MORVEK7.INI").c_str()), 0);
        EXPECT_EQ(message_initModule(), 0);
        EXPECT_EQ(comp_init(), 0);
        comp_state()->comp_on = 1;
    }
    ~ToolCompensation()
    {
        comp_exit();
        message_cleanupModule();
        ini_close();
        app_free_record();
    }
    ToolCompensation(const ToolCompensation&) = delete;
    ToolCompensation& operator=(const ToolCompensation&) = delete;

    // The cut path of the layer (a new layer the caller frees).
    PathLayer* cut(PathLayer* layer, double d)
    {
        comp_state()->distance = d;
        PathLayer* sent = layr_clone(layer);
        OutputEventRecord rec{MSGREC_OUTPUT, int32_t(sizeof(OutputEventRecord)), nullptr, 0, sent, 0};
        bus_broadcast(EV_PLOT_PATH_BEGIN, &rec, 0);
        bus_broadcast(EV_PLOT_PATH_END, &rec, 0);
        EXPECT_NE(rec.layer, sent) << "the path went out uncompensated";
        if (rec.layer != sent) layr_free(sent);
        return rec.layer;
    }
};

// Tool compensation cuts what the plot job sends, the loops as they come:
// here with the holes running as the outlines do.
TEST_F(CutPathOffsets, ToolCompensationCutsGeosBuffer)
{
    ToolCompensation comp;
    // Corners sharper than 30 degrees are cut at 1.5 times the distance
    // (as GEOS's limit 1.5 cuts every corner below 83.6 degrees), blunter
    // ones mitred in full (as GEOS's limit 1 / sin 15 degrees leaves every
    // corner above 30 degrees).
    const double blunt = 1 / std::sin(15 * M_PI / 180);
    for (size_t i = 0; i < inputs_.size(); i++) {
        const Traced& t = inputs_[i];
        SCOPED_TRACE(t.name);
        for (double d : distances) {
            SCOPED_TRACE("distance " + std::to_string(d));
            const double g = geos_distance(OFFS_CORNERS | OFFS_PLOTTER_DOTS, d, t.ccw);
            const Buffer& cut_at = buffer(i, g, MITRE);
            const GEOSGeometry* a = cut_at.g;
            const GEOSGeometry* b = buffer(i, g, blunt).g;
            GEOSGeometry* both = GEOSIntersection_r(geos_->h(), a, b);
            GEOSGeometry* either = GEOSUnion_r(geos_->h(), a, b);
            std::vector<Measured> seen;
            {
                PathLayer* cut = comp.cut(t.unoriented, d);
                ASSERT_NE(cut, nullptr);
                const Measured& m = measure(cut, seen, [&](const GEOSGeometry* ours, Measured& r) {
                    GEOSGeometry* missed = GEOSDifference_r(geos_->h(), both, ours);
                    GEOSGeometry* extra = GEOSDifference_r(geos_->h(), ours, either);
                    r.a = geos_->area(missed);
                    r.b = geos_->area(extra);
                    geos_->free(missed);
                    geos_->free(extra);
                });
                const double area = geos_->area(a);
                EXPECT_LE(m.a, RELATIVE * area) << "of GEOS's buffer not cut out";
                EXPECT_LE(m.b, RELATIVE * area) << "cut beyond GEOS's buffer";
                EXPECT_EQ(m.count, cut_at.loops);
                layr_free(cut);
            }
            geos_->free(both);
            geos_->free(either);
        }
    }
}

// How an offset's loops, read by non-zero winding, stand against GEOS's
// buffer of the source region by `g`: with the corner rule at the angle of
// GEOS's mitre limit, or without it, the same area, a symmetric
// difference within a thousandth of it and as many loops; at 30 degrees
// between GEOS's buffers mitred at the two limits that bracket that rule
// (a sharp corner's cut is GEOS's at the one, a blunter corner's mitre
// GEOS's at the other). GEOS's buffer of one region is not one: it
// changes with the point each ring starts at and the way it runs (the
// same noisy outline offset by 13 mm with unlimited mitres: 2,463.9,
// 2,505.2 or 2,574.6 mm^2); where that spread is wider than the
// tolerance, the offset lies within it, with as many loops as one of
// those buffers.
void expect_geos_buffer(const GeosOracle& geos, PathLayer* result, const GEOSGeometry* region, double g, int32_t flags,
                        double limit)
{
    GEOSGeometry* ours = geos.nonzero_region(layer_rings(result));
    const bool bracket = (flags & OFFS_CORNERS) && limit != MITRE_ANGLE;
    const double mitres[] = {(flags & OFFS_CORNERS) ? MITRE : FULL_MITRE, 1 / std::sin(15 * M_PI / 180)};
    std::vector<GEOSGeometry*> buffers{geos.mitred_buffer(region, g, mitres[0])};
    if (bracket) buffers.push_back(geos.mitred_buffer(region, g, mitres[1]));
    const double area = geos.area(buffers[0]), tol = std::max(RELATIVE * area, COUNTED_LOOP);
    double missed = 0, extra = 0;
    // Ours against the buffers: covering all of them and within any.
    const auto measure = [&] {
        GEOSGeometry* both = GEOSGeom_clone_r(geos.h(), buffers[0]);
        GEOSGeometry* either = GEOSGeom_clone_r(geos.h(), buffers[0]);
        for (size_t i = 1; i < buffers.size(); i++) {
            GEOSGeometry* b = GEOSIntersection_r(geos.h(), both, buffers[i]);
            GEOSGeometry* e = GEOSUnion_r(geos.h(), either, buffers[i]);
            geos.free(both);
            geos.free(either);
            both = b;
            either = e;
        }
        GEOSGeometry* m = GEOSDifference_r(geos.h(), both, ours);
        GEOSGeometry* x = GEOSDifference_r(geos.h(), ours, either);
        missed = geos.area(m);
        extra = geos.area(x);
        for (GEOSGeometry* y : {both, either, m, x}) geos.free(y);
    };
    measure();
    // Where ours differs, GEOS's own buffers of the region drawn from
    // other points of its rings and the other way round count as well:
    // where their spread is wider than the tolerance (sharp corners whose
    // mitres come and go with the inward corners GEOS drops first), ours
    // must lie within it.
    bool spread = false;
    if (missed > tol || extra > tol) {
        for (double share : {0.0, 1 / 3.0, 2 / 3.0})
            for (bool reversed : {false, true}) {
                if (share == 0 && !reversed) continue;
                GEOSGeometry* r = geos.redrawn(region, share, reversed);
                for (int i = 0; i < (bracket ? 2 : 1); i++) {
                    GEOSGeometry* b = geos.mitred_buffer(r, g, mitres[i]);
                    spread = spread || std::fabs(geos.area(b) - area) > tol;
                    buffers.push_back(b);
                }
                geos.free(r);
            }
        measure();
    }
    // Still apart: GEOS drops the points of a ring that lie within a
    // hundredth of the distance of the line past them before it offsets
    // it, which at a distance of many segments changes which corners send
    // mitres (a line of lettering 66 mm high offset by 31 mm: 45,748.5
    // mm^2 by GEOS, 47,679.8 by the definition). There the offset lies
    // between GEOS's buffer, taken ring by ring or whole, and the offset
    // of the rings exactly as given (every side's band and every corner's
    // mitre or cut, united by GEOS), with as many loops as one of them.
    GEOSGeometry* exact = nullptr;
    if (missed > tol || extra > tol) {
        const double cut = (flags & OFFS_CORNERS) ? (limit != 0 ? limit : 30) * M_PI / 180 : 0;
        exact = geos.exact_offset(region, g, cut);
        buffers.push_back(geos.whole_buffer(region, g, mitres[0]));
        const auto between = [&](const GEOSGeometry* b) {
            if (!exact || !b) return std::make_pair(missed, extra);
            GEOSGeometry* both = GEOSIntersection_r(geos.h(), b, exact);
            GEOSGeometry* either = GEOSUnion_r(geos.h(), b, exact);
            GEOSGeometry* m = both ? GEOSDifference_r(geos.h(), both, ours) : nullptr;
            GEOSGeometry* x = either ? GEOSDifference_r(geos.h(), ours, either) : nullptr;
            if (!m || !x) {
                for (GEOSGeometry* y : {both, either, m, x}) geos.free(y);
                return std::make_pair(missed, extra);
            }
            const double mm = geos.area(m), xx = geos.area(x);
            for (GEOSGeometry* y : {both, either, m, x}) geos.free(y);
            return std::make_pair(mm, xx);
        };
        for (const GEOSGeometry* b : {buffers[0], buffers.back()}) {
            const auto [mm, xx] = between(b);
            if (std::max(mm, xx) < std::max(missed, extra)) {
                missed = mm;
                extra = xx;
            }
        }
    }
    EXPECT_LE(missed, tol) << "of GEOS's buffer (area " << area << ") not covered";
    EXPECT_LE(extra, tol) << "covered beyond GEOS's buffer (area " << area << ")";
    if (!bracket) {
        // As many loops as GEOS's buffer, or as one of its others (taken
        // whole, two loops that meet at a point may come apart), or as the
        // offset of the rings as given.
        const int n = geos.loops(ours, COUNTED_LOOP), want = geos.loops(buffers[0], COUNTED_LOOP);
        bool any = n == want;
        if (!any) {
            if (!exact) {
                buffers.push_back(geos.whole_buffer(region, g, mitres[0]));
                any = buffers.back() && n == geos.loops(buffers.back(), COUNTED_LOOP);
            }
            for (size_t i = 1; (spread || exact) && !any && i < buffers.size(); i++)
                any = buffers[i] && n == geos.loops(buffers[i], COUNTED_LOOP);
            if (exact && !any) any = n == geos.loops(exact, COUNTED_LOOP);
        }
        EXPECT_TRUE(any) << "loops: " << n << ", GEOS's buffer " << want;
    }
    geos.free(exact);
    geos.free(ours);
    for (GEOSGeometry* b : buffers) geos.free(b);
}

// The offset of a copy of the layer by the request (the layer stays the
// caller's); null when the engine failed.
PathLayer* offset_of(PathLayer* layer, int32_t flags, double d, double limit)
{
    OffsetParams req{flags | OFFS_FREE_SOURCE, layr_clone(layer), d, limit, 0, 0, 0};
    EXPECT_EQ(contour_offset_layer(&req), 0);
    return req.layer;
}

// A circle of n points, clockwise from the angle `from` (radians).
testpools::Pts circle(double r, int n, double from)
{
    testpools::Pts out;
    for (int i = 0; i <= n; i++)
        out.push_back({r * std::cos(from - 2 * M_PI * i / n), r * std::sin(from - 2 * M_PI * i / n)});
    return out;
}

class DrawnOffsets : public testpools::LayerModuleTest {
  protected:
    GeosOracle geos_;
};

// An outline and its hole, both clockwise (holes as a tracer hands them
// on), the hole's first point straight below the outline's first segment:
// the nesting level's ray from that point meets the outline only in that
// segment, which the ray of a pool closed from its second point passes
// over, so the hole counted as an outline. For every caller's flags and
// both ways the offset is GEOS's buffer of the ring.
TEST_F(DrawnOffsets, HoleBelowTheOutlinesFirstSegment)
{
    const testpools::Rings rings{circle(20, 100, M_PI / 2), circle(8, 64, std::acos(0.6 / 8))};
    PathLayer* layer = testpools::make_layer(rings);
    GEOSGeometry* region = geos_.parity_region(rings);
    for (double d : {1.5, -1.5})
        for (const FlagSet& f : flag_sets) {
            SCOPED_TRACE(std::string(f.caller) + ", distance " + std::to_string(d));
            const double limit = (f.flags & OFFS_CORNERS) ? MITRE_ANGLE : 0;
            PathLayer* res = offset_of(layer, f.flags, f.mirrored ? -d : d, limit);
            ASSERT_NE(res, nullptr);
            expect_geos_buffer(geos_, res, region, d, f.flags, limit);
            layr_free(res);
        }
    geos_.free(region);
    layr_free(layer);
}

// The top of a letter h's serif and its stem (potrace's points of
// DejaVu Serif at 7 mm, ten corners), counter-clockwise as a mirrored
// object's outline runs, offset inwards by 0.2 mm: two offset segments of
// the collapsing serif run along one another with their ends two digits
// apart in the last place, the search for crossings passed them by as
// boxes that do not meet, and the loop that did not close was dropped:
// the whole letter went.
TEST_F(DrawnOffsets, CollapsingSerifKeepsItsLetter)
{
    const testpools::Rings rings{{{16.52, 10.57},
                                  {16.76, 10.41},
                                  {16.82, 10.41},
                                  {16.86, 10.4},
                                  {17.75, 6.75},
                                  {17.64, 10.52},
                                  {17.55, 10.65},
                                  {16.9, 10.82},
                                  {16.83, 10.81},
                                  {16.76, 10.81},
                                  {16.52, 10.57}}};
    PathLayer* layer = testpools::make_layer(rings);
    GEOSGeometry* region = geos_.parity_region(rings);
    for (int32_t flags : {int32_t(0), int32_t(OFFS_CORNERS), int32_t(OFFS_CORNERS | OFFS_PLOTTER_DOTS)}) {
        SCOPED_TRACE(flags);
        const double limit = (flags & OFFS_CORNERS) ? MITRE_ANGLE : 0;
        PathLayer* res = offset_of(layer, flags, 0.2, limit);
        ASSERT_NE(res, nullptr);
        expect_geos_buffer(geos_, res, region, -0.2, flags, limit);
        layr_free(res);
    }
    geos_.free(region);
    layr_free(layer);
}

// The rings of a file of x y pairs (millimetres), one ring a line.
testpools::Rings read_rings(const std::string& path)
{
    testpools::Rings out;
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return out;
    testpools::Pts ring;
    double x, y;
    int c = 0;
    while (c != EOF) {
        if (std::fscanf(f, "%lf %lf", &x, &y) == 2) ring.push_back({x, y});
        while ((c = std::fgetc(f)) == ' ' || c == '\t') {
        }
        if (c == '\n' || c == EOF) {
            if (!ring.empty()) out.push_back(ring);
            ring.clear();
        } else {
            std::ungetc(c, f);
        }
    }
    std::fclose(f);
    return out;
}

// The loops of a result that enclose less than a sliver's area.
int slivers(PathLayer* res)
{
    int n = 0;
    for (int i = 0; i < layr_pool_count(res); i++) {
        double a = 0;
        pool_area(layr_pool(res, i), &a);
        n += std::fabs(a) < COUNTED_LOOP;
    }
    return n;
}

// The outline of the layer as an object's offset by d (its loops united
// afterwards), as a new layer.
PathLayer* object_offset(PathLayer* layer, double d)
{
    DocObject obj{};
    obj.type = OBJ_VECTOR;
    obj.flags = OBJF_OUTLINE;
    obj.outline = cnta_new(1);
    PathLayer* l = layr_clone(layer);
    cnta_append_layer(obj.outline, &l);
    EXPECT_EQ(poly_offset_object(&obj, d), 0);
    PathLayer* out = layr_clone(cnta_layer(obj.outline, 0));
    cnta_free(obj.outline);
    return out;
}

// A speck of a tracing made valid: three points 0.01 mm apart, closed by
// the tolerance, folded back onto itself (2.5e-5 mm^2), and the same
// shape 10 and 30 times larger. Alone and beside a square, its loops run
// either way, with every caller's flags, offset inwards further than a
// disc of its area reaches: it has no contour, and the square's is
// GEOS's. The cuts of its folded corners left a piece of 0.13 mm^2 a
// millimetre beside the speck; the larger ones left their offset lines
// crossed into a triangle of their own.
// The speck, `scale` times its size, clockwise.
testpools::Pts speck(double scale)
{
    return {{14.78, 9.48}, {14.78 + 0.01 * scale, 9.48 + 0.01 * scale}, {14.78 + 0.005 * scale, 9.48}};
}

TEST_F(DrawnOffsets, SpeckOfNoAreaHasNoInwardContour)
{
    const testpools::Pts square{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
    for (double scale : {1.0, 10.0, 30.0})
        for (const testpools::Rings& given : {testpools::Rings{speck(scale)}, testpools::Rings{square, speck(scale)}})
            for (bool ccw : {false, true})
                for (const FlagSet& f : flag_sets)
                    for (double size : {0.2, 1.414}) {
                        SCOPED_TRACE(std::string(f.caller) + ", speck " + std::to_string(scale) + " times" +
                                     (given.size() > 1 ? ", beside a square" : ", alone") +
                                     (ccw ? ", counter-clockwise" : ", clockwise") + ", distance " +
                                     std::to_string(size));
                        testpools::Rings rings = given;
                        for (testpools::Pts& r : rings)
                            if (ccw) std::reverse(r.begin(), r.end());
                        PathLayer* layer = testpools::make_layer(rings);
                        GEOSGeometry* region = geos_.parity_region(rings);
                        // Inwards: the distance whose GEOS buffer is -size.
                        const double d = ccw && !(f.flags & OFFS_ORIENT) ? size : -size;
                        const double limit = (f.flags & OFFS_CORNERS) ? 30 : 0;
                        PathLayer* res = offset_of(layer, f.flags, f.mirrored ? -d : d, limit);
                        ASSERT_NE(res, nullptr);
                        expect_geos_buffer(geos_, res, region, geos_distance(f.flags, d, ccw), f.flags, limit);
                        geos_.free(region);
                        layr_free(res);
                        layr_free(layer);
                    }
}

// The outer outline of a traced ring as potrace's flattened output gives
// it (960 points, segments 0.01 to 0.79 mm, median 0.07 mm, clockwise).
// From ten times its median segment on, its offset line sweeps over many
// small concavities, whose loops the trimming must join rightly (a chord
// across the top of the ring would cut a wedge of some 215 mm^2 off it at
// +1.5 mm). As a path of a layer with the corner rule at GEOS's mitre limit, every offset is
// GEOS's mitred buffer of the ring in as many loops; at 30 degrees, as an
// object and as tool compensation's cut path it lies between GEOS's
// buffers mitred at the limits that bracket that rule; none has a sliver.
TEST_F(DrawnOffsets, FinelyTracedRingAtDistancesBeyondItsSegments)
{
    const testpools::Rings rings = read_rings(std::string(MORVEK_TEST_DATA) + "/offset/traced-ring.rings");
    ASSERT_EQ(rings.size(), 1u);
    ASSERT_EQ(rings[0].size(), 960u);
    PathLayer* layer = testpools::make_layer(rings);
    testpools::Rings back = rings;
    std::reverse(back[0].begin(), back[0].end());
    PathLayer* reversed = testpools::make_layer(back);
    GEOSGeometry* region = geos_.parity_region(rings);
    ToolCompensation comp;
    for (double d : {0.2, 1.0, 1.5, 3.0, 5.0, -0.4, -1.5, -3.0}) {
        SCOPED_TRACE("distance " + std::to_string(d));
        for (double limit : {MITRE_ANGLE, 30.0}) {
            SCOPED_TRACE("layer, corner limit " + std::to_string(limit));
            PathLayer* res = offset_of(layer, OFFS_CORNERS, d, limit);
            ASSERT_NE(res, nullptr);
            expect_geos_buffer(geos_, res, region, d, OFFS_CORNERS, limit);
            EXPECT_EQ(slivers(res), 0);
            layr_free(res);
        }
        {
            SCOPED_TRACE("object");
            PathLayer* res = object_offset(layer, d);
            expect_geos_buffer(geos_, res, region, d, OFFS_CORNERS, 30);
            EXPECT_EQ(slivers(res), 0);
            layr_free(res);
        }
        {
            // Its loops run by the rule of the path: counter-clockwise.
            SCOPED_TRACE("object, the ring run the other way round");
            PathLayer* res = object_offset(reversed, d);
            expect_geos_buffer(geos_, res, region, geos_distance(OFFS_CORNERS, d, true), OFFS_CORNERS, 30);
            EXPECT_EQ(slivers(res), 0);
            layr_free(res);
        }
        {
            SCOPED_TRACE("tool compensation");
            PathLayer* res = comp.cut(layer, d);
            ASSERT_NE(res, nullptr);
            expect_geos_buffer(geos_, res, region, d, OFFS_CORNERS, 30);
            EXPECT_EQ(slivers(res), 0);
            layr_free(res);
        }
    }
    geos_.free(region);
    layr_free(layer);
    layr_free(reversed);
}

// Traced pictures drawn from seeds: signs (a ring with a star, a triangle
// in a frame, capitals with digits in an installed font, script) and
// lines of lettering in the installed fonts at several sizes, weights and
// slants, blurred and noisy; traced by our tracer and by potrace, taken
// as traced where the loops neither cross nor meet, else as the rings GEOS
// takes; their loops run by the plain rule, the mirrored one, all one way
// round, or (with the loop direction option) each either way; each offset
// with a caller's flags at two distances, against GEOS's buffer. The run
// takes seeds 0 to 7 (10-20 s in the sanitizer build); MORVEK_OFFSET_SWEEP=first:end takes
// another range, for a broad search by hand.
class OffsetSweep : public testpools::LayerModuleTest {
  protected:
    static void TearDownTestSuite()
    {
        cairo_debug_reset_static_data();
        FcFini();
    }
    GeosOracle geos_;
};

// The picture of seed k and its name.
vec_judge::Picture sweep_picture(unsigned k, const std::vector<std::string>& fonts, std::string* name)
{
    std::mt19937 rng(k);
    if (k % 2 == 0) {
        *name = "sign " + std::to_string(k);
        return traced_shapes::sign_picture(k, fonts, 2, 1, 30);
    }
    static const char* const texts[] = {"Schilder 2025", "ABC 123",      "Quartz & Jog 7", "efficient %@",
                                        "MORVEK 48",     "Beschriftung", "W8 ZX 0"};
    const std::string font = fonts.empty() ? "DejaVu Sans" : fonts[rng() % fonts.size()];
    const bool bold = rng() % 2, italic = rng() % 3 == 0;
    const double size = 24 + rng() % 56;
    const char* text = texts[rng() % 7];
    *name = std::string(text) + " in " + font + (bold ? " bold" : "") + (italic ? " italic" : "") + " at " +
            std::to_string(int(size)) + " px";
    return traced_shapes::lettering_picture(font, bold, italic, size, text, 1, 20, k);
}

// Each pool's nesting depth among the others (the loops neither cross nor
// meet, so any point of a loop tells).
std::vector<int> depths(PathLayer* l)
{
    const testpools::Rings rs = layer_rings(l);
    std::vector<int> out(rs.size(), 0);
    for (size_t i = 0; i < rs.size(); i++)
        for (size_t j = 0; j < rs.size(); j++)
            if (j != i && rings_parity_inside(testpools::Rings{rs[j]}, rs[i][0].first, rs[i][0].second)) out[i]++;
    return out;
}

// Offsets the layer twice as its callers give it: its loops run by the
// plain rule, the mirrored one, all one way round, or (with the loop
// direction option) each either way; each time with a caller's flags and
// corner limit at two distances drawn by `distance`, against GEOS's buffer
// of the region.
template <class Distance>
void offset_variants(const GeosOracle& geos, PathLayer* layer, const GEOSGeometry* region, std::mt19937& rng,
                     Distance distance)
{
    const std::vector<int> depth = depths(layer);
    for (int variant = 0; variant < 2; variant++) {
        // 0 plain rule, 1 mirrored, 2 all clockwise, 3 all counter-
        // clockwise, 4 each loop either way (with the direction option).
        const int how = int(rng() % 5);
        const FlagSet& f = how == 4 ? flag_sets[2 + rng() % 2] : flag_sets[rng() % 6];
        const double limit = (f.flags & OFFS_CORNERS) ? (rng() % 2 ? MITRE_ANGLE : 30) : 0;
        PathLayer* given = layr_clone(layer);
        for (int i = 0; i < layr_pool_count(given); i++) {
            const bool outline = depth[size_t(i)] % 2 == 0;
            const bool ccw = how < 2 ? outline == (how == 1) : how < 4 ? how == 3 : rng() % 2 == 1;
            PointPool* p = layr_pool(given, i);
            if ((loop_orientation(p) == ORIENT_CCW) != ccw) pool_reverse(p);
        }
        for (int n = 0; n < 2; n++) {
            const double d = distance();
            SCOPED_TRACE(std::string(f.caller) + ", loops run " + std::to_string(how) + ", limit " +
                         std::to_string(limit) + ", distance " + std::to_string(d));
            PathLayer* res = offset_of(given, f.flags, f.mirrored ? -d : d, limit);
            ASSERT_NE(res, nullptr);
            expect_geos_buffer(geos, res, region, geos_distance(f.flags, d, how == 1 || how == 3), f.flags, limit);
            layr_free(res);
        }
        layr_free(given);
    }
}

// The range of seeds a sweep takes: first to end, or as the variable
// names them (first:end) for a broad search by hand.
void sweep_range(const char* variable, unsigned* first, unsigned* end)
{
    if (const char* range = std::getenv(variable)) {
        ASSERT_EQ(std::sscanf(range, "%u:%u", first, end), 2) << variable << " is first:end";
    }
}

TEST_F(OffsetSweep, TracedPicturesAgreeWithGeos)
{
    using namespace traced_shapes;
    const std::vector<std::string> fonts = installed_families();
    const double sweep_distances[] = {0.2, 0.5, 1.5, 3.0, -0.2, -0.4, -1.0, -1.5};
    unsigned first = 0, end = 8;
    sweep_range("MORVEK_OFFSET_SWEEP", &first, &end);
    for (unsigned k = first; k < end; k++) {
        std::string name;
        const vec_judge::Picture pic = sweep_picture(k, fonts, &name);
        const bool ours = k / 2 % 2 == 0;
        PathLayer* layer = ours ? traced_layer(pic, SIGN_DPI, 0, GRID) : potrace_layer(pic, SIGN_DPI, GRID);
        for (int i = 0; i < layr_pool_count(layer); i++) pool_drop_close_points(layr_pool(layer, i), 0.01);
        const bool as_traced = rings_apart(geos_.h(), layer);
        GEOSGeometry* region = as_traced ? parity_polygon(geos_.h(), layer) : oracle_ready(geos_.h(), &layer);
        SCOPED_TRACE(name + (ours ? ", our tracer" : ", potrace") + (as_traced ? ", as traced" : ", made valid"));
        std::mt19937 rng(1000 + k);
        offset_variants(geos_, layer, region, rng, [&] { return sweep_distances[rng() % 8]; });
        geos_.free(region);
        layr_free(layer);
    }
}

// A line of lettering in a font family, `cap` mm high, its outlines
// flattened by cairo within `tolerance` mm (y up).
PathLayer* flat_lettering(const std::string& family, bool bold, bool italic, double cap, const char* text,
                          double tolerance)
{
    cairo_surface_t* s = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr);
    cairo_t* cr = cairo_create(s);
    cairo_select_font_face(cr, family.c_str(), italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, cap / 0.7);
    cairo_set_tolerance(cr, tolerance);
    cairo_move_to(cr, 0, 0);
    cairo_text_path(cr, text);
    cairo_path_t* path = cairo_copy_path_flat(cr);
    PathLayer* out = layr_new(16);
    std::vector<PathPoint> ring;
    const auto finish = [&] {
        if (ring.size() > 2) traced_shapes::append_rounded(out, ring, 0);
        ring.clear();
    };
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t& h = path->data[i];
        if (h.header.type == CAIRO_PATH_MOVE_TO) finish();
        if (h.header.type == CAIRO_PATH_MOVE_TO || h.header.type == CAIRO_PATH_LINE_TO)
            ring.push_back({PT_LINE, path->data[i + 1].point.x, -path->data[i + 1].point.y});
        if (h.header.type == CAIRO_PATH_CLOSE_PATH && !ring.empty()) {
            ring.push_back(ring.front());
            finish();
        }
    }
    finish();
    cairo_path_destroy(path);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    layr_update_bbox(out);
    return out;
}

// A closed outline round a centre, clockwise: its radius a random sum of
// waves, a point every `step` mm along it, each moved in or out by noise
// of up to `noise` mm.
testpools::Pts noisy_outline(std::mt19937& rng, double cx, double cy, double radius, double step, double noise)
{
    std::uniform_real_distribution<double> unit(0, 1);
    struct Wave {
        int k;
        double amp, phase;
    };
    std::vector<Wave> waves;
    for (int w = 0; w < 4; w++) {
        const int k = 2 + int(rng() % 40);
        waves.push_back({k, radius * 0.3 * unit(rng) / std::sqrt(double(k)), 2 * M_PI * unit(rng)});
    }
    const int n = std::max(16, int(2 * M_PI * radius / step));
    testpools::Pts out;
    for (int i = 0; i < n; i++) {
        const double t = -2 * M_PI * i / n;
        double r = radius + noise * (2 * unit(rng) - 1);
        for (const Wave& w : waves) r += w.amp * std::sin(w.k * t + w.phase);
        r = std::max(r, radius * 0.1);
        out.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
    }
    return testpools::closed(out);
}

// A finely drawn outline of seed k and its name: a picture scanned at 600
// or 1200 dpi, traced by potrace or by our tracer and flattened in steps
// of 0.01 to 0.1 mm; lettering 40 to 150 mm high in an installed font,
// flattened within a ten-thousandth of a millimetre; or outlines of many
// short segments with noise (0.02 to 0.1 mm apart), alone or with a hole.
PathLayer* fine_outline(unsigned k, const std::vector<std::string>& fonts, std::string* name)
{
    using namespace traced_shapes;
    std::mt19937 rng(k);
    const int dpi = rng() % 2 ? 1200 : 600;
    const double scale = dpi / 300.0;
    switch (k % 4) {
    case 0:
    case 1: {
        const vec_judge::Picture pic = k % 8 < 2   ? ring_picture(18, 12, dpi, 2, 30, k)
                                       : k % 8 < 4 ? star_logo_picture(scale, 2, 30, k)
                                       : k % 8 < 6 ? sign_picture(k, fonts, scale * 0.75, 2, 30)
                                                   : script_picture(scale, 2, 30, k);
        const bool ours = k % 4 == 1;
        *name = std::string(k % 8 < 2   ? "ring"
                            : k % 8 < 4 ? "star logo"
                            : k % 8 < 6 ? "sign"
                                        : "script") +
                " at " + std::to_string(dpi) + " dpi, " + (ours ? "our tracer" : "potrace");
        return ours ? traced_layer(pic, dpi, 0, GRID, 16) : potrace_layer(pic, dpi, GRID, dpi / 75);
    }
    case 2: {
        static const char* const texts[] = {"Rg&8", "Kontur 45", "bohemian", "SAW", "%@wy"};
        const std::string font = fonts.empty() ? "DejaVu Sans" : fonts[rng() % fonts.size()];
        const bool bold = rng() % 2, italic = rng() % 3 == 0;
        const double cap = 40 + rng() % 110;
        const char* text = texts[rng() % 5];
        *name = std::string(text) + " in " + font + (bold ? " bold" : "") + (italic ? " italic" : "") + " " +
                std::to_string(int(cap)) + " mm high";
        return flat_lettering(font, bold, italic, cap, text, 1e-4);
    }
    default: {
        std::uniform_real_distribution<double> unit(0, 1);
        const double radius = 10 + 20 * unit(rng), step = 0.02 + 0.08 * unit(rng), noise = step * unit(rng);
        testpools::Rings rings{noisy_outline(rng, 0, 0, radius, step, noise)};
        const bool hole = rng() % 2;
        if (hole) {
            testpools::Pts h = noisy_outline(rng, 0, 0, radius * 0.2, step, noise);
            std::reverse(h.begin(), h.end());
            rings.push_back(h);
        }
        *name = "noisy outline " + std::to_string(int(radius)) + " mm" + (hole ? " with a hole" : "") + ", step " +
                std::to_string(step) + ", noise " + std::to_string(noise);
        return testpools::make_layer(rings);
    }
    }
}

// The median length of the segments of a layer's pools.
double median_segment(PathLayer* l)
{
    std::vector<double> len;
    for (int i = 0; i < layr_pool_count(l); i++) {
        const PathPoint* p = pool_points(layr_pool(l, i));
        for (int k = 1; k < pool_point_count(layr_pool(l, i)); k++)
            len.push_back(std::hypot(p[k].x - p[k - 1].x, p[k].y - p[k - 1].y));
    }
    if (len.empty()) return 0;
    std::nth_element(len.begin(), len.begin() + long(len.size() / 2), len.end());
    return len[len.size() / 2];
}

// Outlines drawn finely, as potrace's flattened output, a carefully
// exported drawing or a finely flattened font gives them (see
// fine_outline), offset at 10 and 100 times their median segment either
// way: the offset lines sweep over many small concavities. Each as the
// callers give it (see offset_variants), against GEOS's buffer. The run
// takes one seed of each kind, a noisy outline whose sharp corners
// GEOS's buffer gives differently by where its ring starts (seed 75), a
// potrace sign whose loop stops 0.01 mm short of its first point (380),
// one with two loops that meet at a point (52) and a traced ring whose
// tool compensation inwards once lost its whole cut where the offset
// lines of a pixel edge's steps ran along each other (545);
// MORVEK_FINE_OFFSET_SWEEP=first:end takes a range instead, for a broad
// search by hand.
TEST_F(OffsetSweep, FinelyDrawnOutlinesAgreeWithGeos)
{
    using namespace traced_shapes;
    const std::vector<std::string> fonts = installed_families();
    std::vector<unsigned> seeds{0, 50, 51, 52, 53, 75, 380, 545};
    if (std::getenv("MORVEK_FINE_OFFSET_SWEEP")) {
        unsigned first = 0, end = 0;
        sweep_range("MORVEK_FINE_OFFSET_SWEEP", &first, &end);
        seeds.clear();
        for (unsigned k = first; k < end; k++) seeds.push_back(k);
    }
    for (unsigned k : seeds) {
        std::string name;
        PathLayer* layer = fine_outline(k, fonts, &name);
        for (int i = 0; i < layr_pool_count(layer); i++) pool_drop_close_points(layr_pool(layer, i), 0.01);
        const bool as_given = rings_apart(geos_.h(), layer);
        GEOSGeometry* region = as_given ? parity_polygon(geos_.h(), layer) : oracle_ready(geos_.h(), &layer);
        const double m = median_segment(layer);
        SCOPED_TRACE(name + (as_given ? ", as drawn" : ", made valid") + ", seed " + std::to_string(k) +
                     ", median segment " + std::to_string(m));
        ASSERT_GT(layr_pool_count(layer), 0);
        std::mt19937 rng(2000 + k);
        const double factors[] = {10, 100, -10, -100};
        offset_variants(geos_, layer, region, rng, [&] { return m * factors[rng() % 4]; });
        geos_.free(region);
        layr_free(layer);
    }
}

}  // namespace
