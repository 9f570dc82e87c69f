// The default and HPGL writers: the bytes they send for every form of
// the description, read back by hp2xx; arcs and circles; the plot area
// asked of the device; the job starts; the segment end with its mark and
// its question.
#include "core/settings.h"
#include "geometry/plane.h"
#include "../support/hp2xx.h"
#include "plot/drivers/hpgl.h"
#include "../support/files.h"
#include "plotout_fixture.h"
#include "ui/doccontext.h"

#include <cmath>

namespace {

using hp2xx::Path;
using hp2xx::Pt;

constexpr double DEG = GEO_PI / 180.0;

// A pen plotter speaking plain HPGL at 40 units per millimetre.
const char* const LANG1 = "CMDLANGUAGE=1\nRESOLUTION=40\nSTRINIT=\"IN;\"\nSTRINITCUT=\"SP1;\"\nSTRINITDRAW=\"SP2;\"\n"
                          "STRPENUP=\"PU;\"\nSTRPENDOWN=\"PD;\"\nPENCOUNT=2\n"
                          "STRSPEED1=\"VS10;\"\nSTRSPEED2=\"VS20;\"\nSTRSPEED3=\"VS30;\"\n"
                          "STRSPEED1CUT=\"VS11;\"\nSTRSPEED2CUT=\"VS21;\"\n"
                          "STRACCEL1=\"AS1;\"\nSTRACCEL2=\"AS2;\"\nSTRACCEL3=\"AS3;\"\nSTRACCEL1[2]=\"AS4;\"\n";

// The settings come up after the base fixture and go down before it, so they live entirely within
// the plot job that the base prepares. The move and draw helpers call the bound hooks directly,
// which lets a test replace a hook after loading a plotter and still use the helpers.
class Hpgl : public PlotOutTest {
  protected:
    void SetUp() override
    {
        PlotOutTest::SetUp();
        ASSERT_EQ(settings_init(), 0);
    }
    void TearDown() override
    {
        settings_exit();
        PlotOutTest::TearDown();
    }
    static void move(double x, double y)
    {
        // DPoint lists y before x, hence the order in the braces. The same order holds wherever
        // these tests build a DPoint from two numbers.
        DPoint p{y, x};
        plot_job().hooks.drv_move(nullptr, &p);
    }
    static void draw(double x, double y)
    {
        DPoint p{y, x};
        plot_job().hooks.drv_draw(nullptr, &p);
    }
};

// ---------------------------------------------------------------- moves and draws

struct FormCase {
    const char* name;
    int32_t flags;
    // Goes into app_options rather than the plotter's keys; 1 turns the prefix PR;PD into PD;PR.
    int16_t swap_pr;
    const char* bytes;
};

// At 40 units per millimetre the move to (10, 5) is 400,200. The two draws of 1 mm are the steps
// 40,0 and 0,40 in the relative forms and the places 440,200 and 440,240 in the absolute ones, so
// all forms must read back as one and the same path.
TEST_F(Hpgl, MovesAndDrawsInEveryFormReadBackAsTheSamePath)
{
    ASSERT_TRUE(hp2xx::available()) << "hp2xx (Debian package hp2xx) reads the HPGL back";
    const FormCase cases[] = {
        {"relative, whole numbers", 0, 0, ";PU;PA400,200;\r\nPR;PD40,0,0,40"},
        {"relative, \"HPGL_SWAP_PR\"", 0, 1, ";PU;PA400,200;\r\nPD;PR40,0,0,40"},
        {"relative, each draw its own command", PDF_SINGLE_DRAWS, 0, ";PU;PA400,200;\r\nPR;PD;PD40,0;PD0,40"},
        {"relative, fixed point", PDF_FIXED_POINT, 0, ";PU;PA400.00,200.00,PR;PD40.00,0.00,0.00,40.00"},
        {"relative, fixed point, each draw its own", PDF_FIXED_POINT | PDF_SINGLE_DRAWS, 0,
         ";PU;PA400.00,200.00,PR;PD;PD40.00,0.00,;PD0.00,40.00,"},
        {"absolute", PDF_ABSOLUTE_DRAWS, 0, ";PU;PA400,200;\r\nPD440,200,440,240"},
        {"absolute, each draw its own", PDF_ABSOLUTE_DRAWS | PDF_SINGLE_DRAWS, 0,
         ";PU;PA400,200;\r\nPD;PD440,200;PD440,240"},
        {"absolute, fixed point", PDF_ABSOLUTE_DRAWS | PDF_FIXED_POINT, 0,
         ";PU;PA400.00,200.00,PD440.00,200.00,440.00,240.00"},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.name);
        plotter(std::string(LANG1) + "FLAGS=" + std::to_string(c.flags));
        // Set on each pass, so that the 1 of the second case does not reach the cases after it.
        app_options->hpgl_swap_pr = c.swap_pr;
        take();
        move(10, 5);
        draw(11, 5);
        draw(11, 6);
        const std::string bytes = take();
        EXPECT_EQ(bytes, c.bytes);
        // The added PU closes the last command for the reader. The expected path begins at 0,0 and
        // not at 400,200 because hp2xx shifts a drawing to its lower-left corner.
        EXPECT_TRUE(hp2xx::same_paths(hp2xx::read_back(bytes + ";PU;"), {{{0, 0}, {40, 0}, {40, 40}}}, 0.01));
    }
}

