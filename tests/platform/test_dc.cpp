// Device contexts on cairo: the transparent copy of offscreen images and
// their pixels in and out, the window's clip, and the masks painted
// through with raster operations.
#include "platform/draw/dc.h"

#include <gtest/gtest.h>

#include "platform/toolkit/headless.h"

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Copies the whole image out for each pixel asked for. Rows lie top first without padding, so (6,
// 5) in an image 10 wide is element 5 * 10 + 6 = 56. The top byte is masked off, leaving only the
// colour for the comparisons.
uint32_t at(DrawDC* dc, int h, int v)
{
    std::vector<uint32_t> bits(dc_bits_size(dc) / 4);
    dc_get_bits(dc, bits.data(), dc_bits_size(dc));
    return bits[size_t(v) * size_t(dc_width(dc)) + size_t(h)] & 0xFFFFFF;
}

// A 4 x 3 image: white, with a red pixel at (1, 1) and a black one at (3, 2).
DrawDC* sprite()
{
    // The caller owns the image and must free it.
    DrawDC* s = dc_create_memory(4, 3);
    std::vector<uint32_t> bits(12, 0xFFFFFF);
    bits[1 * 4 + 1] = 0xFF0000;
    bits[2 * 4 + 3] = 0x000000;
    EXPECT_EQ(dc_set_bits(s, bits.data(), bits.size() * 4), 0);
    return s;
}

TEST(DrawDc, OnlyTheNonWhitePixelsOfACopyReachTheTarget)
{
    // Each wanted position is the sprite's pixel plus the offset: at (5, 4) the red pixel (1, 1)
    // lands on (6, 5) and the black one (3, 2) on (8, 6). At (8, 6) the black one would land on
    // (11, 8), outside the 10 x 8 target, so only red is expected. Green marks places where a
    // white sprite pixel must leave the target alone.
    struct Case {
        int h, v;  // where the sprite goes
        std::vector<std::pair<std::pair<int, int>, uint32_t>> want;
    } cases[] = {
        {0, 0, {{{1, 1}, 0xFF0000}, {{3, 2}, 0x000000}, {{0, 0}, 0x00FF00}, {{2, 1}, 0x00FF00}}},
        {5, 4, {{{6, 5}, 0xFF0000}, {{8, 6}, 0x000000}, {{5, 4}, 0x00FF00}}},
        {-1, -1, {{{0, 0}, 0xFF0000}, {{2, 1}, 0x000000}, {{1, 1}, 0x00FF00}}},  // clipped at the edges
        {8, 6, {{{9, 7}, 0xFF0000}}},                                            // half outside
    };
    for (const Case& c : cases) {
        DrawDC* target = dc_create_memory(10, 8);
        // The corners are the last pixels, not one past them: the outline is drawn in the fill's
        // colour and covers the border, so the whole target turns green.
        const DcPoint fill[] = {{0, 0}, {9, 0}, {9, 7}, {0, 7}};
        const int counts[] = {4};
        dc_poly_polyline(target, fill, counts, 1, true, 0x00FF00, 0x00FF00);
        DrawDC* s = sprite();
        dc_copy_transparent(target, c.h, c.v, s);
        for (const auto& [pos, colour] : c.want)
            EXPECT_EQ(at(target, pos.first, pos.second), colour) << c.h << "," << c.v;
        dc_free(s);
        dc_free(target);
    }
}

TEST(DrawDc, PixelsGoInAndOutOnlyAtTheirSize)
{
    DrawDC* dc = dc_create_memory(3, 2);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc_bits_per_pixel(dc), 32);
    // 3 x 2 pixels of 4 bytes make 24.
    EXPECT_EQ(dc_bits_size(dc), 24u);
    std::vector<uint32_t> bits(6);
    // The size passed must match exactly: 20 bytes are too few and 28 too many, and both give -20.
    // Impossible dimensions and a null context give -10 instead, or a null pointer where a context
    // would be created.
    EXPECT_EQ(dc_get_bits(dc, bits.data(), 20), -20);
    EXPECT_EQ(dc_set_bits(dc, bits.data(), 28), -20);
    EXPECT_EQ(dc_get_bits(dc, bits.data(), 24), 0);
    for (uint32_t b : bits) EXPECT_EQ(b & 0xFFFFFF, 0xFFFFFFu) << "a new image is white";
    EXPECT_EQ(dc_resize(dc, 5, 5), 0);
    EXPECT_EQ(dc_bits_size(dc), 100u);
    EXPECT_EQ(dc_resize(dc, 0, 5), -10);
    EXPECT_EQ(dc_create_memory(0, 4), nullptr);
    EXPECT_EQ(dc_for_window(NULL_WIN), nullptr);
    EXPECT_EQ(dc_poly_polyline(nullptr, nullptr, nullptr, 0, false, 0, 0), -10);
    dc_free(dc);
}

