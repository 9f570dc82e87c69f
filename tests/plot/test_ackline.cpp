// The acknowledged line writer against a device on a pseudo-terminal: the
// ENQ handshake, every line acknowledged, a NAK aborting the job, silence
// bringing up the 10 s question on the test's clock; the lines and arcs in
// hundredths and the job name.
#include "geometry/plane.h"
#include "platform/toolkit/headless.h"
#include "plot/drivers/ackline.h"
#include "plot/drivers/drvclass.h"
#include "pty_device.h"
#include "writer_fixture.h"
#include "ui/doccontext.h"

namespace {

// The backslashes are doubled, so the settings text holds \x0D\x0A as written and the carriage
// return and line feed come from reading the key. The %s takes the job name: SCHILD.V2.MOR gives
// the line "JOB SCHILD.PCR;".
const char* const LANG14 = "CMDLANGUAGE=14\nRESOLUTION=40\nSTRINIT=\"JOB %s;\\x0D\\x0A\"\n";

// The test's clock: a second passes at every look, pauses take no time.
uint32_t g_now = 0;
// Counts in milliseconds, so ten looks make a ten-second wait. A test sets g_now to 0 first and
// reads from it afterwards how long the writer believed it waited.
uint32_t test_now()
{
    return g_now += 1000;
}
int no_delay(int n)
{
    return n * 10;
}

// Tests either call open_on, where lines go through the port to a PtyDevice, or plotter alone,
// where they are read back with take.
class AckLine : public WriterTest {
  protected:
    void SetUp() override
    {
        WriterTest::SetUp();
        ASSERT_EQ(port_module_init(), 0);
        const AcklineClock clock{test_now, no_delay};
        ackline_set_clock(&clock);
    }
    // Runs after a failed SetUp or test too. Some tests close the port themselves, hence the look
    // at the handle; an open one must be closed before the port module goes. The job is shared
    // state, so an abort left at 1 would reach the next test.
    void TearDown() override
    {
        ackline_set_clock(nullptr);
        if (plot_job().settings.port.handle >= 0) port_close(&plot_job().settings.port);
        port_module_exit();
        plot_job().output.plot_abort = 0;
        WriterTest::TearDown();
    }
    // The plotter on the device's port, sending through its own sender.
    void open_on(PtyDevice& device, const std::string& keys = LANG14)
    {
        // Must come before the hook is set below, which puts language 14's own sender in place for
        // this plotter.
        plotter(keys);
        plot_job().settings.port = device.channel();
        plot_job().settings.port.flags = PORT_FLAG_NEVER_ASK;
        // A failed assertion leaves this helper but not the test that called it.
        ASSERT_EQ(port_open(&plot_job().settings.port, 20, 2), 0);
        plot_job().hooks.drv_send = drv_find_language(14, nullptr)->hooks.drv_send;
        plot_job().output.plot_abort = 0;
        std::snprintf(doc_.file.name, sizeof doc_.file.name, "%s", "SCHILD.V2.MOR");
        plot_job().params.plot_doc = &doc_;
    }
    static int asked()
    {
        // Counts since the shown list was last cleared, taking questions whose text begins with
        // "Datentransfer".
        int n = 0;
        for (const XvtShown& s : xvt_headless_shown())
            if (s.kind == SHOWN_ASK && s.text.rfind("Datentransfer", 0) == 0) ++n;
        return n;
    }
    DocRecord doc_{};
};

// A device that acknowledges the ENQ and every line with the answer the
// rule gives (by the line's number, 0 the ENQ).
PtyDevice::Rule answering(std::function<char(int)> answer)
{
    // Shared, because a std::function may be copied and all copies must go on with one count.
    auto n = std::make_shared<int>(0);
    return [answer, n](std::string& unread) -> std::string {
        std::string out;
        for (;;) {
            // Index of the last byte of the first complete item. "\x05L 0\r\n" is taken in two
            // passes: the ENQ with end 0, then the line with end 4, giving two answers.
            size_t end = std::string::npos;
            if (!unread.empty() && unread[0] == 5)
                end = 0;
            else if (size_t at = unread.find("\r\n"); at != std::string::npos)
                end = at + 1;
            // An unfinished line stays in unread until a later read brings its end.
            if (end == std::string::npos) return out;
            unread.erase(0, end + 1);
            const char a = answer((*n)++);
            // A rule answering 0 keeps the device silent, yet the item is taken and counted.
            if (a) out.push_back(a);
        }
    };
}

TEST_F(AckLine, AJobIsHandshakedLineByLine)
{
    PtyDevice device(answering([](int) { return char(6); }));
    open_on(device);
    ASSERT_EQ(plot_job().hooks.drv_job_init(&ctx), 1);
    move(1, 1);
    draw(2, 1.0001);
    // Ends where the first draw did; one L line is expected for both.
    draw(2, 1.0001);
    ctx.draw.object_begin(&ctx, nullptr);
    EXPECT_EQ(drv_sendf("X\r\n"), 3) << "an acknowledged send answers its length";
    plot_job().hooks.drv_job_abort(&ctx);
    port_close(&plot_job().settings.port);
    // Gives the device's thread time to read the last bytes before they are compared.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(device.received(), "\x05JOB SCHILD.PCR;\r\nL 40.00 40.00 80.00 40.00\r\nM\r\nX\r\nN\r\nZ\r\n");
    EXPECT_EQ(plot_job().output.plot_abort, 0);
    EXPECT_EQ(asked(), 0);
}

TEST_F(AckLine, ANakAbortsTheJobAndTheSendAnswersNothing)
{
    struct Case {
        const char* name;
        int nak_at;  // 0: the handshake
        const char* received;
    };
    for (const Case& c : {Case{"NAK to the handshake", 0, "\x05"},
                          Case{"NAK to the first line", 1, "\x05L 0.00 0.00 40.00 0.00\r\n"}}) {
        SCOPED_TRACE(c.name);
        const int nak_at = c.nak_at;
        PtyDevice device(answering([nak_at](int i) { return char(i == nak_at ? 21 : 6); }));
        // Without STRINIT no JOB line is sent, so the L line is number 1, the one the second case
        // refuses.
        open_on(device, "CMDLANGUAGE=14\nRESOLUTION=40\n");
        messages();
        ASSERT_EQ(plot_job().hooks.drv_job_init(&ctx), 1);
        move(0, 0);
        EXPECT_EQ(drv_sendf("L 0.00 0.00 40.00 0.00\r\n"), 0) << "a failed send counts nothing as sent";
        EXPECT_EQ(plot_job().output.plot_abort, 1);
        const std::vector<std::string> shown = messages();
        ASSERT_EQ(shown.size(), 1u);
        // The literal is split because the b after \xfc would be read as another hex digit.
        EXPECT_EQ(shown[0], "Daten\xfc"
                            "bertragung abgebrochen ! (Fehler #21)");
        port_close(&plot_job().settings.port);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(device.received(), c.received);
    }
}

TEST_F(AckLine, SilenceAsksEveryTenSecondsUntilTheUserInterruptsAndIsGivenUpAfterOneMoreWait)
{
    // Acknowledges the ENQ and nothing after it.
    PtyDevice device([](std::string& unread) -> std::string {
        if (unread.find('\x05') == std::string::npos) return "";
        unread.clear();
        return "\x06";
    });
    open_on(device, "CMDLANGUAGE=14\nRESOLUTION=40\n");
    plot_job().settings.port.timeout = 5;
    plot_job().hooks.drv_job_init(&ctx);
    xvt_headless_clear_shown();
    xvt_headless_push_answer(1);  // go on waiting
    xvt_headless_push_answer(2);  // interrupt
    g_now = 0;
    EXPECT_EQ(drv_sendf("N\r\n"), 0);
    EXPECT_EQ(asked(), 2);
    EXPECT_GE(g_now, 20000u) << "ten seconds before each question";
    EXPECT_EQ(plot_job().output.plot_abort, 1);
    EXPECT_EQ(plot_job().params.aborted, 1) << "the transfer was given up";
    EXPECT_GE(plot_job().settings.port.handle, 0) << "the port stays open for the job's end";
    // The job's end waits once more; a device still silent is let go
    // without a second question.
    plot_job().output.plot_abort = 0;
    g_now = 0;
    EXPECT_EQ(drv_sendf("Z\r\n"), 0);
    EXPECT_EQ(asked(), 2) << "no further question";
    EXPECT_GE(g_now, 10000u) << "one more wait";
    EXPECT_EQ(plot_job().settings.port.handle, -1) << "then the port is closed";
    // TearDown resets plot_abort but not this flag.
    plot_job().params.aborted = 0;
}

TEST_F(AckLine, ArcsAndDrawsInHundredths)
{
    plotter(LANG14);
    // In degrees: the half circle below is sent as an arc, the two-degree one as a line.
    plot_job().params.arc_min_angle = 5;
    move(20, 10);
    take();
    plot_job().output.position = DPoint{10, 20};
    PathPoint p[3] = {{PT_MOVE, 20, 10}, {PT_ARC_MID, 10, 20}, {PT_ARC_END, 0, 10}};
    ArcInfo a{};
    ASSERT_EQ(geo_arc_3points(p, &a), 0);
    plot_job().hooks.drv_arc(&ctx, &a);
    // Centre, radius, start, end and direction, at 40 to the unit: centre (10, 10) gives 400 400,
    // radius 10 gives 400, start (20, 10) gives 800 400.
    EXPECT_EQ(take(),
              std::string("A 400.00 400.00 400.00 800.00 400.00 0.00 400.00 ") + (a.direction ? "1" : "0") + "\r\n");
    // Two degrees are one line from the current point.
    plot_job().output.position = DPoint{10, 20};
    move(20, 10);
    PathPoint q[3] = {{PT_MOVE, 20, 10}, {PT_ARC_MID, 19.9985, 10.1745}, {PT_ARC_END, 19.9939, 10.3490}};
    ASSERT_EQ(geo_arc_3points(q, &a), 0);
    plot_job().hooks.drv_arc(&ctx, &a);
    EXPECT_EQ(take(), "L 800.00 400.00 799.75 413.96\r\n");
}

TEST_F(AckLine, JobNamesAndAnswerBytes)
{
    struct Case {
        const char* file;
        const char* name;
    };
    // The name ends at the first dot and is cut to 20 characters before .PCR is added; percent
    // signs must come through as plain text.
    const Case cases[] = {
        {"SCHILD.V2.MOR", "SCHILD.PCR"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", "ABCDEFGHIJKLMNOPQRST.PCR"},
        {"", ".PCR"},
        {"%s%n", "%s%n.PCR"},
    };
    for (const Case& c : cases) {
        char out[32];
        ackline_job_name(c.file, out, sizeof out);
        EXPECT_STREQ(out, c.name);
    }
    EXPECT_EQ(ackline_answer(6), ACKLINE_ACK);
    EXPECT_EQ(ackline_answer(21), ACKLINE_NAK);
    EXPECT_EQ(ackline_answer(0), ACKLINE_NONE);
    // 0x86 is ACK with the top bit set: the whole byte counts, not its lower seven bits.
    EXPECT_EQ(ackline_answer(char(0x86)), ACKLINE_NONE);
}

}  // namespace
