// Print mode and the print job: what print mode replaces and gives back,
// the copies and pages the job asks the device's hooks for, and the
// switches of the settings.
#include "print_fixture.h"

#include "core/arry.h"
#include "core/settings.h"
#include "plot/print/print.h"
#include "plot/driver.h"
#include "plot/pathrec.h"
#include "plot/plotdef.h"
#include "plot/plotwin.h"
#include "ui/doccontext.h"

#include <memory>

using namespace print_test;

namespace {

// Checks print mode and the print job through the two globals they work on, plot_job() and
// prn_job(). The first fixture keeps a copy of the plotter state and puts it back, so that a test
// may overwrite it freely. The job fixture builds on it: it enters print mode, swaps the device's
// hooks for functions that log their calls, and lets prn_print_job run against them without a
// printer. What those functions saw and how they should answer lies in one shared Calls object.
// The order is prn_start, then hooks and settings, then the job, then prn_end.
class PrintMode : public PrintTest {
  protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        prn_job().record = nullptr;
        prn_job().active = 0;
        kept_settings = plot_job().settings;
        kept_desc = plot_job().desc;
        kept_output = plot_job().output;
        kept_tool = plot_job().window.tool;
        kept_pages = plot_job().pages;
    }
    void TearDown() override
    {
        // Must come before the kept values are written back: prn_end restores the plotter from its
        // record, so run afterwards it would put the test's values over the kept ones.
        prn_end();
        plot_job().settings = kept_settings;
        plot_job().desc = kept_desc;
        plot_job().output = kept_output;
        plot_job().window.tool = kept_tool;
        plot_job().pages = kept_pages;
        prn_job().active = 0;
        PrintTest::TearDown();
    }
    PlotterSettings kept_settings{};
    PlotterDesc kept_desc{};
    PlotOutputState kept_output{};
    int32_t kept_tool = 0;
    int kept_pages = 0;
};

