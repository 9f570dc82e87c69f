// The D-code writers: comma words and their job start with the filled init
// strings, the point records of language 20 with their VAX floats, the
// modal G codes and arcs of language 51.
#include "geometry/plane.h"
#include "plot/drivers/dcode.h"
#include "writer_fixture.h"

#include <cfloat>

namespace {

// Drives the D-code writers through the job's hooks and compares the captured output byte for
// byte. Each job test loads a plotter description with plotter(), calls hooks or move() and
// draw(), and collects the result with take(), so a take() whose value is ignored discards start
// output before the part under test. Coordinates go in as job units and come out multiplied by
// RESOLUTION. The tests share the global plot_job(), so settings, position and point code are set
// before the call that reads them.
const char* const LANG16 =
    "CMDLANGUAGE=16\nOPTIONS=1\nRESOLUTION=10\nSTRINIT=\"IN,\"\nSTRPENUP=\"U\"\nSTRPENDOWN=\"D\"\n";

class DCode : public WriterTest {
  protected:
    // Closes a phase that a test left open, before the base fixture goes away. A test that has
    // already closed it loses nothing, as a second close just returns 0.
    void TearDown() override
    {
        if (plot_job().hooks.drv_phase) plot_job().hooks.drv_phase(&ctx, DRV_PHASE_CLOSE);
        WriterTest::TearDown();
    }
    // Builds the expected record with the writer's own encoder, from coordinates already in device
    // units. The explicit length keeps the zero bytes, at which a plain C string would end.
    static std::string record(int code, double x, double y)
    {
        char b[DCODE_RECORD_SIZE];
        dcode_record(code, x, y, b);
        return std::string(b, sizeof b);
    }
    // An arc in job coordinates from its three points (x, y).
    static ArcInfo arc(double sx, double sy, double mx, double my, double ex, double ey)
    {
        PathPoint p[3] = {{PT_MOVE, sx, sy}, {PT_ARC_MID, mx, my}, {PT_ARC_END, ex, ey}};
        ArcInfo a{};
        EXPECT_EQ(geo_arc_3points(p, &a), 0);
        return a;
    }
};

TEST_F(DCode, VaxFloatsByteForByte)
{
    struct Case {
        double v;
        std::string bytes;
    };
    // The 16-bit word with sign, exponent and high fraction comes first, each word low byte first.
    // For 1.0 that word is 0x4080: exponent 129 less 128 gives 2, times the fraction 0.5. For 0.1
    // the words are 0x3ECC and 0xCCCD.
    const Case cases[] = {
        {0.0, raw({0, 0, 0, 0})},
        {1.0, raw({0x80, 0x40, 0, 0})},
        {-2.0, raw({0x00, 0xC1, 0, 0})},
        {0.1, raw({0xCC, 0x3E, 0xCD, 0xCC})},
    };
    for (const Case& c : cases) {
        char b[4];
        dcode_vax_float(c.v, b);
        EXPECT_EQ(hex(std::string(b, 4)), hex(c.bytes)) << c.v;
    }
    // Only the low byte of the code survives: 0x106 goes out as 06 00, followed by the two floats.
    EXPECT_EQ(hex(record(0x106, 1.0, 0.0)), hex(raw({0x06, 0, 0x80, 0x40, 0, 0, 0, 0, 0, 0})));
}

TEST_F(DCode, TheInitStringsArePlaceholdersNotFormats)
{
    struct Case {
        const char* name;
        const char* cut;
        int16_t cut_mode;
        int32_t setting;
        const char* bytes;
    };
    // A setting of 0 leaves the description's RINT1 of 175 in force, while 30 overrides it. %d,
    // %ld and %s are all filled with the number, %% becomes one percent sign, and %n and %x are
    // copied unchanged.
    const Case cases[] = {
        {"the description's RINT1 in both places", "K%d,%dQ,", 1, 0, "IN,K175,175Q,D81I0J0,D82I6000J10000,D80I1,"},
        {"the setting's RINT1", "K%d,%ldQ,", 1, 30, "IN,K30,30Q,D81I0J0,D82I6000J10000,D80I1,"},
        {"a third placeholder and other percent signs stay harmless", "%s%n%x%d%%,", 1, 0,
         "IN,175%n%x175%,D81I0J0,D82I6000J10000,D80I1,"},
        {"drawing takes RINT2 into the draw string", "K%d,", 0, 0, "IN,W9D81I0J0,D82I6000J10000,D80I1,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plotter(std::string(LANG16) + "RINT1=175\nRINT2=9\nSTRINITCUT=\"" + c.cut + "\"\nSTRINITDRAW=\"W%d\"");
        plot_job().settings.rint[0] = c.setting;
        plot_job().settings.cut = c.cut_mode;
        ASSERT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_OPEN), 1);
        take();
        EXPECT_EQ(plot_job().hooks.drv_job_init(&ctx), 1);
        EXPECT_EQ(take(), c.bytes);
        EXPECT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_CLOSE), 1);
        // Opening puts the filled text in place of the loaded string, so closing has to restore
        // the placeholders or the next open would find none to fill.
        EXPECT_EQ(bytes(plot_job().desc.str_init_cut), c.cut) << "the loaded string comes back";
        EXPECT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_CLOSE), 0) << "nothing left to close";
    }
}

