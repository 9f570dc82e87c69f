// The logo converters: allied-system logos from DejaVu glyphs against
// FreeType, the path index, the preview picture read back by independent
// readers, and damaged sources.
#include "logo_sources.h"

#include "fontconv/fconvfonts.h"
#include "fontconv/fconvio.h"
#include "fontconv/fconvlogos.h"

#include <gtest/gtest.h>

namespace {

using namespace fconv_test;
using namespace logo_sources;
using run_tool::run_output;
using run_tool::shell_quoted;

class Logos : public ConvEnv {
  protected:
    void SetUp() override
    {
        ConvEnv::SetUp();
        make_dir(root + "/src");
    }
    std::string src(const std::string& name) const { return root + "/src/" + name; }
    std::string dst(const std::string& name) const { return out + "/" + name; }
    // Converts with the converter into out/<name>.LGO; the result.
    int run(int (*conv)(const char*, const char*, std::string*), const std::string& file, const std::string& data,
            std::string* why = nullptr)
    {
        spit(src(file), data);
        std::string reason;
        const int r = conv(src(file).c_str(), dst(file + ".LGO").c_str(), &reason);
        if (why) *why = reason;
        return r;
    }
    // Compares a converted logo with FreeType's glyph in the logo's
    // millimetres.
    void expect_glyph(const std::string& logo, const ft_source::Glyph& g, double unit)
    {
        std::vector<GlyphPoint> pts = driver_points(logo);
        ASSERT_GT(pts.size(), 4u);
        auto ref = ft_source::moved(g.fine, 0, 0, unit);  // the driver keeps the logo's own origin
        EXPECT_LT(ft_source::area_difference(pts, ref), 0.01);
    }
    // The preview, opened by python3-pil and bmptopnm; the pixel of PIL at
    // (x, y) from the top left, 0 black.
    void expect_preview_readable(const std::string& logo)
    {
        const std::string bmp = preview_of(slurp(logo));
        ASSERT_EQ(bmp.size(), 62u + 20u * 100u);
        ASSERT_EQ(bmp.substr(0, 2), "BM");
        spit(root + "/preview.bmp", bmp);
        NEED_TOOL(have_bmptopnm(), "bmptopnm (package netpbm)");
        int status = 0;
        const std::string pnm = run_output("bmptopnm " + shell_quoted(root + "/preview.bmp") + " 2>/dev/null", &status);
        EXPECT_EQ(status, 0) << pnm;
        EXPECT_EQ(pnm.substr(0, 2), "P4") << pnm.substr(0, 80);
        NEED_TOOL(have_pil(), "python3-pil (package python3-pil)");
        EXPECT_GE(black_in(logo, 0, 0, 150, 100), 0);  // PIL opens it as 150 x 100
    }
    // Black pixels in a corner of the preview, read by python3-pil.
    int black_in(const std::string& logo, int x0, int y0, int x1, int y1)
    {
        spit(root + "/preview.bmp", preview_of(slurp(logo)));
        if (!have_pil()) return -1;
        int status = 0;
        const std::string cmd =
            "/usr/bin/python3 -c 'import sys; from PIL import Image; im=Image.open(sys.argv[1]).convert(\"L\"); "
            "print(im.size[0], im.size[1], sum(1 for x in range(" +
            std::to_string(x0) + "," + std::to_string(x1) + ") for y in range(" + std::to_string(y0) + "," +
            std::to_string(y1) + ") if im.getpixel((x,y))==0))' " + shell_quoted(root + "/preview.bmp");
        std::string outp = run_output(cmd, &status);
        int w = 0, h = 0, n = -1;
        if (status != 0 || std::sscanf(outp.c_str(), "%d %d %d", &w, &h, &n) != 3) {
            ADD_FAILURE() << outp;
            return -1;
        }
        EXPECT_EQ(w, 150);
        EXPECT_EQ(h, 100);
        return n;
    }
};

TEST_F(Logos, AlliedLogoOfDejaVuGlyphsMatchesFreeType)
{
    ft_source::Face face(ft_source::k_dejavu);
    ASSERT_TRUE(face.ok()) << ft_source::k_dejavu << " (fonts-dejavu-core)";
    for (char c : std::string("OBg&")) {
        SCOPED_TRACE(std::string(1, c));
        const ft_source::Glyph g = face.glyph(static_cast<unsigned char>(c));
        std::string why;
        const std::string name = std::string("IK") + std::to_string(int(c));
        ASSERT_EQ(run(fconv_ik_logo, name, ik_logo(ik_records(g)), &why), 0) << why;
        expect_glyph(dst(name + ".LGO"), g, 0.01);
        const LgoHeader h = header_of(slurp(dst(name + ".LGO")));
        EXPECT_EQ(h.version, 0x400);
        EXPECT_EQ(h.path_count, g.contours.size());
        EXPECT_FLOAT_EQ(h.width, h.max_x);  // size from the largest x and y
        expect_preview_readable(dst(name + ".LGO"));
    }
    EXPECT_TRUE(temp_files_left().empty());
}

TEST_F(Logos, AlliedLogoRecordsAsTheyCome)
{
    auto points_of = [&](const std::string& name) { return driver_points(dst(name + ".LGO")); };
    std::string why;
    // A kind-11 record between two points neither counts nor moves; the
    // first record (kind 13) starts the contour.
    ASSERT_EQ(run(fconv_ik_logo, "SKIP",
                  ik_logo({{11, 0, 0},
                           {13, 100, 100},
                           {15, 1000, 0},
                           {11, 5000, 5000},
                           {15, 0, 1000},
                           {13, -1000, -1000},
                           {0, 0, 0}}),
                  &why),
              0)
        << why;
    std::vector<GlyphPoint> p = points_of("SKIP");
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].code, 1);
    EXPECT_FLOAT_EQ(p[2].x, 11.0f);  // (100 + 1000) x 0.01
    EXPECT_FLOAT_EQ(p[2].y, 11.0f);

    // Positions beyond the 16-bit range stay where the running sum puts
    // them (the logo's floats hold them).
    ASSERT_EQ(run(fconv_ik_logo, "FAR",
                  ik_logo({{11, 0, 0}, {12, 30000, 0}, {15, 30000, 0}, {15, 0, 1000}, {13, -30000, -1000}, {0, 0, 0}}),
                  &why),
              0)
        << why;
    const LgoHeader h = header_of(slurp(dst("FAR.LGO")));
    EXPECT_FLOAT_EQ(h.max_x, 600.0f);
    EXPECT_FLOAT_EQ(h.min_x, 300.0f);
    EXPECT_TRUE(temp_files_left().empty());
}

