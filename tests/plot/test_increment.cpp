// The signed-increment writer (language 29): step commands, pen texts,
// arcs or their straight replacements, the program frame from the
// description and the INIT file, the program number prompt, and the paced
// sender's bytes and pauses through a real file channel.
#include "plot/drivers/increment.h"
#include "cnc_fixture.h"
#include "plot/port.h"

namespace {

class Increment : public CncTest {
  protected:
    // Opens the writer with a small description. Extra keys are put behind the basic ones, so a
    // test can add to them.
    void inc(const std::string& keys = "")
    {
        cnc(29, "STRINIT=\"I1\\x0d\"\nSTREND=\"E1\\x0d\"\nSTRPENUP=\"U\\x0d\"\nSTRPENDOWN=\"D\\x0d\"\nRINT1=5\nRINT6=1000\n" +
                    keys);
        // The sender is replaced, so that take() can return the bytes instead of their going to a
        // port.
        plot_job().hooks.drv_send = capture;
        // The fifth value is the smallest radius sent as an arc. It is set before the writer is
        // opened.
        plot_job().settings.rint[4] = 2;
        ASSERT_EQ(phase(DRV_PHASE_OPEN), 1);
        // Drops whatever opening has sent, so each test starts with an empty capture.
        take();
    }
};

TEST_F(Increment, StepsAreSignedWholeUnitsFromTheLastSentPosition)
{
    inc();
    // Differences are cut towards zero, and the base advances only by what was sent. From (12, -3)
    // to 13.9 is 1.9, sent as +1, so the base becomes 13 and the lost fraction counts in the next
    // step. Rounding errors therefore do not add up.
    struct {
        double x, y;
        const char* bytes;
    } steps[] = {
        {12.7, -3.2, "+12-3\r"},
        {13.9, -3.2, "+1+0\r"},  // the base is (12, -3), not (12.7, -3.2)
        {13.2, -3.9, ""},        // less than a unit: nothing
        {0, 0, "-13+3\r"},
        {0, 0, ""},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.x);
        move(s.x, s.y);
        EXPECT_EQ(take(), s.bytes);
    }
    EXPECT_DOUBLE_EQ(plot_job().output.rel_base_x, 0);
}

TEST_F(Increment, PenTextsFrameTheDraws)
{
    inc();
    move(1, 1);
    draw(2, 1);
    draw(3, 1);
    move(5, 5);
    // Lowering sends 6 and then the pen text, lifting sends the pen text and then 5. The texts
    // appear only when the pen's state changes, so the second draw has none.
    EXPECT_EQ(take(), "+1+1\r6\rD\r+1+0\r+1+0\rU\r5\r+2+4\r");
}

