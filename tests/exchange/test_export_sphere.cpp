// A spherized object exported as HPGL: the export walk draws it through
// the render stage, so the written points are the sphere's mapping of the
// object's points, while the object's own paths stay as they were.
#include "export_env.h"

#include "tools/sphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace export_test;

namespace {

class ExportSphere : public ExportEnv {};

}  // namespace

TEST_F(ExportSphere, HpglCarriesTheMapping)
{
    DocObject* o = add({{{rect(0, 0, 30, 30)}, 0}});
    o->sphere = SPHERE_ON | 80 | (80 << 8);
    o->sphere_width = o->sphere_height = 30;
    const auto lines = lines_of(run(EXP_HPGL_PLT, "sphere.plt"));
    // The corners of the square at u = v = -+0.4 pi, in units of 0.025 mm.
    const double s = std::sin(0.4 * M_PI), c = std::cos(0.4 * M_PI);
    const struct {
        double x, y;
    } corners[] = {{15 - 15 * c * s, 15 - 15 * s},
                   {15 + 15 * c * s, 15 - 15 * s},
                   {15 + 15 * c * s, 15 + 15 * s},
                   {15 - 15 * c * s, 15 + 15 * s}};
    int points = 0;
    double max_x = -1e9, min_x = 1e9;
    for (const std::string& l : lines) {
        double x = 0, y = 0;
        if (std::sscanf(l.c_str(), "PD %lf,%lf;", &x, &y) != 2 && std::sscanf(l.c_str(), "PU %lf,%lf;", &x, &y) != 2)
            continue;
        ++points;
        max_x = std::max(max_x, x / 40);
        min_x = std::min(min_x, x / 40);
    }
    EXPECT_GT(points, 8) << "the edges are interpolated";
    EXPECT_LE(max_x - min_x, 30 * s + 0.05) << "narrower than the plain square";
    EXPECT_GT(max_x - min_x, 30 * s * 0.97);
    for (const auto& k : corners) {
        bool found = false;
        for (const std::string& l : lines) {
            double x = 0, y = 0;
            if (std::sscanf(l.c_str(), "P%*c %lf,%lf;", &x, &y) == 2)
                found = found || (std::fabs(x / 40 - k.x) < 0.03 && std::fabs(y / 40 - k.y) < 0.03);
        }
        EXPECT_TRUE(found) << k.x << "," << k.y;
    }
    EXPECT_EQ(pool_point_count(layr_pool(cnta_layer(o->outline, 0), 0)), 5) << "the object's paths are unchanged";
}