TEST(DrawDc, FarCoordinatesDrawWithoutHarm)
{
    DrawDC* dc = dc_create_memory(20, 20);
    // The ends lie 4,000,000,000 apart, more than a 32-bit int holds, so a plain int difference of
    // the two would overflow.
    const DcPoint line[] = {{-2000000000, 10}, {2000000000, 10}};
    const int counts[] = {2};
    EXPECT_EQ(dc_poly_polyline(dc, line, counts, 1, false, 0, 0xFF0000), 0);
    EXPECT_EQ(at(dc, 10, 10), 0xFF0000u);
    // A filled triangle whose corners lie far outside covers the image.
    const DcPoint far_triangle[] = {{-2000000000, -1000}, {2000000000, -1000}, {0, 2000000000}};
    const int three[] = {3};
    EXPECT_EQ(dc_poly_polyline(dc, far_triangle, three, 1, true, 0x00FF00, 0x00FF00), 0);
    EXPECT_EQ(at(dc, 3, 15), 0x00FF00u);
    EXPECT_EQ(at(dc, 18, 2), 0x00FF00u);
    // The division gives NaN as the first coordinate. Only the return value is checked, not what
    // is drawn.
    const DcPointF nan_line[] = {{0.0f / 0.0f, 5}, {15, 5}};
    EXPECT_EQ(dc_poly_polyline_f(dc, nan_line, counts, 1, false, 0, 0x0000FF), 0);
    dc_free(dc);
}

// Four polygons toggled into one mask: a square with a hole, and two
// squares overlapping.
TEST(DrawDc, MaskPolygonsToggleAndLinesSet)
{
    DcMask* m = dc_mask_create(40, 20);
    ASSERT_NE(m, nullptr);
    const DcPoint outer[] = {{0, 0}, {19, 0}, {19, 19}, {0, 19}};
    const DcPoint hole[] = {{5, 5}, {14, 5}, {14, 14}, {5, 14}};
    const DcPoint a[] = {{22, 2}, {31, 2}, {31, 11}, {22, 11}};
    const DcPoint b[] = {{27, 7}, {37, 7}, {37, 17}, {27, 17}};
    // Every polygon flips the pixels it covers. (10, 10) lies in outer and in hole, so it is
    // flipped twice and ends clear, and so does (29, 9), which lies in both a and b. (2, 10) is
    // flipped once and stays set.
    for (const DcPoint* p : {outer, hole, a, b}) EXPECT_EQ(dc_mask_polygon(m, p, 4), 0);
    EXPECT_TRUE(dc_mask_is_set(m, 2, 10));
    EXPECT_FALSE(dc_mask_is_set(m, 10, 10)) << "the hole";
    EXPECT_TRUE(dc_mask_is_set(m, 24, 4));
    EXPECT_TRUE(dc_mask_is_set(m, 34, 15));
    EXPECT_FALSE(dc_mask_is_set(m, 29, 9)) << "the overlap";
    EXPECT_FALSE(dc_mask_is_set(m, 39, 0));

    DcMask* line = dc_mask_create(40, 20);
    const DcPoint edge[] = {{5, 5}, {14, 5}};
    EXPECT_EQ(dc_mask_polyline(line, edge, 2), 0);
    EXPECT_TRUE(dc_mask_is_set(line, 10, 5));
    EXPECT_FALSE(dc_mask_is_set(line, 10, 6));
    // Merging sets pixels rather than flipping them, and it leaves those alone that are clear in
    // the line's mask: (10, 5) becomes set while (10, 10) inside the hole stays clear.
    EXPECT_EQ(dc_mask_merge(m, line), 0);
    EXPECT_TRUE(dc_mask_is_set(m, 10, 5)) << "the hole's edge is set by the line";
    EXPECT_FALSE(dc_mask_is_set(m, 10, 10));
    EXPECT_EQ(dc_mask_polygon(nullptr, outer, 4), -10);
    EXPECT_EQ(dc_mask_create(0, 5), nullptr);
    dc_mask_free(line);
    dc_mask_free(m);
}

