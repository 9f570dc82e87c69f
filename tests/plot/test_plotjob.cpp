// The plot job runner: the order of the driver's hooks, the job events and
// the port, the media feed between the segments and after the job, the
// driver's answers, the phases and the failures that end a job early.
#include "plot/plotwin.h"
#include "plotjob_fixture.h"
#include "portfixture.h"
#include "../support/files.h"

#include <sys/stat.h>

#include <climits>
#include <deque>
#include <sstream>

namespace {

// The recorders are plain functions bound into the hook tables, so what they share with the tests
// lives in globals. SetUp resets the trace and the answers.
std::vector<std::string> g_trace;
// The driver's own hooks and port functions, saved by run() before it puts the recorders in their
// place. The recorders for init, end, abort, open and close pass their calls on to them.
PlotDriverHooks g_real;
PortIoHooks g_real_port;
std::deque<int32_t> g_answers;  // of drv_segment_end; 1 when empty
int16_t g_init_answer = 1;
int16_t g_phase3_answer = 1;
int16_t g_phase4_answer = 1;
// Holds the cut count at the latest call of the segment-end recorder; -1 means that it has not
// been called.
int32_t g_cut_count_at_final = -1;

void trace(const std::string& s)
{
    g_trace.push_back(s);
}

// The real hook runs, but its answer is replaced by g_init_answer. A job refused here has
// therefore already written its start string, and the file holds "IN;".
int16_t rec_init(DocContext* c)
{
    trace("init");
    if (g_real.drv_job_init) g_real.drv_job_init(c);
    return g_init_answer;
}
int rec_end(DocContext* c)
{
    trace("end");
    // A driver without this hook counts as having answered 1.
    return g_real.drv_job_end ? g_real.drv_job_end(c) : 1;
}
int rec_abort(DocContext* c)
{
    trace("abort");
    return g_real.drv_job_abort ? g_real.drv_job_abort(c) : 1;
}
// Stands in for the driver's hook without calling it, so the driver's own feed is left out of the
// stream. The trace gets the column and row handed over and the feed in millimetres, for example
// "feed 1,0 600" ahead of the second column.
int32_t rec_segment_end(DocContext*, int32_t column, int32_t row, double feed)
{
    std::ostringstream s;
    s << "feed " << column << "," << row << " " << feed;
    trace(s.str());
    // Overwritten at each call, so after a job the value of its last feed remains.
    g_cut_count_at_final = plot_job().params.cut_count;
    if (g_answers.empty()) return 1;
    const int32_t a = g_answers.front();
    g_answers.pop_front();
    return a;
}
// Only the job's start and end phases take their answers from the tests; any other phase is
// answered with 1. The driver's own phase hook is not called.
int16_t rec_phase(void*, int32_t phase)
{
    trace("phase " + std::to_string(phase));
    return phase == DRV_PHASE_JOB_START ? g_phase3_answer : phase == DRV_PHASE_JOB_END ? g_phase4_answer : 1;
}
// Traced before the real call, so an attempt that fails shows up as well.
int rec_open(PortChannel* ch, int32_t a, int32_t b)
{
    trace("open");
    return g_real_port.open(ch, a, b);
}
PortChannel* rec_close(PortChannel* ch)
{
    trace("close");
    return g_real_port.close(ch);
}

// The veto arrives as the subscriber's user value and is returned for the job's begin only; -1
// stops the job, 0 lets it go on.
int events(uint32_t code, void* data, intptr_t veto)
{
    if (code == EV_PLOT_JOB_BEGIN) {
        trace("JOB_BEGIN");
        return int(veto);
    }
    if (code == EV_PLOT_JOB_END) trace("JOB_END");
    // The segment's place is read from the current job record, which the runner must have set
    // before it broadcasts this event.
    if (code == EV_PLOT_SEGMENT_BEGIN)
        trace("seg " + std::to_string(plot_job().params.cur_column) + "," + std::to_string(plot_job().params.cur_row));
    (void)data;
    return 0;
}

// A test sets its options first, then tiles with job() or prepare(), then calls run(). The same
// tiling can be run several times, as the tests with a loop around run() do.
class JobRunner : public PlotJobTest {
  protected:
    void SetUp() override
    {
        PlotJobTest::SetUp();
        describe("CMDLANGUAGE=1\nRESOLUTION=40\nSTRINIT=\"IN;\"\nSTREND=\"SP0;\"\nSTRABORT=\"AB;\"\n"
                 "STRPENUP=\"PU;\"\nSTRPENDOWN=\"PD;\"\nXOFFSET=0\nYOFFSET=0\nPORTTYPE=3");
        out_ = dir_ + "/job.plt";
        use_port(out_);
        g_trace.clear();
        g_answers.clear();
        g_init_answer = g_phase3_answer = g_phase4_answer = 1;
        g_cut_count_at_final = -1;
        veto_ = 0;
        sub_ = bus_subscribe(events, MSG_CLASS_PLOT, 50, 0);
    }
    void TearDown() override
    {
        bus_unsubscribe(sub_);
        PlotJobTest::TearDown();
    }
    // The port: a named file, there before the job with an old content.
    void use_port(const std::string& path)
    {
        // The old content tells the outcomes apart: "old" is still there if the output was never
        // opened, and gone once a job has written to it.
        test_files::spit(path, "old");
        plot_job().settings.port.kind = PORT_KIND_FILE;
        std::snprintf(plot_job().settings.port.path, sizeof plot_job().settings.port.path, "%s", path.c_str());
    }
    // Runs the job with the bound hooks wrapped by the recorders.
    void run()
    {
        // The user value is fixed when subscribing, so the subscription is renewed to pick up the
        // veto_ the test has set since SetUp.
        bus_unsubscribe(sub_);
        sub_ = bus_subscribe(events, MSG_CLASS_PLOT, 50, veto_);
        plot_job().params.job_ctx = &ctx;
        // Binding comes before saving and wrapping. It puts the driver's functions back on every
        // run; otherwise a second run would save the recorders as the real hooks, and they would
        // call themselves without end.
        drv_bind_plotter(&ctx);
        g_real = plot_job().hooks;
        g_real_port = plot_job().port_io;
        plot_job().hooks.drv_job_init = rec_init;
        plot_job().hooks.drv_job_end = rec_end;
        plot_job().hooks.drv_job_abort = rec_abort;
        plot_job().hooks.drv_segment_end = rec_segment_end;
        plot_job().hooks.drv_phase = rec_phase;
        plot_job().port_io.open = rec_open;
        plot_job().port_io.close = rec_close;
        // Starts the job with the hooks as they are bound now, which keeps the recorders in place.
        plot_job_bound(&ctx);
    }
    // A job of that width (600 mm media: columns of 600) and height 50.
    void job(double width)
    {
        // The order is top, left, bottom, right.
        const DRect box{50, 0, 0, width};
        prepare(&box);
    }

