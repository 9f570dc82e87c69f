// Path grouping: switched on only when a module asks for it or hatching
// is on; an object plotted in two copies is rendered once and its stored
// paths sent for the second; events of other contexts are ignored.
#include "document/objframe.h"
#include "plot/plotgroup.h"
#include "plotjob_fixture.h"
#include "tcp_listener.h"
#include "../support/hp2xx.h"
#include "ui/doccontext.h"

namespace {

const char* const CUTTER = "CMDLANGUAGE=1\nRESOLUTION=40\nSTRINIT=\"IN;\"\nSTREND=\"SP0;\"\n"
                           "STRPENUP=\"PU;\"\nSTRPENDOWN=\"PD;\"\nTIMEOUT=50\nPORTTYPE=5\n";

// A module that asks for grouping.
int asks_for_grouping(uint32_t code, void* data, intptr_t)
{
    // The request goes back through the event's own record, in value. The return value stays 0, so
    // it does not carry the request.
    if (code == EV_PLOT_PATHS_READY) static_cast<OutputEventRecord*>(data)->value = 1;
    return 0;
}

// Counts the group events of a job. No subscriber asks for grouping unless the test calls ask(),
// so both states start from the same fixture. The counters are static because the bus takes a
// plain function, which has no access to the fixture object.
class PlotGroup : public PlotJobTest {
  protected:
    void SetUp() override
    {
        PlotJobTest::SetUp();
        describe(CUTTER);
        groups_ = bus_subscribe(count_groups, MSG_CLASS_PLOT, 50, 0);
        // The counters are function statics and outlive a test, so each test has to start them at
        // zero.
        begins() = ends() = 0;
    }
    void TearDown() override
    {
        bus_unsubscribe(groups_);
        if (asker_) bus_unsubscribe(asker_);
        // Also reached when an ASSERT left a test with grouping still on. Ending it a second time,
        // or without a begin, must therefore be harmless.
        plot_group_end();
        plot_job().window.hatch_fill = 0;
        PlotJobTest::TearDown();
    }
    // Holds one subscriber only: a second call without unsubscribing first would lose the pointer
    // to the earlier one.
    void ask() { asker_ = bus_subscribe(asks_for_grouping, MSG_CLASS_PLOT, 60, 0); }
    // Objects and copy counts have to be set before this call, because it prepares the job itself.
    // It sends the job to a listener on the loopback address and returns the paths hp2xx reads
    // from the stream.
    std::vector<hp2xx::Path> run_job()
    {
        Listener plotter;
        PortChannel& p = plot_job().settings.port;
        p.kind = PORT_KIND_TCP;
        p.ip_address = int32_t(0x7f000001);
        p.ip_port = plotter.port;
        prepare();
        plot_job_run(&ctx);
        // The stream is complete only once the connection has ended; reading it earlier could miss
        // the last paths.
        EXPECT_TRUE(plotter.wait_ended(0));
        return hp2xx::read_back(plotter.data(0));
    }
    static int& begins()
    {
        static int n = 0;
        return n;
    }
    static int& ends()
    {
        static int n = 0;
        return n;
    }
    static int count_groups(uint32_t code, void*, intptr_t)
    {
        begins() += code == EV_PLOT_GROUP_BEGIN;
        ends() += code == EV_PLOT_GROUP_END;
        return 0;
    }
    BusSubscriber* groups_ = nullptr;
    BusSubscriber* asker_ = nullptr;
};

TEST_F(PlotGroup, WhoSwitchesGroupingOn)
{
    // The last row shows the precedence: no_segmentation keeps grouping off although a module asks
    // for it.
    struct Case {
        const char* what;
        bool asked, hatch, no_segmentation;
        bool grouping;
    } cases[] = {
        {"nobody", false, false, false, false},
        {"a module", true, false, false, true},
        {"hatching", false, true, false, true},
        {"a module, without segmentation", true, false, true, false},
    };
    add(outline({rect(0, 0, 10, 10)}));
    prepare();
    for (const Case& c : cases) {
        if (c.asked) ask();
        plot_job().window.hatch_fill = c.hatch ? 1 : 0;
        plot_job().params.no_segmentation = c.no_segmentation ? 1 : 0;
        // Set by hand because no job runner is involved here. Without a job context
        // plot_group_begin() answers -1, as the check after the loop shows.
        plot_job().params.job_ctx = &ctx;
        ASSERT_EQ(plot_group_begin(), 0) << c.what;
        EXPECT_EQ((plot_job().params.flags & PPF_GROUPING) != 0, c.grouping) << c.what;
        plot_group_end();
        EXPECT_EQ(plot_job().params.flags & PPF_GROUPING, 0u);
        // The asker goes before the next row, which may expect that nobody asks. The pointer is
        // cleared so that TearDown does not unsubscribe it again.
        if (asker_) bus_unsubscribe(asker_);
        asker_ = nullptr;
    }
    plot_job().params.no_segmentation = 0;
    plot_job().params.job_ctx = nullptr;
    EXPECT_EQ(plot_group_begin(), -1) << "no job context";
}

TEST_F(PlotGroup, WithoutGroupingEveryCopyIsRendered)
{
    ASSERT_TRUE(hp2xx::available());
    add(outline({rect(20, 30, 60, 50)}));
    plot_job().output.copies_x = 2;
    const std::vector<hp2xx::Path> got = run_job();
    // One object in two copies gives two paths, and without grouping also two calls of the
    // painter.
    EXPECT_EQ(got.size(), 2u) << hp2xx::text(got);
    EXPECT_EQ(painted().size(), 2u);
    EXPECT_EQ(begins(), 0);
}

TEST_F(PlotGroup, AnObjectOfTwoCopiesIsRenderedOnce)
{
    ASSERT_TRUE(hp2xx::available());
    ask();
    add(outline({rect(20, 30, 60, 50)}));
    add(outline({rect(70, 30, 90, 50)}));
    plot_job().output.copies_x = 2;
    const std::vector<hp2xx::Path> got = run_job();
    // Two objects in two copies give four paths, while the painter ran only twice.
    ASSERT_EQ(got.size(), 4u) << hp2xx::text(got);
    EXPECT_EQ(painted().size(), 2u) << "the second copy sends the stored paths";
    EXPECT_EQ(begins(), 2);
    EXPECT_EQ(ends(), 2);
    // The copies are the same rectangles, one copy distance apart.
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(got[i].size(), got[i + 2].size());
        // Paths arrive copy by copy: 0 and 1 are the first copy, 2 and 3 the second, so i + 2 is
        // the partner of i. The shift is taken from the first point, and every other point must
        // repeat it within one plotter unit.
        const double dx = got[i + 2][0].x - got[i][0].x;
        EXPECT_GT(dx, 0);
        for (size_t k = 0; k < got[i].size(); ++k) {
            EXPECT_NEAR(got[i + 2][k].x - got[i][k].x, dx, 1.0) << i << "/" << k;
            EXPECT_NEAR(got[i + 2][k].y, got[i][k].y, 1.0) << i << "/" << k;
        }
    }
}

TEST_F(PlotGroup, EventsOfAnotherContextAreIgnored)
{
    ask();
    DocObject* obj = add(outline({rect(0, 0, 10, 10)}));
    prepare();
    plot_job().params.job_ctx = &ctx;
    ASSERT_EQ(plot_group_begin(), 0);
    ASSERT_TRUE(plot_job().params.flags & PPF_GROUPING);
    DocRecord other{};
    // The foreign context goes first: its events must leave the count at 0 and nothing stored, so
    // sending answers -2. The same events with the job's context then give one group, and sending
    // answers 0.
    for (DocContext* d : {&other, &ctx}) {
        DrawEventRecord rec{};
        rec.tag = MSGREC_DRAW_TAG;
        rec.size = int32_t(sizeof rec);
        rec.doc = d;
        rec.obj = obj;
        bus_broadcast(EV_PLOT_OBJECT_BEGIN, &rec, 0);
        bus_broadcast(EV_PLOT_OBJECT_END, &rec, 0);
        EXPECT_EQ(begins(), d == &ctx ? 1 : 0);
        EXPECT_EQ(plot_group_send(&ctx, obj), d == &ctx ? 0 : -2);
    }
    plot_group_end();
}

}  // namespace