TEST_F(PrintMode, LeavingPrintModeRestoresThePlotterExactlyAsItWas)
{
    plot_job().settings.speed = 2;
    plot_job().settings.accel = 1;
    plot_job().settings.stripe_dist = 20;
    plot_job().settings.x_offset = 3;
    plot_job().settings.cut = 1;
    plot_job().settings.use_plotter_window = 1;
    plot_job().window.tool = 4;
    plot_job().desc.cmd_language = 1;
    plot_job().desc.resolution = 40;
    plot_job().desc.quality_factor = 0.2;
    // Each switch starts at the opposite of what printing wants (hatch_on goes from 0 to 1, the
    // others from 1 to 0), so one that print mode leaves alone fails the test.
    const struct {
        int16_t PlotOutputState::*field;
        int16_t was, printing;
    } switches[] = {
        {&PlotOutputState::spool_mode, 1, 0},    {&PlotOutputState::axis_swap, 1, 0}, {&PlotOutputState::mirror, 1, 0},
        {&PlotOutputState::weed_frame_on, 1, 0}, {&PlotOutputState::hatch_on, 0, 1},
    };
    for (const auto& s : switches) plot_job().output.*s.field = s.was;
    plot_job().params.flags |= PPF_ROWS_FROM_TOP;

    prn_start();
    ASSERT_NE(prn_job().record, nullptr);
    EXPECT_EQ(prn_job().active, 1);
    EXPECT_EQ(plot_job().desc.cmd_language, 5);
    EXPECT_DOUBLE_EQ(plot_job().desc.resolution, 1.0);
    EXPECT_DOUBLE_EQ(plot_job().desc.quality_factor, 1.2);
    EXPECT_EQ(plot_job().desc.pen_count, 1);
    EXPECT_EQ(plot_job().desc.flags, 0xA0);
    EXPECT_EQ(plot_job().settings.stripe_dist, 0);
    EXPECT_EQ(plot_job().settings.x_offset, 0);
    EXPECT_EQ(plot_job().settings.cut, 0);
    EXPECT_EQ(plot_job().settings.use_plotter_window, 0);
    EXPECT_EQ(plot_job().params.flags & PPF_ROWS_FROM_TOP, 0u);
    EXPECT_DOUBLE_EQ(plot_job().settings.width, 210) << "the printer's page (A4 without a queue)";
    EXPECT_DOUBLE_EQ(plot_job().settings.height, 297);
    EXPECT_NE(prn_job().hooks.print_begin_job, nullptr);
    for (const auto& s : switches) EXPECT_EQ(plot_job().output.*s.field, s.printing);

    // The plot window changes what it likes while printing.
    plot_job().settings.speed = 0;
    // Changes made while printing must be dropped, not carried over: accel goes 1, 0 and back to
    // 1, and the tool goes 4, 9 and back to 4.
    plot_job().settings.accel = 0;
    plot_job().window.tool = 9;
    plot_job().output.hatch_on = 0;
    plot_job().output.axis_swap = 1;

    prn_end();
    EXPECT_EQ(prn_job().record, nullptr);
    EXPECT_EQ(prn_job().active, 0);
    EXPECT_EQ(plot_job().settings.speed, 2);
    EXPECT_EQ(plot_job().settings.accel, 1);
    EXPECT_EQ(plot_job().settings.stripe_dist, 20);
    EXPECT_EQ(plot_job().settings.x_offset, 3);
    EXPECT_EQ(plot_job().settings.cut, 1);
    EXPECT_EQ(plot_job().settings.use_plotter_window, 1);
    EXPECT_EQ(plot_job().window.tool, 4);
    EXPECT_EQ(plot_job().desc.cmd_language, 1);
    EXPECT_DOUBLE_EQ(plot_job().desc.resolution, 40);
    EXPECT_NE(plot_job().params.flags & PPF_ROWS_FROM_TOP, 0u);
    for (const auto& s : switches) EXPECT_EQ(plot_job().output.*s.field, s.was);
    // Nothing happens outside print mode; a second start ends the first.
    prn_end();
    EXPECT_EQ(plot_job().settings.speed, 2);
    // One end has to be enough for two starts: active must fall to 0, so it is a switch and not a
    // count of starts.
    prn_start();
    prn_start();
    prn_end();
    EXPECT_EQ(prn_job().active, 0);
    EXPECT_EQ(plot_job().window.tool, 4);
}

TEST_F(PrintMode, ThePageSetUpGivesTheDocumentThePrintersPageAndNamesThePrinter)
{
    auto doc = std::make_unique<DocContext>();
    // A size unlike A4 in both directions, so that the checks below can only pass if the page
    // set-up wrote both fields.
    doc->page_width = 400;
    doc->page_height = 300;
    prn_page_setup(doc.get());
    EXPECT_DOUBLE_EQ(doc->page_width, 210) << "A4 of the output file without a queue";
    EXPECT_DOUBLE_EQ(doc->page_height, 297);
    EXPECT_EQ(std::string(settings_print_caption), std::string("Drucken - ") + default_printer_name());
}

// ------------------------------------------------------------ the job

struct Calls {
    std::vector<std::string> log;
    // The two refusals are set by a test and read by the hooks; the seen values go the other way.
    int16_t refuse_job = 0;
    int16_t refuse_page = 1;  // pages are skipped: no segment is drawn
    int copies_seen = 0;
    // -1 stands for "no copy was begun", which neither 0 nor 1 could tell from a real value.
    int16_t fill_seen = -1, hatch_seen = -1;
    uint32_t flags_seen = 0;
};
// The hooks are plain functions that get only the document, so they share their state through this
// one object. It is returned by reference, so assigning a fresh Calls to calls() resets it in
// place.
Calls& calls()
{
    static Calls c;
    return c;
}
int begin_job(DocContext*)
{
    calls().log.push_back("job");
    if (calls().refuse_job) return 0;
    // The device decides the grouping here. With pages 3 and two copies per run the job makes a
    // run of 2 and then a run of 1; pages 0 is raised to one copy.
    prn_job().record->copies_left = std::max(1, plot_job().pages);
    prn_job().record->copies_per_run = 2;
    return 1;
}
int end_job(DocContext*)
{
    calls().log.push_back("end job");
    return 0;
}
// Takes its samples in the middle of the job, because prn_print_job writes hatch_on back before it
// returns and a later look would miss the value used for printing.
int begin_copy(DocContext*)
{
    calls().log.push_back("copy " + std::to_string(prn_job().record->copies_this_run));
    calls().fill_seen = prn_job().record->fill;
    calls().hatch_seen = plot_job().output.hatch_on;
    calls().flags_seen = prn_job().record->flags;
    return 1;
}
int end_copy(DocContext*)
{
    calls().log.push_back("end copy");
    return 0;
}
// Answering 0 makes the job skip the page: no segment is drawn and end_page is not called, so the
// expected logs hold "page" without "end page".
int begin_page(DocContext*)
{
    calls().log.push_back("page");
    return calls().refuse_page ? 0 : 1;
}
int end_page(DocContext*)
{
    calls().log.push_back("end page");
    return 0;
}