TEST_F(DCode, Language16WordsAndArcs)
{
    plotter(LANG16);
    plot_job().params.arc_min_angle = 5;
    move(1, 2);
    draw(3, 4);
    EXPECT_EQ(take(), "G0X10Y20D0,G0X30Y40D1,");
    EXPECT_EQ(row_hooks().drv_segment_end(&ctx, 0, 0, 12.34), 1);
    EXPECT_EQ(take(), "D95I123J-1,");
    // A half circle counter-clockwise from (20, 10) about (10, 10).
    plot_job().output.position = DPoint{10, 20};
    ArcInfo a = arc(20, 10, 10, 20, 0, 10);
    plot_job().hooks.drv_arc(&ctx, &a);
    EXPECT_EQ(take(), "G3I100J100X0Y100D1,");
    EXPECT_DOUBLE_EQ(plot_job().output.position.x, 0);
    // Two degrees are a draw.
    plot_job().output.position = DPoint{10, 20};
    // The sweep is below the arc_min_angle of 5, so only the end point is written. Its x of
    // 199.939 units becomes 199: coordinates are cut off, not rounded.
    ArcInfo small = arc(20, 10, 19.9985, 10.1745, 19.9939, 10.3490);
    plot_job().hooks.drv_arc(&ctx, &small);
    EXPECT_EQ(take(), "G0X199Y103D1,");
}

TEST_F(DCode, Language20RecordsDropNearPointsAndRepeatedMoves)
{
    plotter("CMDLANGUAGE=20\nRESOLUTION=40\n");
    const int quality = plot_job().quality;
    plot_job().quality = 7;
    take();
    plot_job().hooks.drv_job_init(&ctx);
    plot_job().quality = quality;
    EXPECT_EQ(take().substr(0, 6), "D74Q7,");
    ctx.draw.object_begin(&ctx, nullptr);
    EXPECT_EQ(take(), "D74M");
    struct Step {
        int32_t code;
        double x, y;
    };
    // Each point is held back until the next one arrives, which lets a second move replace the
    // first and lets after_path write the last point as PT_CLOSE. At 40 units, (2.02, 1.01) lies
    // only 0.8 and 0.4 units from (80, 40) and is dropped.
    const Step steps[] = {{PT_MOVE, 0, 0}, {PT_MOVE, 1, 1}, {PT_LINE, 2, 1}, {PT_LINE, 2.02, 1.01}, {PT_LINE, 3, 1}};
    for (const Step& s : steps) {
        plot_job().params.point_code = s.code;
        draw(s.x, s.y);
    }
    ctx.draw.after_path(&ctx, nullptr);
    EXPECT_EQ(hex(take()), hex(record(PT_MOVE, 40, 40) + record(PT_LINE, 80, 40) + record(PT_CLOSE, 120, 40)))
        << "the first move replaced, the near point dropped, the last point closes";
    move(1, 1);
    EXPECT_EQ(take(), "G0X40Y40D0,") << "after the figure the words come back";
}

