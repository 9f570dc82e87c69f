// An allied logo font whose glyphs are DejaVu Sans outlines, read through
// FreeType and written with the container writer (quadratic curves sampled
// into curve points): the driver's outline, flattened, must cover the area
// of FreeType's outline of the same glyph, moved to start at x = 0.
#include "../support/font_fixture.h"
#include "../support/ik_fixture.h"

#include "fonts/drivers/ik.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace font_test;
using namespace ik_test;

// The test needs this font installed at this path. Without it the test fails, and is not skipped.
const char* const k_dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

using Poly = std::vector<std::pair<double, double>>;

// A glyph outline as contours of FreeType's own fine flattening, and as
// IK points with curves sampled coarsely.
struct Decomposed {
    std::vector<Poly> fine;
    std::vector<Pt> ik;
    // FreeType hands a callback only the new points of a segment, so the end of the previous one
    // is kept here as the start of the next curve.
    FT_Vector last{};
};

// Container points are 16-bit integers, so sampled positions are rounded to the nearest unit.
void add_ik(Decomposed* d, int16_t code, double x, double y)
{
    d->ik.push_back({code, int16_t(std::lround(x)), int16_t(std::lround(y))});
}

// A contour's end shows only when the next one starts, so the last point of the previous contour
// gets its code here. The final contour has no successor and is finished by the test itself.
// Returning 0 lets FreeType go on.
int move_to(const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decomposed*>(user);
    if (!d->ik.empty()) d->ik.back().code = IK_PT_LAST;
    d->fine.push_back({{double(to->x), double(to->y)}});
    add_ik(d, IK_PT_FIRST, to->x, to->y);
    d->last = *to;
    return 0;
}

int line_to(const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decomposed*>(user);
    d->fine.back().push_back({double(to->x), double(to->y)});
    add_ik(d, IK_PT_CORNER, to->x, to->y);
    d->last = *to;
    return 0;
}

// Samples one quadratic curve twice: in 64 steps for the reference polygon and in 8 for the
// container. Both loops begin at 1, because the start point was already stored by the segment
// before.
int conic_to(const FT_Vector* c, const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decomposed*>(user);
    const FT_Vector p0 = d->last;
    auto at = [&](double t, double a, double b, double e) {
        return (1 - t) * (1 - t) * a + 2 * t * (1 - t) * b + t * t * e;
    };
    for (int k = 1; k <= 64; ++k) {
        double t = k / 64.0;
        d->fine.back().push_back({at(t, p0.x, c->x, to->x), at(t, p0.y, c->y, to->y)});
    }
    for (int k = 1; k <= 8; ++k) {
        double t = k / 8.0;
        // The seven inner samples are curve points and the end point is a corner, so a curve run
        // doesn't reach across segments.
        add_ik(d, k == 8 ? IK_PT_CORNER : IK_PT_CURVE, at(t, p0.x, c->x, to->x), at(t, p0.y, c->y, to->y));
    }
    d->last = *to;
    return 0;
}

int cubic_to(const FT_Vector*, const FT_Vector*, const FT_Vector* to, void* user)
{
    return line_to(to, user);  // TrueType outlines have none
}

// Pixels inside the contours (even-odd) on a grid of `step` units.
std::vector<bool> raster(const std::vector<Poly>& contours, double x0, double y0, int w, int h, double step)
{
    std::vector<bool> in(size_t(w) * size_t(h), false);
    for (int row = 0; row < h; ++row) {
        // Samples at the middle of the cells, in y here and in x below.
        double y = y0 + (row + 0.5) * step;
        std::vector<double> xs;
        for (const Poly& p : contours)
            for (size_t i = 0; i < p.size(); ++i) {
                auto [ax, ay] = p[i];
                // The modulo joins the last point to the first, so contours needn't repeat their
                // start point.
                auto [bx, by] = p[(i + 1) % p.size()];
                // The half-open test counts a corner lying on the scan line once for two edges
                // that pass through it. Horizontal edges fail it, so by - ay is not zero in the
                // division.
                if ((ay <= y) != (by <= y)) xs.push_back(ax + (y - ay) * (bx - ax) / (by - ay));
            }
        std::sort(xs.begin(), xs.end());
        // Sorted crossings are taken in pairs, inside from the first to the second. That leaves
        // holes such as the one in "O" empty, whatever the contours' direction.
        for (size_t k = 0; k + 1 < xs.size(); k += 2)
            for (int col = 0; col < w; ++col) {
                double x = x0 + (col + 0.5) * step;
                if (x >= xs[k] && x < xs[k + 1]) in[size_t(row) * size_t(w) + size_t(col)] = true;
            }
    }
    return in;
}