TEST_F(Hpgl, ThePlotOffsetMovesEveryPoint)
{
    // The offset is in millimetres: 1 mm adds 40 units to x, giving 440, and -2 mm takes 80 from
    // y, giving 120. The relative step stays 40,0, since the offset cancels out between two
    // points.
    plotter(std::string(LANG1) + "PLOTOFFSETX=1\nPLOTOFFSETY=-2");
    move(10, 5);
    draw(11, 5);
    EXPECT_EQ(take(), ";PU;PA440,120;\r\nPR;PD40,0");
}

TEST_F(Hpgl, ShortRelativeDrawsAddUpToWholeUnits)
{
    plotter(LANG1);
    move(0, 0);
    take();
    // 0.4 units each: nothing, nothing, 1, nothing, 1.
    for (int i = 1; i <= 5; ++i) draw(0.01 * i, 0);
    EXPECT_EQ(take(), "PR;PD1,0,1,0");
    // The base counts the units really sent, not the exact position. The next draw goes to 4,4
    // units, so its step is 4 - 2 = 2 in x and 4 - 0 = 4 in y. Taking the step from the last point
    // instead would lose the fractions for good.
    EXPECT_EQ(plot_job().output.rel_base_x, 2);
    // The draws go on in the running command until the pen is lifted.
    draw(0.1, 0.1);
    EXPECT_EQ(take(), ",2,4");
    // Lifting the pen ends the running command, so a bare number after it would belong to nothing.
    // The next step is 8 - 4 = 4 units, still measured from the base the earlier draws left.
    plot_job().hooks.drv_pen_state(1);
    draw(0.2, 0.1);
    EXPECT_EQ(take(), "PU;PR;PD4,0") << "after the pen went up the prefix comes again";
}

TEST_F(Hpgl, Language46SendsPDPAAndAbsoluteWholeNumbers)
{
    plotter(std::string(LANG1) + "FLAGS=" + std::to_string(PDF_FIXED_POINT));
    // The writer is put in by hand over the one language 1 binds, so the moves still come from
    // language 1 and only the draws change.
    plot_job().hooks.drv_draw = hpgl_draw_abs;
    move(10, 5);
    take();
    draw(10.5, 5);
    draw(10.5, 6);
    EXPECT_EQ(take(), "PD;PA420,200,420,240") << "whole numbers even with fixed point";
    // Absolute draws keep the base up to date too: 10.5 mm times 40 is 420.
    EXPECT_EQ(plot_job().output.rel_base_x, 420);
    plot_job().desc.flags = PDF_SINGLE_DRAWS;
    // The new move lifts the pen, so the draw after it has to start with its full prefix again.
    move(10, 5);
    take();
    draw(10.5, 5);
    EXPECT_EQ(take(), "PD;PA;PD420,200");
}