TEST_F(Logos, AlliedLogoPathStartsAtTheSampledPointAfterItsMove)
{
    // A move followed by a curve: the point sampled 20 units after the
    // move keeps the move's kind, so two starts follow each other and the
    // path begins at the later one.
    std::string why;
    ASSERT_EQ(run(fconv_ik_logo, "CURVE",
                  ik_logo({{11, 0, 0},
                           {12, 0, 0},
                           {14, 1000, 1000},
                           {14, 1000, -1000},
                           {15, -1000, -1000},
                           {13, -1000, 1000},
                           {0, 0, 0}}),
                  &why),
              0)
        << why;
    std::vector<GlyphPoint> p = driver_points(dst("CURVE.LGO"));
    ASSERT_GT(p.size(), 5u);
    EXPECT_EQ(p[0].code, 1);
    // About 20 units (of 0.01 mm) along the curve from the move, not on it.
    EXPECT_GT(std::hypot(p[0].x, p[0].y), 0.15);
    EXPECT_LT(std::hypot(p[0].x, p[0].y), 0.4);
    for (size_t k = 1; k < p.size(); ++k) EXPECT_NE(p[k].code, 1) << k;
    EXPECT_EQ(header_of(slurp(dst("CURVE.LGO"))).path_count, 1);
}

TEST_F(Logos, PreviewOfAnLShapeIsBlackInItsLowerLeft)
{
    // An "L": a tall bar and a foot, drawn as one contour.
    std::vector<IkRec> l = {{11, 0, 0},    {12, 0, 0},    {15, 1000, 0},  {15, 0, 200}, {15, -800, 0},
                            {15, 0, 1800}, {15, -200, 0}, {13, 0, -2000}, {0, 0, 0}};
    std::string why;
    ASSERT_EQ(run(fconv_ik_logo, "L", ik_logo(l), &why), 0) << why;
    expect_preview_readable(dst("L.LGO"));
    NEED_TOOL(have_pil(), "python3-pil (package python3-pil)");
    EXPECT_GT(black_in(dst("L.LGO"), 0, 50, 75, 100), 20);  // lower left
    EXPECT_EQ(black_in(dst("L.LGO"), 100, 0, 150, 50), 0);  // upper right is empty
}

