// Dimension lines on the plotter: a whole plot job of a document with a
// dimension line goes to a network plotter on 127.0.0.1 as HPGL, and
// hp2xx (which also renders it as a PNG) reads back the line, its two
// arrows, its extension lines and the label's outline.
#include "../../plot/plotjob_fixture.h"
#include "../../plot/tcp_listener.h"
#include "../../support/hp2xx.h"

#include "plot/plot.h"
#include "tools/meas.h"
#include "tools/measset.h"

#include <cmath>

namespace {

using hp2xx::Path;
using hp2xx::Pt;

constexpr double RES = 40;  // plotter units per millimetre

const char* const PLOTTER = "CMDLANGUAGE=1\nRESOLUTION=40\nQUALFAKT=0.2\nSTRINIT=\"IN;\"\nSTREND=\"SP0;\"\n"
                            "STRABORT=\"AB;\"\nSTRPENUP=\"PU;\"\nSTRPENDOWN=\"PD;\"\nXOFFSET=0\nYOFFSET=0\n"
                            "TIMEOUT=50\nPORTTYPE=5\n";

class MeasPlot : public PlotJobTest {
  protected:
    void SetUp() override
    {
        PlotJobTest::SetUp();
        describe(PLOTTER, 600, 1000);
        ASSERT_EQ(meas_doc_create(&doc), 0);
        ASSERT_EQ(meas_init(), 0);
        kept_switch_ = plot_job().params.dimension_display;
    }
    void TearDown() override
    {
        plot_job().params.dimension_display = kept_switch_;
        meas_exit();
        meas_doc_free(&doc);
        PlotJobTest::TearDown();
    }
    // The job's stream as the plotter received it.
    std::string run()
    {
        Listener plotter;
        PortChannel& p = plot_job().settings.port;
        p.kind = PORT_KIND_TCP;
        p.ip_address = int32_t(0x7f000001);
        p.ip_port = plotter.port;
        const DRect job{30, -10, -10, 60};
        prepare(&job);
        plot_job_run(&ctx);
        EXPECT_TRUE(plotter.wait_ended(0));
        return plotter.data(0);
    }
    int16_t kept_switch_ = 0;
};

bool near(const Pt& p, double x, double y)
{
    return std::abs(p.x - x * RES) <= 1.5 && std::abs(p.y - y * RES) <= 1.5;
}

TEST_F(MeasPlot, TheDimensionLineReadsBackFromTheHpgl)
{
    ASSERT_TRUE(hp2xx::available()) << "hp2xx (Debian package hp2xx) reads the HPGL back";
    CMeasurementElement* e = doc.measurements->NewElement();
    e->startX = 0, e->startY = 0, e->endX = 40, e->endY = 0;
    e->lineShift = 5;
    e->digits = 0;
    doc.measurements->list->items.push_back(e);

    plot_job().params.dimension_display = 0;
    EXPECT_EQ(run().find("PD"), std::string::npos) << "nothing drawn while the plot window's switch is off";

    plot_job().params.dimension_display = 1;
    const std::vector<Path> got = hp2xx::read_back(run());
    // hp2xx moves the drawing's lower-left corner, the measured start
    // point, to 0,0. The line and the arrows may come as one pen-down run.
    auto drawn = [&](double x0, double y0, double x1, double y1) {
        for (const Path& p : got)
            for (size_t i = 1; i < p.size(); ++i)
                if ((near(p[i - 1], x0, y0) && near(p[i], x1, y1)) || (near(p[i - 1], x1, y1) && near(p[i], x0, y0)))
                    return true;
        return false;
    };
    EXPECT_TRUE(drawn(0, 5, 40, 5)) << "the dimension line" << hp2xx::text(got);
    // The arrows: tips on the line's ends, bases 6 mm along it, 3 mm wide.
    EXPECT_TRUE(drawn(0, 5, 6, 6.5) || drawn(0, 5, 6, 3.5)) << hp2xx::text(got);
    EXPECT_TRUE(drawn(6, 6.5, 6, 3.5)) << hp2xx::text(got);
    EXPECT_TRUE(drawn(40, 5, 34, 6.5) || drawn(40, 5, 34, 3.5)) << hp2xx::text(got);
    EXPECT_TRUE(drawn(34, 6.5, 34, 3.5)) << hp2xx::text(got);
    // The extension lines: from the measured points to 3 mm past the line.
    EXPECT_TRUE(drawn(0, 0, 0, 8)) << hp2xx::text(got);
    EXPECT_TRUE(drawn(40, 0, 40, 8)) << hp2xx::text(got);
    // The label "40": its four contours (the outlines of 4 and 0 and their
    // holes) around (20, 8), 4 mm em.
    int label = 0;
    for (const Path& p : got) {
        bool inside = p.size() > 8;
        for (const Pt& q : p) inside = inside && std::abs(q.x / RES - 20) < 3 && std::abs(q.y / RES - 8) < 1.6;
        label += inside;
    }
    EXPECT_EQ(label, 4) << hp2xx::text(got);
}

}  // namespace
