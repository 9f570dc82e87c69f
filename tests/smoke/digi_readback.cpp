// The reader of the point editor's smoke test: opens the document the
// real program saved (path in DIGI_SAVED_DOCUMENT) with the program's own
// reader and checks that it holds a square loop whose four corners are
// rounded with the radius 5 mm of the corner rounding's defaults: its area
// is the square's less (4 - pi) * 25, and none of the square's corners is
// a point of the loop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>

#include "../ui/docwin_fixture.h"
#include "platform/toolkit/xvt.h"
#include "ui/docwin.h"

namespace {

constexpr double PI = 3.14159265358979;

class DigiReadback : public docwin_test::DocWinTest {};

double area_of(const PathPoint* p, int n)
{
    double a = 0;
    for (int i = 0; i + 1 < n; ++i) a += p[i].x * p[i + 1].y - p[i + 1].x * p[i].y;
    a += p[n - 1].x * p[0].y - p[0].x * p[n - 1].y;
    return std::fabs(a) / 2;
}

TEST_F(DigiReadback, TheSavedDocumentHoldsTheSquareWithFourRoundedCorners)
{
    const char* path = std::getenv("DIGI_SAVED_DOCUMENT");
    ASSERT_NE(path, nullptr) << "DIGI_SAVED_DOCUMENT names the saved document";
    FILE_SPEC fs{};
    ASSERT_TRUE(xvt_fsys_convert_str_to_fspec(path, &fs));
    DocContext* d = docwin_create(&fs, DOC_LOAD);
    ASSERT_NE(d, nullptr);
    int found = 0;
    for (DocObject* o = d->first_object; o; o = o->next) {
        if (!o->outline) continue;
        for (int l = 0; l < cnta_layer_count(o->outline); ++l) {
            PathLayer* layer = cnta_layer(o->outline, l);
            for (int i = 0; i < layr_pool_count(layer); ++i) {
                PointPool* pool = layr_pool(layer, i);
                const PathPoint* p = pool_points(pool);
                const int n = pool_point_count(pool);
                if (n < 8) continue;
                double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
                for (int k = 0; k < n; ++k)
                    x0 = std::min(x0, p[k].x), x1 = std::max(x1, p[k].x), y0 = std::min(y0, p[k].y),
                    y1 = std::max(y1, p[k].y);
                const double w = x1 - x0, h = y1 - y0;
                if (w < 20 || std::fabs(w - h) > 0.01) continue;
                bool corner = false;
                for (int k = 0; k < n; ++k)
                    corner |= (std::fabs(p[k].x - x0) < 1e-6 || std::fabs(p[k].x - x1) < 1e-6) &&
                              (std::fabs(p[k].y - y0) < 1e-6 || std::fabs(p[k].y - y1) < 1e-6);
                const double a = area_of(p, n), expected = w * h - (4 - PI) * 25;
                std::printf("square loop %.3f x %.3f mm, %d points, area %.3f (rounded %.3f)\n", w, h, n, a, expected);
                if (!corner && std::fabs(a - expected) < 1.5) ++found;
            }
        }
    }
    EXPECT_EQ(found, 1);
}

}  // namespace