class IkFreeType : public FontEnv {
  protected:
    void TearDown() override
    {
        ik_lib_exit();
        FontEnv::TearDown();
    }
};

TEST_F(IkFreeType, DriverOutlineMatchesFreeTypes)
{
    FT_Library lib;
    FT_Face face;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    ASSERT_EQ(FT_New_Face(lib, k_dejavu, 0, &face), 0) << k_dejavu << " (fonts-dejavu-core)";
    // RAD-50 names know capitals, digits and "$./" only.
    const std::string letters = "AOSB8";
    std::vector<Decomposed> glyphs(letters.size());
    std::string path = root + "/DEJAVU.IK";
    DkWriter w;
    dk_create(&w, path.c_str());
    // The two zeros are shift and delta: coordinates reach the callbacks unchanged.
    FT_Outline_Funcs funcs = {move_to, line_to, conic_to, cubic_to, 0, 0};
    for (size_t i = 0; i < letters.size(); ++i) {
        // Without scaling, the outline and the advance come in the font's own units, which are
        // whole numbers.
        ASSERT_EQ(FT_Load_Char(face, FT_ULong(letters[i]), FT_LOAD_NO_SCALE), 0);
        ASSERT_EQ(FT_Outline_Decompose(&face->glyph->outline, &funcs, &glyphs[i]), 0);
        glyphs[i].ik.back().code = IK_PT_LAST;
        put_glyph(w, six(std::string(1, letters[i])), glyphs[i].ik, 0, int16_t(face->glyph->metrics.horiAdvance));
    }
    ASSERT_TRUE(dk_save(&w));
    // The result is ignored, since a logo font opened by name needs no character set.
    ik_lib_init(root.c_str());
    IkFontHandle* h = ik_font_handle_open(path.c_str(), true);
    ASSERT_NE(h, nullptr);

    for (size_t i = 0; i < letters.size(); ++i) {
        const char ch[2] = {letters[i], 0};
        GlyphInfo g{};
        ASSERT_EQ(ik_driver_glyph(h, ch, &g), 0) << ch;
        std::vector<Poly> driver;
        std::vector<GlyphPoint> buf(64);
        // The driver may deliver fewer than 64 points to keep a curve run whole, so the next
        // request starts after those really received. The check for more than 0 keeps the loop
        // from running forever.
        for (int first = 0; first < g.point_count;) {
            int count = int(buf.size());
            ASSERT_EQ(ik_driver_points(h, ch, buf.data(), first, &count), 0) << ch;
            ASSERT_GT(count, 0) << ch;
            for (int k = 0; k < count; ++k) {
                // Code 1 starts a contour. The other points are joined by straight lines, which
                // suffices because curve points lie on the curve. The test for an empty list keeps
                // back() valid.
                if (buf[size_t(k)].code == 1 || driver.empty()) driver.emplace_back();
                driver.back().push_back({buf[size_t(k)].x, buf[size_t(k)].y});
            }
            first += count;
        }
        // FreeType's outline, moved so that its left edge is at x = 0.
        double xmin = 1e9;
        for (const Poly& p : glyphs[i].fine)
            for (auto& [x, y] : p) xmin = std::min(xmin, x);
        std::vector<Poly> ft = glyphs[i].fine;
        for (Poly& p : ft)
            for (auto& pt : p) pt.first -= xmin;
        ASSERT_EQ(driver.size(), ft.size()) << ch << ": contours";
        const double step = 2.0;
        // Four extra cells per direction, with the grid starting two cells outside the box, leave
        // a margin around the glyph. Both rasters use the same grid, so cells compare one to one.
        int cols = int(g.xmax / step) + 4, rows = int((g.ymax - g.ymin) / step) + 4;
        auto a = raster(driver, -2 * step, g.ymin - 2 * step, cols, rows, step);
        auto b = raster(ft, -2 * step, g.ymin - 2 * step, cols, rows, step);
        long area = 0, diff = 0;
        for (size_t k = 0; k < a.size(); ++k) {
            area += b[k];
            diff += a[k] != b[k];
        }
        // Rules out a match between two nearly empty rasters, and a division by zero below.
        ASSERT_GT(area, 1000) << ch;
        // A small difference is expected: 8 chords replace a curve, and the points were rounded.
        // One percent of the area allows for that rim, but not for a lost hole or contour.
        EXPECT_LT(double(diff) / double(area), 0.01) << ch << ": " << diff << " of " << area;
    }
    ik_font_handle_close(h);
    // The face belongs to the library and has to be released first.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

}  // namespace
