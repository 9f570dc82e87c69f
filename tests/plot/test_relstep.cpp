// The relative-step and numeric-code writers: the step syntaxes with their
// cut fractions, the arcs of language 2, the speed prompt of language 22
// with the speed put into STRINIT as text, the numbered commands of
// language 34 with dialog 191 and the curve radius.
#include "geometry/plane.h"
#include "platform/toolkit/headless.h"
#include "plot/drivers/relstep.h"
#include "writer_fixture.h"

#include <cmath>

namespace {

// Drives one relative-step writer per test: the CMDLANGUAGE in a description text picks it, moves
// and draws go in as millimetres, and take() hands back the bytes sent since it was last called.
// At RESOLUTION=100 a millimetre is 100 units. The checks pair those bytes with rel_base_x, the
// position the next step counts from; the two have to agree, because an error in the base shifts
// the later steps. The last two tests run dialog 191 through queued steps and follow its speed
// into the settings and the init command.
const char* const PENS = "RESOLUTION=100\nSTRPENUP=\"U\"\nSTRPENDOWN=\"D\"\n";

class RelStep : public WriterTest {};

TEST_F(RelStep, Language2SendsHundredthsAndDropsWhatIsCutToZero)
{
    plotter(std::string(PENS) + "CMDLANGUAGE=2\nOPTIONS=1");
    move(0.00004, 0);
    EXPECT_EQ(take(), "") << "0.004 units are cut to 0.00";
    move(1, 2);
    draw(1.5, 2);
    EXPECT_EQ(take(), "SX100.00Y200.00\rDSX50.00Y0.00\r");
    // The feed is 10 mm, or 1000 units, and the pen stands at 150, so the step is 850.00 with the
    // pen up. Afterwards the base is 0, as the next segment counts from the new origin.
    EXPECT_EQ(row_hooks().drv_segment_end(&ctx, 0, 0, 10), 1);
    EXPECT_EQ(take(), "USX850.00Y0.00\r") << "to the feed at the same height";
    EXPECT_EQ(plot_job().output.rel_base_x, 0);
}

TEST_F(RelStep, Language2ArcsAreACentreStepAndAnEndStep)
{
    plotter(std::string(PENS) + "CMDLANGUAGE=2");
    move(20, 10);
    take();
    plot_job().output.position = DPoint{10, 20};
    PathPoint p[3] = {{PT_MOVE, 20, 10}, {PT_ARC_MID, 10, 20}, {PT_ARC_END, 0, 10}};
    ArcInfo a{};
    ASSERT_EQ(geo_arc_3points(p, &a), 0);
    // Both steps count from the start point (20, 10): the centre (10, 10) gives -1000, and the end
    // (0, 10) gives -2000, not the -1000 it would be from the centre.
    plot_job().hooks.drv_arc(&ctx, &a);
    EXPECT_EQ(take(), std::string("DCCX-1000.00Y0.00\r") + (a.direction ? "CR" : "CL") + "X-2000.00Y0.00\r");
    EXPECT_EQ(plot_job().output.rel_base_x, 0);
}

TEST_F(RelStep, Language12CarriesTheCutFraction)
{
    plotter(std::string(PENS) + "CMDLANGUAGE=12");
    // 10.9 units are cut to 10 and the base becomes 10, not 10.9. The 0.9 left over is part of the
    // next step: 21.8 - 10 = 11.8, sent as 11.
    move(0.109, 0);
    EXPECT_EQ(take(), "R10,0\r");
    EXPECT_EQ(plot_job().output.rel_base_x, 10);
    draw(0.218, 0);
    EXPECT_EQ(take(), "DI11,0\r") << "10.9 + 10.9 - 10";
}

TEST_F(RelStep, Language22StepsInThousandths)
{
    plotter(std::string(PENS) + "CMDLANGUAGE=22");
    // The position is 0.5 and 1.23 units. Both are cut to whole units and a unit is written as
    // 0.001, so x sends its bare letter and y sends 0.001.
    move(0.005, 0.0123);
    EXPECT_EQ(take(), "M69XY0.001R\r") << "half a unit sends no x number";
    EXPECT_DOUBLE_EQ(plot_job().output.rel_base_x, 0);
    EXPECT_DOUBLE_EQ(plot_job().output.rel_base_y, 1);
    draw(0.02, 0.0123);
    EXPECT_EQ(take(), "DX0.002Y\r");
}

// The device adds up what it reads: the position must advance by exactly
// that, or the error grows with every step.
TEST_F(RelStep, Language22AdvancesByWhatItSent)
{
    plotter(std::string(PENS) + "CMDLANGUAGE=22");
    move(0.017, 0);
    EXPECT_EQ(take(), "M69X0.001YR\r") << "1.7 units: their floor is sent";
    EXPECT_DOUBLE_EQ(plot_job().output.rel_base_x, 1);
    double read = 0.001;
    for (int i = 2; i <= 40; ++i) {
        // The points lie 1.7 units apart. A base moved by 1.7 while 1 is sent would leave the
        // device at 40 after 40 steps instead of near 68.
        draw(0.017 * i, 0);
        const std::string got = take();
        ASSERT_EQ(got.rfind("DX", 0) == 0 || got.rfind("X", 0) == 0, true) << got;
        read += std::atof(got.c_str() + got.find('X') + 1);
    }
    EXPECT_NEAR(read * 1000, plot_job().output.rel_base_x, 1e-9) << "the device stands where the writer counts";
    EXPECT_NEAR(plot_job().output.rel_base_x, 68, 1) << "and that is where the last point is";
}

TEST_F(RelStep, Language22PutsTheEnteredSpeedIntoTheInitString)
{
    plotter(std::string(PENS) + "CMDLANGUAGE=22\nSTRINIT=\"V%s;%n%x;\"");
    // Each queued text answers one prompt: not a number, then not positive, then accepted.
    xvt_headless_push_text("abc");
    xvt_headless_push_text("-3");
    xvt_headless_push_text("12.5");
    EXPECT_EQ(plot_job().hooks.drv_job_init(&ctx), 1);
    EXPECT_EQ(take(), "V12.5;%n%x;") << "the text goes in as text; other percent signs stay";
    int prompts = 0;
    for (const XvtShown& s : xvt_headless_shown())
        if (s.kind == SHOWN_PROMPT) {
            ++prompts;
            EXPECT_EQ(s.text, "Please enter speed:");
        }
    EXPECT_EQ(prompts, 3) << "asked again until a positive number";
    xvt_headless_push_text(nullptr);
    EXPECT_EQ(plot_job().hooks.drv_job_init(&ctx), 0) << "a cancelled prompt stops the job";
    EXPECT_EQ(take(), "");
}

TEST_F(RelStep, Language34CommandsCarryThePlotOffset)
{
    plotter(std::string(PENS) + "CMDLANGUAGE=34\nPLOTOFFSETX=1");
    plot_job().settings.rint[0] = 40, plot_job().settings.rint[1] = 250, plot_job().settings.rint[2] = 1234;
    // rint[0] goes out unchanged; the other two are divided by ten and cut, the last one first:
    // 1234 gives 123 and 250 gives 25.
    plot_job().hooks.drv_job_init(&ctx);
    EXPECT_EQ(take(), "9 40 0\r11 123 25\r");
    // The offset of 1 mm adds 100 units, so x = 1 mm is sent as 200. The base holds the shifted
    // value too, 300 after the draw.
    move(1, 2);
    draw(2, 2);
    EXPECT_EQ(take(), "1 200 200\rD1 300 200\r");
    EXPECT_EQ(plot_job().output.rel_base_x, 300);
}

TEST_F(RelStep, Language34CurveRunsSendTheirRadiusAndRelativeSteps)
{
    plotter(std::string(PENS) + "CMDLANGUAGE=34");
    ASSERT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_OPEN), 1);
    move(0, 0);
    take();
    send({path({{PT_MOVE, 0, 0}, {PT_SPLINE, 10, 0}, {PT_SPLINE, 20, 0}, {PT_SPLINE, 30, 0}})});
    const std::string s = take();
    const size_t radius = s.find("3 50000 0\r");
    ASSERT_NE(radius, std::string::npos) << "a straight run: 500 mm x 100; " << s;
    // The search starts at the radius, so the radius has to come before the first relative step.
    EXPECT_NE(s.find("\r2 ", radius), std::string::npos) << s;
    EXPECT_NE(s.find("\r1 3000 0\r"), std::string::npos) << "the run ends at its absolute point: " << s;
    EXPECT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_CLOSE), 1);
    // A circle's radius at its knots.
    std::vector<double> work(SPLINE_WORK_SIZE);
    // The rest of the work array is zero, so knot 3 alone can lower the radius. It lies between 2
    // and 4 and gives 10; between 3 and 4 there is no knot, and the result stays at 500.
    work[SPLINE_BX + 3] = 1, work[SPLINE_CY + 3] = 0.05;  // r = 1 / (2 x 0.05)
    EXPECT_DOUBLE_EQ(relstep_smallest_radius(work.data(), 2, 4, 1.0), 10.0);
    EXPECT_DOUBLE_EQ(relstep_smallest_radius(work.data(), 3, 4, 1.0), 500.0) << "only knots strictly inside";
}