TEST_F(Logos, PathIndexInBlocksAndPreviewOfFlatLogos)
{
    FconvLogo logo;
    fconv_logo_begin(&logo);
    for (int p = 0; p < 3000; ++p) {
        fconv_logo_add_point(&logo, 1, float(p), 0);
        fconv_logo_add_point(&logo, 2, float(p) + 0.5f, 1);
    }
    put_le16(logo.bytes.data() + 16, 3000);
    int blocks = 0;
    ASSERT_EQ(fconv_logo_segments(&logo, 0, &blocks), 0);
    EXPECT_EQ(blocks, 2);  // 1638 and 1362 entries
    const LgoHeader h = header_of(std::string(logo.bytes.begin(), logo.bytes.end()));
    EXPECT_EQ(h.path_count, 3000);
    EXPECT_EQ(h.index_offset, 128 + 6000 * 10);
    ASSERT_EQ(logo.bytes.size(), size_t(128 + 6000 * 10 + 3000 * 40));
    LgoPathEntry e;
    logo_path_entry_decode(logo.bytes.data() + h.index_offset + 40 * 1638, &e);
    EXPECT_EQ(e.count, 2);
    EXPECT_EQ(e.offset, 128 + 1638 * 20 + 10);  // behind the path's first point
    EXPECT_FLOAT_EQ(e.min_x, 1638.0f);
    EXPECT_FLOAT_EQ(e.max_x, 1638.5f);

    // 300 x 100: scaled by 147 / 300 = 0.49 and centred: 49 rows high,
    // rows 27 to 76 from the top (oy = (100 - 49) / 2 - 1 = 24), which the
    // file stores as rows 23 to 72 from the bottom.
    FconvLogo wide;
    fconv_logo_begin(&wide);
    for (auto [x, y] : {std::pair<float, float>{0, 0}, {300, 0}, {300, 100}, {0, 100}, {0, 0}})
        fconv_logo_add_point(&wide, x == 0 && y == 0 && fconv_logo_count(wide) == 0 ? 1 : 2, x, y);
    put_le16(wide.bytes.data() + 16, 1);
    fconv_logo_segments(&wide, 0);
    fconv_logo_preview(&wide, 150, 100);
    const std::string wide_bmp = preview_of(std::string(wide.bytes.begin(), wide.bytes.end()));
    ASSERT_EQ(wide_bmp.size(), 2062u);
    std::vector<int> rows_with_black;
    for (int row = 0; row < 100; ++row) {  // stored bottom row first
        bool black = false;
        for (int b = 0; b < 150; ++b)
            black = black || !(uint8_t(wide_bmp[62 + size_t(row) * 20 + size_t(b / 8)]) & (0x80 >> (b % 8)));
        if (black) rows_with_black.push_back(row);
    }
    ASSERT_FALSE(rows_with_black.empty());
    EXPECT_EQ(rows_with_black.front(), 23);
    EXPECT_EQ(rows_with_black.back(), 72);

    // A logo of no height is scaled by its width; one of no size is white.
    for (float height : {0.0f, -1.0f}) {
        FconvLogo flat;
        fconv_logo_begin(&flat);
        fconv_logo_add_point(&flat, 1, 0, 0);
        fconv_logo_add_point(&flat, 2, height < 0 ? 0.0f : 300.0f, 0);
        put_le16(flat.bytes.data() + 16, 1);
        fconv_logo_segments(&flat, 0);
        EXPECT_EQ(fconv_logo_preview(&flat, 150, 100), 1);
        const std::string all(flat.bytes.begin(), flat.bytes.end());
        const std::string bmp = preview_of(all);
        ASSERT_EQ(bmp.size(), 2062u);
        int black = 0;
        for (size_t i = 62; i < bmp.size(); ++i)
            for (int b = 0; b < 8; ++b) black += !(uint8_t(bmp[i]) & (0x80 >> b)) && ((i - 62) % 20) * 8 + b < 150;
        if (height < 0)
            EXPECT_EQ(black, 0);
        else
            EXPECT_GE(black, 140);  // a line across the picture
    }
}

TEST_F(Logos, DamagedAlliedLogoLeavesNoTarget)
{
    std::string why;
    EXPECT_EQ(run(fconv_ik_logo, "EMPTY", ik_logo({{11, 0, 0}, {0, 0, 0}}), &why), FCONV_ERR_SOURCE);
    EXPECT_NE(why.find(src("EMPTY")), std::string::npos) << why;
    EXPECT_FALSE(exists(dst("EMPTY.LGO")));
    EXPECT_TRUE(temp_files_left().empty());
}

}  // namespace
