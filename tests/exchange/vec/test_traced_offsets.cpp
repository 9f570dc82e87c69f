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
#include "../../support/traced_suite.h"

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

constexpr int DPI = 300;
constexpr double GRID = 0.01;
// Loops smaller than this (mm^2) are slivers no tool cuts; both sides count
// the loops above it.
constexpr double COUNTED_LOOP = 1e-3;

// The pictures, each traced once for the suite.
class TracedOffsets : public traced_shapes::TracedSuite<TracedOffsets> {
  public:
    static std::vector<traced_shapes::TracedSource> sources()
    {
        using namespace traced_shapes;
        return {
            {"ring, our tracer", [] { return traced_layer(ring_picture(18, 12, DPI, 2, 40, 3), DPI, 20, GRID); }},
            {"ring, potrace", [] { return potrace_layer(ring_picture(18, 12, DPI, 2, 40, 4), DPI, GRID); }},
            {"logo, our tracer", [] { return traced_layer(logo_picture(1, 1, 30, 5), DPI, 0, GRID); }},
            {"logo, potrace", [] { return potrace_layer(logo_picture(1, 1, 30, 6), DPI, GRID); }},
        };
    }
};

using traced_shapes::TracedOutlines;

const double distances[] = {0.2, 0.5, 1.0, 1.5, 3.0, -0.4, -1.5};

// The contour of the outlines (the layer stays the caller's), its loops
// united.
PathLayer* contour(PathLayer* src, double d, double limit)
{
    PathLayer* work = layr_clone(src);
    OffsetParams req{OFFS_CORNERS | OFFS_ORIENT, work, d, limit, 0, 0, 0};
    EXPECT_EQ(contour_offset_layer(&req), 0);
    layr_free(work);
    if (req.layer) layr_unite_pools(&req.layer);
    return req.layer;
}

TEST_F(TracedOffsets, AgreeWithGeosBuffers)
{
    const GeosOracle& geos = *geos_;
    const double limit = 2 * std::asin(1 / 1.5) * 180 / M_PI;
    for (const TracedOutlines& s : traced_) {
        SCOPED_TRACE(s.name);
        PathLayer* src = s.layer;
        const GEOSGeometry* before = s.polygon;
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
            EXPECT_EQ(geos.loops(ours, COUNTED_LOOP), geos.loops(want, COUNTED_LOOP));
            geos.free(ours);
            geos.free(want);
            layr_free(res);
        }
    }
}

// Dust specks and hairlines that an inward offset swallows leave nothing:
// every loop of the contour has a loop of GEOS's buffer around a point of
// it, and no loop is left where GEOS has none.
TEST_F(TracedOffsets, SwallowedSpecksLeaveNoLoops)
{
    const GeosOracle& geos = *geos_;
    for (const TracedOutlines& s : traced_) {
        SCOPED_TRACE(s.name);
        PathLayer* src = s.layer;
        const GEOSGeometry* before = s.polygon;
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
    }
}

}  // namespace
