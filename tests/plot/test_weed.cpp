// Weeding lines in whole jobs: a cutter on 127.0.0.1 receives the job and
// hp2xx reads the HPGL back; the lines appear as pen-down paths beside the
// objects' outlines.
#include "core/ini.h"
#include "core/settings.h"
#include "fonts/fontmgr.h"
#include "plot/plotgroup.h"
#include "plot/weed.h"
#include "ui/docwin.h"
#include "../plot/plotjob_fixture.h"
#include "../plot/tcp_listener.h"
#include "../support/hp2xx.h"

#include <algorithm>
#include <cmath>

namespace {

using hp2xx::Path;
using hp2xx::Pt;

constexpr double RES = 100;  // plotter units per millimetre

const char* const CUTTER = "CMDLANGUAGE=1\nRESOLUTION=100\nSTRINIT=\"IN;\"\nSTREND=\"SP0;\"\n"
                           "STRPENUP=\"PU;\"\nSTRPENDOWN=\"PD;\"\nXOFFSET=0\nYOFFSET=0\nTIMEOUT=50\nPORTTYPE=5\n";

class WeedJob : public PlotJobTest {
  protected:
    void SetUp() override
    {
        PlotJobTest::SetUp();
        describe(CUTTER, 600, 1000);
        ASSERT_EQ(weed_init(), 0);
        plot_job().output.weed_frame_on = 1;
        plot_job().output.job_pos_x = plot_job().output.job_pos_y = 10;
    }
    void TearDown() override
    {
        weed_exit();
        plot_job().output.weed_frame_on = 0;
        weed_block_set({});
        PlotJobTest::TearDown();
    }
    // The job's extent with 5 mm around the objects, as the plot window's
    // margins give the weeding room.
    std::vector<Path> run_job(double width, double height)
    {
        Listener plotter;
        PortChannel& p = plot_job().settings.port;
        p.kind = PORT_KIND_TCP;
        p.ip_address = int32_t(0x7f000001);
        p.ip_port = plotter.port;
        const DRect job{height + 5, -5, -5, width + 5};
        prepare(&job);
        plot_job_run(&ctx);
        EXPECT_TRUE(plotter.wait_ended(0));
        return hp2xx::read_back(plotter.data(0));
    }
};

// The two-point paths (weeding lines and their pieces) in millimetres,
// moved by (dx, dy) to undo hp2xx's shift to the lower-left corner, each
// from left to right or bottom to top, sorted.
std::vector<std::vector<double>> lines_of(const std::vector<Path>& got, double dx, double dy)
{
    std::vector<std::vector<double>> out;
    for (const Path& p : got) {
        if (p.size() != 2) continue;
        Pt a{p[0].x / RES + dx, p[0].y / RES + dy}, b{p[1].x / RES + dx, p[1].y / RES + dy};
        if (b.x < a.x || (b.x == a.x && b.y < a.y)) std::swap(a, b);
        out.push_back({std::round(a.x * 100) / 100, std::round(a.y * 100) / 100, std::round(b.x * 100) / 100,
                       std::round(b.y * 100) / 100});
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(WeedJob, LinesAcrossEachObjectCutAtItsOuterOutline)
{
    ASSERT_TRUE(hp2xx::available()) << "hp2xx (Debian package hp2xx) reads the HPGL back";
    using L = std::vector<double>;
    struct Case {
        const char* what;
        double height;  // of the 60 mm wide rectangle at 0,0
        bool hole;      // a 20 x 20 mm hole around y 50
        int32_t type, flags;
        int16_t frame_on;
        std::vector<L> lines;  // within 0.01 mm; hp2xx's shift undone by 2 mm
    };
    const double g = 0.01;  // the gap before an outline
    const Case cases[] = {
        {"120 mm high: lines at 50 and 100, each cut into its two outside pieces", 120, false, WEED_TYPE_FIELDS,
         WEED_FLAG_EQUAL, 1,
         {L{-2, 50, -g, 50}, L{-2, 100, -g, 100}, L{60 + g, 50, 62, 50}, L{60 + g, 100, 62, 100}}},
        {"100 mm high: one line at 50", 100, false, WEED_TYPE_FIELDS, WEED_FLAG_EQUAL, 1,
         {L{-2, 50, -g, 50}, L{60 + g, 50, 62, 50}}},
        {"40 mm high: none", 40, false, WEED_TYPE_FIELDS, WEED_FLAG_EQUAL, 1, {}},
        {"the hole's outline is not taken into account", 120, true, WEED_TYPE_FIELDS, WEED_FLAG_EQUAL, 1,
         {L{-2, 50, -g, 50}, L{-2, 100, -g, 100}, L{60 + g, 50, 62, 50}, L{60 + g, 100, 62, 100}}},
        {"frame only: exactly the four frame lines, one pen-down run", 40, false, WEED_TYPE_FIELDS,
         WEED_FLAG_FRAME, 1, {}},
        {"the weed frame off: none", 120, false, WEED_TYPE_FIELDS, WEED_FLAG_EQUAL | WEED_FLAG_FRAME, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (DocObject* o = doc.first_object) {
            cnta_free(o->outline);
            std::free(o);
            doc.first_object = doc.last_object = nullptr;
            doc.object_count = 0;
        }
        if (c.hole)
            add(outline({rect(0, 0, 60, c.height), rect(20, 40, 40, 60)}));
        else
            add(outline({rect(0, 0, 60, c.height)}));
        plot_job().output.weed_frame_on = c.frame_on;
        weed_block_set({c.type, c.flags, 50, 2});
        const std::vector<Path> got = run_job(60, c.height);
        // The lines reach 2 mm left and (for the frame) below the object:
        // hp2xx puts that corner at 0.
        const bool framed = (c.flags & WEED_FLAG_FRAME) && c.frame_on;
        const bool wider = !c.lines.empty() || framed;
        const double dy = framed ? -2 : 0;
        std::vector<L> want = c.lines;
        std::sort(want.begin(), want.end());
        const auto lines = lines_of(got, wider ? -2 : 0, dy);
        EXPECT_EQ(lines, want) << hp2xx::text(got);
        EXPECT_EQ(got.size(), want.size() + (c.hole ? 2 : 1) + (framed ? 1 : 0)) << "the outlines are cut as well";
        if (framed) {
            // Left edge upwards, top edge to the right, right edge
            // downwards, bottom edge to the left: 2 mm around the box.
            const Path want_frame{{0, 0}, {0, 4400}, {6400, 4400}, {6400, 0}, {0, 0}};
            EXPECT_TRUE(std::any_of(got.begin(), got.end(), [&](const Path& p) {
                return hp2xx::same_paths({p}, {want_frame});
            })) << hp2xx::text(got);
        }
    }
}

}  // namespace

namespace {

// The lines need every object's paths, whichever other module asks for
// grouping: the module asks itself while lines are to be made.
TEST_F(WeedJob, GroupingIsAskedForWhileLinesAreToBeMade)
{
    struct Case {
        int16_t frame_on;
        int32_t type;
        int32_t asked;
    };
    const Case cases[] = {{1, WEED_TYPE_FIELDS, 1}, {1, WEED_TYPE_BORDER | WEED_TYPE_FIELDS, 1}, {1, 0, 1},
                          {1, WEED_TYPE_BORDER, 0}, {0, WEED_TYPE_FIELDS, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame_on << " type " << c.type);
        plot_job().output.weed_frame_on = c.frame_on;
        weed_block_set({c.type, WEED_FLAG_EQUAL, 50, 2});
        OutputEventRecord rec{MSGREC_OUTPUT, int32_t(sizeof(OutputEventRecord)), &doc, 0, nullptr, 0};
        bus_broadcast(EV_PLOT_PATHS_READY, &rec, 0);
        EXPECT_EQ(rec.value, c.asked);
    }
}

}  // namespace

// ---------------------------------------------------------------- the label

namespace {

// The label document's texts need the program's fonts.
class LabelJob : public WeedJob {
  protected:
    void SetUp() override
    {
        WeedJob::SetUp();
        ASSERT_EQ(settings_init(), 0);
        ASSERT_EQ(ini_set_file((dir_ + "/morvek.ini").c_str()), 0);
        ASSERT_EQ(font_init(), 0);
        // The label is read into a context of the document windows.
        ASSERT_EQ(docwin_list_init(1280), 0);
    }
    void TearDown() override
    {
        docwin_list_exit();
        font_exit();
        ini_close();
        settings_exit();
        WeedJob::TearDown();
    }
};

// The bundled sample as the label: cut once from the media origin, while
// the job itself is rotated, mirrored, placed at (100, 50) and copied
// three times; the job's settings are the same afterwards.
TEST_F(LabelJob, TheLabelIsCutOnceAtTheOriginAndTheJobsSettingsStay)
{
    ASSERT_TRUE(hp2xx::available()) << "hp2xx (Debian package hp2xx) reads the HPGL back";
    plot_job().output.weed_frame_on = 0;
    add(outline({rect(0, 0, 20, 10)}));
    const std::string sample = std::string(MORVEK_SOURCE_DIR) + "/data/samples/schild.mor";
    ASSERT_TRUE(xvt_fsys_convert_str_to_fspec(sample.c_str(), &plot_job().params.legend_file));
    plot_job().output.job_pos_x = 100;
    plot_job().output.job_pos_y = 50;
    plot_job().output.axis_swap = 1;
    plot_job().copydist_x = 5;
    size_t label_paths[2] = {0, 0};
    for (int copies : {1, 3}) {
        SCOPED_TRACE(copies);
        plot_job().output.copies_x = copies;
        plot_job().params.legend_on = 0;
        const std::vector<Path> plain = run_job(20, 10);
        const PlotParams before = plot_job().params;
        const PlotOutputState out_before = plot_job().output;
        plot_job().params.legend_on = 1;
        const std::vector<Path> labelled = run_job(20, 10);
        EXPECT_EQ(plain.size(), size_t(copies));
        ASSERT_GT(labelled.size(), plain.size()) << hp2xx::text(labelled);
        label_paths[copies == 3] = labelled.size() - plain.size();
        // Afterwards the job's settings are as before.
        EXPECT_EQ(plot_job().params.scale, before.scale);
        EXPECT_EQ(plot_job().params.job_width, before.job_width);
        EXPECT_EQ(plot_job().params.copy_width, before.copy_width);
        EXPECT_EQ(plot_job().params.seg_columns, before.seg_columns);
        EXPECT_EQ(plot_job().output.job_pos_x, out_before.job_pos_x);
        EXPECT_EQ(plot_job().output.copies_x, copies);
        EXPECT_EQ(plot_job().output.axis_swap, 1);
    }
    EXPECT_EQ(label_paths[0], label_paths[1]) << "the label is cut once, whatever the copies";
    plot_job().params.legend_on = 0;
    for (const std::string& f : xvt_headless_faults()) ADD_FAILURE() << f;
}

}  // namespace
