// The HPGL import reader: pen state, absolute and relative coordinates,
// arcs and circles in plotter units of 0.025 mm.
#include "import_env.h"

#include "core/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using import_test::ImportEnv;
using import_test::P;
using import_test::Path;
using import_test::text_of;

using Points = std::vector<std::pair<double, double>>;

// Runs each HPGL text through the import as drawing.plt and checks the paths that come back. The
// points are in millimetres, and the drawing is moved so that its lower left corner lies at (0,
// 0), so expected values are rarely the plotter coordinates times 0.025.
class ImpHpgl : public ImportEnv {
  protected:
    std::vector<Path> read(const std::string& text) { return paths("drawing.plt", text, IMP_TYPE_HPGL); }
};

// The points of the paths, rounded to a micrometre.
std::vector<Points> points_of(const std::vector<Path>& paths)
{
    // Point codes are dropped here, so comparisons made through this function check positions
    // only. Rounding lets them use plain equality on doubles.
    std::vector<Points> out;
    for (const Path& p : paths) {
        Points q;
        for (const P& pt : p) q.push_back({std::round(pt.x * 1000) / 1000, std::round(pt.y * 1000) / 1000});
        out.push_back(q);
    }
    return out;
}

TEST_F(ImpHpgl, StraightPaths)
{
    struct Case {
        const char* what;
        const char* text;
        std::vector<Points> paths;
    };
    // With 0.025 mm per unit, 400 units are 10 mm. In the second case the pen goes down at (200,
    // 0) and draws to (200, 400), which moves to (0, 0) and (0, 10). In the last case the 400
    // without a partner uses up the following PU, so the pen stays down and 0,0 is drawn as a line
    // instead of starting a second path.
    const Case cases[] = {
        {"absolute", "IN;PU0,0;PD400,0,400,400;", {{{0, 0}, {10, 0}, {10, 10}}}},
        {"only the last pen-up pair moves", "IN;PU0,0,100,100,200,0;PD200,400;", {{{0, 0}, {0, 10}}}},
        {"relative", "IN;PA;PU0,0;PD;PR40,0,0,40;", {{{0, 0}, {1, 0}, {1, 1}}}},
        {"relative moves keep the last pen-up point", "IN;PR;PU40,0;PU40,0;PD0,40;", {{{0, 0}, {0, 1}}}},
        {"run together", "INPU0,0PD400,0PU0,400PD400,400", {{{0, 0}, {10, 0}}, {{0, 10}, {10, 10}}}},
        {"spaces and line breaks", "IN;\nPU 0,0;\r\nPD 400,0, 400,400;\n", {{{0, 0}, {10, 0}, {10, 10}}}},
        {"number across a line break", "IN;PU0,0;PD4\n00,0;", {{{0, 0}, {10, 0}}}},
        {"two words make one number", "IN;PU0,0;PD10\n0,0;", {{{0, 0}, {2.5, 0}}}},
        {"end of file ends the last command", "IN;PU0,0;PD400,0", {{{0, 0}, {10, 0}}}},
        {"other commands switch coordinates off",
         "IN;PU0,0;PD400,0;SP2;400,400;PD0,400;",
         {{{0, 0}, {10, 0}, {0, 10}}}},
        {"lone coordinate takes the command after it",
         "IN;PU0,0;PD400,0,400;PU0,0;PD0,400;",
         {{{0, 0}, {10, 0}, {0, 0}, {0, 10}}}},
    };
    for (const Case& c : cases) EXPECT_EQ(points_of(read(c.text)), c.paths) << c.what << "\n" << text_of(read(c.text));
}

TEST_F(ImpHpgl, CircleAboutTheCurrentPoint)
{
    const auto p = read("IN;PU400,400;CI100;");
    ASSERT_EQ(p.size(), 1u) << text_of(p);
    const Path& q = p[0];
    // The move at (500, 400), 21 spline points, the closing straight point;
    // the drawing starts at (300, 300).
    ASSERT_EQ(q.size(), 23u);
    // The circle starts at angle 0, at (500, 400). Less the corner (300, 300) that is (200, 100)
    // units, or (5, 2.5) mm.
    EXPECT_EQ(q.front().code, PT_MOVE);
    EXPECT_NEAR(q.front().x, 5, 1e-9);
    EXPECT_NEAR(q.front().y, 2.5, 1e-9);
    for (size_t i = 1; i < 22; ++i) EXPECT_EQ(q[i].code, PT_SPLINE) << i;
    EXPECT_EQ(q.back().code, PT_LINE);
    for (const P& pt : q) EXPECT_NEAR(std::hypot(pt.x - 2.5, pt.y - 2.5), 2.5, 1e-9);
}

