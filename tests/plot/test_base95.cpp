// The base-95 framed packet writer: step frames byte for byte, repeats of
// long steps with their remainder carried, the pen, start and end frames.
#include "writer_fixture.h"

namespace {

const char* const LANG28 = "CMDLANGUAGE=28\nRESOLUTION=1\nOPTIONS=1\n";

class Base95 : public WriterTest {
  protected:
    // The opening move and its bytes are thrown away with take(), so every test starts from (0, 0)
    // with nothing captured.
    void SetUp() override
    {
        WriterTest::SetUp();
        plotter(LANG28, 100000, 100000);
        move(0, 0);
        take();
    }
};

TEST_F(Base95, StepFramesByteForByte)
{
    struct Case {
        const char* name;
        double dx, dy;
        std::string frames;
        // How far rel_base_x must advance: by what was really sent, not by what was asked for, so
        // a step of 32767 advances it by 32766.
        double advanced_x;
    };
    const std::string up = raw({0x02, 0x20, 0x23, 0x03});
    // Digits go out as value plus 0x20, highest first: 100 = 1 * 95 + 5 gives 0x21 0x25, and 16383
    // = 1 * 9025 + 77 * 95 + 43 gives 0x21 0x6D 0x4B.
    const Case cases[] = {
        {"(100, 0): two x digits", 100, 0, raw({0x02, 0x20, 0x42, 0x21, 0x25, 0x03}), 100},
        {"(-100, -1)", -100, -1, raw({0x02, 0x20, 0x5F, 0x21, 0x25, 0x21, 0x03}), -100},
        {"(0, 9025): three y digits", 0, 9025, raw({0x02, 0x20, 0x3C, 0x21, 0x20, 0x20, 0x03}), 0},
        {"(32767, 0): twice 16383, the unit left over", 32767, 0,
         raw({0x02, 0x20, 0x3E, 0x21, 0x6D, 0x4B, 0x03, 0x02, 0x20, 0x3E, 0x21, 0x6D, 0x4B, 0x03}), 32766},
        {"(0.4, 0): nothing", 0.4, 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before left the base elsewhere, so it is put back to 50000; the distance to the
        // target is then dx and dy.
        plot_job().output.rel_base_x = plot_job().output.rel_base_y = 50000;
        move(50000 + c.dx, 50000 + c.dy);
        EXPECT_EQ(hex(take()), hex(up + c.frames)) << "every move lifts the pen first";
        EXPECT_EQ(plot_job().output.rel_base_x, 50000 + c.advanced_x);
    }
    // The unit that the repeats left behind goes with the next step.
    plot_job().output.rel_base_x = 0;
    move(32767, 0);
    take();
    move(32767, 0);
    EXPECT_EQ(hex(take()), hex(up + raw({0x02, 0x20, 0x46, 0x21, 0x03})));
}

TEST_F(Base95, PenFramesOnEveryCallAndDrawsLowerThePenOnce)
{
    move(1, 0);
    move(2, 0);
    EXPECT_EQ(hex(take()),
              hex(raw({2, 0x20, 0x23, 3, 2, 0x20, 0x46, 0x21, 3, 2, 0x20, 0x23, 3, 2, 0x20, 0x46, 0x21, 3})))
        << "two moves, two pen-up frames";
    // The pen is still up from the moves, so the first draw sends the 0x22 frame; the second finds
    // the pen down and sends its step alone.
    draw(3, 0);
    draw(4, 0);
    EXPECT_EQ(hex(take()), hex(raw({2, 0x20, 0x22, 3, 2, 0x20, 0x46, 0x21, 3, 2, 0x20, 0x46, 0x21, 3})));
    EXPECT_EQ(plot_job().output.pen_down, 1);
}

TEST_F(Base95, JobStartEndAndFeed)
{
    plot_job().output.rel_base_x = plot_job().output.rel_base_y = 9;
    EXPECT_EQ(plot_job().hooks.drv_job_init(&ctx), 1);
    EXPECT_EQ(hex(take()), hex(raw({2, 0x20, 0x27, 0x7E, 3, 2, 0x20, 0x24, 0x21, 3})));
    EXPECT_EQ(plot_job().output.rel_base_x, 0);
    move(10, 7);
    take();
    // The position is x 10 here, so the feed to 100 is a step of 90, sent as 0x20 + 90 = 0x7A.
    // Afterwards x counts from 0 again while y keeps its 7.
    EXPECT_EQ(row_hooks().drv_segment_end(&ctx, 0, 0, 100), 1);
    EXPECT_EQ(hex(take()), hex(raw({2, 0x20, 0x23, 3, 2, 0x20, 0x23, 3, 2, 0x20, 0x46, 0x7A, 3})))
        << "pen up, then the move to x 100 at the same y";
    EXPECT_EQ(plot_job().output.rel_base_x, 0);
    EXPECT_EQ(plot_job().output.rel_base_y, 7);
    EXPECT_EQ(plot_job().hooks.drv_job_abort, plot_job().hooks.drv_job_end);
    plot_job().hooks.drv_job_end(&ctx);
    const std::string end = take();
    ASSERT_GE(end.size(), 3u);
    EXPECT_EQ(hex(end.substr(end.size() - 4)), hex(raw({2, 0x20, 0x2F, 3})));
}

}  // namespace
