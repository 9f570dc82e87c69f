// The DXF import reader: chaining, arcs, bulges, circles, polylines and the
// colour rule, read through detection and conversion.
#include "dxf_text.h"
#include "import_env.h"

#include "exchange/impdxf.h"
#include "platform/toolkit/headless.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using dxf_text::arc;
using dxf_text::circle;
using dxf_text::line;
using dxf_text::lwpolyline;
using dxf_text::polyline;
using import_test::ImportEnv;
using import_test::P;
using import_test::Path;
using import_test::text_of;

constexpr double PI = 3.14159265358979;

class ImpDxf : public ImportEnv {
  protected:
    std::vector<Path> read(const std::vector<std::string>& entities)
    {
        return paths("drawing.dxf", dxf_text::file(entities), IMP_TYPE_DXF);
    }
};

::testing::AssertionResult same_points(const Path& got, const std::vector<std::pair<double, double>>& want)
{
    bool ok = got.size() == want.size();
    for (size_t i = 0; ok && i < got.size(); ++i)
        ok = std::fabs(got[i].x - want[i].first) < 1e-9 && std::fabs(got[i].y - want[i].second) < 1e-9;
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << text_of({got});
}

TEST_F(ImpDxf, LinesChainWithinAThousandth)
{
    // Joining after reading would hide what the reader chained.
    set_key("IMPORT_CONNECT_DIST", "0.0001");
    struct Case {
        const char* what;
        std::vector<std::string> entities;
        std::vector<size_t> sizes;
    };
    const Case cases[] = {
        {"touching", {line(0, 0, 10, 0), line(10, 0, 10, 10)}, {3}},
        {"second reversed", {line(0, 0, 10, 0), line(10, 10, 10, 0)}, {3}},
        {"0.0005 away", {line(0, 0, 10, 0), line(10.0005, 0, 10, 10)}, {3}},
        {"0.002 away", {line(0, 0, 10, 0), line(10.002, 0, 10, 10)}, {2, 2}},
        {"3DLINE", {line(0, 0, 10, 0), "  0\n3DLINE\n 10\n10\n 20\n0\n 11\n10\n 21\n10\n"}, {3}},
        {"zero length", {line(0, 0, 10, 0), line(30, 30, 30, 30), line(10, 0.5, 10, 10)}, {2, 2}},
    };
    for (const Case& c : cases) {
        const auto p = read(c.entities);
        std::vector<size_t> sizes;
        for (const Path& q : p) sizes.push_back(q.size());
        EXPECT_EQ(sizes, c.sizes) << c.what << "\n" << text_of(p);
    }
    const auto p = read({line(0, 0, 10, 0), line(10, 10, 10, 0)});
    ASSERT_EQ(p.size(), 1u);
    EXPECT_TRUE(same_points(p[0], {{0, 0}, {10, 0}, {10, 10}}));
}

// Open paths are joined after reading within "IMPORT_CONNECT_DIST"
// (0.01 mm when missing); a value that is no number counts as missing.
TEST_F(ImpDxf, OpenPathsJoinWithinTheConnectDistance)
{
    const std::vector<std::string> apart = {line(0, 0, 10, 0), line(10.005, 0, 10, 10)};
    for (const auto& [value, paths] :
         std::vector<std::pair<const char*, size_t>>{{"0.0001", 2}, {"0.01", 1}, {"abc", 1}}) {
        set_key("IMPORT_CONNECT_DIST", value);
        EXPECT_EQ(read(apart).size(), paths) << value;
    }
}