TEST_F(DCode, Language20WritesNoRecordWhereNoFigureWasBegun)
{
    // A job aborted within a figure leaves a point behind.
    plotter("CMDLANGUAGE=20\nRESOLUTION=10\n");
    ctx.draw.object_begin(&ctx, nullptr);
    plot_job().params.point_code = PT_MOVE;
    draw(1, 1);
    plot_job().params.point_code = PT_LINE;
    // This point is still held when the job breaks off, since no after_path follows. If it
    // survived the next job start, the first after_path there would add a binary record to the
    // words.
    draw(5, 1);
    // The next job: its paths are words alone, before a figure and after one.
    plotter("CMDLANGUAGE=20\nRESOLUTION=10\n");
    plot_job().hooks.drv_job_init(&ctx);
    take();
    // The second round shows that after_path ends the figure as well as flushing it: without that,
    // the move and draw would go out as records again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        move(1, 2);
        draw(3, 4);
        ctx.draw.after_path(&ctx, nullptr);
        EXPECT_EQ(hex(take()), hex("G0X10Y20D0,G0X30Y40D0,"));
        ctx.draw.object_begin(&ctx, nullptr);
        plot_job().params.point_code = PT_MOVE;
        draw(2, 2);
        plot_job().params.point_code = PT_LINE;
        draw(4, 2);
        ctx.draw.after_path(&ctx, nullptr);
        EXPECT_EQ(hex(take()), hex("D74M" + record(PT_MOVE, 20, 20) + record(PT_CLOSE, 40, 20)));
    }
}

TEST_F(DCode, Language20CurveRunsGoOutAsRecords)
{
    plotter("CMDLANGUAGE=20\nRESOLUTION=10\n");
    // The offset applies to curve points too: x values 0, 5 and 10 become 10, 60 and 110 units,
    // while y stays unshifted.
    plot_job().output.output_offset_x = 1;
    std::vector<double> work(SPLINE_WORK_SIZE);
    const double xs[] = {0, 5, 10}, ys[] = {0, 5, 0};
    for (int i = 0; i < 3; ++i)
        work[size_t(SPLINE_X + SPLINE_FIRST_KNOT + i)] = xs[i], work[size_t(SPLINE_Y + SPLINE_FIRST_KNOT + i)] = ys[i];
    ctx.draw.object_begin(&ctx, nullptr);
    take();
    // The return value is the index after the last knot written, from which a caller can go on.
    EXPECT_EQ(ctx.draw.spline_out(&ctx, SPLINE_FIRST_KNOT, SPLINE_FIRST_KNOT + 2, 1, 1, work.data()),
              SPLINE_FIRST_KNOT + 3);
    ctx.draw.after_path(&ctx, nullptr);
    EXPECT_EQ(hex(take()),
              hex(record(PT_SPLINE_CLOSED, 10, 0) + record(PT_SPLINE_CLOSED, 60, 50) + record(PT_CLOSE, 110, 0)));
}

TEST_F(DCode, Language51KeepsItsGCodeModal)
{
    plotter("CMDLANGUAGE=51\nRESOLUTION=10\nSTRPENUP=\"U\"\nSTRPENDOWN=\"D\"\nCNTSPECIAL=2\n"
            "STRSPECIAL[1]=\"P\"\nSTRSPECIAL[2]=\"Q\"");
    ASSERT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_OPEN), 1);
    plot_job().params.arc_min_angle = 1;
    move(1, 2);
    draw(3, 4);
    draw(5, 4);
    // G1 appears once and stays in force for the following lines; D2 and D1 appear only where the
    // pen state changes.
    EXPECT_EQ(take(), "G1X10Y20D2\r\nX30Y40D1\r\nDX50Y40\r\n");
    plot_job().output.position = DPoint{10, 20};
    ArcInfo a = arc(20, 10, 10, 20, 0, 10);
    plot_job().hooks.drv_arc(&ctx, &a);
    draw(0, 0);
    // P and Q come from STRSPECIAL and give the centre relative to the start: (10 - 20) * 10 =
    // -100 and 0, unlike the absolute centre of language 16. G3 replaces the mode in force, so the
    // next line needs its G1 again.
    EXPECT_EQ(take(), "G3X0Y100P-100Q0\r\nG1X0Y0\r\n") << "the arc's own letters; G1 again after it";
}

}  // namespace