class PrintModeJob : public PrintMode {
  protected:
    void SetUp() override
    {
        // The base goes first so that it copies the output state before seg_select points into
        // this fixture; the copy it restores then never holds that pointer.
        PrintMode::SetUp();
        calls() = Calls{};
        ctx = std::make_unique<DocContext>();
        plot_job().params.seg_columns = 2;
        plot_job().params.seg_rows = 1;
        // Two segments side by side with only the first one selected, so a run that honours the
        // selection logs one page and a run of all segments logs two.
        select[0] = 1;
        select[1] = 0;
        plot_job().output.seg_select = select;
        plot_job().params.plot_all_segs = 0;
        kept_send = plot_job().hooks.drv_send;
    }
    void TearDown() override
    {
        plot_job().output.seg_select = nullptr;
        plot_job().params.seg_columns = plot_job().params.seg_rows = 0;
        // A test may have put in a function that writes to one of its own locals, which is gone by
        // now. It is taken out before the base's TearDown calls prn_end.
        plot_job().hooks.drv_send = kept_send;
        ctx.reset();
        PrintMode::TearDown();
    }
    // Print mode on the test's hooks, with a PostScript device or not.
    void start(int16_t postscript)
    {
        prn_start();
        ASSERT_NE(prn_job().record, nullptr);
        // Only possible after prn_start, which installs hooks of its own and would replace these.
        prn_job().hooks = PrintHooks{begin_job, end_job, begin_copy, end_copy, begin_page, end_page};
        prn_job().record->postscript = postscript;
        // 600 dots per inch over 25.4 mm per inch, about 23.6 pixels per mm in both directions.
        prn_job().record->px_per_mm_x = prn_job().record->px_per_mm_y = 600 / 25.4;
    }
    std::unique_ptr<DocContext> ctx;
    int16_t select[2] = {};
    DrvSendFn kept_send = nullptr;
};

TEST_F(PrintModeJob, CopiesRunAsTheDeviceGroupsThemAndOnlySelectedSegmentsArePages)
{
    plot_job().pages = 3;
    start(0);
    EXPECT_EQ(prn_print_job(ctx.get()), 1);
    EXPECT_EQ(calls().log,
              (std::vector<std::string>{"job", "copy 2", "page", "end copy", "copy 1", "page", "end copy", "end job"}));
    // Every segment when the job plots all of them.
    calls().log.clear();
    // Overrules the selection, so the unselected second segment becomes a page too. The job runs a
    // second time in the same print mode, without a new prn_start.
    plot_job().params.plot_all_segs = 1;
    plot_job().pages = 0;
    EXPECT_EQ(prn_print_job(ctx.get()), 1);
    EXPECT_EQ(calls().log, (std::vector<std::string>{"job", "copy 1", "page", "page", "end copy", "end job"}))
        << "plot_job().pages 0 prints one copy";
    EXPECT_EQ(plot_job().pathrec, nullptr) << "the recorder ends with the job";
    EXPECT_NE(ctx->doc_flags & DOC_PRINTING, 0u) << "marked as being printed";
}

