// Lead-in tabs of the plot output: the tab in front of open paths and of
// closed loops in both directions, the side, no tabs while plot
// dimensioning runs, the length dialog's limits, the settings, and a whole
// job of a square to an HPGL plotter read back by hp2xx: the pen goes down
// at the tab's end and cuts to the former start.
#include "core/appinfo.h"
#include "core/ini.h"
#include "document/plugin.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "plotjob_fixture.h"
#include "tcp_listener.h"
#include "tools/leadin.h"
#include "../support/need_tool.h"
#include "../support/run_tool.h"

#include <cmath>
#include <fstream>

namespace {

using hp2xx::Path;
using hp2xx::Pt;

const char* const CUTTER = "CMDLANGUAGE=1\nRESOLUTION=40\nQUALFAKT=0.2\nSTRINIT=\"IN;\"\nSTREND=\"SP0;\"\n"
                           "STRABORT=\"AB;\"\nSTRPENUP=\"PU;\"\nSTRPENDOWN=\"PD;\"\nXOFFSET=0\nYOFFSET=0\n"
                           "TIMEOUT=50\nPORTTYPE=5\n";

class Leadin : public PlotJobTest {
  protected:
    void SetUp() override
    {
        PlotJobTest::SetUp();
        // The module's switch goes into the INI file before leadin_init() runs, and the record
        // must exist after it. Appending may repeat a section that is already in the file.
        std::ofstream(dir_ + "/MORVEK7.INI", std::ios::app) << "[Modules]\nExtra1=1\n";
        ASSERT_EQ(leadin_init(), 0);
        ASSERT_NE(leadin_record(), nullptr);
        leadin_record()->length = 3.0;
    }
    void TearDown() override
    {
        // The module goes first, since its exit writes the settings into the INI file in the
        // test's directory.
        leadin_exit();
        PlotJobTest::TearDown();
    }
    // Copies the points out, so they can still be looked at after the pool is freed.
    static std::vector<PathPoint> points(PointPool* p)
    {
        std::vector<PathPoint> v(size_t(pool_point_count(p)));
        pool_get_points(p, 0, v.data(), int(v.size()));
        return v;
    }
    // The tab point a path gets.
    PathPoint tab_of(std::initializer_list<PathPoint> pts, int inside)
    {
        leadin_record()->inside = inside;
        PointPool* p = path(pts);
        // The tab is put into the given pool itself: a new first point is added and the former
        // start turns from a move into a line. The pen therefore goes down at the tab and cuts to
        // the old start.
        leadin_build_tab(p);
        const std::vector<PathPoint> v = points(p);
        pool_free(p);
        EXPECT_EQ(v.size(), pts.size() + 1);
        EXPECT_EQ(v[1].code, PT_LINE) << "the former start is cut to";
        EXPECT_EQ(v[1].x, pts.begin()->x);
        return v[0];
    }
};

TEST_F(Leadin, TabDirectionForOpenPathsAndBothLoopDirections)
{
    // On a closed loop the tab stands at 45 degrees to the axes at these corners, so a length of 3
    // gives 3 x 0.7071 = 2.121 in each direction.
    const double d = 3.0 * std::sqrt(0.5);
    // With x to the right and y up, 0 puts the tab to the left of the direction of travel and 1 to
    // the right. For the clockwise square the left is outside, (-d, -d), and for the
    // counter-clockwise one it is within the square, (d, d). The same setting therefore changes
    // sides when a loop is reversed.
    const struct {
        std::initializer_list<PathPoint> path;
        int inside;
        double x, y;
    } cases[] = {
        {{{PT_MOVE, 0, 0}, {PT_LINE, 10, 0}}, 0, 0, 3},
        {{{PT_MOVE, 0, 0}, {PT_LINE, 10, 0}}, 1, 0, -3},
        {{{PT_MOVE, 0, 0}, {PT_LINE, 0, 10}, {PT_LINE, 10, 10}, {PT_LINE, 10, 0}, {PT_LINE, 0, 0}}, 0, -d, -d},
        {{{PT_MOVE, 0, 0}, {PT_LINE, 0, 10}, {PT_LINE, 10, 10}, {PT_LINE, 10, 0}, {PT_LINE, 0, 0}}, 1, d, d},
        {{{PT_MOVE, 0, 0}, {PT_LINE, 10, 0}, {PT_LINE, 10, 10}, {PT_LINE, 0, 10}, {PT_LINE, 0, 0}}, 0, d, d},
        {{{PT_MOVE, 0, 0}, {PT_LINE, 10, 0}, {PT_LINE, 10, 10}, {PT_LINE, 0, 10}, {PT_LINE, 0, 0}}, 1, -d, -d},
        // Three points closed: treated as open, a perpendicular tab.
        {{{PT_MOVE, 0, 0}, {PT_LINE, 10, 0}, {PT_LINE, 0, 0}}, 0, 0, 3},
    };
    for (const auto& c : cases) {
        const PathPoint t = tab_of(c.path, c.inside);
        EXPECT_EQ(t.code, PT_MOVE);
        EXPECT_NEAR(t.x, c.x, 1e-3);
        EXPECT_NEAR(t.y, c.y, 1e-3);
    }
    leadin_record()->length = 0;
    const PathPoint t = tab_of({{PT_MOVE, 5, 5}, {PT_LINE, 10, 0}}, 0);
    EXPECT_NEAR(t.x, 5, 1e-9) << "a length of 0 still inserts a move on the start";
    PointPool* one = path({{PT_MOVE, 1, 1}});
    // A single point has no direction to set a tab against, so the path must stay as it is.
    leadin_build_tab(one);
    EXPECT_EQ(pool_point_count(one), 1);
    pool_free(one);
}

TEST_F(Leadin, NoTabsWhilePlotDimensioningRuns)
{
    leadin_record()->active = 1;
    // Sends one open path of two points through the path event and returns its number of points
    // afterwards: 3 with a tab, 2 without. The handler changes the layer's own pool, so the count
    // is read from the layer before that is freed.
    auto send = [&]() {
        PathLayer* layer = layr_new(1);
        PointPool* p = path({{PT_MOVE, 0, 0}, {PT_LINE, 10, 0}});
        // The layer takes over the pool, so freeing the layer is enough.
        layr_append_pool(layer, &p);
        OutputEventRecord rec{MSGREC_OUTPUT, int32_t(sizeof(OutputEventRecord)), &ctx, 0, layer, 0};
        bus_broadcast(EV_PLOT_PATH_BEGIN, &rec, 0);
        const int n = pool_point_count(layr_pool(layer, 0));
        layr_free(layer);
        return n;
    };
    EXPECT_EQ(send(), 3);
    // This event alone switches the tabs off, although the module stays active. The test sends no
    // matching end event, so the job start has to clear the state or the next job would have no
    // tabs.
    bus_broadcast(EV_PLOT_DIMENSION_BEGIN, nullptr, 0);
    EXPECT_EQ(send(), 2);
    bus_broadcast(EV_PLOT_JOB_BEGIN, nullptr, 0);
    EXPECT_EQ(send(), 3) << "a job start ends the suppression";
    leadin_record()->active = 0;
    EXPECT_EQ(send(), 2);
}

TEST_F(Leadin, DialogLimitsTheLengthAndKeepsTheSideOnCancel)
{
    DocContext d{};
    d.window = reinterpret_cast<WINDOW>(uintptr_t(1));  // any window: the dialog does not use it
    // A length out of range is not refused: OK closes the dialog and stores the nearest limit, 100
    // for 250 and 0 for -5.
    const struct {
        const char* typed;
        double stored;
    } cases[] = {{"250", 100}, {"-5", 0}, {"12,5", 12.5}};
    for (const auto& c : cases) {
        // Queued before the call, because leadin_dialog() only returns once the dialog has been
        // closed by this step.
        xvt_headless_push_step([&](WINDOW w) {
            xvt_headless_type_id(w, 10, c.typed);
            xvt_headless_click_id(w, 1);
        });
        leadin_dialog(&d);
        EXPECT_EQ(leadin_record()->length, c.stored) << c.typed;
    }
    leadin_record()->inside = 0;
    xvt_headless_push_step([&](WINDOW w) {
        xvt_headless_type_id(w, 10, "50");
        // The side is stored at the click, whereas the length is read only on OK. This is why
        // cancel undoes one and not the other.
        xvt_headless_click_id(w, 12);
        xvt_headless_click_id(w, 2);
    });
    leadin_dialog(&d);
    EXPECT_EQ(leadin_record()->inside, 1) << "the side chosen stays after cancel";
    EXPECT_EQ(leadin_record()->length, 12.5) << "cancel keeps the length";
    // The menu text is built from the stored length with three decimals, so it has to show the
    // 12.5 from before the cancelled dialog.
    leadin_menu_text(&d);
    EXPECT_STREQ(leadin_record()->item_text, "Anschnittfahnen: 12.500");
}

TEST_F(Leadin, SettingsAreWrittenAtTheEnd)
{
    leadin_record()->active = 1;
    leadin_record()->length = 7.25;
    leadin_record()->inside = 1;
    leadin_exit();
    const std::string ini = dir_ + "/MORVEK7.INI";
    NEED_TOOL(run_tool::on_path("python3"), "python3");
    int status = 0;
    // A foreign parser reads the file, so a mistake shared by the module's own writing and reading
    // would show. It is told to accept repeated sections and to keep the case of the keys.
    const std::string out = run_tool::run_output(
        "python3 -c \"import configparser,sys; c=configparser.ConfigParser(strict=False); c.optionxform=str;"
        " c.read(sys.argv[1]); s=c[sys.argv[2]]; print(s['Extra1_Active'], float(s['Extra1_Length']),"
        " s['Extra1_Inside'])\" " + run_tool::shell_quoted(ini) + " " + run_tool::shell_quoted(app_get_ini_section()),
        &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "1 7.25 1\n");
    // Read again, with the side clamped.
    std::ofstream(ini, std::ios::app) << "";
    // 5 is outside the two sides, and the new start has to bring it down to 1. The length and the
    // switch must come back as they were written.
    ini_write_int(app_get_ini_section(), "Extra1_Inside", 5);
    ASSERT_EQ(leadin_init(), 0);
    ASSERT_NE(leadin_record(), nullptr);
    EXPECT_EQ(leadin_record()->inside, 1);
    EXPECT_EQ(leadin_record()->length, 7.25);
    EXPECT_EQ(leadin_record()->active, 1);
}

TEST_F(Leadin, ASquareCutOnAnHpglPlotterStartsAtTheTab)
{
    NEED_TOOL(hp2xx::available(), "hp2xx (package hp2xx)");
    describe(CUTTER, 600, 1000);
    leadin_record()->active = 1;
    // The square has sides of 40 mm, which are 1600 plotter units.
    add(outline({rect(20, 20, 60, 60)}));
    prepare();
    // The listener exists before the job runs, and the job's port is given its number. The address
    // is the local loopback.
    Listener plotter;
    PortChannel& port = plot_job().settings.port;
    port.kind = PORT_KIND_TCP;
    port.ip_address = int32_t(0x7f000001);
    port.ip_port = plotter.port;
    plot_job_run(&ctx);
    // The stream is complete only when the connection has ended, so nothing may be read before
    // this.
    ASSERT_TRUE(plotter.wait_ended(0));
    const std::string stream = plotter.data(0);
    const std::vector<Path> got = hp2xx::read_back(stream);
    // Tab and square must be one path. A pen lifted between them would give two.
    ASSERT_EQ(got.size(), 1u) << hp2xx::text(got);
    // The tab and the five points of a closed square, the start counted twice.
    ASSERT_GE(got[0].size(), 6u) << hp2xx::text(got);
    // In plotter units (40 per mm) from the job's corner; the square runs
    // counter-clockwise, so the tab lies at pi/4 from its start.
    const Pt tab = got[0][0], start = got[0][1], next = got[0][2];
    // 2.121 mm at 40 units per mm are about 84.9 units. The tolerance of 2 units is 0.05 mm.
    const double d = 3.0 * std::sqrt(0.5) * 40;
    EXPECT_NEAR(tab.x - start.x, d, 2.0) << hp2xx::text(got);
    EXPECT_NEAR(tab.y - start.y, d, 2.0);
    EXPECT_NEAR(next.x - start.x, 40 * 40, 2.0) << "then the square";
    // The pen has to be lifted before it is first lowered, so the search for PD starts at the
    // first PU.
    const size_t pu = stream.find("PU"), pd = stream.find("PD", pu);
    ASSERT_NE(pu, std::string::npos);
    ASSERT_NE(pd, std::string::npos) << stream.substr(0, 200);
}

}  // namespace