TEST_F(Increment, ArcsOrTheirStraightReplacements)
{
    // An arc is sent as the step to its end, the step from its start to the centre, and a sign for
    // the direction. From (60, 50) to (50, 60) around (50, 50) that is -10+10, -10+0 and +.
    struct {
        const char* name;
        double r, a0, a1;
        bool cw;
        const char* bytes;
    } cases[] = {
        {"a quarter of radius 10", 10, 0, 90, false, "6\rD\r-10+10-10+0+\r"},
        {"clockwise", 10, 90, 0, true, "6\rD\r+10-10+0-10-\r"},
        {"radius 1 below RINT5 = 2", 1, 0, 90, false, "6\rD\r-1+1\r"},
        {"a chord of 1 % of the radius", 100, 0, 0.573, false, "6\rD\r+0+1\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        inc();
        // The engine moves to the arc's start before it hands it over.
        const double a0 = c.a0 * GEO_DEG_TO_RAD;
        move(50 + c.r * std::cos(a0), 50 + c.r * std::sin(a0));
        // The vertical coordinate comes first in this point, so the sine goes with the first
        // member.
        plot_job().output.position = DPoint{50 + c.r * std::sin(a0), 50 + c.r * std::cos(a0)};
        take();
        arc(50, 50, c.r, c.a0, c.a1, c.cw);
        EXPECT_EQ(take(), c.bytes);
        // Each case opens the writer anew through inc(), so it has to be closed again here.
        plot_job().hooks.drv_phase(&ctx, DRV_PHASE_CLOSE);
    }
}

TEST_F(Increment, JobFrameFromTheDescriptionAndTheInitFile)
{
    inc();
    const long t0 = xvt_headless_now();
    ASSERT_EQ(plot_job().hooks.drv_job_init(&ctx), 1);
    // The 5 behind 39+ is the program number from RINT1. The later 5 is the pen-up command.
    EXPECT_EQ(take(), "%\r39+5\rI1\r5\r");
    // The pauses are measured on the headless toolkit's clock, and only a lower limit is checked.
    EXPECT_GE(xvt_headless_now() - t0, 500);
    plot_job().output.pen_down = 1;
    const long t1 = xvt_headless_now();
    plot_job().hooks.drv_job_end(&ctx);
    const std::string end = take();
    EXPECT_NE(end.find("E1\r0\r/\r/\r!\r"), std::string::npos) << end;
    EXPECT_GE(xvt_headless_now() - t1, 750);

    initfile("$F\n77\n$I\nG90\n$U\nUP\n");
    ASSERT_EQ(phase(DRV_PHASE_INITFILE), 1);
    take();
    plot_job().hooks.drv_job_init(&ctx);
    EXPECT_EQ(take(), "%\r39+77\rG90\r\n5\r");
    plot_job().output.pen_down = 1;
    move(1, 0);
    EXPECT_EQ(take(), "UP\r\n5\r+1+0\r");
}

TEST_F(Increment, TheProgramNumberIsAskedUntilItFits)
{
    inc();
    // 0, letters and 10000 are each asked again, and 42 is taken. A null text below is a cancelled
    // prompt, which stops the job.
    for (const char* a : {"0", "abc", "10000", "42"}) xvt_headless_push_text(a);
    EXPECT_EQ(phase(DRV_PHASE_JOB_START), 1);
    plot_job().hooks.drv_job_init(&ctx);
    EXPECT_EQ(take(), "%\r39+42\rI1\r5\r");
    xvt_headless_push_text(nullptr);
    EXPECT_EQ(phase(DRV_PHASE_JOB_START), 0);
}

using PacedSend = CncTest;

TEST_F(PacedSend, BytesGoOutOneByOneWithTheirPauses)
{
    cnc(29, "RINT3=5\nRINT4=100\n");
    ASSERT_EQ(port_module_init(), 0);
    PortChannel ch{};
    ch.kind = PORT_KIND_FILE;
    // -1 marks both handles as not open yet.
    ch.handle = ch.answer_handle = -1;
    const std::string path = dir_ + "/paced.out";
    std::snprintf(ch.path, sizeof ch.path, "%s", path.c_str());
    test_files::spit(path, "");
    ASSERT_EQ(port_open(&ch, 20, 20), 0);
    const long t0 = xvt_headless_now();
    EXPECT_EQ(drv_send_paced(&ch, "0123456789", 0), 10);
    // Ten bytes with RINT3's 5 ms each, plus one longer pause of RINT4's 100 ms, make 150.
    EXPECT_EQ(xvt_headless_now() - t0, 150);
    // A positive count limits the bytes sent, 0 above sends the whole text, and a negative count
    // sends nothing.
    EXPECT_EQ(drv_send_paced(&ch, "xy", 1), 1);
    EXPECT_EQ(drv_send_paced(&ch, "xy", -1), 0);
    port_close(&ch);
    EXPECT_EQ(test_files::slurp(path), "0123456789x");
    // A closed channel takes no byte.
    EXPECT_EQ(drv_send_paced(&ch, "ab", 2), -20);
    port_module_exit();
}

}  // namespace
