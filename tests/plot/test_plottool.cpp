// Tool selection, the end move, the test plot and the positioning move;
// and a test plot with a job of lines, arcs and circles on a plain HPGL
// plotter, read back by hp2xx.
#include "core/appinfo.h"
#include "core/colour.h"
#include "core/settings.h"
#include "document/object.h"
#include "geometry/plane.h"
#include "../support/hp2xx.h"
#include "plot/drivers/hpgl.h"
#include "plot/plottool.h"
#include "plot/toolcomp.h"
#include "plot/tooltab.h"
#include "plotout_fixture.h"

#include <cmath>
#include <cstring>

namespace {

using hp2xx::Path;
using hp2xx::Pt;

constexpr double DEG = GEO_PI / 180.0;

// The port of a direct action, as far as the tests see it.
int g_opened = 0, g_closed = 0;
// Handle that fake_open hands out. A negative value makes the open fail with PORT_ERR_OPEN, so a
// test sets it to -1 to play a port that cannot be opened.
int32_t g_open_handle = 0;
// Copied during the open because the channel's job name can change later: a test plot opens as
// "TestPlot" but leaves the document's file name in the settings.
std::string g_job_name_at_open;
// Stands in for the port's open. fake_port() sets PORT_FLAG_NEVER_ASK in the settings, and the
// check here demands that the flag has been cleared by the time the channel is opened. Failed
// opens are counted too.
int fake_open(PortChannel* ch, int32_t, int32_t)
{
    ++g_opened;
    g_job_name_at_open = ch->job_name;
    EXPECT_EQ(ch->flags & PORT_FLAG_NEVER_ASK, 0);
    ch->handle = g_open_handle;
    return g_open_handle < 0 ? PORT_ERR_OPEN : 0;
}
// Counts the close and marks the channel as closed with handle -1. Comparing g_closed with
// g_opened shows whether an action gave its port back.
PortChannel* fake_close(PortChannel* ch)
{
    ++g_closed;
    ch->handle = -1;
    return ch;
}

// Adds settings, a fake port and a colour list to the plot output fixture. The base is set up
// first and torn down last, so the job is still there when its window arrays are freed.
class PlotTool : public PlotOutTest {
  protected:
    void SetUp() override
    {
        PlotOutTest::SetUp();
        ASSERT_EQ(settings_init(), 0);
        g_opened = g_closed = 0;
        g_open_handle = 0;
    }
    void TearDown() override
    {
        // The arrays made by colour_list() belong to the test. In tests that never call it the
        // pointers are expected to be null, and delete[] on null does nothing.
        delete[] plot_job().window.filter_entries;
        delete[] plot_job().window.colour_records;
        delete[] plot_job().window.tool_numbers;
        settings_exit();
        PlotOutTest::TearDown();
    }
    // Call this after plotter(), as the tests here do, and before an action that opens the port
    // itself. The flag is set on purpose so that fake_open can see it being cleared.
    static void fake_port()
    {
        plot_job().port_io.open = fake_open;
        plot_job().port_io.close = fake_close;
        plot_job().settings.port.flags = PORT_FLAG_NEVER_ASK;
    }
    // A colour list: red with tool 2, "Gold" with none, blue with tool 0.
    static void colour_list()
    {
        // The three arrays run in parallel: index i gives the colour, the name and the tool of one
        // entry. Entries count from first_colour = 1, so slot 0 is only filler. A tool number of
        // -1 means no tool, while 0 is a real tool.
        PlotWindow& w = plot_job().window;
        w.first_colour = 1;
        w.total_entries = 4;
        w.filter_entries = new ToolListItem[4]();
        w.colour_records = new ColorSpec[4]();
        w.tool_numbers = new int32_t[4]{-1, 2, -1, 0};
        w.filter_entries[1].colour = 0xFF0000;
        w.filter_entries[2].colour = 0x00FF00;
        std::strcpy(w.colour_records[2].name, "Gold");
        w.filter_entries[3].colour = 0x0000FF;
    }
};

// A plotter of three pens with their own speeds; pen 3 has none.
const char* const PENS3 = "CMDLANGUAGE=1\nRESOLUTION=40\nPENCOUNT=3\nDEFTOOL=0\n"
                          "STRSETPEN[1]=\"SP1;\"\nSTRSETPEN[2]=\"SP2;\"\nSTRSETPEN[3]=\"SP3;\"\n"
                          "STRPENUP=\"PU;\"\nSTRSPEED1[1]=\"VS1;\"\nSTRSPEED1[2]=\"VS2;\"\nSTRACCEL1[2]=\"AC2;\"\n";
// A single-pen plotter: a knife start and a pen start.
const char* const PEN1 = "CMDLANGUAGE=1\nRESOLUTION=40\nPENCOUNT=1\nSTRINITCUT=\"CUT;\"\nSTRINITDRAW=\"DRAW;\"\n"
                         "STRSPEED1=\"VS1;\"\nSTRSPEED1CUT=\"VS2;\"\n";

// One row of the tool table: the plotter's ini keys and FLAGS, the window's current tool, and the
// call's arguments. With object false a null object is passed, which stands for a frame.
// PLOT_TOOL_DEFAULT leaves the choice to the window and flags instead of naming a tool.
struct ToolCase {
    const char* name;
    const char* keys;
    int32_t flags;
    int current;
    bool object;
    uint32_t colour;  // of the object
    int tool;         // argument
    const char* bytes;
};

// Tool numbers count from 0 but the pen strings from 1, so current tool 1 gives SP2. By colour,
// red has tool 2 and gives SP3; there the window's tool 0 means "by colour", and a chosen 1 stands
// for the first pen, SP1. Pen 3 has no speed row and falls back to VS1. On a single-pen plotter
// with both flags, tool 0 draws and tool 1 cuts.
TEST_F(PlotTool, TheToolStringsOfSingleAndMultiPenPlotters)
{
    const ToolCase cases[] = {
        {"an object with the current tool", PENS3, 0, 1, true, 0, PLOT_TOOL_DEFAULT, "SP2;VS2;AC2;"},
        {"a frame with the current tool", PENS3, 0, 0, false, 0, PLOT_TOOL_DEFAULT, "SP1;VS1;"},
        {"an explicit tool", PENS3, 0, 0, false, 0, 1, "SP2;VS2;AC2;"},
        {"a pen without speeds takes the first row's", PENS3, 0, 2, true, 0, PLOT_TOOL_DEFAULT, "SP3;VS1;"},
        {"by colour: the colour's tool", PENS3, PDF_TOOL_BY_COLOUR, 0, true, 0xFF0000, PLOT_TOOL_DEFAULT, "SP3;VS1;"},
        {"by colour: a frame takes the default tool", PENS3, PDF_TOOL_BY_COLOUR, 0, false, 0, PLOT_TOOL_DEFAULT,
         "SP2;VS2;AC2;"},
        {"by colour: a chosen tool counts from entry 1", PENS3, PDF_TOOL_BY_COLOUR, 1, true, 0xFF0000,
         PLOT_TOOL_DEFAULT, "SP1;VS1;"},
        {"one pen without 0x80: always the knife", PEN1, 0, 0, true, 0, PLOT_TOOL_DEFAULT, "CUT;VS2;"},
        {"one pen with 0x80: the pen", PEN1, PDF_DRAW, 1, true, 0, PLOT_TOOL_DEFAULT, "DRAW;VS1;"},
        {"one pen with 0x80 and 0x40, tool 0", PEN1, PDF_DRAW | PDF_CUT, 0, true, 0, PLOT_TOOL_DEFAULT, "DRAW;VS1;"},
        {"one pen with 0x80 and 0x40, tool 1", PEN1, PDF_DRAW | PDF_CUT, 1, true, 0, PLOT_TOOL_DEFAULT, "CUT;VS2;"},
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each key string ends in a newline, so FLAGS starts a line of its own.
        plotter(std::string(c.keys) + "FLAGS=" + std::to_string(c.flags));
        colour_list();
        plot_job().window.tool = c.current;
        // Differs from the current tool 0 in the by-colour frame case, so SP2 there can only come
        // from the default tool.
        plot_job().window.def_tool = 1;
        // Speed and acceleration 0 select the STRSPEED1 and STRACCEL1 rows. Other tests use 3, for
        // which these plotters define no strings, to keep such commands out of the expected bytes.
        plot_job().settings.speed = 0;
        plot_job().settings.accel = 0;
        DocObject obj{};
        obj.color = c.colour;
        // Drops bytes left by the set-up or the previous case, so the comparison below sees only
        // the tool selection.
        take();
        EXPECT_EQ(plot_select_tool(&ctx, c.object ? &obj : nullptr, c.tool), 0);
        EXPECT_EQ(take(), c.bytes);
        delete[] plot_job().window.filter_entries;
        delete[] plot_job().window.colour_records;
        delete[] plot_job().window.tool_numbers;
        // Clears the pointers just freed; otherwise TearDown would delete the last case's arrays a
        // second time.
        plot_job().window = PlotWindow{};
    }
}

// With pen_down set, the pen-up string has to come before the pen change. Tool 2 is the third pen,
// hence SP3, and no speed or acceleration string follows for setting 3.
TEST_F(PlotTool, TheToolStringLiftsThePenFirst)
{
    plotter(PENS3);
    plot_job().output.pen_down = 1;
    plot_job().settings.speed = plot_job().settings.accel = 3;
    plot_job().window.tool = 2;
    plot_select_tool(&ctx, nullptr, PLOT_TOOL_DEFAULT);
    EXPECT_EQ(take(), "PU;SP3;");
}

// The ini list counts tools from 1, the window from 0: the entries "2, 5" match current tools 1
// and 4.
TEST_F(PlotTool, ToolsListedInTOOLCOMPENSATION_OFFSuspendTheCompensation)
{
    plotter(PENS3);
    ini_write_string(g_ini_section, "TOOLCOMPENSATION_OFF", "2, 5");
    struct {
        int current;
        bool object;
        int suspended;
    } cases[] = {
        {1, true, 1},   // tool 2
        {4, true, 1},   // tool 5
        {0, true, 0},   // tool 1
        {1, false, 0},  // a frame: the list is not consulted
    };
    ASSERT_EQ(comp_init(), 0);
    for (const auto& c : cases) {
        // Suspension is kept between calls, so it is lifted before each case. Without this the
        // unlisted tool could inherit a 1 from the row before it.
        comp_suspend(0);
        plot_job().window.tool = c.current;
        DocObject obj{};
        plot_select_tool(&ctx, c.object ? &obj : nullptr, PLOT_TOOL_DEFAULT);
        EXPECT_EQ(comp_state()->suspended, c.suspended) << c.current;
    }
    comp_exit();
}

// The default tool 7 occurs nowhere in the colour list, so a 7 means that no tool was found. Blue
// shows that tool 0 counts as found: 0x120000FF reduces to 0x0000FF, the colour of entry 3.
TEST_F(PlotTool, TheToolOfAColourIsFoundByNameOrNumber)
{
    colour_list();
    plot_job().window.def_tool = 7;
    struct {
        const char* name;
        uint32_t colour;
        int want;
    } cases[] = {
        {"", 0xFF0000, 2},     // red by its number
        {"", 0x120000FF, 0},   // blue: only the low 24 bits count
        {"Gold", 0, 7},        // by name, but the entry has no tool
        {"", 0x00FF00, 7},     // green's entry by its number, but it has no tool
        {"Rot", 0xFF0000, 7},  // a named colour matches only by name
    };
    for (const auto& c : cases) {
        DocObject obj{};
        obj.color = c.colour;
        std::strcpy(obj.color_spec.name, c.name);
        EXPECT_EQ(plot_tool_by_colour(&ctx, &obj), c.want) << c.name << " " << c.colour;
    }
}

TEST_F(PlotTool, TheEndMoveGoesToTheReturnPosition)
{
    // With PDF_END_STEP the end move is followed by a relative pen-down step of one unit, the
    // "PR;PD0,1" in the expected bytes.
    plotter(std::string("CMDLANGUAGE=1\nRESOLUTION=40\nFLAGS=") + std::to_string(PDF_END_STEP));
    // DRect lists top, left, bottom, right. The area therefore runs from 10 to 600 in x and from
    // 20 to 900 in y.
    plot_job().output.plot_area = DRect{900, 10, 20, 600};
    plot_job().output.segment_rect = DRect{500, 100, 200, 400};  // 300 wide, 300 high
    plot_job().output.output_offset_x = 5;
    plot_job().output.output_offset_y = 7;
    struct {
        int returnpos, movetomax;
        double x, y;
    } cases[] = {
        {0, 0, 10, 20}, {1, 0, 10, 307}, {2, 0, 305, 20}, {3, 0, 305, 307},
        {0, 1, 10, 20}, {1, 1, 10, 900}, {2, 1, 600, 20}, {3, 1, 600, 900},
    };
    // Bit 0 of the return position picks the far end in y, bit 1 the far end in x; a clear bit
    // picks the area's left or bottom edge. The far end is the segment's size plus the output
    // offset, 300 + 5 = 305 in x and 300 + 7 = 307 in y, or with movetomax the area's own edge,
    // 600 and 900.
    for (const auto& c : cases) {
        plot_job().params.return_pos = c.returnpos;
        plot_job().end_movetomax = c.movetomax;
        take();
        plot_end_move(&ctx);
        char want[96];
        std::snprintf(want, sizeof want, ";PU;PA%ld,%ld;\r\nPR;PD0,1", long(c.x * 40), long(c.y * 40));
        EXPECT_EQ(take(), want) << c.returnpos << " " << c.movetomax;
    }
    plot_job().end_movetomax = 0;
}

// ---------------------------------------------------------------- test plot and positioning

const char* const CUTTER =
    "CMDLANGUAGE=1\nRESOLUTION=40\nQUALFAKT=0.5\nDEFTOOL=1\nPENCOUNT=2\nSTRINIT=\"IN;\"\n"
    "STRSETPEN[1]=\"SP1;\"\nSTRSETPEN[2]=\"SP2;\"\nSTRPENUP=\"PU;\"\nSTRPENDOWN=\"PD;\"\nSTREND=\"PU;SP0;\"\n";

// The test square at (x, y) mm in plotter units: the square with one
// diagonal, then the other diagonal.
std::vector<Path> test_square(double x, double y)
{
    // 40 units per millimetre, matching RESOLUTION=40 in the plotter keys. The two must change
    // together.
    auto u = [](double mm) { return mm * 40; };
    return {{{u(x), u(y)},
             {u(x + 20), u(y)},
             {u(x + 20), u(y + 20)},
             {u(x), u(y + 20)},
             {u(x), u(y)},
             {u(x + 20), u(y + 20)}},
            {{u(x), u(y + 20)}, {u(x + 20), u(y)}}};
}

TEST_F(PlotTool, ThreeTestPlotsLie25mmApart)
{
    plotter(CUTTER);
    fake_port();
    plot_job().settings.speed = plot_job().settings.accel = 3;
    plot_job().output.job_pos_x = 10;
    plot_job().output.job_pos_y = 15;
    // Mirror, swap and scale are given values that would distort the square if they applied. The
    // expected bytes show it plain, and the checks after the loop show the values restored.
    plot_job().output.mirror = 1;
    plot_job().output.axis_swap = 1;
    plot_job().params.scale = 3;
    std::snprintf(ctx.file.name, sizeof ctx.file.name, "%s", "Schild-M\x81ller.mor");  // CP850 u-umlaut
    take();
    for (int i = 0; i < 3; ++i) plot_test(&ctx);
    const std::string bytes = take();
    EXPECT_EQ(g_opened, 3);
    EXPECT_EQ(g_closed, 3);
    EXPECT_EQ(g_job_name_at_open, "TestPlot");
    EXPECT_STREQ(plot_job().settings.port.job_name, "Schild-M\xfcller.mor");
    // Each successful test plot moves the next one on by 25 mm, so three leave 3 * 25 = 75.
    EXPECT_EQ(plot_job().params.test_shift, 75);
    EXPECT_EQ(plot_job().output.mirror, 1) << "swap, mirror and scale come back";
    EXPECT_EQ(plot_job().output.axis_swap, 1);
    EXPECT_EQ(plot_job().params.scale, 3);
    // Each one a job of its own: start, tool, square, end move, end.
    const std::string first = "IN;SP2;;PU;PA400,600;\r\nPR;PD800,0,0,800,-800,0,0,-800,800,800;PU;PA400,1400;\r\n"
                              "PR;PD800,-800;PU;PA0,0;\r\nPU;SP0;";
    // Position (10, 15) mm becomes 400,600 and the 20 mm side 800 units. The second diagonal
    // starts at the upper left corner, 35 mm up, hence PA400,1400.
    EXPECT_EQ(bytes.substr(0, first.size()), first);
    // The compared 21 characters end right after the start point: (10 + 25) * 40 = 1400.
    EXPECT_EQ(bytes.substr(first.size(), 21), "IN;SP2;;PU;PA1400,600") << "the next one 25 mm further";
    ASSERT_TRUE(hp2xx::available()) << "hp2xx (Debian package hp2xx) reads the HPGL back";
    std::vector<Path> want;
    for (int i = 0; i < 3; ++i)
        for (const Path& p : test_square(10 + 25 * i, 15)) want.push_back(p);
    // The paths must match in plotting order, each within 1 plotter unit. The expected ones go
    // through shifted() first to share the origin of what hp2xx reads back.
    EXPECT_TRUE(hp2xx::same_paths(hp2xx::read_back(bytes), hp2xx::shifted(want), 1.0));
}

TEST_F(PlotTool, APortThatDoesNotOpenOrADriverThatRefusesEndsTheTestPlot)
{
    plotter(CUTTER);
    fake_port();
    // A failed open must leave no bytes and must not use up a place on the sheet, so test_shift
    // stays 0.
    g_open_handle = -1;
    plot_test(&ctx);
    EXPECT_EQ(take(), "");
    EXPECT_EQ(plot_job().params.test_shift, 0);
    g_open_handle = 0;
    // A job start that returns 0 refuses the job. By then the port is open, so it has to be closed
    // although nothing was sent.
    plot_job().hooks.drv_job_init = [](DocContext*) -> int16_t { return 0; };
    plot_test(&ctx);
    EXPECT_EQ(take(), "");
    // Counts over both attempts: the port that never opened is not closed, the one with the
    // refused job is.
    EXPECT_EQ(g_closed, 1) << "the port is closed again";
    EXPECT_EQ(plot_job().params.test_shift, 0);
}

// Argument 1 moves to the job position, 0 to the origin. Position (30, 40) mm gives 1200,1600; the
// area's left edge 5 and bottom edge 10 do not enter into it.
TEST_F(PlotTool, ThePositioningMoveGoesToTheJobPositionOrTheOrigin)
{
    plotter(CUTTER);
    fake_port();
    plot_job().output.plot_area = DRect{1000, 5, 10, 600};
    plot_job().output.job_pos_x = 30;
    plot_job().output.job_pos_y = 40;
    plot_goto_position(&ctx, 1);
    EXPECT_EQ(g_job_name_at_open, "REF");
    // The target is taken in the plot area, whose corner is the origin of
    // the move.
    EXPECT_EQ(take(), ";PU;PA1200,1600;\r\n");
    plot_goto_position(&ctx, 0);
    EXPECT_EQ(take(), ";PU;PA0,0;\r\n");
    // One close for each of the two moves. The third call fails to open its port and must send
    // nothing.
    EXPECT_EQ(g_closed, 2);
    g_open_handle = -1;
    plot_goto_position(&ctx, 1);
    EXPECT_EQ(take(), "");
}

// ---------------------------------------------------------------- the whole road

// Whether every point of the path lies within 1 unit (in x and in y) of
// the circle, and the path runs from `from` to `to`.
::testing::AssertionResult on_circle(const Path& path, Pt centre, double r, Pt from, Pt to)
{
    // Rounding to whole units can put a point slightly off in x and y at once, so distance from
    // the centre alone would not express the tolerance. Instead, points on the true circle are
    // tried around the point's own angle, up to 100 * 0.02 = 2 units of arc to either side, until
    // one lies within 1 unit on both axes.
    for (const Pt& p : path) {
        const double t0 = std::atan2(p.y - centre.y, p.x - centre.x);
        bool near = false;
        for (int i = -100; i <= 100 && !near; ++i) {
            const double t = t0 + i * 0.02 / r;
            near = std::fabs(centre.x + r * std::cos(t) - p.x) <= 1 && std::fabs(centre.y + r * std::sin(t) - p.y) <= 1;
        }
        if (!near)
            return ::testing::AssertionFailure() << p.x << "," << p.y << " off the circle\n" << hp2xx::text({path});
    }
    // The path must hold at least one point, as front() and back() are read without a check.
    if (std::fabs(path.front().x - from.x) > 1 || std::fabs(path.front().y - from.y) > 1 ||
        std::fabs(path.back().x - to.x) > 1 || std::fabs(path.back().y - to.y) > 1)
        return ::testing::AssertionFailure() << "ends\n" << hp2xx::text({path});
    return ::testing::AssertionSuccess();
}

// Runs the test plot and then a job through the same output, and reads both back from one byte
// stream. The job is driven step by step: start, tool, paths, end.
TEST_F(PlotTool, ATestPlotAndAJobOfLinesArcsAndCirclesReadBackWithinOneUnit)
{
    ASSERT_TRUE(hp2xx::available()) << "hp2xx (Debian package hp2xx) reads the HPGL back";
    plotter(CUTTER);
    fake_port();
    plot_job().settings.speed = plot_job().settings.accel = 3;
    plot_job().output.job_pos_x = 10;
    plot_job().output.job_pos_y = 15;
    plot_test(&ctx);

    // The job: a frame, an upper half circle about (150, 50) with radius
    // 30, a circle about (60, 50) with radius 20 made of two arcs, and a
    // zigzag of short lines.
    one_segment(DRect{1000, 0, 0, 600});
    // Starts the job from a known pen position and clipping state instead of whatever the test
    // plot left behind.
    plot_job().output.position = DPoint{0, 0};
    plot_job().output.last_outcode = 0;
    hpgl_job_init(&ctx);
    plot_select_tool(&ctx, nullptr, PLOT_TOOL_DEFAULT);
    // PT_ARC_MID is a point on the arc between the point before it and the point after it. The
    // zigzag's coordinates are no multiples of 1/40 mm, so they have to be rounded to plotter
    // units.
    send({path({{PT_MOVE, 0, 0}, {PT_LINE, 200, 0}, {PT_LINE, 200, 100}, {PT_LINE, 0, 100}, {PT_LINE, 0, 0}}),
          path({{PT_MOVE, 120, 50}, {PT_ARC_MID, 150, 80}, {PT_LINE, 180, 50}}),
          path({{PT_MOVE, 40, 50}, {PT_ARC_MID, 60, 70}, {PT_LINE, 80, 50}, {PT_ARC_MID, 60, 30}, {PT_LINE, 40, 50}}),
          path({{PT_MOVE, 100.013, 10.007},
                {PT_LINE, 100.51, 10.52},
                {PT_LINE, 101.033, 10.004},
                {PT_LINE, 101.5, 10.9}})});
    plot_job().hooks.drv_job_end(&ctx);

    const std::vector<Path> got = hp2xx::read_back(take());
    // Two paths from the test plot and four from the job. Nothing was taken in between, so the
    // test plot's bytes come first.
    ASSERT_EQ(got.size(), 6u) << hp2xx::text(got);
    // The drawing's lower-left corner is the frame's: no shift.
    const std::vector<Path> square = test_square(10, 15);
    EXPECT_TRUE(hp2xx::same_paths({got[0], got[1]}, square));
    EXPECT_TRUE(hp2xx::same_paths({got[2]}, {{{0, 0}, {8000, 0}, {8000, 4000}, {0, 4000}, {0, 0}}}));
    // Centre (150, 50) and radius 30 mm become (6000, 2000) and 1200 units; the ends at x = 120
    // and 180 become 4800 and 7200.
    EXPECT_TRUE(on_circle(got[3], {6000, 2000}, 1200, {4800, 2000}, {7200, 2000}));
    // The lower half has the same circle and the same ends, so only the height of the points tells
    // the two apart.
    for (const Pt& p : got[3]) EXPECT_GE(p.y, 2000 - 1) << "the upper half";
    EXPECT_TRUE(on_circle(got[4], {2400, 2000}, 800, {1600, 2000}, {1600, 2000}));
    // A path that never left its start point would pass the circle check, as start and end are
    // equal. The number of points rules that out.
    EXPECT_GT(got[4].size(), 16u) << "a whole circle";
    // The expected values are unrounded, for example 100.013 * 40 = 4000.52. With each point held
    // to 1 unit, rounding errors of successive short lines must not add up.
    EXPECT_TRUE(hp2xx::same_paths({got[5]}, {{{4000.52, 400.28}, {4020.4, 420.8}, {4041.32, 400.16}, {4060, 436}}}));
}

}  // namespace
