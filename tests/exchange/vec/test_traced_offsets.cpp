// Contours of traced outlines against GEOS: scanned-looking pictures
// (a ring, a small logo with lettering and dust specks; blurred, noisy)
// traced by our tracer and by potrace, the points rounded to 0.01 mm as a
// stored outline has them, offset at distances from -1.5 to +3 mm with the
// corner rule at the angle whose cut lies where GEOS's mitre limit 1.5
// puts it, the loops of all paths united as an object's contour unites
// them. The contour covers GEOS's buffer up to a sliver along the
// outline, has as many loops of any size, and the specks that an inward
// offset swallows are gone.
#include "../../support/geos_oracle.h"
#include "../../support/pools.h"
#include "../../support/traced_shapes.h"

#include "geometry/contour.h"
#include "geometry/layer.h"
#include "geometry/layerbool.h"
#include "geometry/pool.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using testpools::layer_rings;

class FontCaches : public ::testing::Environment {
  public:
    void TearDown() override
    {
        cairo_debug_reset_static_data();
        FcFini();
    }
};
[[maybe_unused]] ::testing::Environment* const font_caches = ::testing::AddGlobalTestEnvironment(new FontCaches);

class TracedOffsets : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_GE(layr_init(), 0); }
    void TearDown() override { layr_exit(); }
};

constexpr int DPI = 300;
constexpr double GRID = 0.01;
// Loops smaller than this (mm^2) are slivers no tool cuts; both sides count
// the loops above it.
constexpr double COUNTED_LOOP = 1e-3;

struct Source {
    const char* name;
    PathLayer* (*make)();
};

const Source sources[] = {
    {"ring, our tracer",
     [] { return traced_shapes::traced_layer(traced_shapes::ring_picture(18, 12, DPI, 2, 40, 3), DPI, 20, GRID); }},
    {"ring, potrace",
     [] { return traced_shapes::potrace_layer(traced_shapes::ring_picture(18, 12, DPI, 2, 40, 4), DPI, GRID); }},
    {"logo, our tracer",
     [] { return traced_shapes::traced_layer(traced_shapes::logo_picture(1, 1, 30, 5), DPI, 0, GRID); }},
    {"logo, potrace", [] { return traced_shapes::potrace_layer(traced_shapes::logo_picture(1, 1, 30, 6), DPI, GRID); }},
};

const double distances[] = {0.2, 0.5, 1.0, 1.5, 3.0, -0.4, -1.5};

// The loops of a polygonal geometry (shells and holes) of at least the
// area, once the geometry has grown by a hundred-thousandth of a
// millimetre: a channel narrower than that (where two offset lines run
// along each other) is closed, and a shell that touches itself round a
// hole is a shell and a hole.
int geos_loops(const GeosOracle& geos, const GEOSGeometry* given, double min_area)
{
    GEOSGeometry* g = GEOSBuffer_r(geos.h(), given, 1e-5, 2);
    int n = 0;
    auto count = [&](const GEOSGeometry* ring) {
        GEOSGeometry* poly = GEOSGeom_createPolygon_r(geos.h(), GEOSGeom_clone_r(geos.h(), ring), nullptr, 0);
        n += geos.area(poly) >= min_area;
        geos.free(poly);
    };
    for (int i = 0; i < GEOSGetNumGeometries_r(geos.h(), g); i++) {
        const GEOSGeometry* p = GEOSGetGeometryN_r(geos.h(), g, i);
        if (GEOSGeomTypeId_r(geos.h(), p) != GEOS_POLYGON || GEOSisEmpty_r(geos.h(), p)) continue;
        count(GEOSGetExteriorRing_r(geos.h(), p));
        for (int k = 0; k < GEOSGetNumInteriorRings_r(geos.h(), p); k++) count(GEOSGetInteriorRingN_r(geos.h(), p, k));
    }
    geos.free(g);
    return n;
}