TEST_F(ImpHpgl, PenReturnsToTheCentreAfterACircle)
{
    // Concentric circles, then a line from the centre.
    const auto p = read("IN;PU400,400;CI100;CI50;PD400,800;");
    ASSERT_EQ(p.size(), 3u) << text_of(p);
    EXPECT_NEAR(p[0].front().x, 5, 1e-9);
    // The second circle starts at (450, 400), 150 units right of the corner, which gives 3.75 mm.
    // A pen left on the first circle's rim would put it elsewhere.
    EXPECT_NEAR(p[1].front().x, 3.75, 1e-9);
    for (const P& pt : p[1]) EXPECT_NEAR(std::hypot(pt.x - 2.5, pt.y - 2.5), 1.25, 1e-9);
    EXPECT_EQ(points_of({p[2]}), std::vector<Points>({{{2.5, 2.5}, {2.5, 12.5}}}));
}

TEST_F(ImpHpgl, Arcs)
{
    struct Case {
        const char* what;
        const char* text;
        bool drawn;
    };
    // The drawn cases all describe the same quarter circle about (0, 0), from (400, 0) to (0,
    // 400). AR gives the centre relative to the pen, so -400,0 from (400, 0) is again the origin.
    const Case cases[] = {
        {"absolute centre", "IN;PU400,0;PD;AA0,0,90;", true},
        {"relative centre", "IN;PU400,0;PD;AR-400,0,90;", true},
        {"chord tolerance left over", "IN;PU400,0;PD;AA0,0,90,5;", true},
        // With the pen up the pen only goes to the arc's end.
        {"pen up", "IN;PU400,0;AA0,0,90;PD0,800;", false},
    };
    for (const Case& c : cases) {
        const auto p = read(c.text);
        ASSERT_EQ(p.size(), 1u) << c.what << "\n" << text_of(p);
        const Path& q = p[0];
        if (!c.drawn) {
            // The undrawn arc leaves the pen at (0, 400), and the line to (0, 800) is 400 units
            // long. After the move to the corner it runs from (0, 0) to (0, 10).
            EXPECT_EQ(points_of(p), std::vector<Points>({{{0, 0}, {0, 10}}})) << c.what;
            continue;
        }
        ASSERT_GE(q.size(), 5u) << c.what;
        for (size_t i = 1; i < q.size(); ++i) {
            // The run ends at its end point with a straight piece.
            EXPECT_EQ(q[i].code, i + 1 == q.size() ? PT_LINE : PT_SPLINE) << c.what << " " << i;
            EXPECT_NEAR(std::hypot(q[i].x, q[i].y), 10, 1e-9) << c.what << " " << i;
        }
        EXPECT_NEAR(q.back().x, 0, 1e-9) << c.what;
        EXPECT_NEAR(q.back().y, 10, 1e-9) << c.what;
    }
    // A straight piece after an arc makes its end a corner.
    const auto p = read("IN;PU400,0;PD;AA0,0,90;PD0,800;");
    ASSERT_EQ(p.size(), 1u);
    const Path& q = p[0];
    ASSERT_GE(q.size(), 3u);
    // The next to last point is the arc's end. It must be straight even though the path goes on.
    EXPECT_EQ(q[q.size() - 2].code, PT_LINE);
    EXPECT_EQ(q.back().code, PT_LINE);
}

TEST_F(ImpHpgl, UnitsFromTheSettings)
{
    GlobalOptions options{};
    // Different factors for x and y show that each axis uses its own: 400 units become 40 mm
    // across and 20 mm up.
    options.import_unit_hpgl_x = 0.1;
    options.import_unit_hpgl_y = 0.05;
    GlobalOptions* saved = app_options;
    app_options = &options;
    const auto p = read("IN;PU0,0;PD400,400;");
    // The pointer must be put back before the local options go out of scope, and before any check
    // that could leave the test early.
    app_options = saved;
    EXPECT_EQ(points_of(p), std::vector<Points>({{{0, 0}, {40, 20}}}));
}

TEST_F(ImpHpgl, LongTextsAreCut)
{
    std::string text = "IN;PU0,0;PD400,0;PD";
    // Line breaks do not end a number, so these lines form one run of 3960 digits, far more than a
    // double can represent as a finite value.
    for (int i = 0; i < 40; ++i) text += std::string(99, '1') + "\n";
    text += ";PU0,0;PD0,400;";
    std::string letters = "IN;PU0,0;PD400,0;";
    for (int i = 0; i < 40; ++i) letters += std::string(99, 'Q') + "\n";
    for (const std::string& t : {text, letters}) {
        OutlineContainer* out = nullptr;
        ASSERT_EQ(convert("long.plt", t, &out, IMP_TYPE_HPGL), 0);
        // Only success and finite coordinates are required here, not which points survive the cut.
        for (const Path& q : import_test::all_paths(out))
            for (const P& pt : q) EXPECT_TRUE(std::isfinite(pt.x) && std::isfinite(pt.y));
        cnta_free(out);
    }
}

}  // namespace