// A run of draws writes what its draws write one by one: the prefix where
// it is due, the separator, every step (zero steps left out, fractions
// carried), across the blocks a long run is written in, with the base
// where the last draw leaves it.
TEST_F(Hpgl, ARunOfDrawsWritesTheBytesOfItsDrawsOneByOne)
{
    // The jumps are chosen to pass 2147483647 in the unit a step is counted in. 60000 mm are 2.4
    // million units, or 2.4e9 thousandths at a quantum of 0.001; 6.0e7 mm are 2.4e9 units at a
    // quantum of 1. The points after the jump check that the base is still right once such a step
    // has been written.
    struct {
        const char* name;
        const char* keys;
        double quantum;
        int16_t swap_pr;
        int before;  // 0 after a move, 1 with the command running, 2 after an arc
        int points;
        double jump = 0;  // millimetres added to x from the middle point on
        // Device units off whole units (above, then below, in turn) where
        // every point is put on a whole unit first; 0: points as they come.
        double hair = 0;
    } cases[] = {
        {"after a move", "", 1.0, 0, 0, 40},
        {"in a running command", "", 1.0, 0, 1, 40},
        {"after an arc, \"HPGL_SWAP_PR\"", "", 1.0, 1, 2, 40},
        {"a plot offset, a long run in blocks", "PLOTOFFSETX=-700\nPLOTOFFSETY=3.3\n", 1.0, 0, 0, 3000},
        {"steps cut to a quantum", "", 2.5, 0, 0, 300},
        {"a quantum, in a running command", "", 0.5, 0, 1, 3000},
        {"the hundredth of language 8, a long run", "PLOTOFFSETY=3.3\n", 0.01, 0, 0, 3000},
        {"a step of more thousandths than 32 bits hold, the steps after it", "", 0.001, 0, 0, 600, 60000},
        {"a step of more units than 32 bits hold", "", 1.0, 0, 1, 300, 6.0e7},
        // A quarter counts a place 1e-7 short of a whole unit as that unit
        // (its cut allows 2.5e-7): the next place is not where a plain cut
        // to whole units puts it.
        {"a quarter, places a hair either side of whole units", "", 0.25, 0, 0, 600, 0, 1e-7},
        {"the hundredth of language 8, places a hair either side of whole units", "", 0.01, 0, 1, 600, 0, 2e-9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Small steps (many under a unit, so left out or carried), long
        // ones of several digits, and both signs.
        std::vector<DPoint> pts, job;
        std::vector<int32_t> codes;
        for (int k = 0; k < c.points; ++k) {
            const double t = k * 0.37, r = 40 + 30 * std::sin(t * 0.11);
            const double step = k % 7 == 0 ? 0.004 : 1.0;
            const double jump = k >= c.points / 2 ? c.jump : 0;
            DPoint p{100 + r * std::sin(t * step) + k * 0.001, 200 + r * std::cos(t * step) + jump};
            if (c.hair != 0) {
                const double off = k % 2 ? -c.hair : c.hair;
                // One axis gets the hair above its whole unit while the other gets it below, and
                // the next point turns both round, so both axes meet both sides. Dividing by 40
                // brings the units back to millimetres.
                p = DPoint{(std::round(p.x * 40) + off) / 40, (std::round(p.y * 40) - off) / 40};
            }
            pts.push_back(p);
            job.push_back(DPoint{pts.back().y, pts.back().x});
            codes.push_back(PT_LINE);
        }
        // Both ways of writing must begin in the same state, so the plotter is loaded anew each
        // time and the quantum, the prefix option and the pen's place are set again. The take
        // drops the lead-in, so that the bytes compared belong to the points alone.
        auto start = [&] {
            plotter(std::string(LANG1) + c.keys);
            app_options->hpgl_swap_pr = c.swap_pr;
            plot_job().output.rel_quantum = c.quantum;
            move(2.5, 7.25);
            if (c.before == 1) draw(3.1, 7.25);
            // The flag alone gives the state an arc leaves behind; no arc is sent, and the lead-in
            // stays the same as in the other cases.
            if (c.before == 2) plot_job().hpgl_prefix_again = 1;
            take();
        };
        start();
        for (const DPoint& p : pts) {
            // The writer takes a pointer it could write through. The copy keeps pts as it was for
            // the run that follows.
            DPoint q = p;
            hpgl_draw(nullptr, &q);
        }
        const std::string each = take();
        // Read before the second start, which loads the plotter again and moves the pen.
        const double base_x = plot_job().output.rel_base_x, base_y = plot_job().output.rel_base_y;
        start();
        const DrvDrawRun run{pts.data(), job.data(), codes.data(), int32_t(pts.size())};
        hpgl_draw_run(nullptr, &run);
        const std::string whole = take();
        // Two empty outputs would be equal as well. Asking for more than two bytes per point makes
        // sure that there is something to compare.
        EXPECT_GT(each.size(), size_t(c.points) * 2) << "the run moves the pen";
        EXPECT_EQ(whole, each);
        // Compared exactly, not within a tolerance: the next step is taken from the base, so a
        // difference too small to show in these bytes could change a later one.
        EXPECT_EQ(plot_job().output.rel_base_x, base_x);
        EXPECT_EQ(plot_job().output.rel_base_y, base_y);
        // The command goes on after the run as after the draws.
        draw(0, 0);
        // A comma shows that the command is still running. A run that lost this state would begin
        // the next draw with the prefix.
        EXPECT_EQ(take().substr(0, 1), ",");
    }
}

// ---------------------------------------------------------------- arcs and circles

// The circle through three points (x, y): centre and radius.
void circle_through(Pt a, Pt b, Pt c, Pt* centre, double* r)
{
    // This is four times the signed area of the triangle, so it is 0 when the points lie on one
    // line and the divisions below then give no usable centre. The caller passes three points well
    // spread over a real circle.
    const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
    centre->x = (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d;
    centre->y = (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d;
    *r = std::hypot(a.x - centre->x, a.y - centre->y);
}

// Whether a point of the circle lies within tol of p in x and in y.
bool near_circle(Pt p, Pt c, double r, double tol)
{
    // The writer rounds x and y separately, so a point may be off by tol in both at once, about
    // 1.4 tol from the circle; a plain test of the radius would refuse it. Instead 401 places
    // around the direction of p are tried, up to 4 tol along the circle to either side. With r =
    // 800 and tol = 1 they are 0.02 units apart.
    const double t0 = std::atan2(p.y - c.y, p.x - c.x), span = 4 * tol / r;
    for (int i = -200; i <= 200; ++i) {
        const double t = t0 + span * i / 200;
        if (std::fabs(c.x + r * std::cos(t) - p.x) <= tol && std::fabs(c.y + r * std::sin(t) - p.y) <= tol) return true;
    }
    return false;
}

double distance_to_path(Pt p, const Path& path)
{
    // A path of fewer than two points has no segment and leaves this value, so a test for a small
    // distance fails on it.
    double best = HUGE_VAL;
    for (size_t i = 1; i < path.size(); ++i) {
        const Pt a = path[i - 1], b = path[i];
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        // The foot of the perpendicular, as a fraction of the segment. A segment of no length
        // would divide by 0 and is taken as its start point; the next line holds the foot between
        // the two ends.
        double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        best = std::min(best, std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y));
    }
    return best;
}

// The 100 mm frame around the drawings of the arc tests: its corner is the
// drawing's lower-left corner, so hp2xx's shift is none.
PointPool* frame()
{
    return PlotOutTest::path(
        {{PT_MOVE, 0, 0}, {PT_LINE, 100, 0}, {PT_LINE, 100, 100}, {PT_LINE, 0, 100}, {PT_LINE, 0, 0}});
}

TEST_F(Hpgl, MirroredAndSwappedArcsGoTheWayTheirPointsGo)
{
    ASSERT_TRUE(hp2xx::available()) << "hp2xx (Debian package hp2xx) reads the HPGL back";
    // An arc about (45, 50), radius 20, clockwise from 200 through 90 to
    // 340 degrees.
    auto on = [](double deg) { return Pt{45 + 20 * std::cos(deg * DEG), 50 + 20 * std::sin(deg * DEG)}; };
    // From 200 down through 90 to 340 the arc sweeps 220 degrees, more than half a circle. An arc
    // sent the wrong way round would cover the other 140 degrees between the same ends, which the
    // check of the middle point tells apart.
    const Pt s = on(200), m = on(90), e = on(340);
    struct {
        const char* name;
        int16_t mirror, swap;
    } cases[] = {{"plain", 0, 0}, {"mirrored", 1, 0}, {"swapped", 0, 1}, {"mirrored and swapped", 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plotter("CMDLANGUAGE=21\nRESOLUTION=40\nSTRPENUP=\"PU;\"\nSTRPENDOWN=\"PD;\"", 100, 100);
        // Asserted first, because with another arc hook bound the bytes below would say nothing
        // about hpgl_arc.
        ASSERT_EQ(plot_job().hooks.drv_arc, hpgl_arc);
        plot_job().output.mirror = c.mirror;
        plot_job().output.axis_swap = c.swap;
        // Mirroring turns x into the job width minus x, so the width has to match the 100 mm that
        // the expected places are computed with.
        plot_job().params.job_width = 100;
        take();
        send({frame(), path({{PT_MOVE, s.x, s.y}, {PT_ARC_MID, m.x, m.y}, {PT_LINE, e.x, e.y}})});
        const std::string bytes = take();
        EXPECT_NE(bytes.find(";AA"), std::string::npos) << bytes;

        // Where the three points land, in plotter units.
        auto placed = [&](Pt p) {
            // Swapping the axes is a quarter turn and so turns x round as well; together with the
            // mirror the two reversals cancel. The centre (45, 50) lands at 1800,2000 plain,
            // 2200,2000 mirrored, 2000,2200 swapped and 2000,1800 with both.
            if (c.mirror != c.swap) p.x = 100 - p.x;
            if (c.swap) std::swap(p.x, p.y);
            return Pt{p.x * 40, p.y * 40};
        };
        const Pt ps = placed(s), pm = placed(m), pe = placed(e);
        Pt centre{};
        double r = 0;
        circle_through(ps, pm, pe, &centre, &r);
        const std::vector<Path> got = hp2xx::read_back(bytes);
        // The frame is sent first and reads back as path 0, which leaves the arc as path 1.
        ASSERT_EQ(got.size(), 2u) << hp2xx::text(got);
        const Path& arc = got[1];
        EXPECT_NEAR(arc.front().x, ps.x, 1) << hp2xx::text(got);
        EXPECT_NEAR(arc.front().y, ps.y, 1);
        EXPECT_NEAR(arc.back().x, pe.x, 1);
        EXPECT_NEAR(arc.back().y, pe.y, 1);
        for (const Pt& p : arc) EXPECT_TRUE(near_circle(p, centre, r, 1)) << p.x << "," << p.y;
        // The ends and the circle would also fit the arc going round the other way; only this
        // check settles the direction.
        EXPECT_LT(distance_to_path(pm, arc), 2) << "the arc passes its middle point";
    }
}

TEST_F(Hpgl, ArcsUnderTheMinimumAngleAreDrawsAndTheDrawAfterAnArcRepeatsItsPrefix)
{
    plotter("CMDLANGUAGE=21\nRESOLUTION=40\nSTRPENUP=\"PU;\"\nSTRPENDOWN=\"PD;\"", 100, 100);
    // A 5-degree arc about (50, 50), radius 40, then a line.
    auto on = [](double deg) { return PathPoint{0, 50 + 40 * std::cos(deg * DEG), 50 + 40 * std::sin(deg * DEG)}; };
    const PathPoint s = on(0), m = on(2.5), e = on(5);
    // The arc runs from 3600,2000 to 3593.91,2139.45 and the line ends at 3560,2000. After an arc
    // command the step starts from the exact end: -33.91,-139.45, cut to -33,-139. After a draw it
    // starts from the whole units sent, 3594,2139, and is -34,-139. A minimum angle of 10 degrees
    // is what turns the arc of 5 into a draw.
    struct {
        double min_angle;
        int32_t flags;
        const char* bytes;
    } cases[] = {
        {0.1, 0, ";PU;PA3600,2000;\r\nPD;;AA2000,2000,5.00\r\nPR;PD-33,-139PU;"},
        // The draw to the arc's end (3593.91, 2139.45) leaves the fraction
        // for the next step.
        {10, 0, ";PU;PA3600,2000;\r\nPD;PR;PD-6,139,-34,-139PU;"},
        // Language 21 cuts its relative steps to whole units.
        {0.1, PDF_FIXED_POINT, ";PU;PA3600.00,2000.00,PD;;AA2000.00,2000.00,5.00\r\nPR;PD-33.00,-139.00PU;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.min_angle);
        plot_job().desc.flags = c.flags;
        plot_job().params.arc_min_angle = c.min_angle;
        take();
        send({path({{PT_MOVE, s.x, s.y}, {PT_ARC_MID, m.x, m.y}, {PT_LINE, e.x, e.y}, {PT_LINE, 89, 50}})});
        EXPECT_EQ(take(), c.bytes);
    }
}

TEST_F(Hpgl, CirclesGoOutWithTheirRadiusInWholeDeviceUnits)
{
    ini_write_bool(g_ini_section, "ARISTO_CALC_CIRC", 1);
    // A circle of 2.5 mm about (50, 60) on eight spline points, and a
    // frame for hp2xx's shift.
    PointPool* circle = pool_new(9);
    // The ninth point, at 360 degrees, falls on the first and closes the curve. The job holds
    // spline points and no circle as such, so the CI command checked below shows that the curve
    // was recognised as one.
    for (int i = 0; i <= 8; ++i) {
        const PathPoint q{i == 0 ? PT_MOVE : PT_SPLINE, 50 + 2.5 * std::cos(i * 45 * DEG),
                          60 + 2.5 * std::sin(i * 45 * DEG)};
        pool_append_point(circle, &q);
    }
    plotter("CMDLANGUAGE=40\nRESOLUTION=40\nSTRPENUP=\"PU;\"\nSTRPENDOWN=\"PD;\"", 100, 100);
    ASSERT_EQ(plot_job().hooks.drv_circle, hpgl_circle);
    take();
    send({frame(), circle});
    const std::string bytes = take();
    EXPECT_NE(bytes.find(";PU;PA2000,2400;\r\n;CI100\r\n"), std::string::npos) << "2.5 mm are 100 units, not 80";
    // The job's end string closes the last command.
    const std::vector<Path> got = hp2xx::read_back(bytes + "PU;");
    ASSERT_EQ(got.size(), 2u);
    for (const Pt& p : got[1]) EXPECT_TRUE(near_circle(p, Pt{2000, 2400}, 100, 1)) << p.x << "," << p.y;
    plot_job().desc.flags = PDF_FIXED_POINT;
    ArcInfo c{};
    // Handed to the hook directly, with a radius that is no whole number of units: 2.5004 mm times
    // 40 is 100.016, which goes out as 100.02 in fixed point.
    c.centre_x = 50, c.centre_y = 60, c.radius = 2.5004;
    plot_job().hooks.drv_circle(&ctx, &c);
    EXPECT_EQ(take(), ";PU;PA2000.00,2400.00,;CI100.02\r\n");
}

// ---------------------------------------------------------------- the plot area

int g_opened = 0, g_closed = 0;
// Null stands for a device that stays silent; fake_read_line then reports that no line came.
const char* g_answer = nullptr;
// Counts the openings and checks the two waits asked for. The handle set here marks the port as
// open until fake_close puts -1 back.
int fake_open(PortChannel* ch, int32_t first, int32_t later)
{
    ++g_opened;
    EXPECT_EQ(first, 20);
    EXPECT_EQ(later, 450);
    // One wait for the answer: a silent device is no question of going on.
    EXPECT_NE(ch->flags & PORT_FLAG_NEVER_ASK, 0) << "the time-out asks the transfer question";
    ch->handle = 3;
    return 0;
}
PortChannel* fake_close(PortChannel* ch)
{
    ++g_closed;
    ch->handle = -1;
    return ch;
}
int16_t fake_read_line(PortChannel*, char* buffer)
{
    if (!g_answer) return 0;
    std::snprintf(buffer, PORT_ANSWER_MAX, "%s", g_answer);
    return 1;
}

TEST_F(Hpgl, ThePlotAreaIsAskedWithOH)
{
    // The areas are top, left, bottom, right in millimetres. The centred one is half of the
    // plotter's 600 by 900 to each side. The answer is left, bottom, right, top in units of 1/40
    // mm: -200,-400,24000,36000 gives -5, -10, 600 and 900. In the next answer 200 units are 5 mm,
    // under the 10 mm limit, so the width comes from the settings as 500 while the height of 900
    // is kept.
    struct {
        const char* name;
        int32_t flags;
        const char* answer;
        DRect want;
        int opened;
        bool message;
        int32_t kind = PORT_KIND_SERIAL;
    } cases[] = {
        {"centred, without the device", PDF_CENTRED_AREA, nullptr, {450, -300, -450, 300}, 0, false},
        {"the device's answer in plotter units", 0, "-200,-400,24000,36000\r", {900, -5, -10, 600}, 1, false},
        {"a side under 10 mm takes the settings", 0, "0,0,200,36000\r", {900, 0, 0, 500}, 1, false},
        {"no answer", 0, nullptr, {700, 0, 0, 500}, 1, true},
        {"an answer that is no area", 0, "?\r", {700, 0, 0, 500}, 1, true},
        // Ports that cannot answer are not asked: no query in the output.
        {"a file", 0, "-200,-400,24000,36000\r", {700, 0, 0, 500}, 0, false, PORT_KIND_FILE},
        {"a network plotter", 0, "-200,-400,24000,36000\r", {700, 0, 0, 500}, 0, false, PORT_KIND_TCP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plotter(std::string(LANG1) + "FLAGS=" + std::to_string(c.flags), 600, 900);
        plot_job().settings.width = 500, plot_job().settings.height = 700;
        plot_job().port_io.open = fake_open;
        plot_job().port_io.close = fake_close;
        plot_job().port_io.read_line = fake_read_line;
        plot_job().settings.port.flags = PORT_FLAG_NEVER_ASK;
        plot_job().settings.port.kind = c.kind;
        DocRecord plot_doc{};
        plot_job().params.plot_doc = &plot_doc;
        g_opened = g_closed = 0;
        g_answer = c.answer;
        // Each case starts with no silence counted, so that one case without an answer does not
        // change how the next is treated.
        plot_job().silent_count = 0;
        take();
        messages();
        DRect area{};
        // The query succeeds even when the device is silent, since the settings' area then takes
        // the place of the answer.
        EXPECT_EQ(hpgl_query_area(&area), 1);
        EXPECT_EQ(area.top, c.want.top);
        EXPECT_EQ(area.left, c.want.left);
        EXPECT_EQ(area.bottom, c.want.bottom);
        EXPECT_EQ(area.right, c.want.right);
        EXPECT_EQ(g_opened, c.opened);
        EXPECT_EQ(g_closed, c.opened) << "the port is closed again";
        EXPECT_EQ(take(), c.opened ? "OH;" : "");
        const std::vector<std::string> shown = messages();
        if (c.message) {
            // One question: the device is silent, cut with the settings' area?
            ASSERT_EQ(shown.size(), 1u);
            // The wording is compared up to the letter before the umlaut, so the check does not
            // depend on how that letter is encoded.
            EXPECT_NE(shown[0].find("antwortet nicht auf die Frage nach seiner Plotfl"), std::string::npos) << shown[0];
            EXPECT_NE(shown[0].find("(500 x 700 mm)"), std::string::npos) << shown[0];
        } else {
            EXPECT_TRUE(shown.empty());
        }
        // A question on the screen leaves the document to be painted again in full; where none was
        // shown the flag must stay 0.
        EXPECT_EQ(plot_doc.full_repaint, c.message ? 1 : 0);
        // The record lives on this pass's stack, so the job must not keep a pointer to it beyond
        // the loop body.
        plot_job().params.plot_doc = nullptr;
    }
}

// ---------------------------------------------------------------- job starts

TEST_F(Hpgl, JobStartsSendTheInitSpeedAndAccelerationStrings)
{
    // Speed and acceleration count from 0, so speed 1 picks VS20 and acceleration 0 picks AS1; 3
    // means none. When cutting, the cut strings come first: speed 0 gives VS11, but step 2 has no
    // cut string and falls back to VS30. The HPGL start sends no pen string and leaves the
    // acceleration out, except that speed 2 with acceleration 2 sends AS3 in place of a speed.
    struct {
        const char* name;
        bool hpgl;
        int16_t cut;
        int speed, accel;
        const char* bytes;
    } cases[] = {
        {"default, drawing", false, 0, 1, 0, "IN;SP2;VS20;AS1;"},
        {"default, cutting: the cut rows", false, 1, 0, 0, "IN;SP1;VS11;AS4;"},
        {"default, cutting without a cut speed of that step", false, 1, 2, 3, "IN;SP1;VS30;"},
        {"default, 3 sends neither", false, 0, 3, 3, "IN;SP2;"},
        {"HPGL: the speed only", true, 0, 1, 0, "IN;VS20;"},
        {"HPGL: speed and acceleration 2 send the high acceleration", true, 0, 2, 2, "IN;AS3;"},
        {"HPGL, cutting", true, 1, 0, 1, "IN;VS11;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plotter(LANG1);
        plot_job().settings.cut = c.cut;
        plot_job().settings.speed = c.speed;
        plot_job().settings.accel = c.accel;
        // Values a fresh job would not have, so that the checks below show the start really
        // resetting them.
        plot_job().output.rel_base_x = plot_job().output.rel_base_y = 7;
        plot_job().output.pen_down = 1;
        take();
        EXPECT_EQ(c.hpgl ? hpgl_job_init(&ctx) : drv_job_init_default(&ctx), 1);
        EXPECT_EQ(take(), c.bytes);
        EXPECT_EQ(plot_job().output.rel_base_x, 0);
        EXPECT_EQ(plot_job().output.pen_down, 0);
    }
    // At the origin the default job start keeps the head's position; the
    // HPGL one does not.
    plot_job().output.at_origin = 1;
    plot_job().output.rel_base_x = 7;
    drv_job_init_default(&ctx);
    EXPECT_EQ(plot_job().output.rel_base_x, 7);
    hpgl_job_init(&ctx);
    EXPECT_EQ(plot_job().output.rel_base_x, 0);
    plot_job().output.at_origin = 0;
}

TEST_F(Hpgl, TheJobStartSendsTheInitFileAfterItsStrings)
{
    plotter(LANG1);
    const std::string file = dir_ + "/cutter.ini";
    test_files::spit(file, "VS5;FS60;");
    ASSERT_TRUE(xvt_fsys_convert_str_to_dir(dir_.c_str(), &plot_job().params.initfile.dir));
    std::snprintf(plot_job().params.initfile.name, sizeof plot_job().params.initfile.name, "%s", "cutter.ini");
    plot_job().params.initfile_on = 1;
    // 3 selects neither speed nor acceleration, so the init string is all that comes before the
    // file's own text.
    plot_job().settings.speed = plot_job().settings.accel = 3;
    take();
    hpgl_job_init(&ctx);
    EXPECT_EQ(take(), "IN;VS5;FS60;");
}

// ---------------------------------------------------------------- segment end

struct Drawn {
    char what;
    double x, y;
};
std::vector<Drawn> g_drawn;
void drawn_move(DocContext*, DPoint* p)
{
    g_drawn.push_back({'m', p->x, p->y});
}
void drawn_draw(DocContext*, DPoint* p)
{
    g_drawn.push_back({'d', p->x, p->y});
}
// -1 means that no tool was asked for; the test sets it back before each case.
int g_tool = -1;
int tool_out(DocContext*, DocObject* obj, int tool)
{
    // The mark belongs to the segment and not to a drawn object, so the tool is chosen without
    // one.
    EXPECT_EQ(obj, nullptr);
    g_tool = tool;
    return 0;
}

TEST_F(Hpgl, TheSegmentEndMarksTheSegmentAndAsks)
{
    plotter(std::string(LANG1) + "FLAGS=" + std::to_string(PDF_END_STEP));
    // The mark is recorded as points and sends no bytes, which is why the output can be checked to
    // be empty further down.
    plot_job().hooks.drv_move = drawn_move;
    plot_job().hooks.drv_draw = drawn_draw;
    ctx.draw.path_out = tool_out;
    plot_job().output.plot_area = DRect{1000, 10, 20, 600};
    plot_job().window.def_tool = 1;
    // The segment end is called with 120; less this distance of 20 that leaves the 100 mm at which
    // the hook stands.
    plot_job().settings.stripe_dist = 20;
    struct {
        const char* name;
        int32_t options;
        int column, row;
        int button;  // 0: the close box
        // The answer is not the button's id: OK, id 1, gives 1, the next-segment button, id 4,
        // gives 2, cancel, id 2, gives 3, and the close box gives 0.
        int32_t answer;
        size_t marks;
    } cases[] = {
        {"OK plots the segment", PLOPT_SEGMENT_MARK, 1, 0, 1, 1, 5},
        {"\"N\xe4"
         "chstes\"",
         PLOPT_SEGMENT_MARK, 1, 0, 4, 2, 5},
        {"\"Abbrechen\"", PLOPT_SEGMENT_MARK, 1, 0, 2, 3, 5},
        {"the close box", PLOPT_SEGMENT_MARK, 1, 0, 0, 0, 5},
        {"the first segment has no mark", PLOPT_SEGMENT_MARK, 0, 0, 1, 1, 0},
        {"without OPTIONS 0x10 no mark", 0, 1, 0, 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plot_job().settings.options = c.options;
        g_drawn.clear();
        g_tool = -1;
        take();
        const int button = c.button;
        // Queued before the call, because the segment end does not return until its dialog is
        // answered.
        xvt_headless_push_step([button](WINDOW dlg) {
            if (button)
                xvt_headless_click_id(dlg, button);
            else
                xvt_headless_close_box(dlg);
        });
        xvt_headless_clear_shown();
        EXPECT_EQ(drv_segment_end_default(&ctx, c.column, c.row, 120), c.answer);
        ASSERT_EQ(g_drawn.size(), c.marks);
        if (c.marks) {
            // 100 mm from the left side: the hook, back to the corner, one step.
            const Drawn want[] = {{'m', 110, 23}, {'d', 110, 20}, {'d', 107, 20}, {'m', 10, 20}, {'d', 10, 20.025}};
            // The area's left side is 10 and its bottom 20, so the hook's corner is at 110,20 with
            // legs of 3 mm up and to the left. The last draw is 1/40 = 0.025 mm, a single unit at
            // this resolution.
            for (size_t i = 0; i < 5; ++i) {
                EXPECT_EQ(g_drawn[i].what, want[i].what);
                EXPECT_DOUBLE_EQ(g_drawn[i].x, want[i].x);
                EXPECT_DOUBLE_EQ(g_drawn[i].y, want[i].y);
            }
            EXPECT_EQ(g_tool, 1) << "with the default tool";
        }
        EXPECT_EQ(take(), "") << "the pen was up already";
        ASSERT_EQ(xvt_headless_shown().size(), 1u);
        const XvtShown& shown = xvt_headless_shown()[0];
        EXPECT_EQ(shown.rid, 163);
        // Columns and rows count from 0 in the call but from 1 in the question.
        EXPECT_NE(shown.text.find("Soll das Segment (x=" + std::to_string(c.column + 1) +
                                  ", y=" + std::to_string(c.row + 1) + ") ausgegeben werden ?"),
                  std::string::npos)
            << shown.text;
        // The literal is split after the umlaut because the c that follows is a hexadecimal digit
        // and would be read as part of the escape.
        EXPECT_EQ(shown.buttons, (std::vector<std::string>{"OK",
                                                           "N\xe4"
                                                           "chstes",
                                                           "Abbrechen"}));
    }
}

TEST_F(Hpgl, TheMarkCheckBoxSwitchesTheOptionAtOnceAndSpoolingDoesNotAsk)
{
    plotter(LANG1);
    plot_job().settings.options = 0;
    xvt_headless_push_step([](WINDOW dlg) {
        EXPECT_FALSE(xvt_ctl_is_checked(xvt_win_get_ctl(dlg, 5)));
        xvt_headless_click_id(dlg, 5);
        EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(dlg, 5)));
        // Checked before OK is clicked: the option changes with the box itself and does not wait
        // for the dialog to be confirmed.
        EXPECT_EQ(plot_job().settings.options & PLOPT_SEGMENT_MARK, PLOPT_SEGMENT_MARK);
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(drv_segment_end_default(&ctx, 0, 1, 0), 1);

    // Without segmentation there is no next segment and no mark to choose.
    plot_job().params.no_segmentation = 1;
    xvt_headless_clear_shown();
    xvt_headless_push_step([](WINDOW dlg) {
        EXPECT_FALSE(xvt_vobj_is_visible(xvt_win_get_ctl(dlg, 5)));
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(drv_segment_end_default(&ctx, 0, 0, 0), 1);
    ASSERT_EQ(xvt_headless_shown().size(), 1u);
    // The next-segment button is gone as well as the check box, which leaves confirming and
    // cancelling.
    EXPECT_EQ(xvt_headless_shown()[0].buttons, (std::vector<std::string>{"OK", "Abbrechen"}));
    plot_job().params.no_segmentation = 0;

    plot_job().output.spool_mode = 1;
    xvt_headless_clear_shown();
    // While spooling the segment is plotted as if OK had been chosen, so a job without an operator
    // does not stop at a dialog.
    EXPECT_EQ(drv_segment_end_default(&ctx, 2, 0, 0), 1);
    EXPECT_TRUE(xvt_headless_shown().empty());
    plot_job().output.spool_mode = 0;
}

}  // namespace

namespace {

TEST_F(Hpgl, TheShippedHpglPlottersStartTheirJobs)
{
    use_dir(shipped_dir());
    ASSERT_EQ(drv_def_index(), 0);
    struct {
        int id;
        const char* bytes;
    } cases[] = {
        {100, "IN;VS15;"},  // language 1, cutting at the medium speed of the knife
        {2300, "IN;SP1;"},  // language 23: the default start, drawing, no speed
    };
    // The order matters: the definition is loaded, the plotter selected and bound, and then the
    // capture is put in place, before the job start whose bytes it has to catch. The asserts stop
    // the test when a plotter cannot be loaded, since the hooks of the one before would still be
    // bound.
    for (const auto& c : cases) {
        ASSERT_GE(drv_def_load(c.id, 0), 0);
        ASSERT_EQ(plot_select_plotter(c.id, 1, 1), 1);
        drv_bind_plotter(&ctx);
        plot_job().hooks.drv_send = capture;
        take();
        EXPECT_EQ(plot_job().hooks.drv_job_init(&ctx), 1);
        EXPECT_EQ(take(), c.bytes) << c.id;
    }
}

}  // namespace
