// A whole job from the plot job runner to a network plotter on 127.0.0.1:
// a document of frames, circles and a spline cut on an HPGL plotter, read
// back by hp2xx; a connection the plotter drops in the middle of the job;
// the same job spooled to a file, and that file sent by the file sender to
// the network plotter and to a serial plotter on a pseudo-terminal.
#include "core/settings.h"
#include "docfile/filedlg.h"
#include "geometry/flatten.h"
#include "plot/ports/spooler.h"
#include "plot/sendfile.h"
#include "plotjob_fixture.h"
#include "portfixture.h"
#include "tcp_listener.h"
#include "../support/files.h"
#include "../support/hp2xx.h"

#include <cmath>

namespace {

using hp2xx::Path;
using hp2xx::Pt;

constexpr double RES = 40;  // plotter units per millimetre

const char* const CUTTER = "CMDLANGUAGE=1\nRESOLUTION=40\nQUALFAKT=0.2\nSTRINIT=\"IN;\"\nSTREND=\"SP0;\"\n"
                           "STRABORT=\"AB;\"\nSTRPENUP=\"PU;\"\nSTRPENDOWN=\"PD;\"\nXOFFSET=0\nYOFFSET=0\n"
                           "TIMEOUT=50\nPORTTYPE=5\n";

// A circle about (cx, cy) of two three-point arcs.
PointPool* circle(double cx, double cy, double r)
{
    return PlotOutTest::path({{PT_MOVE, cx - r, cy},
                              {PT_ARC_MID, cx, cy + r},
                              {PT_ARC_END, cx + r, cy},
                              {PT_ARC_MID, cx, cy - r},
                              {PT_ARC_END, cx - r, cy}});
}

// A closed spline loop of n knots on a circle.
PointPool* spline_loop(double cx, double cy, double r, int n)
{
    PointPool* p = pool_new(n + 1);
    for (int k = 0; k <= n; ++k) {
        const double a = 2 * M_PI * (k % n) / n;
        const int32_t code = k == 0 ? PT_MOVE : k == n ? PT_LINE : k == 1 ? PT_SPLINE_CLOSED : PT_SPLINE;
        const PathPoint q{code, cx + r * std::cos(a), cy + r * std::sin(a)};
        pool_append_point(p, &q);
    }
    return p;
}

// An open spline wave.
PointPool* wave(double x0, double y0, double length, int n)
{
    PointPool* p = pool_new(n + 1);
    for (int k = 0; k <= n; ++k) {
        const int32_t code = k == 0 ? PT_MOVE : k == n ? PT_LINE : PT_SPLINE;
        const PathPoint q{code, x0 + length * k / n, y0 + 8 * std::sin(k * 1.3)};
        pool_append_point(p, &q);
    }
    return p;
}

double distance_to(const Pt& p, const std::vector<Pt>& line)
{
    double best = HUGE_VAL;
    for (size_t i = 1; i < line.size(); ++i) {
        const Pt a = line[i - 1], b = line[i];
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y));
    }
    return best;
}

// What the master of a pseudo-terminal holds now (waiting at most ms).
std::string drain(int fd, int ms)
{
    std::string out;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, ms) > 0 && (p.revents & POLLIN)) {
        char buf[4096];
        const ssize_t r = read(fd, buf, sizeof buf);
        if (r <= 0) break;
        out.append(buf, size_t(r));
        ms = 0;
    }
    return out;
}