PathLayer* copy_of(PathLayer* l)
{
    PathLayer* c = layr_new(layr_pool_count(l) + 1);
    for (int i = 0; i < layr_pool_count(l); i++) {
        PointPool* p = pool_new(pool_point_count(layr_pool(l, i)));
        pool_set_points(p, 0, pool_points(layr_pool(l, i)), pool_point_count(layr_pool(l, i)));
        layr_append_pool(c, &p);
    }
    layr_update_bbox(c);
    return c;
}

// The contour of the outlines (the layer stays the caller's), its loops
// united.
PathLayer* contour(PathLayer* src, double d, double limit)
{
    PathLayer* work = copy_of(src);
    OffsetParams req{OFFS_CORNERS | OFFS_ORIENT, work, d, limit, 0};
    EXPECT_EQ(contour_offset_layer(&req), 0);
    layr_free(work);
    if (req.layer) layr_unite_pools(&req.layer);
    return req.layer;
}

TEST_F(TracedOffsets, AgreeWithGeosBuffers)
{
    GeosOracle geos;
    const double limit = 2 * std::asin(1 / 1.5) * 180 / M_PI;
    for (const Source& s : sources) {
        SCOPED_TRACE(s.name);
        PathLayer* src = s.make();
        ASSERT_GT(layr_pool_count(src), 0);
        GEOSGeometry* before = traced_shapes::oracle_ready(geos.h(), &src);
        for (double d : distances) {
            SCOPED_TRACE("distance " + std::to_string(d));
            PathLayer* res = contour(src, d, limit);
            ASSERT_NE(res, nullptr);
            GEOSGeometry* want =
                GEOSBufferWithStyle_r(geos.h(), before, d, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, 1.5);
            GEOSGeometry* ours = geos.parity_region(layer_rings(res));
            const double area = geos.area(want);
            // A nearly straight corner keeps the offset of its segment
            // before (off the miter by a fraction of the distance): a
            // sliver along the outline.
            double length = 0;
            GEOSLength_r(geos.h(), want, &length);
            EXPECT_LT(geos.xor_area(ours, want), 1e-4 * (area + std::fabs(d) * length) + 1e-3)
                << "area " << geos.area(ours) << ", GEOS " << area;
            EXPECT_EQ(geos_loops(geos, ours, COUNTED_LOOP), geos_loops(geos, want, COUNTED_LOOP));
            geos.free(ours);
            geos.free(want);
            layr_free(res);
        }
        geos.free(before);
        layr_free(src);
    }
}

// Dust specks and hairlines that an inward offset swallows leave nothing:
// every loop of the contour has a loop of GEOS's buffer around a point of
// it, and no loop is left where GEOS has none.
TEST_F(TracedOffsets, SwallowedSpecksLeaveNoLoops)
{
    GeosOracle geos;
    for (const Source& s : sources) {
        SCOPED_TRACE(s.name);
        PathLayer* src = s.make();
        GEOSGeometry* before = traced_shapes::oracle_ready(geos.h(), &src);
        for (double d : {-0.2, -0.4}) {
            PathLayer* res = contour(src, d, 0);
            ASSERT_NE(res, nullptr);
            GEOSGeometry* want = GEOSBufferWithStyle_r(geos.h(), before, d, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, 5);
            for (int i = 0; i < layr_pool_count(res); i++) {
                PointPool* p = layr_pool(res, i);
                const PathPoint& q = pool_points(p)[0];
                GEOSGeometry* pt = GEOSGeom_createPointFromXY_r(geos.h(), q.x, q.y);
                double gap = 0;
                GEOSDistance_r(geos.h(), pt, want, &gap);
                EXPECT_LT(gap, 0.01) << "a loop of " << pool_point_count(p) << " points at " << q.x << ", " << q.y
                                     << " (distance " << d << ")";
                geos.free(pt);
            }
            geos.free(want);
            layr_free(res);
        }
        geos.free(before);
        layr_free(src);
    }
}

}  // namespace
