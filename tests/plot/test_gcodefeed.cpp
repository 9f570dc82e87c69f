// The feed-controlled G-code writer (language 48): the number form, the
// queued path's feeds and smooth/sharp words, arcs too large or too short
// queued as lines, the handshake before every path but the first (a "1"
// from the machine or typed in any window), the machine that never
// answers, and the key hook chained behind the application's hook.
#include "plot/drivers/gcodefeed.h"
#include "cnc_fixture.h"
#include "gcode_reader.h"

#include "platform/toolkit/backend.h"

#include <algorithm>
#include <cmath>

namespace {

std::vector<char>& machine()
{
    static std::vector<char> bytes;
    return bytes;
}
int16_t read_byte(PortChannel*, char* b)
{
    if (machine().empty()) return 0;
    *b = machine().front();
    machine().erase(machine().begin());
    return 1;
}
int g_purged = 0, g_closed = 0, g_app_hook_calls = 0;
void purge(PortChannel*)
{
    ++g_purged;
}
PortChannel* close_port(PortChannel* ch)
{
    ++g_closed;
    return ch;
}
long app_hook(WINDOW, long, intptr_t, intptr_t, long*)
{
    ++g_app_hook_calls;
    return 1;
}

class Feed48 : public CncTest {
  protected:
    void TearDown() override
    {
        plot_job().settings.port.kind = PORT_KIND_FILE;
        if (plot_job().hooks.drv_job_end && drv_record_get<Drv48Record>()) plot_job().hooks.drv_job_end(&ctx);
        xvt_vobj_set_attr(NULL_WIN, ATTR_NATIVE_HOOK, 0);
        if (win_ != NULL_WIN) xvt_vobj_destroy(win_);
        plot_job().settings.port.kind = PORT_KIND_FILE;
        CncTest::TearDown();
    }
    // Language 48 at RESOLUTION 100 with the feed and factors.
    Drv48Record* feed48(double feed = 500, double line_factor = 0, double arc_factor = 0, double radius_factor = 0)
    {
        cnc(48, "RESOLUTION=100\n");
        plot_job().settings.port.kind = PORT_KIND_FILE;  // no answers unless the test says so
        EXPECT_EQ(phase(DRV_PHASE_OPEN), 1);
        Drv48Record* r = drv_record_get<Drv48Record>();
        r->feed = feed;
        r->line_factor = line_factor;
        r->arc_factor = arc_factor;
        r->radius_factor = radius_factor;
        std::snprintf(r->down, sizeof r->down, "%s", "M3\r\n");
        std::snprintf(r->up, sizeof r->up, "%s", "M5\r\n");
        take();
        return r;
    }
    // The plotter's port answers: a serial line whose bytes the test gives.
    void answering()
    {
        plot_job().settings.port.kind = PORT_KIND_SERIAL;
        plot_job().port_io.read_byte = read_byte;
        plot_job().port_io.purge_input = purge;
        plot_job().port_io.close = close_port;
        machine().clear();
        g_purged = g_closed = 0;
    }
    void type_one()
    {
        if (win_ == NULL_WIN) {
            RCT r{0, 0, 100, 100};
            win_ = xvt_win_create(W_DOC, &r, "any", 0, NULL_WIN, 0, EM_ALL, [](WINDOW, EVENT*) -> long { return 0; }, 0);
        }
        EVENT ev{};
        ev.type = E_CHAR;
        ev.v.chr.ch = '1';
        xvt_input_event(win_, ev);
    }
    WINDOW win_ = NULL_WIN;
};

TEST_F(Feed48, NumberForm)
{
    struct {
        double v;
        const char* s;
    } cases[] = {{12.5, "12.5"}, {12.0, "12"}, {0.0, "0"}, {-0.001, "0"}, {-3.25, "-3.25"}, {100, "100"}, {0.05, "0.05"}};
    for (const auto& c : cases) {
        char s[32];
        drv48_format_number(c.v, s, sizeof s);
        EXPECT_STREQ(s, c.s) << c.v;
    }
}

TEST_F(Feed48, APathGoesOutWhenItIsComplete)
{
    feed48(500, 10);
    plot_job().hooks.drv_job_init(&ctx);
    move(0, 0);
    draw(2, 0);    // a 2 mm line: 200 < 5000, so F20
    draw(102, 0);  // 100 mm: F500 again
    draw(202, 0);
    EXPECT_EQ(take(), "") << "nothing before the path is complete";
    move(5, 5);
    EXPECT_EQ(take(), "X0Y0\r\nM3\r\nF500\r\nG9X200Y0F20\r\nX10200Y0F500\r\nX20200Y0G0\r\nM5\r\n");
}

// A piece that may not go out as an arc goes out as lines along it, each
// within the curve tolerance of the arc, never as its chord.
TEST_F(Feed48, LargeOrShortArcsAreQueuedAsLines)
{
    struct {
        const char* name;
        double r;
        double arc_factor;
        bool arc;
    } cases[] = {{"radius 10", 10, 0, true}, {"radius 7000", 7000, 0, false}, {"a short piece", 10, 1000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        feed48(500, 0, c.arc_factor);
        // An area that holds the arc.
        plot_job().output.plot_area = DRect{8000, 0, 0, 8000};
        one_segment(DRect{8000, 0, 0, 8000});
        plot_job().hooks.drv_job_init(&ctx);
        move(c.r, 0);
        plot_job().output.position = DPoint{0, c.r};
        arc(0, 0, c.r, 0, 45);
        move(0, 0);
        const std::string s = take();
        EXPECT_EQ(s.find("G3") != std::string::npos, c.arc) << s;
        // The lines' ends (every X Y after the tool went down), and the
        // middle of each line, on the circle.
        double worst = 0, x = c.r, y = 0;
        const size_t down = s.find("M3");
        for (size_t at = s.find('X', down); down != std::string::npos && at != std::string::npos;
             at = s.find('X', at + 1)) {
            double px = 0, py = 0;
            if (std::sscanf(s.c_str() + at, "X%lfY%lf", &px, &py) != 2 || (at >= 2 && s.compare(at - 2, 2, "G3") == 0)) continue;
            px /= 100, py /= 100;
            worst = std::max({worst, std::fabs(std::hypot(px, py) - c.r),
                              std::fabs(std::hypot((x + px) / 2, (y + py) / 2) - c.r)});
            x = px, y = py;
        }
        EXPECT_LT(worst, 0.02) << s.substr(0, 400);
        if (!c.arc) {
            EXPECT_NEAR(x, c.r * std::sqrt(0.5), 0.01) << "the lines end at the arc's end";
            EXPECT_NEAR(y, c.r * std::sqrt(0.5), 0.01);
        }
        plot_job().hooks.drv_job_end(&ctx);
        phase(DRV_PHASE_CLOSE);
    }
}

TEST_F(Feed48, HandshakeBeforeEveryPathButTheFirst)
{
    feed48();
    answering();
    xvt_vobj_set_attr(NULL_WIN, ATTR_NATIVE_HOOK, reinterpret_cast<long>(app_hook));
    plot_job().hooks.drv_job_init(&ctx);
    EXPECT_EQ(xvt_vobj_get_attr(NULL_WIN, ATTR_NATIVE_HOOK), reinterpret_cast<long>(drv48_key_hook));
    move(0, 0);
    draw(1, 0);
    machine() = {'0', 'x', '1'};
    move(2, 0);
    draw(3, 0);
    move(4, 0);
    const std::string s = take();
    EXPECT_EQ(s.find("JN9999"), s.find("M5\r\nX200Y0\r\n") + 12) << s;
    EXPECT_EQ(s.find("JN9999\r\nM3"), s.find("JN9999")) << "the tool goes down after the answer";
    EXPECT_TRUE(machine().empty());
    EXPECT_EQ(g_purged, 1);

    // A "1" typed in any window releases the wait; the application's hook
    // still sees every message.
    const int calls = g_app_hook_calls;
    type_one();
    draw(5, 0);
    move(6, 0);
    EXPECT_NE(take().find("JN9999\r\nM3"), std::string::npos);
    EXPECT_GT(g_app_hook_calls, calls);

    // The job's end waits for the machine once more.
    machine() = {'1'};
    plot_job().hooks.drv_job_end(&ctx);
    EXPECT_TRUE(machine().empty());
    EXPECT_EQ(xvt_vobj_get_attr(NULL_WIN, ATTR_NATIVE_HOOK), reinterpret_cast<long>(app_hook));
}

TEST_F(Feed48, AMachineThatNeverAnswers)
{
    feed48();
    answering();
    plot_job().hooks.drv_job_init(&ctx);
    // After the long wait: go on once, then interrupt.
    xvt_headless_push_answer(1);
    xvt_headless_push_answer(2);
    const long t0 = xvt_headless_now();
    drv48_handshake();
    EXPECT_GE(xvt_headless_now() - t0, 2000000);
    EXPECT_EQ(plot_job().output.plot_abort, 1);
    EXPECT_EQ(plot_job().params.aborted, 1) << "the transfer was given up";
    EXPECT_EQ(g_closed, 0) << "the port stays open for the job's end";
    // The job's end waits once more; a machine still silent is let go
    // without a second question.
    plot_job().output.plot_abort = 0;
    xvt_headless_clear_shown();
    const long t2 = xvt_headless_now();
    drv48_handshake();
    EXPECT_GE(xvt_headless_now() - t2, 1000000);
    EXPECT_TRUE(xvt_headless_shown().empty()) << "no second question";
    EXPECT_EQ(g_closed, 1);
    plot_job().params.aborted = 0;
    // Without a port that answers only the line goes out.
    plot_job().output.plot_abort = 0;
    plot_job().settings.port.kind = PORT_KIND_FILE;
    take();
    const long t1 = xvt_headless_now();
    drv48_handshake();
    EXPECT_EQ(take(), "JN9999\r\n");
    EXPECT_EQ(xvt_headless_now(), t1);
}

TEST_F(Feed48, TheFeedPrompt)
{
    Drv48Record* r = feed48(100);
    for (const char* a : {"1000", "0", "999"}) xvt_headless_push_text(a);
    EXPECT_EQ(phase(DRV_PHASE_JOB_START), 1);
    EXPECT_DOUBLE_EQ(r->feed, 999);
    xvt_headless_push_text(nullptr);
    EXPECT_EQ(phase(DRV_PHASE_JOB_START), 0);
}

}  // namespace