TEST_F(PrintModeJob, ARefusedStartPrintsNothingButStillEndsTheJob)
{
    start(1);
    calls().refuse_job = 1;
    // Set to 1 so that the 0 found afterwards must have been written by the job: even a refused
    // one puts the switch back from the record.
    plot_job().output.hatch_on = 1;
    EXPECT_EQ(prn_print_job(ctx.get()), 0);
    EXPECT_EQ(calls().log, (std::vector<std::string>{"job", "end job"}));
    EXPECT_EQ(prn_job().record->ps_points, nullptr);
    EXPECT_EQ(plot_job().output.hatch_on, 0) << "the fill switch as the record had it";
}

TEST_F(PrintModeJob, TheSettingsChooseFillingAndTheFormOfBitmaps)
{
    // Bitmaps default to on for PostScript and PSBITMAPS=0 turns them off; without PostScript even
    // PSBITMAPS=1 leaves them off. The binary flag follows PSBINARY on either device, but
    // NOPSBINARY wins over it. Filling follows the hatch switch, and FILLONPRINT=1 forces it on.
    const struct {
        const char* keys;
        int16_t postscript, hatch;
        int16_t fill;
        uint32_t flags;
    } cases[] = {
        {"", 1, 1, 1, PRF_PS_BITMAPS},
        {"", 0, 1, 1, 0},
        {"PSBITMAPS=0\n", 1, 0, 0, 0},
        {"FILLONPRINT=1\n", 1, 0, 1, PRF_PS_BITMAPS},
        {"PSBINARY=1\n", 1, 1, 1, PRF_PS_BITMAPS | PRF_PS_BINARY},
        {"PSBINARY=1\nNOPSBINARY=1\n", 1, 1, 1, PRF_PS_BITMAPS},
        {"PSBITMAPS=1\nPSBINARY=1\n", 0, 1, 1, PRF_PS_BINARY},
    };
    for (const auto& c : cases) {
        settings(c.keys);
        start(c.postscript);
        // Has to follow start(), since entering print mode sets hatch_on to 1 itself and would
        // hide the rows that begin with 0.
        plot_job().output.hatch_on = c.hatch;
        calls() = Calls{};
        EXPECT_EQ(prn_print_job(ctx.get()), 1) << c.keys;
        EXPECT_EQ(calls().fill_seen, c.fill) << c.keys;
        EXPECT_EQ(calls().hatch_seen, 0) << "the plot engine's hatching is off while printing";
        EXPECT_EQ(calls().flags_seen & (PRF_PS_BITMAPS | PRF_PS_BINARY), c.flags) << c.keys << c.postscript;
        // Compared with the fill, not with the row's hatch: FILLONPRINT=1 starts with hatch 0 and
        // must end with 1.
        EXPECT_EQ(plot_job().output.hatch_on, c.fill) << "the fill switch comes back from the record";
        prn_end();
    }
}

TEST_F(PrintModeJob, ThePrintBindingInstallsTheRecorderAndTheDevicesOutput)
{
    for (int16_t ps : {0, 1}) {
        start(ps);
        DocContext& c = *ctx;
        // Both sets of callbacks are emptied first, so whatever is set afterwards was put there by
        // prn_bind_hooks and is not left from the round before.
        c.draw = DrawCallbacks{};
        plot_job().hooks = PlotDriverHooks{};
        prn_bind_hooks(&c);
        EXPECT_EQ(plot_job().hooks.drv_move, plot_pathrec_move);
        EXPECT_EQ(plot_job().hooks.drv_draw, plot_pathrec_draw);
        EXPECT_EQ(plot_job().hooks.drv_job_abort, prn_job_abort);
        EXPECT_EQ(plot_job().hooks.drv_job_end, nullptr);
        EXPECT_NE(c.draw.object_begin, nullptr);
        EXPECT_NE(c.draw.after_path, nullptr);
        // Compares two truth values, so it checks both ways: the colour callback must be there
        // without PostScript and must not be there with it.
        EXPECT_EQ(c.draw.path_out == wprn_select_colour, ps == 0);
        EXPECT_EQ(plot_job().hooks.drv_spline != nullptr, ps == 1);
        EXPECT_EQ(plot_job().hooks.drv_send != nullptr, ps == 1);
        plot_job().output.plot_abort = 0;
        EXPECT_EQ(plot_job().hooks.drv_job_abort(&c), 1);
        EXPECT_EQ(plot_job().output.plot_abort, 1);
        plot_job().output.plot_abort = 0;
        prn_end();
    }
}

