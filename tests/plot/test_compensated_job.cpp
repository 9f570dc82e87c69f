// A whole job with tool compensation and loop control on, from the plot
// job runner to a network plotter on 127.0.0.1: the HPGL is read back by
// hp2xx, and every smooth closed path cut is compared with GEOS's buffer
// of its source by the distance (Hausdorff distance), open paths and dots
// with their sources; the holes of an object are cut before its outline.
#include "core/settings.h"
#include "geometry/flatten.h"
#include "plot/plotgroup.h"
#include "plot/toolcomp.h"
#include "plotjob_fixture.h"
#include "tcp_listener.h"
#include "../support/geos_oracle.h"
#include "../support/hp2xx.h"

#include <cmath>
#include <map>

namespace {

using hp2xx::Path;
using hp2xx::Pt;

constexpr double RES = 100;       // plotter units per millimetre
constexpr double DISTANCE = 1.0;  // the compensation (mm)
constexpr double HAUSDORFF_LIMIT = 0.05;

const char* const CUTTER = "CMDLANGUAGE=1\nRESOLUTION=100\nQUALFAKT=0.1\nSTRINIT=\"IN;\"\nSTREND=\"SP0;\"\n"
                           "STRABORT=\"AB;\"\nSTRPENUP=\"PU;\"\nSTRPENDOWN=\"PD;\"\nXOFFSET=0\nYOFFSET=0\n"
                           "TIMEOUT=50\nPORTTYPE=5\n";

// A circle of two three-point arcs, clockwise (left, top, right) or the
// other way round.
PointPool* circle(double cx, double cy, double r, bool clockwise)
{
    const double s = clockwise ? 1 : -1;
    return PlotOutTest::path({{PT_MOVE, cx - r, cy},
                              {PT_ARC_MID, cx, cy + s * r},
                              {PT_ARC_END, cx + r, cy},
                              {PT_ARC_MID, cx, cy - s * r},
                              {PT_ARC_END, cx - r, cy}});
}

// A closed spline loop on an ellipse.
PointPool* ellipse(double cx, double cy, double rx, double ry, int n)
{
    PointPool* p = pool_new(n + 1);
    for (int k = 0; k <= n; ++k) {
        const double a = 2 * M_PI * (k % n) / n;
        const int32_t code = k == 0 ? PT_MOVE : k == n ? PT_LINE : k == 1 ? PT_SPLINE_CLOSED : PT_SPLINE;
        const PathPoint q{code, cx + rx * std::cos(a), cy + ry * std::sin(a)};
        pool_append_point(p, &q);
    }
    return p;
}

GEOSGeometry* line_of(const GeosOracle& g, const std::vector<Pt>& pts)
{
    GEOSCoordSequence* cs = GEOSCoordSeq_create_r(g.h(), unsigned(pts.size()), 2);
    for (unsigned i = 0; i < pts.size(); ++i) GEOSCoordSeq_setXY_r(g.h(), cs, i, pts[i].x, pts[i].y);
    return GEOSGeom_createLineString_r(g.h(), cs);
}

// GEOS 3.11 measures the Hausdorff distance to a linear ring wrongly: the
// rings of the buffers are compared as lines.
GEOSGeometry* ring_line(const GeosOracle& g, const GEOSGeometry* ring)
{
    return GEOSGeom_createLineString_r(g.h(), GEOSCoordSeq_clone_r(g.h(), GEOSGeom_getCoordSeq_r(g.h(), ring)));
}

GEOSGeometry* ring_of(const GeosOracle& g, std::vector<Pt> pts)
{
    if (pts.front().x != pts.back().x || pts.front().y != pts.back().y) pts.push_back(pts.front());
    GEOSCoordSequence* cs = GEOSCoordSeq_create_r(g.h(), unsigned(pts.size()), 2);
    for (unsigned i = 0; i < pts.size(); ++i) GEOSCoordSeq_setXY_r(g.h(), cs, i, pts[i].x, pts[i].y);
    return GEOSGeom_createLinearRing_r(g.h(), cs);
}

class CompensatedJob : public PlotJobTest {
  protected:
    void SetUp() override
    {
        PlotJobTest::SetUp();
        describe(CUTTER, 600, 1000);
        ASSERT_EQ(comp_init(), 0);
        ToolCompState* s = comp_state();
        s->comp_on = 1;
        s->loops_on = 1;
        s->distance = DISTANCE;
        plot_job().output.job_pos_x = 10;
        plot_job().output.job_pos_y = 5;
    }
    void TearDown() override
    {
        comp_exit();
        for (PointPool* p : sources_) pool_free(p);
        PlotJobTest::TearDown();
    }
    DocObject* add_paths(std::initializer_list<PointPool*> paths)
    {
        std::vector<PointPool*> clones;
        for (PointPool* p : paths) sources_.push_back(p);
        PathLayer* layer = layr_new(int(paths.size()));
        for (PointPool* p : paths) {
            PointPool* q = pool_clone(p);
            layr_append_pool(layer, &q);
        }
        OutlineContainer* c = cnta_new(1);
        cnta_append_layer(c, &layer);
        return add(c);
    }
    std::string run_job()
    {
        Listener plotter;
        PortChannel& p = plot_job().settings.port;
        p.kind = PORT_KIND_TCP;
        p.ip_address = int32_t(0x7f000001);
        p.ip_port = plotter.port;
        prepare();
        plot_job_run(&ctx);
        EXPECT_TRUE(plotter.wait_ended(0));
        return plotter.data(0);
    }
    std::vector<PointPool*> sources_;
};

TEST_F(CompensatedJob, ClosedContoursAreOffsetAndOrderedOpenPathsAndDotsArriveUnchanged)
{
    ASSERT_TRUE(hp2xx::available()) << "hp2xx (Debian package hp2xx) reads the HPGL back";
    GeosOracle g;
    // Two circles drawn in opposite directions, a ring (an outline with a
    // hole, one object), an ellipse of a spline, an open segment, an open
    // zig-zag and a dot. The segment lies lowest and leftmost: hp2xx's
    // origin.
    PointPool* cw = circle(60, 60, 20, true);
    PointPool* ccw = circle(130, 60, 15, false);
    PointPool* outer = circle(60, 140, 25, false);
    PointPool* hole = circle(60, 140, 12, true);
    PointPool* oval = ellipse(140, 140, 25, 12, 24);
    PointPool* zigzag =
        PlotOutTest::path({{PT_MOVE, 20, 200}, {PT_LINE, 60, 215}, {PT_LINE, 100, 200}, {PT_LINE, 140, 215}});
    PointPool* dot = PlotOutTest::path({{PT_MOVE, 170, 205}, {PT_LINE, 170, 205}});
    PointPool* segment = PlotOutTest::path({{PT_MOVE, 5, 5}, {PT_LINE, 45, 5}});
    add_paths({cw});
    add_paths({ccw});
    add_paths({outer, hole});
    add_paths({oval});
    add_paths({zigzag});
    add_paths({dot});
    add_paths({segment});

    const std::string stream = run_job();
    ASSERT_EQ(stream.rfind("IN;", 0), 0u) << stream.substr(0, 80);
    const std::vector<Path> got = hp2xx::read_back(stream);
    ASSERT_EQ(got.size(), 8u) << hp2xx::text(got);
    EXPECT_EQ(painted().size(), 7u) << "each object is rendered once";

    // What each closed source must become: the rings of GEOS's buffer.
    struct Expected {
        const char* what;
        GEOSGeometry* ring;
    };
    std::vector<Expected> rings;
    std::vector<GEOSGeometry*> owned;
    auto buffered = [&](std::vector<std::vector<Pt>> loops, std::initializer_list<const char*> names) {
        GEOSGeometry* shell = ring_of(g, loops[0]);
        std::vector<GEOSGeometry*> holes;
        for (size_t i = 1; i < loops.size(); ++i) holes.push_back(ring_of(g, loops[i]));
        GEOSGeometry* poly = GEOSGeom_createPolygon_r(g.h(), shell, holes.data(), unsigned(holes.size()));
        GEOSGeometry* b = GEOSBuffer_r(g.h(), poly, DISTANCE, 64);
        g.free(poly);
        owned.push_back(b);
        auto name = names.begin();
        rings.push_back({*name++, ring_line(g, GEOSGetExteriorRing_r(g.h(), b))});
        for (int i = 0; i < GEOSGetNumInteriorRings_r(g.h(), b); ++i)
            rings.push_back({*name++, ring_line(g, GEOSGetInteriorRingN_r(g.h(), b, i))});
    };
    buffered({finely_flattened(cw, 0.002)}, {"clockwise circle"});
    buffered({finely_flattened(ccw, 0.002)}, {"counter-clockwise circle"});
    buffered({finely_flattened(outer, 0.002), finely_flattened(hole, 0.002)}, {"ring outline", "ring hole"});
    buffered({finely_flattened(oval, 0.002)}, {"ellipse"});

    // hp2xx moves the drawing's lower-left corner to 0,0: so do the
    // expected shapes (the buffers, the zig-zag and the dot).
    double minx = HUGE_VAL, miny = HUGE_VAL;
    for (GEOSGeometry* b : owned) {
        double x0, y0, x1, y1;
        GEOSGeom_getXMin_r(g.h(), b, &x0), GEOSGeom_getYMin_r(g.h(), b, &y0);
        GEOSGeom_getXMax_r(g.h(), b, &x1), GEOSGeom_getYMax_r(g.h(), b, &y1);
        minx = std::min(minx, x0), miny = std::min(miny, y0);
    }
    minx = std::min(minx, 5.0), miny = std::min(miny, 5.0);
    auto mm = [&](const Pt& p) { return Pt{p.x / RES + minx, p.y / RES + miny}; };

    std::map<std::string, size_t> found;
    size_t open_paths = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        std::vector<Pt> pts;
        for (const Pt& p : got[i]) pts.push_back(mm(p));
        const bool closed =
            std::hypot(pts.front().x - pts.back().x, pts.front().y - pts.back().y) < 0.02 && pts.size() > 4;
        if (!closed) {
            ++open_paths;
            if (pts.size() == 2 && pts[0].x > 100) {
                // The dot: where it was, drawn two plotter steps long so
                // that the plotter shows it.
                EXPECT_NEAR(pts[0].x, 170, 0.02) << i;
                EXPECT_NEAR(pts[0].y, 205, 0.02) << i;
                EXPECT_LE(std::hypot(pts[1].x - pts[0].x, pts[1].y - pts[0].y), 3 / RES) << i;
            } else if (pts.size() == 2) {
                // The segment: unchanged.
                EXPECT_NEAR(pts[0].x, 5, 0.02) << i;
                EXPECT_NEAR(pts[0].y, 5, 0.02) << i;
                EXPECT_NEAR(pts[1].x, 45, 0.02) << i;
                EXPECT_NEAR(pts[1].y, 5, 0.02) << i;
            } else {
                // The zig-zag has a contour of its own: it is cut beside
                // its source, at the distance.
                EXPECT_GE(pts.size(), 4u) << i;
                EXPECT_NEAR(std::hypot(pts[0].x - 20, pts[0].y - 200), DISTANCE, 0.05) << i;
            }
            continue;
        }
        GEOSGeometry* line = line_of(g, pts);
        double best = HUGE_VAL;
        const char* which = "";
        for (const Expected& e : rings) {
            double d = HUGE_VAL;
            GEOSHausdorffDistance_r(g.h(), line, e.ring, &d);
            if (d < best) best = d, which = e.what;
        }
        g.free(line);
        double bx0 = HUGE_VAL, bx1 = -HUGE_VAL, by0 = HUGE_VAL, by1 = -HUGE_VAL;
        for (const Pt& q : pts)
            bx0 = std::min(bx0, q.x), bx1 = std::max(bx1, q.x), by0 = std::min(by0, q.y), by1 = std::max(by1, q.y);
        EXPECT_LE(best, HAUSDORFF_LIMIT) << "path " << i << " nearest " << which << " box " << bx0 << " " << by0 << " "
                                         << bx1 << " " << by1 << " n " << pts.size();
        found[which] = i;
    }
    EXPECT_EQ(open_paths, 3u);
    EXPECT_EQ(found.size(), 5u) << "every closed contour is cut once";
    ASSERT_TRUE(found.count("ring hole") && found.count("ring outline"));
    EXPECT_LT(found["ring hole"], found["ring outline"]) << "the hole is cut before the outline around it";
    for (GEOSGeometry* b : owned) g.free(b);
    for (Expected& e : rings) g.free(e.ring);
}

TEST_F(CompensatedJob, AFurtherCopySendsTheSameCompensatedCut)
{
    ASSERT_TRUE(hp2xx::available());
    add_paths({circle(60, 60, 20, true)});
    plot_job().output.copies_x = 2;
    const std::string stream = run_job();
    const std::vector<Path> got = hp2xx::read_back(stream);
    ASSERT_EQ(got.size(), 2u) << hp2xx::text(got);
    EXPECT_EQ(painted().size(), 1u) << "the second copy comes from the group's container";
    // Both copies are the same offset circle: 2 x (20 + 1) mm across.
    for (const Path& p : got) {
        double x0 = HUGE_VAL, x1 = -HUGE_VAL;
        for (const Pt& q : p) x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
        EXPECT_NEAR((x1 - x0) / RES, 2 * (20 + DISTANCE), 0.05);
    }
}

}  // namespace
