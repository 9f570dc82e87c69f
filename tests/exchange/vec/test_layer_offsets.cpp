// The layer offset as its callers take it, on traced outlines: a noisy
// ring, a logo with a star in a ring and a triangle, and script lettering
// with a letter nested in another, each traced by our tracer and by
// potrace, with its loops oriented and with its holes running as its
// outlines do. For every set of flags the program's callers pass, the loops
// that come back, read by non-zero winding (as a cutter follows them and
// a renderer fills them), are GEOS's mitred buffer of the outlines: the
// same area, a symmetric difference within a thousandth of it, and as
// many loops. Tool compensation's cut path (its own corner limit of 30
// degrees), on the loops as they come, lies between GEOS's buffers
// mitred at the two limits that bracket that rule.
#include "../../support/geos_oracle.h"
#include "../../support/pools.h"
#include "../../support/traced_shapes.h"

#include "../../support/temp_dir.h"

#include "core/appinfo.h"
#include "core/bus.h"
#include "core/ini.h"
#include "core/msgcodes.h"
#include "geometry/contour.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "plot/toolcomp.h"
#include "render/out.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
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

// A traced picture: its outlines made into the rings GEOS takes (loops
// oriented), the same with the holes running as the outlines do, and
// their polygon.
struct Traced {
    std::string name;
    PathLayer* layer;
    PathLayer* unoriented;
    GEOSGeometry* polygon;
};

// The layer with every hole turned to run as the outlines do (clockwise),
// as a tracer or an import that does not orient its loops hands them on.
// The holes of the rings GEOS takes are the loops that run
// counter-clockwise.
PathLayer* holes_clockwise(PathLayer* l)
{
    PathLayer* c = layr_clone(l);
    for (int i = 0; i < layr_pool_count(c); i++)
        if (pool_orientation(layr_pool(c, i), nullptr) == ORIENT_CCW) pool_reverse(layr_pool(c, i));
    return c;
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
            inputs_.push_back(Traced{std::move(name), l, holes_clockwise(l), g});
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
            b.g = GEOSBufferWithStyle_r(geos_->h(), inputs_[i].polygon, d, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, mitre);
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
                SCOPED_TRACE(source == t.layer ? "loops oriented" : "holes clockwise");
                for (const FlagSet& f : flag_sets) {
                    SCOPED_TRACE(f.caller);
                    const bool corners = (f.flags & OFFS_CORNERS) != 0;
                    const Buffer& buf = buffer(i, d, corners ? MITRE : FULL_MITRE);
                    const GEOSGeometry* want = buf.g;
                    OffsetParams req{f.flags | OFFS_FREE_SOURCE, layr_clone(source), f.mirrored ? -d : d,
                                     corners ? MITRE_ANGLE : 0, 0};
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
            const Buffer& cut_at = buffer(i, d, MITRE);
            const GEOSGeometry* a = cut_at.g;
            const GEOSGeometry* b = buffer(i, d, blunt).g;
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

}  // namespace