class EndToEnd : public PlotJobTest {
  protected:
    void SetUp() override
    {
        PlotJobTest::SetUp();
        describe(CUTTER, 600, 1000);
        ASSERT_TRUE(xvt_fsys_convert_str_to_dir(dir_.c_str(), &settings_spool_dir));
        ASSERT_EQ(filedlg_init(), 0);
        // The document: an outer and an inner frame, a circle, a spline
        // loop on a circle and a spline wave; the job lies 10 mm into the
        // media.
        shapes_ = {rect(20, 30, 220, 150), rect(30, 40, 210, 140), circle(80, 90, 30), spline_loop(160, 95, 25, 48),
                   wave(40, 60, 160, 24)};
        for (PointPool* p : shapes_) add(outline({pool_clone(p)}));
        plot_job().output.job_pos_x = 10;
        plot_job().output.job_pos_y = 5;
        prepare();
        drops_ = 0;
    }
    void TearDown() override
    {
        for (PointPool* p : shapes_) pool_free(p);
        bus_unsubscribe(waiter_);
        if (sendfile_job().dialog) xvt_vobj_destroy(sendfile_job().dialog);
        send_timer_stop();
        sendfile_finish();
        sendfile_free();
        xvt_vobj_set_attr(NULL_WIN, ATTR_NATIVE_HOOK, 0);
        plot_job().output.spool_mode = 0;
        PlotJobTest::TearDown();
    }
    void use_tcp(int port)
    {
        PortChannel& p = plot_job().settings.port;
        p.kind = PORT_KIND_TCP;
        p.ip_address = int32_t(0x7f000001);
        p.ip_port = port;
    }
    // Where a document point lands, in plotter units.
    static Pt placed(double x, double y) { return Pt{(x - 20 + 10) * RES, (y - 30 + 5) * RES}; }
    // The undisturbed job's stream on a network plotter.
    std::string undisturbed()
    {
        Listener plotter;
        use_tcp(plotter.port);
        plot_job_run(&ctx);
        EXPECT_TRUE(plotter.wait_ended(0));
        EXPECT_EQ(plotter.connections(), 1u);
        return plotter.data(0);
    }
    // Before the second object is drawn the job waits until the plotter
    // has half-closed the connection and its end has arrived here.
    void wait_for_drop(Listener* plotter)
    {
        plotter_ = plotter;
        waiter_ = bus_subscribe(wait_before_second, MSG_CLASS_OBJECT, 200, reinterpret_cast<intptr_t>(this));
    }
    static int wait_before_second(uint32_t code, void*, intptr_t self)
    {
        auto* t = reinterpret_cast<EndToEnd*>(self);
        if (code != EV_PLOT_OBJECT_BEGIN || ++t->drops_ != 2) return 0;
        for (int i = 0; i < 500 && !t->plotter_->half_closed(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return 0;
    }
    static int questions()
    {
        int n = 0;
        for (const XvtShown& s : xvt_headless_shown())
            if (s.kind == SHOWN_ASK && s.text.rfind("Datentransfer", 0) == 0) ++n;
        return n;
    }

    std::vector<PointPool*> shapes_;
    Listener* plotter_ = nullptr;
    BusSubscriber* waiter_ = nullptr;
    int drops_ = 0;
};

TEST_F(EndToEnd, TheCutReadsBackAsTheDocumentsOutlines)
{
    ASSERT_TRUE(hp2xx::available()) << "hp2xx (Debian package hp2xx) reads the HPGL back";
    const std::string stream = undisturbed();
    ASSERT_EQ(stream.rfind("IN;", 0), 0u) << stream.substr(0, 80);
    ASSERT_EQ(stream.substr(stream.size() - 4), "SP0;");
    const std::vector<Path> got = hp2xx::shifted(hp2xx::read_back(stream));
    ASSERT_EQ(got.size(), 5u) << hp2xx::text(got);

    // The frames point for point.
    auto frame = [](double x0, double y0, double x1, double y1) {
        return Path{placed(x0, y0), placed(x1, y0), placed(x1, y1), placed(x0, y1), placed(x0, y0)};
    };
    std::vector<Path> frames = hp2xx::shifted({frame(20, 30, 220, 150), frame(30, 40, 210, 140)});
    EXPECT_TRUE(hp2xx::same_paths({got[0], got[1]}, frames));
    // hp2xx's shift: the outer frame's corner.
    const Pt origin = placed(20, 30);
    // The circle, the spline loop and the wave: every point within one
    // unit of the curve, from end to end.
    for (size_t i = 2; i < 5; ++i) {
        std::vector<Pt> curve;
        for (const Pt& q : finely_flattened(shapes_[i], 0.01)) {
            const Pt p = placed(q.x, q.y);
            curve.push_back({p.x - origin.x, p.y - origin.y});
        }
        ASSERT_GE(got[i].size(), 60u) << i << hp2xx::text(got);
        for (const Pt& p : got[i]) EXPECT_LE(distance_to(p, curve), 1.0) << i << ": " << p.x << "," << p.y;
        EXPECT_LE(std::hypot(got[i].front().x - curve.front().x, got[i].front().y - curve.front().y), 1.0) << i;
        EXPECT_LE(std::hypot(got[i].back().x - curve.back().x, got[i].back().y - curve.back().y), 1.0) << i;
    }
    EXPECT_EQ(count(EV_PLOT_JOB_BEGIN), 1u);
    EXPECT_EQ(count(EV_PLOT_JOB_END), 1u);
    EXPECT_EQ(painted().size(), 5u);
}

TEST_F(EndToEnd, ADroppedConnectionGoesOnOnASecondOne)
{
    const std::string whole = undisturbed();
    seen().clear();
    Listener plotter(0, false, 20);
    use_tcp(plotter.port);
    wait_for_drop(&plotter);
    xvt_headless_clear_shown();
    xvt_headless_push_answer(1);  // "Weitermachen"
    plot_job_run(&ctx);
    EXPECT_EQ(questions(), 1);
    ASSERT_TRUE(plotter.wait_ended(1));
    ASSERT_EQ(plotter.connections(), 2u);
    EXPECT_GE(plotter.data(0).size(), 20u);
    EXPECT_EQ(plotter.data(0) + plotter.data(1), whole) << "nothing lost, nothing twice";
    EXPECT_EQ(count(EV_PLOT_JOB_END), 1u);
}

TEST_F(EndToEnd, GivingUpADroppedConnectionEndsTheJobAborted)
{
    Listener plotter(0, false, 20);
    use_tcp(plotter.port);
    wait_for_drop(&plotter);
    xvt_headless_push_answer(2);  // "Unterbrechen"
    plot_job_run(&ctx);
    EXPECT_EQ(questions(), 1);
    ASSERT_TRUE(plotter.wait_ended(0));
    EXPECT_EQ(plotter.connections(), 1u);
    const std::string sent = plotter.data(0);
    EXPECT_EQ(sent.find("SP0;"), std::string::npos) << "the job was not ended as finished";
    ASSERT_EQ(count(EV_PLOT_JOB_END), 1u);
    for (const SeenEvent& e : seen())
        if (e.code == EV_PLOT_JOB_END) {
            EXPECT_EQ(e.abort, 1);
            EXPECT_EQ(e.aborted, 1) << "abandoned in the port";
        }
    EXPECT_LT(painted().size(), 5u) << "no object after giving up";
    EXPECT_EQ(plot_job().settings.port.handle, -1);
    EXPECT_EQ(plot_job().output.plot_abort, 0) << "reset after the job";
}

TEST_F(EndToEnd, TheSpoolFileHoldsTheStreamAndTheSenderDeliversItWhole)
{
    const std::string whole = undisturbed();
    plot_job().output.spool_mode = 1;
    xvt_headless_push_file((dir_ + "/CUT.SPO").c_str());
    plot_job_run(&ctx);
    plot_job().output.spool_mode = 0;
    ASSERT_EQ(test_files::slurp(dir_ + "/CUT.SPO"), whole);

    // To the network plotter, at the fastest step.
    Listener plotter;
    use_tcp(plotter.port);
    ASSERT_EQ(sendfile_command(), 0);
    xvt_headless_push_file((dir_ + "/CUT.SPO").c_str());
    xvt_headless_click_id(sendfile_job().dialog, SENDFILE_CHOOSE);
    xvt_headless_click_id(sendfile_job().dialog, SENDFILE_FAST);
    xvt_headless_click_id(sendfile_job().dialog, SENDFILE_START);
    ASSERT_EQ(sendfile_job().busy, 1);
    for (int i = 0; i < 1000 && sendfile_job().busy; ++i) xvt_headless_advance(100);
    EXPECT_EQ(sendfile_job().busy, 0);
    ASSERT_TRUE(plotter.wait_ended(0));
    EXPECT_EQ(plotter.data(0), whole);

    // To a serial plotter on a pseudo-terminal, read as it arrives.
    Pty pty;
    ASSERT_GE(pty.master, 0);
    plot_job().settings.port.kind = PORT_KIND_SERIAL;
    std::snprintf(plot_job().settings.port.path, sizeof plot_job().settings.port.path, "%s", pty.name.c_str());
    xvt_headless_click_id(sendfile_job().dialog, SENDFILE_START);
    ASSERT_EQ(sendfile_job().busy, 1);
    std::string arrived;
    for (int i = 0; i < 2000 && (sendfile_job().busy || arrived.size() < whole.size()); ++i) {
        xvt_headless_advance(100);
        arrived += drain(pty.master, 5);
    }
    EXPECT_EQ(sendfile_job().busy, 0);
    EXPECT_EQ(arrived, whole);
}

}  // namespace