TEST_F(RelStep, Dialog191ChecksItsRangesInOrder)
{
    struct Case {
        const char* name;
        const char* speed;
        const char* up;
        const char* down;
        int selected;     // the edit selected by the first OK, 0 for none
        const char* why;  // what the dialog says then
    };
    // In the second case both waits are too large and edit 5 is selected, so the wait after pen
    // down is tested before the one before pen up. The last case sits on the limits 1000, 10000
    // and 0, which are accepted.
    const Case cases[] = {
        {"speed 0", "0", "10", "10", 3, "Bitte einen Wert von 1 bis 1000 eingeben."},
        {"wait after pen down beyond 10000", "5", "20000", "10001", 5, "Bitte einen Wert von 0 bis 10000 eingeben."},
        {"wait before pen up beyond 10000", "5", "20000", "10", 4, "Bitte einen Wert von 0 bis 10000 eingeben."},
        {"all in range", "1000", "10000", "0", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int beeps = xvt_headless_beeps();
        int first = -1, last = -1;
        // Steps are queued before the dialog opens, one for each window that will wait for input:
        // the dialog, the message over it, then the dialog again. They capture locals by
        // reference, which works because they run inside relstep_mill_dialog.
        xvt_headless_push_step([&](WINDOW dlg) {
            xvt_headless_type_id(dlg, 3, c.speed);
            xvt_headless_type_id(dlg, 4, c.up);
            xvt_headless_type_id(dlg, 5, c.down);
            xvt_headless_click_id(dlg, 1);
        });
        std::string said;
        if (c.selected)  // the message that says why
            xvt_headless_push_step([&](WINDOW box) {
                said = xvt_headless_shown().back().text;
                xvt_headless_click_id(box, 1);
            });
        if (c.selected)
            xvt_headless_push_step([&](WINDOW dlg) {
                if (c.selected) xvt_ctl_get_text_sel(xvt_win_get_ctl(dlg, c.selected), &first, &last);
                xvt_headless_type_id(dlg, 3, "7");
                xvt_headless_type_id(dlg, 4, "8");
                xvt_headless_type_id(dlg, 5, "9");
                xvt_headless_click_id(dlg, 1);
            });
        MillParams p{50, 60, 70};
        EXPECT_TRUE(relstep_mill_dialog(&p));
        if (c.selected) {
            EXPECT_EQ(said, c.why);
            EXPECT_EQ(xvt_headless_beeps(), beeps + 1);
            EXPECT_EQ(first, 0);
            EXPECT_NE(last, 0) << "the whole text is selected";
            EXPECT_EQ(p.speed, 7);
            EXPECT_EQ(p.wait_up, 8);
            EXPECT_EQ(p.wait_down, 9);
        } else {
            EXPECT_EQ(p.speed, 1000);
            EXPECT_EQ(p.wait_up, 10000);
            EXPECT_EQ(p.wait_down, 0);
            EXPECT_EQ(xvt_headless_steps_left(), 0);
            xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
            MillParams q{50, 60, 70};
            EXPECT_FALSE(relstep_mill_dialog(&q)) << "cancel";
            EXPECT_EQ(q.speed, 50);
        }
    }
}

TEST_F(RelStep, Dialog191BeforeTheJobStoresTheValuesInTheSettings)
{
    plotter(std::string(PENS) + "CMDLANGUAGE=34");
    ASSERT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_OPEN), 1);
    // The speed is the one value typed here. It lands in rint[0], from which the init command 9
    // takes it.
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, 3, "25");
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_JOB_START), 1);
    EXPECT_EQ(plot_job().settings.rint[0], 25);
    take();
    plot_job().hooks.drv_job_init(&ctx);
    EXPECT_EQ(take().substr(0, 7), "9 25 0\r");
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
    EXPECT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_JOB_START), 0) << "cancel stops the job";
    plot_job().hooks.drv_phase(&ctx, DRV_PHASE_CLOSE);
}

}  // namespace