TEST_F(PrintModeJob, ACurveRunBecomesBezierSegmentsInTheRecorder)
{
    ASSERT_EQ(plot_pathrec_begin(nullptr, 0, PATHREC_BOXES), 0);
    plot_job().desc.resolution = 1;
    // Each coefficient has its own block of 1010 entries and the segment uses entry 2 of each, up
    // to index 8082. Entries not set below stay 0, which leaves x without square or cubic terms.
    std::vector<double> w(9100, 0.0);
    // One segment from (0, 0): x = 3t, y = 3t^2 - 2t^3 over a length of 1.
    w[2] = 0, w[2 + 1010] = 0;
    w[2 + 2020] = 3;                                     // b of x
    w[2 + 5050] = 0, w[2 + 6060] = 3, w[2 + 7070] = -2;  // b, c, d of y
    w[2 + 8080] = 1;
    const DPoint start_point{0, 0};
    plot_pathrec_add(nullptr, PT_MOVE, &start_point, 0);
    // With length 1 the first control point is a + b/3, giving (1, 0), and the second is a + 2b/3
    // + c/3, giving x = 2 and y = 3/3 = 1. The end is a + b + c + d, giving (3, 3 - 2).
    EXPECT_EQ(prn_ps_spline(nullptr, 2, 3, 0, w.data()), 1);
    plot_pathrec_add(nullptr, 0, nullptr, 0);
    // Control points (1, 0) and (2, 1), end (3, 1): one path of four
    // points whose box the second control point reaches.
    ASSERT_EQ(arry_count(plot_job().pathrec->boxes), 1);
    PathRecBox b{};
    arry_get(plot_job().pathrec->boxes, 0, &b);
    EXPECT_EQ(b.points, 4);
    EXPECT_DOUBLE_EQ(b.box.left, 0);
    EXPECT_DOUBLE_EQ(b.box.right, 3);
    EXPECT_DOUBLE_EQ(b.box.bottom, 0);
    EXPECT_DOUBLE_EQ(b.box.top, 1);
    plot_pathrec_end(nullptr);
}

TEST_F(PrintModeJob, PlugInsReachTheEpsBracketsThroughThePrintRequests)
{
    start(0);
    EXPECT_EQ(prn_host_request(0x1103, nullptr, ctx.get()), -19) << "not a PostScript device";
    EXPECT_EQ(prn_host_request(0x1104, nullptr, ctx.get()), -19);
    // These two numbers get -1 on the same device that answers -19 above, so the caller can tell a
    // request that is not served from one that needs PostScript.
    EXPECT_EQ(prn_host_request(0x1105, nullptr, ctx.get()), -1);
    EXPECT_EQ(prn_host_request(0x1100, nullptr, ctx.get()), -1);
    std::vector<std::string> lines;
    // The send hook is a plain function pointer, so the lambda can't capture the vector; it
    // reaches it through a static pointer, set anew in each run.
    static std::vector<std::string>* sink = nullptr;
    sink = &lines;
    // Only this field of the record changes, so the same two requests now return 0 and send one
    // bracket line each.
    prn_job().record->postscript = 1;
    plot_job().hooks.drv_send = [](PortChannel*, const char* text, int32_t) {
        sink->emplace_back(text);
        return 1;
    };
    EXPECT_EQ(prn_host_request(0x1103, nullptr, ctx.get()), 0);
    EXPECT_EQ(prn_host_request(0x1104, nullptr, ctx.get()), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"BeginEPSF", "EndEPSF"}));
}

}  // namespace
