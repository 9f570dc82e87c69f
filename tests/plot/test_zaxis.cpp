// The three-axis binary writer (language 25): packets as byte tables,
// speed levels from the curvature, Z jogs, the 24-bit limit stopping the
// job, continuation without start and end blocks, a curve run walked in
// relative steps, and dialog 196 jogging the machine through the port.
#include "plot/drivers/zaxis.h"
#include "cnc_fixture.h"

#include "geometry/spline.h"
#include "plot/port.h"

#include <cfloat>
#include <memory>

namespace {

using Bytes = std::vector<int>;

Bytes bytes_of(const std::string& s)
{
    Bytes b;
    for (unsigned char c : s) b.push_back(c);
    return b;
}

class Zaxis : public CncTest {
  protected:
    void TearDown() override
    {
        plot_job().output.at_origin = 0;
        CncTest::TearDown();
    }
    // RINT1 feed 50 %, surface 5 mm, depth 1 mm, travel 2 mm, 100 steps
    // per mm on the axes, 10 on Z.
    void z25()
    {
        cnc(25, "RESOLUTION=100\n");
        const int32_t r[6] = {50, 50, 10, 20, 100, 10};
        std::copy(r, r + 6, plot_job().settings.rint);
        plot_job().output.at_origin = 0;
        take();
    }
};

TEST_F(Zaxis, SpeedLevelsAndJogs)
{
    z25();
    zaxis_send_speed(0);
    zaxis_send_speed(8);
    EXPECT_EQ(bytes_of(take()), (Bytes{0x60, 63, 0x60, 31}));
    plot_job().settings.rint[5] = 400;
    double offset = 0;
    zaxis_jog(100, &offset);
    EXPECT_EQ(bytes_of(take()), (Bytes{0x20, 0, 0, 0, 0, 0x7D, 0x00, 0x20, 0, 0, 0, 0, 0x1F, 0x40}));
    zaxis_jog(-0.1, &offset);
    EXPECT_EQ(bytes_of(take()), (Bytes{0x21, 0, 0, 0, 0, 0, 40}));
    EXPECT_DOUBLE_EQ(offset, 99.9);
    struct {
        double r;
        int level;
    } levels[] = {{DBL_MAX, 0}, {100.5, 0}, {100, 1}, {15, 6}, {10, 8}, {10.01, 7}};
    for (const auto& l : levels) EXPECT_EQ(zaxis_level(l.r), l.level) << l.r;
    // A straight segment: a quarter of its length, the largest radius.
    double kept = 0;
    ZaxisCurve c = curve_step_radius(1, 0, 0, 0, 8, 1, 0.1, false, &kept);
    EXPECT_EQ(c.radius, DBL_MAX);
    EXPECT_DOUBLE_EQ(kept, 2);
    // A unit-speed circle of radius 15: x1 = 1, y2 = 1 / 30.
    c = curve_step_radius(1, 0, 0, 1.0 / 30, 1, 1, 0.1, false, &kept);
    EXPECT_NEAR(c.radius, 15, 1e-9);
    EXPECT_EQ(zaxis_level(c.radius), 6);
}

TEST_F(Zaxis, JobFramePenAndMovesAsBytes)
{
    z25();
    plot_job().hooks.drv_job_init(&ctx);
    EXPECT_EQ(bytes_of(take()), (Bytes{'U', 0x68, 0, 0x68, 0x3C, 0x68, 0x08, 'b', '*', 0x60, 63}));
    EXPECT_DOUBLE_EQ(plot_job().desc.resolution, 100);
    move(1, 2);  // the first lift only clears the first-call flag
    EXPECT_EQ(bytes_of(take()), (Bytes{0x60, 63, 'f', '1', '0', 0, 0, 100, 0, 0, 200, 0, 0, 30}));
    draw(700, 2);  // 70000 = 0x011170
    EXPECT_EQ(bytes_of(take()), (Bytes{'f', '0', '0', 0, 0, 100, 0, 0, 200, 0, 0, 60, 'f', '2', '0', 0x01, 0x11,
                                      0x70, 0, 0, 200, 0, 0, 60}));
    move(0, 0);
    EXPECT_EQ(bytes_of(take()), (Bytes{0x60, 63, 'f', '1', '0', 0x01, 0x11, 0x70, 0, 0, 200, 0, 0, 30, 'f', '1', '0',
                                      0, 0, 0, 0, 0, 0, 0, 0, 30}));
    plot_job().output.position = DPoint{0, 0};
    plot_job().hooks.drv_job_end(&ctx);
    const Bytes end = bytes_of(take());
    EXPECT_EQ(Bytes(end.end() - 7, end.end()), (Bytes{0x67, 0x0C, 0x67, 0x08, 0x67, 0x00, 'T'}));

    // Continuing in place: no start block, no end block.
    plot_job().output.at_origin = 1;
    plot_job().hooks.drv_job_init(&ctx);
    EXPECT_EQ(bytes_of(take()), (Bytes{'U', 'b', '*', 0x60, 63}));
    plot_job().hooks.drv_job_end(&ctx);
    EXPECT_EQ(take(), "T");
}

// The machine reads each 24-bit field as a signed number: a value from
// 2^23 on would reach it as a negative one. Such a point stops the job
// before its packet, and the message names the limit.
TEST_F(Zaxis, ACoordinateBeyondTheSigned24BitsStopsTheJob)
{
    struct {
        long steps;
        bool sent;
        Bytes field;
    } cases[] = {
        {8388607, true, {0x7F, 0xFF, 0xFF}},
        {-8388608, true, {0x80, 0x00, 0x00}},
        {8388608, false, {}},
        {16777216, false, {}},
        {-8388609, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        z25();
        plot_job().hooks.drv_job_init(&ctx);
        plot_job().output.pen_down = 1;
        take();
        draw(double(c.steps) / 100, 0);
        const Bytes got = bytes_of(take());
        const std::vector<std::string> shown = messages();
        if (c.sent) {
            ASSERT_EQ(got.size(), 10u);
            EXPECT_EQ(Bytes(got.begin() + 1, got.begin() + 4), c.field);
            EXPECT_EQ(plot_job().output.plot_abort, 0);
            EXPECT_TRUE(shown.empty());
        } else {
            EXPECT_TRUE(got.empty()) << "no packet of the point";
            EXPECT_EQ(plot_job().output.plot_abort, 1);
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_NE(shown[0].find(std::to_string(c.steps)), std::string::npos) << shown[0];
            EXPECT_NE(shown[0].find("8388607"), std::string::npos) << "the limit is named: " << shown[0];
        }
        plot_job().output.plot_abort = 0;
    }
}

TEST_F(Zaxis, ACurveRunWalksInRelativeSteps)
{
    z25();
    plot_job().settings.rint[0] = 100;
    plot_job().output.curve_tolerance = 0.1;
    plot_job().hooks.drv_job_init(&ctx);
    DPoint start{50, 65};
    plot_job().hooks.drv_move(&ctx, &start);
    plot_job().output.position = DPoint{50, 65};
    take();
    // A half circle of radius 15 about (50, 50) in nine knots.
    auto work = std::make_unique<double[]>(SPLINE_WORK_SIZE);
    const int first = SPLINE_FIRST_KNOT;
    for (int i = 0; i <= 8; ++i) {
        const double a = GEO_PI * i / 8;
        work[SPLINE_X + first + i] = 50 + 15 * std::cos(a);
        work[SPLINE_Y + first + i] = 50 + 15 * std::sin(a);
    }
    ASSERT_EQ(ctx.draw.spline_out(&ctx, first, first + 8, 0, 1, work.get()), 0);
    const Bytes b = bytes_of(take());
    long x = 6500, y = 5000;
    std::vector<int> levels;
    for (size_t i = 0; i < b.size();) {
        if (b[i] == 0x60) {
            levels.push_back(b[i + 1]);
            i += 2;
        } else if (b[i] >= 0x28 && b[i] <= 0x2E && b[i] != 0x2D) {
            const long dx = b[i + 1] << 8 | b[i + 2], dy = b[i + 3] << 8 | b[i + 4];
            x += (b[i] & 4) ? -dx : dx;
            y += (b[i] & 2) ? -dy : dy;
            // Every step ends on the spline through the knots, within its own
            // distance from the circle.
            EXPECT_NEAR(std::hypot(x - 5000, y - 5000), 1500, 20);
            i += 7;
        } else {
            i += b[i] == 'f' ? 2 : b[i] == '0' ? 10 : 1;
        }
    }
    EXPECT_NEAR(x, 3500, 1);
    EXPECT_NEAR(y, 5000, 1);
    // 100 % at level 6 (radius 15): 78; the run ends at level 0.
    EXPECT_NE(std::find(levels.begin(), levels.end(), 78), levels.end());
    EXPECT_EQ(levels.back(), 127);
}

TEST_F(Zaxis, Dialog196JogsTheMachineThroughThePort)
{
    z25();
    ASSERT_EQ(port_module_init(), 0);
    const std::string file = dir_ + "/machine.bin";
    test_files::spit(file, "");
    PortChannel& p = plot_job().settings.port;
    p.kind = PORT_KIND_FILE;
    p.handle = p.answer_handle = -1;
    std::snprintf(p.path, sizeof p.path, "%s", file.c_str());
    plot_job().hooks.drv_send = port_write;
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, 4, "150");
        xvt_headless_click_id(dlg, 11);  // to the surface: 5 mm
        EVENT ev{};
        ev.type = E_CONTROL;
        ev.v.ctl.id = 8;
        ev.v.ctl.ci.type = WC_VSCROLL;
        ev.v.ctl.ci.v.scroll.what = SC_LINE_UP;
        xvt_win_dispatch_event(dlg, &ev);  // 5.1 mm
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(phase(DRV_PHASE_JOB_START), 1);
    EXPECT_EQ(plot_job().settings.rint[0], 100) << "the feed is clamped to 100";
    EXPECT_EQ(plot_job().settings.rint[1], 51);
    const Bytes got = bytes_of(test_files::slurp(file));
    // The job start, the jog to 5 mm (50 steps), 0.1 mm more (1 step),
    // back to the travel height 3.1 mm (-20 steps), the job end in place.
    const Bytes start = {'U', 0x68, 0, 0x68, 0x3C, 0x68, 0x08, 'b', '*', 0x60, 63};
    ASSERT_GE(got.size(), start.size() + 21 + 1);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + long(start.size())), start);
    EXPECT_EQ(Bytes(got.begin() + long(start.size()), got.end()),
              (Bytes{0x20, 0, 0, 0, 0, 0, 50, 0x20, 0, 0, 0, 0, 0, 1, 0x21, 0, 0, 0, 0, 0, 20, 'T'}));
    EXPECT_EQ(plot_job().output.at_origin, 0) << "the continuation is restored";
    port_module_exit();
}

}  // namespace

namespace {

TEST_F(Zaxis, Dialog196ShowsLengthsInTheDocumentsUnit)
{
    z25();
    plot_doc_.unit = 1;  // inches
    xvt_headless_push_step([](WINDOW dlg) {
        char t[32] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, 5), t, sizeof t);
        EXPECT_NEAR(std::atof(t), 5 * 0.039370078, 0.001) << t;
        xvt_headless_type_id(dlg, 5, "1");
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(phase(DRV_PHASE_JOB_START), 1);
    EXPECT_EQ(plot_job().settings.rint[1], 254) << "1 inch is 25.4 mm";
    plot_doc_.unit = 0;
}

}  // namespace
