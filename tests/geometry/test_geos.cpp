// Areas, orientation and inside tests of random simple polygons, checked
// against GEOS as an independent implementation.
#include "geo_fixture.h"

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

struct Geos {
    GEOSContextHandle_t h = GEOS_init_r();
    ~Geos() { GEOS_finish_r(h); }
};

// A simple polygon: one corner in each of n equal sectors around a centre,
// each at its own random angle inside its sector and random distance. With
// n >= 4 no gap between corners reaches half a turn, so the centre lies in
// the ring's kernel and the ring never crosses itself. Closed, in the
// direction asked for.
std::vector<XY> random_simple_polygon(std::mt19937& rng, int n, bool clockwise)
{
    std::uniform_real_distribution<double> jitter(0, 0.9), radius(0.5, 50), centre(-500, 500);
    double cx = centre(rng), cy = centre(rng);
    std::vector<XY> v;
    for (int i = 0; i < n; ++i) {
        double a = 2 * M_PI * (i + jitter(rng)) / n;
        double r = radius(rng);
        v.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    if (clockwise) std::reverse(v.begin(), v.end());
    v.push_back(v.front());
    return v;
}

GEOSGeometry* to_geos(GEOSContextHandle_t h, const std::vector<XY>& ring)
{
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(ring.size()), 2);
    for (size_t i = 0; i < ring.size(); ++i) {
        GEOSCoordSeq_setX_r(h, seq, static_cast<unsigned>(i), ring[i].x);
        GEOSCoordSeq_setY_r(h, seq, static_cast<unsigned>(i), ring[i].y);
    }
    GEOSGeometry* shell = GEOSGeom_createLinearRing_r(h, seq);
    return GEOSGeom_createPolygon_r(h, shell, nullptr, 0);
}

}  // namespace

using GeosOracle = GeoTest;

TEST_F(GeosOracle, AreaAndOrientationOfRandomSimplePolygons)
{
    Geos g;
    std::mt19937 rng(12345);
    for (int round = 0; round < 300; ++round) {
        int n = 4 + static_cast<int>(rng() % 200);
        bool cw = rng() % 2;
        std::vector<XY> ring = random_simple_polygon(rng, n, cw);
        GEOSGeometry* poly = to_geos(g.h, ring);
        ASSERT_NE(poly, nullptr);
        ASSERT_EQ(GEOSisValid_r(g.h, poly), 1) << "round " << round;
        double want = 0;
        ASSERT_EQ(GEOSArea_r(g.h, poly, &want), 1);
        char ccw = 0;
        const GEOSGeometry* shell = GEOSGetExteriorRing_r(g.h, poly);
        ASSERT_EQ(GEOSCoordSeq_isCCW_r(g.h, GEOSGeom_getCoordSeq_r(g.h, shell), &ccw), 1);
        ASSERT_EQ(ccw != 0, !cw);

        PointPool* p = make_pool(ring);
        double area = 0;
        ASSERT_EQ(pool_area(p, &area), 0);
        // Clockwise rings have a positive area, counter-clockwise a negative.
        EXPECT_NEAR(std::fabs(area), want, 1e-9 * want) << "round " << round;
        EXPECT_EQ(area > 0, cw);
        EXPECT_EQ(pool_orientation(p, nullptr), cw ? ORIENT_CW : ORIENT_CCW);
        // The same ring left open: the closing segment is counted.
        pool_delete_points(p, static_cast<int>(ring.size()) - 1, 1);
        double open_area = 0;
        pool_area(p, &open_area);
        EXPECT_NEAR(open_area, area, 1e-9 * want);
        EXPECT_EQ(pool_orientation(p, nullptr), ORIENT_NONE);
        pool_free(p);
        GEOSGeom_destroy_r(g.h, poly);
    }
}

TEST_F(GeosOracle, InsideByParityAgreesWithContains)
{
    Geos g;
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> off(-60, 60);
    int inside_seen = 0;
    for (int round = 0; round < 60; ++round) {
        std::vector<XY> ring = random_simple_polygon(rng, 5 + static_cast<int>(rng() % 60), rng() % 2);
        GEOSGeometry* poly = to_geos(g.h, ring);
        PathLayer* l = layr_new(1);
        PointPool* p = make_pool(ring);
        layr_append_pool(l, &p);
        double cx = 0, cy = 0;
        for (size_t i = 0; i + 1 < ring.size(); ++i) {
            cx += ring[i].x;
            cy += ring[i].y;
        }
        cx /= double(ring.size() - 1);
        cy /= double(ring.size() - 1);
        for (int k = 0; k < 200; ++k) {
            double x = cx + off(rng), y = cy + off(rng);
            GEOSGeometry* pt = GEOSGeom_createPointFromXY_r(g.h, x, y);
            double dist = 0;
            GEOSDistance_r(g.h, GEOSGetExteriorRing_r(g.h, poly), pt, &dist);
            if (dist > 1e-6) {
                bool want = GEOSContains_r(g.h, poly, pt) == 1;
                PathPoint q{0, x, y};
                int hits = layr_query(l, LAYRQ_RAY_CROSSINGS_STRICT, &q);
                EXPECT_EQ(hits % 2 == 1, want) << "round " << round << " at " << x << "," << y;
                inside_seen += want;
            }
            GEOSGeom_destroy_r(g.h, pt);
        }
        layr_free(l);
        GEOSGeom_destroy_r(g.h, poly);
    }
    EXPECT_GT(inside_seen, 100);
}