TEST(DrawDc, PaintingThroughAMaskByTheRasterOperation)
{
    DcMask* m = dc_mask_create(4, 1);
    const DcPoint set[] = {{1, 0}, {3, 0}};
    dc_mask_polyline(m, set, 2);  // pixels 1 and 2: the end is left out
    struct Case {
        const char* what;
        uint32_t rop;
        uint32_t clear_px, set_px;  // on a grey destination
    };
    const Case cases[] = {
        {"the brush where set", DC_PAINT_THROUGH, 0x808080, 0x2040C0},
        {"the destination left", DC_DSTCOPY, 0x808080, 0x808080},
        {"the brush everywhere", 0x00F00021, 0x2040C0, 0x2040C0},
        {"the source's white and black", DC_SRCCOPY, 0x000000, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawDC* dc = dc_create_memory(6, 1);
        // Grey differs from the brush, from black and from white, so a destination pixel left
        // alone can be told from a painted one.
        dc_fill(dc, 0x808080);
        // The mask is placed one pixel to the right: its pixels 0 to 3, of which 1 and 2 are set,
        // fall on 1 to 4 of the image. Pixel 1 therefore shows the result for a clear mask pixel,
        // 2 and 3 that for a set one, and pixel 0 lies outside the mask.
        EXPECT_EQ(dc_mask_paint(dc, 1, 0, m, 0x2040C0, c.rop), 0);
        EXPECT_EQ(at(dc, 0, 0), 0x808080u) << "outside the mask";
        EXPECT_EQ(at(dc, 1, 0), c.clear_px);
        EXPECT_EQ(at(dc, 2, 0), c.set_px);
        EXPECT_EQ(at(dc, 3, 0), c.set_px);
        dc_free(dc);
    }
    EXPECT_EQ(dc_mask_paint(nullptr, 0, 0, m, 0, DC_PAINT_THROUGH), -10);
    dc_mask_free(m);
}

// Drawing on a window keeps to the window's clipping rectangle.
TEST(DrawDc, WindowContextsKeepToTheWindowsClip)
{
    xvt_headless_open(800, 600);
    // The fields run top, left, bottom, right, so this window is 60 wide and 40 high, which the
    // polygon below fills to its last pixel.
    RCT r{0, 0, 40, 60};
    WINDOW w = xvt_win_create(
        W_DOC, &r, "w", 0, NULL_WIN, 0, EM_ALL, [](WINDOW, EVENT*) -> long { return 0; }, 0);
    xvt_app_process_pending_events();
    DrawDC* dc = dc_for_window(w);
    ASSERT_NE(dc, nullptr);
    const RCT clip{10, 10, 30, 30};
    // The clip is set after the context was made, and the context must still follow it.
    xvt_dwin_set_clip(w, &clip);
    RCT got{};
    EXPECT_TRUE(dc_clip_rect(dc, &got));
    EXPECT_EQ(got.left, 10);
    const DcPoint all[] = {{0, 0}, {59, 0}, {59, 39}, {0, 39}};
    const int counts[] = {4};
    dc_poly_polyline(dc, all, counts, 1, true, 0xFF0000, 0xFF0000);
    DcMask* m = dc_mask_create(60, 40);
    dc_mask_polygon(m, all, 4);
    // Blue goes over the red polygon. The pixel inside the clip must be blue, which shows that the
    // mask was painted, and the two outside must still be white, which shows that neither step
    // left the clip.
    dc_mask_paint(dc, 0, 0, m, 0x0000FF, DC_PAINT_THROUGH);
    EXPECT_EQ(xvt_headless_pixel(w, 20, 20) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(xvt_headless_pixel(w, 5, 20) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(xvt_headless_pixel(w, 45, 35) & 0xFFFFFF, 0xFFFFFFu);
    // A null rectangle lifts the clip, after which the context reports none. An offscreen image
    // has none either.
    xvt_dwin_set_clip(w, nullptr);
    EXPECT_FALSE(dc_clip_rect(dc, &got));
    DrawDC* image = dc_create_memory(4, 4);
    EXPECT_FALSE(dc_clip_rect(image, &got));
    dc_free(image);
    dc_mask_free(m);
    dc_free(dc);
    xvt_vobj_destroy(w);
    xvt_headless_close();
}

// The integer fill either gathers every row's crossings at once or walks
// its rows with a list of active edges (large fills): both must set the
// very same pixels, on a table of awkward figures and on random ones, in
// an image and in a window's clip.
TEST(DrawDc, GatheredAndWalkedFillsSetTheSamePixels)
{
    struct Case {
        const char* what;
        std::vector<std::vector<DcPoint>> figures;
    };
    std::vector<Case> cases = {
        {"square", {{{2, 2}, {20, 2}, {20, 15}, {2, 15}}}},
        {"shared vertices (bow tie, touching triangles)",
         {{{2, 2}, {30, 20}, {30, 2}, {2, 20}}, {{5, 25}, {15, 35}, {25, 25}}, {{15, 35}, {5, 45}, {25, 45}}}},
        {"horizontal edges and spikes",
         {{{1, 5}, {10, 5}, {10, 5}, {20, 5}, {20, 30}, {15, 30}, {15, 8}, {12, 30}, {1, 30}}}},
        {"hole and overlap (even-odd)",
         {{{0, 0}, {40, 0}, {40, 40}, {0, 40}},
          {{10, 10}, {30, 10}, {30, 30}, {10, 30}},
          {{20, 20}, {50, 20}, {50, 45}, {20, 45}}}},
        {"zero area", {{{5, 5}, {30, 5}, {5, 5}}, {{8, 8}, {8, 30}, {8, 8}}, {{3, 3}, {3, 3}, {3, 3}}}},
        {"steep and shallow slopes",
         {{{0, 0}, {1, 47}, {2, 0}}, {{0, 10}, {63, 11}, {0, 12}}, {{60, 0}, {61, 47}, {3, 47}}}},
        {"clipped on every side", {{{-30, -20}, {100, -5}, {90, 80}, {-10, 70}}, {{20, -100}, {40, 200}, {-50, 30}}}},
        {"32-bit ends",
         {{{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN + 5}, {INT_MAX, INT_MAX}, {INT_MIN + 7, INT_MAX}},
          {{-2000000000, 7}, {2000000000, 9}, {0, 40}}}},
        {"two points only, and none", {{{3, 3}, {40, 40}}, {}}},
    };
    // Combs: rows of 2 x 30 and 2 x 60 crossings (sorted by insertion, and
    // not).
    for (int teeth : {30, 60}) {
        // The inner braces make one empty figure, so that figures[0] exists for the points added
        // below.
        Case comb{"comb", {{}}};
        for (int t = 0; t < teeth; ++t) {
            // Each tooth goes from row 40 up to a tip in rows 2 to 6 and back down to the next,
            // which gives a row between them two crossings per tooth. With 60 teeth the last
            // starts at 59 * 64 / 60 = 62, so the comb still fits the 64 columns.
            comb.figures[0].push_back({t * 64 / teeth, 40});
            comb.figures[0].push_back({t * 64 / teeth + 1, 2 + t % 5});
        }
        comb.figures[0].push_back({63, 46});
        comb.figures[0].push_back({0, 46});
        cases.push_back(comb);
    }
    // Random figures around and across the image.
    uint32_t seed = 12345;
    // A small generator with a fixed start, so each run draws the same figures and a failing
    // number can be found again. The unsigned product may wrap, which is well defined. The low 8
    // bits are dropped because they repeat after short periods in such a generator. Both lo and hi
    // can come out: next(1, 4) takes a remainder of 0 to 3 and adds 1.
    auto next = [&](int lo, int hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + int((seed >> 8) % uint32_t(hi - lo + 1));
    };
    for (int k = 0; k < 40; ++k) {
        Case c{"random", {}};
        const int figures = next(1, 4);
        for (int f = 0; f < figures; ++f) {
            std::vector<DcPoint> fig;
            const int n = next(3, 14);
            // The ranges pass the 64 x 48 image on all four sides, so many figures are cut off at
            // its edges.
            for (int i = 0; i < n; ++i) fig.push_back({next(-20, 84), next(-15, 62)});
            c.figures.push_back(fig);
        }
        cases.push_back(c);
    }
    // Joins the figures into one array of points with a count for each, as the call expects. An
    // empty figure adds no points but still has its count of 0.
    auto paint = [](DrawDC* dc, const Case& c) {
        std::vector<DcPoint> pts;
        std::vector<int> counts;
        for (const auto& f : c.figures) {
            pts.insert(pts.end(), f.begin(), f.end());
            counts.push_back(int(f.size()));
        }
        dc_poly_polyline(dc, pts.data(), counts.data(), int(counts.size()), true, 0x00FF00, 0x0000FF);
    };
    auto bits_of = [](DrawDC* dc) {
        std::vector<uint32_t> bits(dc_bits_size(dc) / 4);
        dc_get_bits(dc, bits.data(), dc_bits_size(dc));
        return bits;
    };
    int k = 0;
    for (const Case& c : cases) {
        const std::string label = std::string(c.what) + " #" + std::to_string(k++);
        DrawDC* gathered = dc_create_memory(64, 48);
        DrawDC* walked = dc_create_memory(64, 48);
        paint(gathered, c);
        // A limit of 0 forces the walk over active edges. The call returns the earlier limit,
        // which is put back right after painting: the setting outlives the context, and the next
        // case's first image would otherwise be walked too, leaving nothing to compare.
        const size_t was = dc_set_fill_gather_limit(0);
        paint(walked, c);
        dc_set_fill_gather_limit(was);
        const std::vector<uint32_t> a = bits_of(gathered), b = bits_of(walked);
        EXPECT_EQ(a, b) << label;
        size_t filled = 0;
        // Counts pixels in the fill's colour only. The outline has another colour and does not
        // count.
        for (uint32_t p : a) filled += (p & 0xFFFFFF) == 0x00FF00;
        if (std::string(c.what) == "square") {
            // The outline spans columns 2 to 20 and rows 2 to 15, which is 19 x 14 pixels. Without
            // its border 17 x 12 remain.
            EXPECT_EQ(filled, size_t(17 * 12)) << "inside the pen's outline";
        }
        if (std::string(c.what) == "zero area") {
            // Figures that enclose nothing may show their outline but must not receive any fill.
            EXPECT_EQ(filled, 0u);
        }
        dc_free(gathered);
        dc_free(walked);
    }

    // In a window the fill keeps to the clip (top and left not 0).
    xvt_headless_open(800, 600);
    RCT r{0, 0, 120, 100};
    WINDOW w = xvt_win_create(
        W_DOC, &r, "w", 0, NULL_WIN, 0, EM_ALL, [](WINDOW, EVENT*) -> long { return 0; }, 0);
    xvt_app_process_pending_events();
    const RCT clip{7, 9, 41, 33};
    xvt_dwin_set_clip(w, &clip);
    // Every third case is repeated in the window: 0, 3, 6 and so on.
    for (size_t i = 0; i < cases.size(); i += 3) {
        std::vector<uint32_t> seen[2];
        for (int way = 0; way < 2; ++way) {
            DrawDC* dc = dc_for_window(w);
            ASSERT_NE(dc, nullptr);
            // The clip is lifted while the window is whitened, so that no pixel of the previous
            // pass survives outside or inside it, and is set again before painting.
            xvt_dwin_set_clip(w, nullptr);
            dc_fill_white(dc);
            xvt_dwin_set_clip(w, &clip);
            // The highest limit gathers the crossings whatever the size of the figure, and 0 walks
            // the rows. The two passes thus take different ways over the same figure.
            const size_t was = dc_set_fill_gather_limit(way == 0 ? SIZE_MAX : 0);
            paint(dc, cases[i]);
            dc_set_fill_gather_limit(was);
            for (int v = 0; v < 48; ++v)
                for (int h = 0; h < 64; ++h) {
                    const uint32_t p = xvt_headless_pixel(w, h, v) & 0xFFFFFF;
                    seen[way].push_back(p);
                    // Right and bottom are exclusive: the clip holds columns 9 to 32 and rows 7 to
                    // 40. All other pixels must still be white, the outline's included.
                    const bool outside = h < clip.left || h >= clip.right || v < clip.top || v >= clip.bottom;
                    if (outside) {
                        EXPECT_EQ(p, 0xFFFFFFu) << cases[i].what << " at " << h << "," << v;
                    }
                }
            dc_free(dc);
        }
        // Both passes scan the pixels in the same order, so equal lists mean equal pictures.
        EXPECT_EQ(seen[0], seen[1]) << cases[i].what << " #" << i;
    }
    xvt_vobj_destroy(w);
    xvt_headless_close();
}

}  // namespace