TEST_F(ImpDxf, ArcAfterALineRunsClockwise)
{
    // The line ends at (0, 10), where the arc from 0 to 90 degrees ends: the
    // arc is drawn backwards to (10, 0). The drawing moves by (10, 0).
    const auto p = read({line(-10, 10, 0, 10), arc(0, 0, 10, 0, 90)});
    ASSERT_EQ(p.size(), 1u) << text_of(p);
    const Path& q = p[0];
    ASSERT_GE(q.size(), 5u);
    EXPECT_EQ(q[0].code, PT_MOVE);
    EXPECT_EQ(q[1].code, PT_LINE);
    double last = 91;
    for (size_t i = 1; i < q.size(); ++i) {
        EXPECT_NEAR(std::hypot(q[i].x - 10, q[i].y), 10, 1e-9) << i;
        const double a = std::atan2(q[i].y, q[i].x - 10) * 180 / PI;
        EXPECT_LT(a, last) << i;
        last = a;
        // The run ends at its end point with a straight piece.
        if (i > 1) {
            EXPECT_EQ(q[i].code, i + 1 == q.size() ? PT_LINE : PT_SPLINE) << i << "\n" << text_of(p);
        }
    }
    EXPECT_NEAR(q.back().x, 20, 1e-9);
    EXPECT_NEAR(q.back().y, 0, 1e-9);
}

TEST_F(ImpDxf, ClosingBulgeOfOneIsAHalfCircle)
{
    const std::vector<dxf_text::Vertex> square = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 1}};
    for (bool light : {false, true}) {
        const auto p = read({light ? lwpolyline(square, true) : polyline(square, true)});
        ASSERT_EQ(p.size(), 1u) << text_of(p);
        const Path& q = p[0];
        // The half circle bulges out to x = -5: the drawing moves by 5.
        EXPECT_TRUE(same_points(Path(q.begin(), q.begin() + 4), {{5, 0}, {15, 0}, {15, 10}, {5, 10}}))
            << (light ? "LWPOLYLINE" : "POLYLINE");
        double leftmost = 100;
        for (size_t i = 4; i < q.size(); ++i) {
            EXPECT_NEAR(std::hypot(q[i].x - 5, q[i].y - 5), 5, 1e-6) << i;
            leftmost = std::min(leftmost, q[i].x);
        }
        EXPECT_NEAR(leftmost, 0, 1e-6);
        EXPECT_NEAR(q.back().x, 5, 1e-6);
        EXPECT_NEAR(q.back().y, 0, 1e-6);
    }
}

TEST_F(ImpDxf, PolylinesOpenAndClosed)
{
    const std::vector<dxf_text::Vertex> v = {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}};
    struct Case {
        const char* what;
        std::string entity;
        std::vector<std::pair<double, double>> points;
    };
    const Case cases[] = {
        {"open", polyline(v, false), {{0, 0}, {10, 0}, {10, 5}}},
        {"closed", polyline(v, true), {{0, 0}, {10, 0}, {10, 5}, {0, 0}}},
        // A line type in the header starts no vertex.
        {"line type in the header", polyline(v, false, "  6\nCONTINUOUS\n"), {{0, 0}, {10, 0}, {10, 5}}},
        {"light open", lwpolyline(v, false), {{0, 0}, {10, 0}, {10, 5}}},
        {"light closed", lwpolyline(v, true), {{0, 0}, {10, 0}, {10, 5}, {0, 0}}},
    };
    for (const Case& c : cases) {
        const auto p = read({c.entity, circle(100, 100, 1)});
        ASSERT_EQ(p.size(), 2u) << c.what << "\n" << text_of(p);
        EXPECT_TRUE(same_points(p[0], c.points)) << c.what;
    }
}

TEST_F(ImpDxf, CircleIsOneClosedSplinePath)
{
    const auto p = read({circle(10, 10, 10)});
    ASSERT_EQ(p.size(), 1u);
    const Path& q = p[0];
    ASSERT_EQ(q.size(), 23u);
    EXPECT_EQ(q[0].code, PT_MOVE);
    EXPECT_EQ(q[1].code, PT_SPLINE_CLOSED);
    EXPECT_EQ(q[21].code, PT_SPLINE_CLOSED);
    EXPECT_EQ(q[22].code, PT_LINE);
    EXPECT_TRUE(same_points({q[0]}, {{20, 10}}));
    EXPECT_TRUE(same_points({q[22]}, {{20, 10}}));
}