    std::string out_;
    intptr_t veto_ = 0;
    BusSubscriber* sub_ = nullptr;
};

using Trace = std::vector<std::string>;

TEST_F(JobRunner, SegmentsAndFeeds)
{
    // On 600 mm media a 1500 mm job has columns 0 to 2, and the feed before a column is the width
    // of the one plotted before it. With its own feed the writer gets 600 + 10 = 610. At position
    // 100 the first column holds 600 - 100 = 500, which is the feed that leads to column 2 when
    // column 1 is left out. Answers are used up one per feed: {1, 2} plots column 0 and skips
    // column 1, and the empty queue then answers 1 for column 2.
    struct Case {
        const char* name;
        int32_t options;
        double width, position;
        std::vector<int16_t> selection;  // empty: none selected
        std::deque<int32_t> answers;
        Trace trace;
    } cases[] = {
        {"one segment: no feed before it, the feed after it with option 0x4",
         PLOPT_FEED_AFTER,
         100,
         0,
         {},
         {},
         {"phase 3", "open", "init", "JOB_BEGIN", "seg 0,0", "feed 1,0 100", "JOB_END", "end", "close", "phase 4"}},
        {"three segments: a feed before each",
         0,
         1500,
         0,
         {},
         {},
         {"phase 3", "open", "init", "JOB_BEGIN", "feed 0,0 0", "seg 0,0", "feed 1,0 600", "seg 1,0", "feed 2,0 600",
          "seg 2,0", "JOB_END", "end", "close", "phase 4"}},
        {"the writer feeds itself: not before the first, and with the stripe distance",
         PLOPT_OWN_FEED,
         1500,
         0,
         {},
         {},
         {"phase 3", "open", "init", "JOB_BEGIN", "seg 0,0", "feed 1,0 610", "seg 1,0", "feed 2,0 610", "seg 2,0",
          "JOB_END", "end", "close", "phase 4"}},
        {"a gap in the selection: the feed comes from the last plotted segment",
         0,
         1500,
         100,
         {1, 0, 1},
         {},
         {"phase 3", "open", "init", "JOB_BEGIN", "feed 0,0 0", "seg 0,0", "feed 2,0 500", "seg 2,0", "JOB_END", "end",
          "close", "phase 4"}},
        {"answer 2 skips a segment",
         0,
         1500,
         0,
         {},
         {1, 2},
         {"phase 3", "open", "init", "JOB_BEGIN", "feed 0,0 0", "seg 0,0", "feed 1,0 600", "feed 2,0 600", "seg 2,0",
          "JOB_END", "end", "close", "phase 4"}},
        {"answer 3 before the second segment ends the job; the first stays plotted",
         0,
         1500,
         0,
         {},
         {1, 3},
         {"phase 3", "open", "init", "JOB_BEGIN", "feed 0,0 0", "seg 0,0", "feed 1,0 600", "JOB_END", "end", "close",
          "phase 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_trace.clear();
        g_answers = c.answers;
        plot_job().settings.options = c.options;
        // Set in every case, though only the writer that feeds itself shows it in its feeds: 610
        // there, 600 in the others.
        plot_job().settings.stripe_dist = 10;
        plot_job().output.job_pos_x = c.position;
        job(c.width);
        // Written after tiling, when the segments exist. Cases without a selection leave the array
        // at zero, and then every segment is plotted.
        for (size_t i = 0; i < c.selection.size(); ++i) plot_job().output.seg_select[i] = c.selection[i];
        run();
        EXPECT_EQ(g_trace, c.trace);
        EXPECT_EQ(plot_job().settings.stripe_dist, 10) << "the stripe distance comes back";
        EXPECT_EQ(plot_job().output.plot_abort, 0);
        EXPECT_EQ(plot_job().settings.port.handle, -1);
        // A test for the beginning of the file: the old content must have been replaced, not
        // appended to.
        EXPECT_EQ(test_files::slurp(out_).rfind("IN;", 0), 0u) << test_files::slurp(out_);
        // Cleared over the segments of this tiling, so that a selection does not carry over into
        // the next case.
        std::fill(plot_job().output.seg_select, plot_job().output.seg_select + plot_job().params.seg_count, int16_t(0));
    }
}

// A preview works on a job record of its own beside the one that is sent:
// tiling the preview for narrower media changes nothing of the send, whose
// segments, trace and stream stay what they were without the preview.
TEST_F(JobRunner, APreviewHoldsItsOwnJobBesideTheSend)
{
    plot_job().settings.stripe_dist = 10;
    job(1500);
    PlotJob& send = plot_job();
    // Taken before the first run, so the later comparisons cover the run as well as the preview.
    const PlotParams tiled = send.params;
    // This run without a preview gives the trace and the stream that the run after it must repeat.
    run();
    const Trace trace_alone = g_trace;
    const std::string stream_alone = test_files::slurp(out_);
    // 1500 mm on 600 mm media is two and a half columns, so three.
    ASSERT_EQ(tiled.seg_columns, 3);

    PlotJob preview = plot_job_fresh();
    {
        // Until the end of the block plot_job() is the preview's record, and job() below tiles
        // that one. Leaving the block makes the send's record current again.
        PlotJobScope in_preview(preview);
        EXPECT_EQ(&plot_job(), &preview);
        preview.settings = send.settings;
        preview.desc = send.desc;
        // An area 300 mm wide gives 1500 / 300 = 5 columns, which cannot be mistaken for the
        // send's three.
        preview.output.plot_area = DRect{1000, 0, 0, 300};
        job(1500);
        EXPECT_EQ(preview.params.seg_columns, 5);
    }
    EXPECT_EQ(&plot_job(), &send) << "the send's record is current again";
    EXPECT_EQ(send.params.seg_columns, tiled.seg_columns);
    EXPECT_EQ(send.params.seg_count, tiled.seg_count);
    EXPECT_EQ(send.params.seg_table, tiled.seg_table);
    EXPECT_NE(preview.params.seg_table, tiled.seg_table);
    EXPECT_EQ(send.output.plot_area.right, 600);

    g_trace.clear();
    // Puts the old content back, so an equal stream can only come from the second run and not from
    // the file the first one left.
    use_port(out_);
    run();
    EXPECT_EQ(g_trace, trace_alone);
    EXPECT_EQ(test_files::slurp(out_), stream_alone);
    EXPECT_EQ(preview.params.seg_columns, 5) << "the send leaves the preview as it was";

    // plot_job_reset() works on the current record, so the preview has to be made current before
    // it is reset. The scope is declared after the record and therefore ends before it.
    PlotJobScope in_preview(preview);
    plot_job_reset();
}

TEST_F(JobRunner, CutOffAtTheEndOrNot)
{
    plot_job().settings.options = PLOPT_CUT_OFF;
    // Three copies of 100 mm with 10 mm between them take 3 * 100 + 2 * 10 = 320 mm, the feed
    // expected after the job.
    plot_job().output.copies_x = 3;
    plot_job().copydist_x = 10;
    job(100);
    // With "yes" all three cut positions stay and the last feed carries the largest int32_t as its
    // column. With "no" one position is dropped and the column is 1, the one after the only
    // segment.
    struct {
        int button;  // of "Nach dem Ende abschneiden ?"
        std::string feed;
        int32_t cut_count;
    } cases[] = {{1, "feed 2147483647,0 320", 3}, {2, "feed 1,0 320", 2}};
    for (const auto& c : cases) {
        g_trace.clear();
        xvt_headless_clear_shown();
        const int button = c.button;
        // The dialog opens inside run(), so the click has to be queued beforehand.
        xvt_headless_push_step([button](WINDOW dlg) { xvt_headless_click_id(dlg, button); });
        run();
        // The list was cleared for this case, so one entry means that the job asked exactly once.
        ASSERT_EQ(xvt_headless_shown().size(), 1u);
        EXPECT_NE(xvt_headless_shown()[0].text.find("Nach dem Ende abschneiden ?"), std::string::npos);
        EXPECT_NE(std::find(g_trace.begin(), g_trace.end(), c.feed), g_trace.end()) << c.feed;
        EXPECT_EQ(g_cut_count_at_final, c.cut_count) << "\"no\" takes exactly one position off";
        EXPECT_EQ(plot_job().params.cut_list, nullptr) << "the list goes with the job";
    }
    plot_job().copydist_x = 0;
}

TEST_F(JobRunner, JobsThatEndEarly)
{
    // The traces show how the steps pair up. Phase 4 follows whenever phase 3 was accepted, even
    // if the output did not open. The output is closed only if it was opened, and the end hook
    // runs only if the driver accepted the job. After a veto JOB_END is still broadcast, ahead of
    // the abort hook.
    struct Case {
        const char* name;
        int16_t phase3, init;
        intptr_t veto;
        bool bad_port;
        Trace trace;
        const char* file;  // what the port's file holds after the job
    } cases[] = {
        {"phase 3 refused: nothing is opened or broadcast", 0, 1, 0, false, {"phase 3"}, "old"},
        {"the output cannot be opened: no hook runs, no event", 1, 1, 0, true, {"phase 3", "open", "phase 4"}, "old"},
        {"the driver refuses the job: the output is closed again",
         1,
         0,
         0,
         false,
         {"phase 3", "open", "init", "close", "phase 4"},
         "IN;"},
        {"a subscriber vetoes the job: abort hook, then end hook",
         1,
         1,
         -1,
         false,
         {"phase 3", "open", "init", "JOB_BEGIN", "JOB_END", "abort", "end", "close", "phase 4"},
         "IN;;PU;PA0,0;\r\nAB;SP0;"},
    };
    // Tiled once for all cases: a job that ends early must leave the record fit for the next run.
    job(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_trace.clear();
        // Writes "old" into the usual file even when the case then points the port elsewhere, so
        // the check of that file shows it was not touched. The other path lies in a directory that
        // does not exist, which makes opening fail.
        use_port(out_);
        g_phase3_answer = c.phase3;
        g_init_answer = c.init;
        veto_ = c.veto;
        use_port(c.bad_port ? dir_ + "/missing/job.plt" : out_);
        run();
        EXPECT_EQ(g_trace, c.trace);
        EXPECT_EQ(test_files::slurp(out_), c.file);
        EXPECT_EQ(plot_job().settings.port.handle, -1);
    }
    EXPECT_EQ(painted().size(), 0u);
}

TEST_F(JobRunner, ProgressCountsEveryCopyOfEverySegment)
{
    add(outline({rect(0, 0, 100, 50)}));
    // The columns are 600 mm wide, so the first object lies wholly in column 0 and this one wholly
    // in column 1. Each is painted once per copy, which makes four calls.
    add(outline({rect(900, 0, 1000, 50)}));
    plot_job().output.copies_y = 2;
    prepare();
    ASSERT_EQ(plot_job().params.seg_columns, 2);
    int32_t total = 0, done = 0;
    // The bus takes a plain function, so the address of the result array travels as the user
    // value. Total and done are read at the job's end event, while the runner is still at work.
    struct Probe {
        static int at_end(uint32_t code, void* data, intptr_t user)
        {
            (void)data;
            if (code != EV_PLOT_JOB_END) return 0;
            auto* out = reinterpret_cast<int32_t*>(user);
            out[0] = plot_job().params.progress_total;
            out[1] = plot_job().params.progress_done;
            return 0;
        }
    };
    int32_t seen_values[2] = {};
    BusSubscriber* probe = bus_subscribe(Probe::at_end, MSG_CLASS_PLOT, 10, reinterpret_cast<intptr_t>(seen_values));
    run();
    // The subscriber holds the address of a local array and must be gone before the test returns.
    bus_unsubscribe(probe);
    total = seen_values[0];
    done = seen_values[1];
    EXPECT_EQ(total, 8);  // 2 units x 2 segments x 2 copies
    EXPECT_EQ(done, total);
    EXPECT_EQ(painted().size(), 4u) << "each object in its segment, twice";
}

}  // namespace

// While the job runs, the plotted document is the busy one; afterwards none.
TEST_F(JobRunner, TheDocumentIsBusyWhileTheJobRuns)
{
    add(outline({rect(0, 0, 100, 50)}));
    prepare();
    struct Probe {
        // Asks for the busy document from within the job, at its begin event; after run() it would
        // already be null.
        static int at_begin(uint32_t code, void*, intptr_t user)
        {
            if (code == EV_PLOT_JOB_BEGIN) *reinterpret_cast<DocContext**>(user) = plotwin_job_doc();
            return 0;
        }
    };
    DocContext* busy = nullptr;
    BusSubscriber* probe = bus_subscribe(Probe::at_begin, MSG_CLASS_PLOT, 10, reinterpret_cast<intptr_t>(&busy));
    run();
    bus_unsubscribe(probe);
    // The busy document is the original, not the context ctx that the job was run with.
    EXPECT_EQ(busy, &doc);
    EXPECT_EQ(plotwin_job_doc(), nullptr);
}

// How many transfer questions were shown.
int transfer_questions()
{
    int n = 0;
    // Counts from the last time the list was cleared; rfind at position 0 tests how the text
    // begins. The test below does not clear the list between its two transfers, so its second
    // question brings the count to 2.
    for (const XvtShown& s : xvt_headless_shown()) n += s.kind == SHOWN_ASK && s.text.rfind("Datentransfer", 0) == 0;
    return n;
}

// A transfer the user gave up belongs to its job, also when the driver's
// job-end phase keeps the job's last state: the tablet's next read that
// gets no answer asks again rather than giving up at once.
TEST_F(JobRunner, ATransferGivenUpIsThatJobsOnly)
{
    describe("CMDLANGUAGE=1\nRESOLUTION=40\nTIMEOUT=1\nXOFFSET=0\nYOFFSET=0\nPORTTYPE=3");
    // A device that takes nothing: a named pipe of a page that nobody
    // reads.
    const std::string fifo = dir_ + "/plotter";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opened for reading and writing, the pipe has a reader, so the job can open it and does not
    // fail with a broken pipe. As nothing is ever read from it, it stays full once it has filled
    // up.
    const int held = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(held, 0);
    // A small pipe fills quickly: 4096 bytes spread over 300 rectangles is less than 14 bytes
    // each, far below what the commands for one outline take.
    fcntl(held, F_SETPIPE_SZ, 4096);
    plot_job().settings.port.kind = PORT_KIND_FILE;
    std::snprintf(plot_job().settings.port.path, sizeof plot_job().settings.port.path, "%s", fifo.c_str());
    // Enough to fill the pipe.
    for (int k = 0; k < 300; ++k) add(outline({rect(0, 0, 100 + k, 50 + k)}));
    prepare();
    // The driver's refusal in the end phase makes the job keep its last state, the case in which
    // an abort could reach the next transfer.
    g_phase4_answer = 0;
    xvt_headless_clear_shown();
    // Queued before run(), because the question comes up while the job is sending.
    xvt_headless_push_answer(2);  // "Unterbrechen"
    run();
    EXPECT_EQ(transfer_questions(), 1) << "the plotter's transfer given up";
    // The end phase is reached although the transfer was given up.
    EXPECT_EQ(g_trace.back(), "phase 4");
    // The tablet: a serial line that stays silent.
    Pty tablet;
    ASSERT_GE(tablet.master, 0);
    // A reference to the tablet's channel itself, which is emptied first so that nothing from
    // earlier use remains.
    PortChannel& ch = port_channel(PORT_CHANNEL_TABLET);
    ch = PortChannel{};
    ch.kind = PORT_KIND_SERIAL;
    ch.flags = PORT_FLAG_KEEP_TIMEOUT;
    // Marks the channel as not open; 0 would be a valid file descriptor.
    ch.handle = ch.answer_handle = -1;
    ch.baud_index = 8;
    ch.data_bits_index = 3;
    std::snprintf(ch.path, sizeof ch.path, "%s", tablet.name.c_str());
    ASSERT_EQ(port_open(&ch, 1, 1), 0);
    // Without a second queued answer nothing would reply to the question the silent tablet is
    // expected to raise.
    xvt_headless_push_answer(2);
    char answer[PORT_ANSWER_MAX];
    // The 0 alone would also fit a read that gives up at once. The question count on the next line
    // proves that the user was asked again.
    EXPECT_EQ(port_read_line(&ch, answer), 0);
    EXPECT_EQ(transfer_questions(), 2) << "the tablet's silence asked about";
    port_close(&ch);
    xvt_headless_clear_shown();
    // Kept open until here so that the pipe had a reader throughout the job.
    close(held);
}
