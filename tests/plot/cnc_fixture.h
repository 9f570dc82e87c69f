// What the tests of the CNC writers (G-code, signed increments, punching
// and three-axis packets) share: a plotter of a language bound with the
// bytes captured, the writers' waits on the headless clock, an INIT file
// of the test's text, the phase hooks run as the plot window runs them,
// and arcs handed to drv_arc as the engine hands them.
#pragma once

#include "dialect_fixture.h"
#include "geometry/plane.h"
#include "plot/drivers/drvutil.h"
#include "plot/plotsend.h"
#include "../support/files.h"

#include "platform/toolkit/headless.h"

#include <cmath>
#include <string>

class CncTest : public DialectTest {
  protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        drv_clock() = DrvClock{xvt_headless_now, xvt_headless_advance};
        plot_job().params.initfile_on = 0;
        plot_job().params.arc_min_angle = 0.1;
        messages();
    }
    void TearDown() override
    {
        if (plot_job().hooks.drv_phase) plot_job().hooks.drv_phase(&ctx, DRV_PHASE_CLOSE);
        drv_record_free();
        drv_clock() = drv_clock_system();
        plot_job().params.initfile_on = 0;
        plot_job().output.plot_abort = 0;
        DialectTest::TearDown();
    }
    // The plotter of the language at RESOLUTION 1 unless the keys say
    // otherwise, the pen up, the relative base at the origin.
    void cnc(int language, const std::string& keys = "")
    {
        const std::string res = keys.find("RESOLUTION=") == std::string::npos ? "RESOLUTION=1\n" : "";
        lang(language, res + "STRPENUP=\"\"\nSTRPENDOWN=\"\"\n" + keys);
        plot_job().output.pen_down = 0;
        plot_job().output.rel_base_x = plot_job().output.rel_base_y = 0;
        plot_job().output.position = DPoint{0, 0};
        plot_job().output.last_outcode = 0;
        plot_job().output.plot_abort = 0;
        plot_job().output.pump_countdown = 10;
    }
    // The job's INIT file with this text, switched on.
    void initfile(const std::string& text)
    {
        test_files::spit(dir_ + "/job.ini", text);
        ASSERT_TRUE(xvt_fsys_convert_str_to_dir(dir_.c_str(), &plot_job().params.initfile.dir));
        std::snprintf(plot_job().params.initfile.name, sizeof plot_job().params.initfile.name, "%s", "job.ini");
        plot_job().params.initfile_on = 1;
    }
    int16_t phase(int32_t p) { return plot_job().hooks.drv_phase ? plot_job().hooks.drv_phase(&ctx, p) : 1; }
    // An arc about (cx, cy) of radius r from angle a0 to a1 (degrees),
    // counter-clockwise unless cw.
    void arc(double cx, double cy, double r, double a0, double a1, bool cw = false)
    {
        const double s = a0 * GEO_DEG_TO_RAD, e = a1 * GEO_DEG_TO_RAD;
        ArcInfo a{};
        a.centre_x = cx, a.centre_y = cy;
        a.start_x = cx + r * std::cos(s), a.start_y = cy + r * std::sin(s);
        a.end_x = cx + r * std::cos(e), a.end_y = cy + r * std::sin(e);
        a.radius = r;
        a.start_angle = s, a.end_angle = e;
        a.direction = cw ? 1 : 0;
        plot_job().hooks.drv_arc(&ctx, &a);
    }
};