TEST_F(ImpDxf, ColourNumbersStartLayers)
{
    set_key("DXF_CHECK_COLOR", "1");
    OutlineContainer* out = nullptr;
    const std::string file =
        dxf_text::file({circle(0, 0, 1, 1), circle(5, 0, 1, 5), circle(10, 0, 1, 256), circle(15, 0, 1, 17)});
    ASSERT_EQ(convert("colours.dxf", file, &out, IMP_TYPE_DXF), 0);
    std::vector<std::string> names;
    for (int i = 0; i < cnta_layer_count(out); ++i) names.push_back(cnta_layer(out, i)->colour.name);
    const std::vector<std::string> want = {"(0/0/0/100)", "(100/100/0/0)", "(100/0/0/0)", "(0/0/0/100)"};
    EXPECT_EQ(names, want);
    cnta_free(out);
    // Without the setting every entity stays in the first colour: black.
    set_key("DXF_CHECK_COLOR", "0");
    ASSERT_EQ(convert("colours.dxf", file, &out, IMP_TYPE_DXF), 0);
    ASSERT_EQ(cnta_layer_count(out), 1);
    EXPECT_STREQ(cnta_layer(out, 0)->colour.name, "(0/0/0)");
    cnta_free(out);
}

TEST_F(ImpDxf, ColourRule)
{
    struct Case {
        int32_t n;
        int32_t cmyk[4];
    };
    const Case cases[] = {
        {1, {0, 0, 0, 100}},  {5, {100, 100, 0, 0}}, {7, {0, 0, 0, 50}},    {15, {0, 100, 25, 0}},
        {16, {100, 0, 0, 0}}, {17, {0, 0, 0, 100}},  {256, {100, 0, 0, 0}}, {-3, {100, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        int32_t got[4];
        imp_dxf_colour_cmyk(c.n, got);
        EXPECT_EQ(std::vector<int32_t>(got, got + 4), std::vector<int32_t>(c.cmyk, c.cmyk + 4)) << c.n;
    }
}

TEST_F(ImpDxf, ColourChangeInsideAChainKeepsBothSegments)
{
    set_key("DXF_CHECK_COLOR", "1");
    OutlineContainer* out = nullptr;
    ASSERT_EQ(convert("chain.dxf", dxf_text::file({line(0, 0, 10, 0, 1), line(10, 0, 10, 10, 5)}), &out), 0);
    ASSERT_EQ(cnta_layer_count(out), 2);
    const auto a = import_test::paths_of(cnta_layer(out, 0)), b = import_test::paths_of(cnta_layer(out, 1));
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_TRUE(same_points(a[0], {{0, 0}, {10, 0}}));
    EXPECT_TRUE(same_points(b[0], {{10, 0}, {10, 10}}));
    cnta_free(out);
}

TEST_F(ImpDxf, ValuesOfCodesNotReadArePassedOver)
{
    // A line weight of 50 (group 370) and a thickness of 10 (group 39), as
    // LibreCAD writes them, are no start angle and no x.
    const auto p = read({"  0\nARC\n  8\n0\n370\n50\n 39\n10\n 10\n0\n 20\n0\n 40\n2\n 50\n90\n 51\n270\n"});
    ASSERT_EQ(p.size(), 1u) << text_of(p);
    // The left half circle about (0, 0), moved by (2, 2).
    for (const P& q : p[0]) {
        EXPECT_NEAR(std::hypot(q.x - 2, q.y - 2), 2, 1e-6) << text_of(p);
        EXPECT_LE(q.x, 2 + 1e-6) << text_of(p);
    }
    EXPECT_NEAR(p[0].front().y, 4, 1e-6);
    EXPECT_NEAR(p[0].back().y, 0, 1e-6);
}

TEST_F(ImpDxf, OnlyTheEntitiesSectionIsRead)
{
    // Blocks hold lines too; without an ENTITIES section nothing is drawn,
    // and drawing ends with the section.
    const std::string blocks =
        "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n" + line(0, 0, 10, 0) + "  0\nENDBLK\n  0\nENDSEC\n";
    OutlineContainer* out = nullptr;
    ASSERT_EQ(convert("blocks.dxf", blocks + "  0\nEOF\n", &out, IMP_TYPE_DXF), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(cnta_layer_count(out), 0);
    cnta_free(out);
    const auto p = read({line(0, 0, 10, 0), "  0\nENDSEC\n" + line(20, 20, 30, 20)});
    ASSERT_EQ(p.size(), 1u) << text_of(p);
    EXPECT_TRUE(same_points(p[0], {{0, 0}, {10, 0}}));
}

TEST_F(ImpDxf, EntityWithoutItsValuesIsDropped)
{
    // A LINE with its start only, then more than 200 words without values.
    std::string junk = "  0\nLINE\n 10\n5\n 20\n5\n";
    for (int i = 0; i < 120; ++i) junk += "999\nnote\n";
    const auto p = read({junk, line(0, 0, 10, 0)});
    ASSERT_EQ(p.size(), 1u) << text_of(p);
    EXPECT_TRUE(same_points(p[0], {{0, 0}, {10, 0}}));
    // Within the 200 words the values still arrive from what follows.
    std::string near = "  0\nLINE\n 10\n5\n 20\n5\n";
    for (int i = 0; i < 50; ++i) near += "999\nnote\n";
    const auto q = read({near + " 11\n15\n 21\n5\n"});
    ASSERT_EQ(q.size(), 1u) << text_of(q);
    EXPECT_TRUE(same_points(q[0], {{0, 0}, {10, 0}}));
}

TEST_F(ImpDxf, OddValuesEndCleanly)
{
    // Angles far out, values that are no numbers, a bulge between equal
    // points and a polyline left open at the end of the file.
    const std::string odd = arc(0, 0, 10, 1e300, 0) + arc(0, 0, 10, 0, 1e300) + arc(0, 0, 5, 0, 123456789) +
                            line(0, 0, 0, 0) + "  0\nLINE\n 10\nnan\n 20\ninf\n 11\n-inf\n 21\nx\n" +
                            polyline({{1, 1, 0.5}, {1, 1, 0.5}, {2, 2, 0}}, true);
    // The file ends inside an LWPOLYLINE.
    const std::string file =
        "  0\nSECTION\n  2\nENTITIES\n" + odd + lwpolyline({{0, 0, 0}, {1, 0, 1}, {3, 3, 0}}, false);
    OutlineContainer* out = nullptr;
    EXPECT_EQ(convert("odd.dxf", file, &out), 0);
    ASSERT_NE(out, nullptr);
    for (const Path& q : import_test::all_paths(out))
        for (const P& pt : q) EXPECT_TRUE(std::isfinite(pt.x) && std::isfinite(pt.y));
    cnta_free(out);
    expect_temp_empty();
}

// A file that ends within its ENTITIES section keeps the entities it holds
// and says, in one message naming it, that the end of the drawing is
// missing; a whole file says nothing.
TEST_F(ImpDxf, AFileCutWithinItsEntitiesSaysSo)
{
    xvt_headless_open(800, 600);
    const std::string whole = dxf_text::file({line(0, 0, 10, 0), line(10, 0, 10, 10)});
    const std::string cut = whole.substr(0, whole.find("  0\nENDSEC"));
    for (const auto& [bytes, says] : std::vector<std::pair<std::string, bool>>{{whole, false}, {cut, true}}) {
        const auto p = paths("teil.dxf", bytes, IMP_TYPE_DXF);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_TRUE(same_points(p[0], {{0, 0}, {10, 0}, {10, 10}}));
        std::vector<std::string> shown;
        for (const XvtShown& m : xvt_headless_shown()) shown.push_back(m.text);
        xvt_headless_clear_shown();
        if (!says) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find("teil.dxf"), std::string::npos) << shown[0];
        EXPECT_NE(shown[0].find("Es fehlen: das Ende der Zeichnung"), std::string::npos) << shown[0];
    }
    xvt_headless_close();
}

}  // namespace
