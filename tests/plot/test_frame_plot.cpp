// A sign frame on the plotter: a whole plot job of a document with a ring
// frame goes as HPGL to a network plotter on 127.0.0.1, and hp2xx reads
// back the frame's two outlines in plotter units.
#include "plotjob_fixture.h"
#include "tcp_listener.h"

#include "tools/frame.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

using hp2xx::Path;
using hp2xx::Pt;

// Follows a ring frame from the document to the plotter: add_frame makes it the document's one
// object, run plots it to a listener on this machine, and hp2xx turns the received HPGL back into
// point lists, which the tests compare with the frame's geometry. RES must equal RESOLUTION in
// PLOTTER, because it converts between units and millimetres. hp2xx moves the drawing to its own
// origin, so shape and size are checked but not the frame's place at 20, 10.
constexpr double RES = 40;  // plotter units per millimetre

const char* const PLOTTER = "CMDLANGUAGE=1\nRESOLUTION=40\nQUALFAKT=0.2\nSTRINIT=\"IN;\"\nSTREND=\"SP0;\"\n"
                            "STRABORT=\"AB;\"\nSTRPENUP=\"PU;\"\nSTRPENDOWN=\"PD;\"\nXOFFSET=0\nYOFFSET=0\n"
                            "TIMEOUT=50\nPORTTYPE=5\n";

class FramePlot : public PlotJobTest {
  protected:
    void SetUp() override
    {
        PlotJobTest::SetUp();
        describe(PLOTTER, 600, 1000);
    }
    DocObject* add_frame(int shape, int kind, double distance, double corner)
    {
        auto* o = static_cast<DocObject*>(std::calloc(1, sizeof(DocObject)));
        o->type = OBJ_FRAME;
        o->doc = &doc;
        o->id = 500;
        o->width_factor = 1.0;
        o->x = 20;
        o->y = 10;
        o->width = 100;
        o->height = 50;
        ObjFrameTail& f = o->tail.frame;
        f.frame_style = shape;
        f.frame_param = kind;
        f.frame_values[0] = distance;
        f.frame_extra_a = corner;
        obj_calc_frame(o);
        obj_calc_handles(&doc, o, o->frame, o->handles);
        obj_calc_bbox(&doc, o);
        doc.first_object = doc.last_object = o;
        doc.object_count = 1;
        return o;
    }
    std::string run()
    {
        // The listener has to exist before the job starts, because its port number goes into the
        // channel settings. Waiting for the end of connection 0 before reading lets the whole
        // stream arrive.
        Listener plotter;
        PortChannel& p = plot_job().settings.port;
        p.kind = PORT_KIND_TCP;
        p.ip_address = int32_t(0x7f000001);
        p.ip_port = plotter.port;
        prepare();
        plot_job_run(&ctx);
        EXPECT_TRUE(plotter.wait_ended(0));
        return plotter.data(0);
    }
};

// One plotter unit of slack, 0.025 mm at 40 units per millimetre, absorbs the rounding to whole
// units.
bool near(const Pt& p, double x, double y)
{
    return std::abs(p.x - x * RES) <= 1.0 && std::abs(p.y - y * RES) <= 1.0;
}

TEST_F(FramePlot, TheRingsTwoOutlinesReadBackFromTheHpgl)
{
    const char* ci = std::getenv("CI");
    // Without hp2xx the test is skipped on a developer's machine, but with CI set to true it goes
    // on to the assertion and fails, so a build server cannot pass by skipping.
    if (!hp2xx::available() && !(ci && !std::strcmp(ci, "true"))) GTEST_SKIP() << "hp2xx is not installed";
    ASSERT_TRUE(hp2xx::available()) << "hp2xx (Debian package hp2xx) reads the HPGL back";
    add_frame(FRAME_RECT, 2, 5, 0);
    const std::string hpgl = run();
    EXPECT_EQ(hpgl.rfind("IN;", 0), 0u) << "the description's init string first";
    const std::vector<Path> got = hp2xx::read_back(hpgl);
    // hp2xx puts the drawing's lower left corner at 0, 0: the outer
    // rectangle 100 x 50 and the inner one 5 mm in.
    ASSERT_EQ(got.size(), 2u) << hp2xx::text(got);
    const double outer[4][2] = {{0, 0}, {0, 50}, {100, 50}, {100, 0}};
    const double inner[4][2] = {{5, 5}, {5, 45}, {95, 45}, {95, 5}};
    for (const auto* corners : {outer, inner}) {
        bool found = false;
        for (const Path& p : got) {
            // A closed rectangle has five points, the four corners and the start again. The
            // corners may come in either direction and from any start.
            if (p.size() != 5) continue;
            bool all = true;
            for (int c = 0; c < 4; ++c) {
                bool hit = false;
                for (const Pt& q : p) hit = hit || near(q, corners[c][0], corners[c][1]);
                all = all && hit;
            }
            found = found || all;
        }
        EXPECT_TRUE(found) << "a rectangle with corner " << corners[0][0] << "," << corners[0][1] << hp2xx::text(got);
    }
}

TEST_F(FramePlot, RoundedCornersArePlottedOnTheirArcs)
{
    const char* ci = std::getenv("CI");
    if (!hp2xx::available() && !(ci && !std::strcmp(ci, "true"))) GTEST_SKIP() << "hp2xx is not installed";
    ASSERT_TRUE(hp2xx::available()) << "hp2xx (Debian package hp2xx) reads the HPGL back";
    add_frame(FRAME_ROUND, 1, 0, 10);
    const std::vector<Path> got = hp2xx::read_back(run());
    ASSERT_EQ(got.size(), 1u) << hp2xx::text(got);
    // Every point lies on the rounded rectangle: on a side, or within the
    // plot's tolerance of its corner circle (radius 10 about the corner's
    // centre).
    int on_arcs = 0;
    for (const Pt& q : got[0]) {
        const double x = q.x / RES, y = q.y / RES;
        // Clamping gives the nearest corner centre: for (2.93, 2.93) it is (10, 10), and 7.07
        // across by 7.07 up makes a distance of about 10.
        const double cx = x < 10 ? 10 : x > 90 ? 90 : x, cy = y < 10 ? 10 : y > 40 ? 40 : y;
        const bool corner = (x < 10 || x > 90) && (y < 10 || y > 40);
        if (corner) {
            ++on_arcs;
            EXPECT_NEAR(std::hypot(x - cx, y - cy), 10, 0.25) << x << "," << y;
        } else {
            const bool side = std::abs(x) < 0.05 || std::abs(x - 100) < 0.05 || std::abs(y) < 0.05 ||
                              std::abs(y - 50) < 0.05;
            EXPECT_TRUE(side) << x << "," << y;
        }
    }
    // A corner cut off by one straight line would have its ends on the sides and count nothing
    // here; twelve points, an average of three for each corner, show that arcs were drawn.
    EXPECT_GE(on_arcs, 4 * 3);
}

}  // namespace
