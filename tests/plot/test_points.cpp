// The plain point writers: relative letter steps, the absolute "@0M"
// command and the corner filter of the pen-command points, with the
// strings around curve runs.
#include "writer_fixture.h"

namespace {

// Every case starts from these keys. At resolution 40 a coordinate of 1 comes out as 40 device
// units, so 10.5 is sent as 420.
const char* const PENS = "RESOLUTION=40\nSTRPENUP=\"PU\"\nSTRPENDOWN=\"PD\"\n";

class Points : public WriterTest {};

// Each step is measured from the whole units already sent, not from the exact last point. After
// 10.7 went out as 10, the draw to 21.4 is 21.4 - 10 = 11.4 and sends 11. Steps between exact
// points would give 10.7, send 10 and let the error grow.
TEST_F(Points, Language30StepsCarryTheirFractionsAndSkipZeroSteps)
{
    plotter(std::string(PENS) + "CMDLANGUAGE=30");
    move(0, 0);
    EXPECT_EQ(take(), "") << "a move to where the device is sends nothing";
    // 10.7 and 10.2 units: 10 and 10 go out, the fractions follow.
    move(10.7 / 40, 10.2 / 40);
    EXPECT_EQ(take(), "U10,10\r");
    EXPECT_EQ(plot_job().output.rel_base_x, 10);
    EXPECT_EQ(plot_job().output.rel_base_y, 10);
    draw(21.4 / 40, 10.2 / 40);
    EXPECT_EQ(take(), "PDD11,0\r");
    draw(21.4 / 40, 10.2 / 40);
    EXPECT_EQ(take(), "") << "only the pen change, which went out already";
    // After this call the next draw has to send the pen-down string again. The take() discards
    // whatever the hook itself wrote.
    plot_job().hooks.drv_pen_state(1);
    take();
    draw(21.4 / 40, 10.2 / 40);
    EXPECT_EQ(take(), "PD") << "a zero step sends the pen-down string only";
}

TEST_F(Points, Language30MarksCurvePointsAndTheLastPieceOfARun)
{
    plotter(std::string(PENS) + "CMDLANGUAGE=30");
    move(0, 0);
    take();
    struct Piece {
        int16_t in_run, last, clipped;
        const char* bytes;
    };
    // Outside a run the letter is D, even when clipped. Inside a run it is P, or F when the piece
    // is the last or is clipped. Only the first piece carries PD, because the pen then stays down.
    const Piece pieces[] = {
        {0, 0, 0, "PDD40,0\r"}, {1, 0, 0, "P40,0\r"}, {1, 0, 0, "P40,0\r"},
        {1, 1, 0, "F40,0\r"},   {1, 0, 1, "F40,0\r"}, {0, 0, 1, "D40,0\r"},
    };
    int i = 0;
    for (const Piece& p : pieces) {
        SCOPED_TRACE(i);
        plot_job().params.in_curve_run = p.in_run;
        plot_job().params.last_segment = p.last;
        plot_job().params.clipped_draw = p.clipped;
        draw(++i, 0);
        EXPECT_EQ(take(), p.bytes);
    }
    plot_job().params.in_curve_run = plot_job().params.last_segment = plot_job().params.clipped_draw = 0;
}

TEST_F(Points, Language39SendsTheDescriptionsConstantAfterEachCoordinate)
{
    // The plot offset is set to show that it has no effect: x 10 goes out as 400, not shifted.
    plotter(std::string(PENS) + "CMDLANGUAGE=39\nRINT1=5\nPLOTOFFSETX=3");
    move(10, 20);
    draw(10.5, 20);
    EXPECT_EQ(take(), "@0M400,5,800,5\r\n@0M420,5,800,5\r\n") << "no plot offset, no pen strings";
}

struct FilterCase {
    const char* name;
    const char* keys;
    std::vector<std::pair<double, double>> draws;
    const char* bytes;
};

TEST_F(Points, Language35DropsPointsWhereThePathRunsOnStraight)
{
    // In the half-degree cases the path meets at about 179.5 degrees. That is above 179, so the
    // middle point is dropped, but below 180, so it is kept there. The end y is 0.0873 * 40 =
    // 3.49, sent as 3.
    const FilterCase cases[] = {
        {"ten collinear points",
         "",
         {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}},
         ",0,0PD,400,0"},
        {"a square keeps its corners", "", {{10, 0}, {10, 10}, {0, 10}, {0, 0}}, ",0,0PD,400,0,400,400,0,400,0,0"},
        {"a turn of half a degree is no corner", "", {{10, 0}, {20, 0.0873}}, ",0,0PD,800,3"},
        {"DBLCNT 0 still takes 179 degrees", "DBLCNT=0\n", {{10, 0}, {20, 0.0873}}, ",0,0PD,800,3"},
        {"a threshold of 180 degrees keeps it",
         "DBLCNT=1\nDBLVAL[1]=180\n",
         {{10, 0}, {20, 0.0873}},
         ",0,0PD,400,0,800,3"},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        plotter(std::string(PENS) + "CMDLANGUAGE=35\n" + c.keys);
        ASSERT_EQ(plot_job().hooks.drv_job_init(&ctx), 1);
        take();
        move(0, 0);
        for (auto [x, y] : c.draws) draw(x, y);
        // The filter holds the newest point until it knows the next direction, so the end of the
        // path only goes out with this call.
        ctx.draw.after_path(&ctx, nullptr);
        EXPECT_EQ(take(), c.bytes);
    }
}

TEST_F(Points, Language35ForgetsThePendingPointBeforeTheEnginesFigures)
{
    plotter(std::string(PENS) + "CMDLANGUAGE=35");
    ASSERT_EQ(plot_job().hooks.drv_job_init(&ctx), 1);
    move(0, 0);
    draw(5, 0);
    // The held point takes its pen-down string with it, which is why no PU precedes 40,40.
    ctx.draw.object_begin(&ctx, nullptr);
    move(1, 1);
    EXPECT_EQ(take(), ",0,0,40,40") << "the held point is dropped, nothing drawn";
    draw(2, 1);
    move(3, 3);
    EXPECT_EQ(take(), "PD,80,40PU,120,120") << "a move flushes the held point";
}

TEST_F(Points, Language35BracketsCurveRunsWithItsSpecialStrings)
{
    plotter(std::string(PENS) + "CMDLANGUAGE=35\nCNTSPECIAL=2\nSTRSPECIAL[1]=\"<\"\nSTRSPECIAL[2]=\">\"");
    take();
    EXPECT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_RUN_BEGIN), 1);
    EXPECT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_RUN_END), 1);
    // The start of a path adds nothing to the two strings.
    EXPECT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_PATH_BEGIN), 1);
    EXPECT_EQ(take(), "<>");
    plotter(std::string(PENS) + "CMDLANGUAGE=35");
    EXPECT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_RUN_BEGIN), 1);
    EXPECT_EQ(take(), "") << "without entries nothing is sent";
}

}  // namespace
