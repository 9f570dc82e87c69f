// The dialect, milling, letter and mark writers through the real port
// classes: a two-segment cut with cross cuts on a serial cutter (a
// pseudo-terminal whose master side plays the device), the area queries
// answered (or not) by that device, jobs to a network plotter on
// 127.0.0.1 and to a file.
#include "core/settings.h"
#include "docfile/filedlg.h"
#include "plot/drivers/regmark.h"
#include "plot/drivers/drvclass.h"
#include "plot/plotjob.h"
#include "plotjob_fixture.h"
#include "portfixture.h"
#include "tcp_listener.h"
#include "../support/files.h"
#include "../support/hp2xx.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// The device on the master side of a pseudo-terminal: it records what
// arrives and, each time the next query of its script has arrived, sends
// that query's answer (none for a silent device).
class PtyDevice {
  public:
    struct Rule {
        std::string query;
        const char* answer;
    };
    explicit PtyDevice(std::vector<Rule> script) : script_(std::move(script))
    {
        thread_ = std::thread([this] { run(); });
    }
    ~PtyDevice()
    {
        stop_ = true;
        thread_.join();
    }
    const std::string& name() const { return pty_.name; }
    bool ok() const { return pty_.master >= 0; }
    std::string got()
    {
        std::lock_guard<std::mutex> g(m_);
        return got_;
    }
    // Waits until nothing more has come for 300 ms.
    std::string wait_quiet()
    {
        size_t seen = got().size();
        for (int quiet = 0; quiet < 30; ++quiet) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (got().size() != seen) seen = got().size(), quiet = 0;
        }
        return got();
    }
    // Waits until n bytes have come or ms have passed.
    std::string wait_for(size_t n, int ms = 3000)
    {
        for (int t = 0; t < ms / 10 && got().size() < n; ++t) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return got();
    }

  private:
    void run()
    {
        size_t from = 0, next = 0;
        while (!stop_) {
            pollfd p{pty_.master, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) continue;
            char buf[4096];
            const ssize_t r = read(pty_.master, buf, sizeof buf);
            if (r <= 0) continue;
            std::lock_guard<std::mutex> g(m_);
            got_.append(buf, size_t(r));
            while (next < script_.size()) {
                const size_t at = got_.find(script_[next].query, from);
                if (at == std::string::npos) break;
                from = at + script_[next].query.size();
                if (script_[next].answer) pty_.say(script_[next].answer);
                ++next;
            }
        }
    }
    Pty pty_;
    std::vector<Rule> script_;
    std::mutex m_;
    std::string got_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class DialectE2E : public PlotJobTest {
  protected:
    void SetUp() override
    {
        PlotJobTest::SetUp();
        ASSERT_EQ(settings_init(), 0);
        app_options->marker_size = 1.5;
        app_options->marker_doc_dist = 5;
    }
    void TearDown() override
    {
        plot_job().output.spool_mode = 0;
        plot_job().settings.options = 0;
        settings_exit();
        PlotJobTest::TearDown();
    }
    void use_pty(const PtyDevice& dev)
    {
        PortChannel& p = plot_job().settings.port;
        p.kind = PORT_KIND_SERIAL;
        std::snprintf(p.path, sizeof p.path, "%s", dev.name().c_str());
    }
    void use_tcp(int port)
    {
        PortChannel& p = plot_job().settings.port;
        p.kind = PORT_KIND_TCP;
        p.ip_address = int32_t(0x7f000001);
        p.ip_port = port;
    }
    void use_file(const std::string& path)
    {
        PortChannel& p = plot_job().settings.port;
        p.kind = PORT_KIND_FILE;
        std::snprintf(p.path, sizeof p.path, "%s", path.c_str());
    }
    // The plotter of the language; a document of a 100 x 50 mm frame at
    // (10, 10) and a diagonal, prepared for the job.
    void job(int language, const std::string& keys, double width = 600)
    {
        describe("CMDLANGUAGE=" + std::to_string(language) +
                     "\nRESOLUTION=40\nSTRPENUP=\"PU;\"\nSTRPENDOWN=\"PD;\"\nXOFFSET=0\nYOFFSET=0\nTIMEOUT=20\n" + keys,
                 width, 1000);
        plot_job().output.job_pos_x = plot_job().output.job_pos_y = 0;
        plot_job().settings.x_offset = plot_job().settings.y_offset = 0;
        plot_job().output.copies_x = plot_job().output.copies_y = 1;
        if (!doc.first_object) {
            add(outline({rect(10, 10, 110, 60)}));
            add(outline({path({{PT_MOVE, 20, 20}, {PT_LINE, 100, 50}})}));
        }
        prepare();
    }
    // The row's own area query, bound for the plotter.
    DRect ask_area(int language)
    {
        drv_bind_plotter(&ctx);
        const PlotLanguage* row = drv_find_language(language, nullptr);
        EXPECT_NE(row, nullptr);
        DRect r{-1, -1, -1, -1};
        if (row && row->hooks.drv_query_area) row->hooks.drv_query_area(&r);
        return r;
    }
    static std::vector<hp2xx::Path> frame_and_diagonal()
    {
        return {{{0, 0}, {4000, 0}, {4000, 2000}, {0, 2000}, {0, 0}}, {{400, 400}, {3600, 1600}}};
    }
};

TEST_F(DialectE2E, AreaQueriesAnsweredByASerialDevice)
{
    struct {
        int language;
        std::vector<PtyDevice::Rule> script;
        double settings_width;
        DRect want;
        const char* extra_keys;
        double cross_cutter;
    } cases[] = {
        {3, {{"OW13;", "0,0,40000,20000\r"}, {"OW102;", "-800\r"}}, 600, {500, 0, 0, 1000}, "", 20},
        {11, {{"OP13\r\r", "0,0,40000,20000\r"}}, 600, {500, 0, 0, 1000}, "", 0},
        {17, {{"RO0;OH;", "0,0,40000,8000\r"}}, 600, {180, 0, 20, 1000}, "", 0},
        {46, {{"OH;", "-5,-5,20000,10000\r"}}, 600, {250, 0, 0, 500}, "", 0},
        {4, {{"OH;", "0,0,40000,20000\r"}}, 600, {500, 0, 0, 600}, "", 0},
        {8, {{"OH;", "0,400,40000,20000\r"}}, 600, {488, 0, 15, 600}, "", 0},
        {13, {{"Z ;:ER @", "A0,0,0,0,0,0,40000,20000\r"}}, 600, {500, 0, 0, 600}, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        PtyDevice dev(c.script);
        ASSERT_TRUE(dev.ok());
        job(c.language, c.extra_keys);
        use_pty(dev);
        plot_job().settings.width = c.settings_width;
        plot_job().settings.options = PLOPT_CUT_OFF;
        plot_job().params.area_extra = 0;
        messages();
        const DRect r = ask_area(c.language);
        EXPECT_DOUBLE_EQ(r.top, c.want.top);
        EXPECT_DOUBLE_EQ(r.left, c.want.left);
        EXPECT_DOUBLE_EQ(r.bottom, c.want.bottom);
        EXPECT_DOUBLE_EQ(r.right, c.want.right);
        if (c.language == 3) {
            EXPECT_DOUBLE_EQ(plot_job().params.area_extra, c.cross_cutter);
        }
        EXPECT_TRUE(messages().empty());
        std::string want;
        for (const auto& rule : c.script) want += rule.query;
        EXPECT_EQ(dev.wait_for(want.size()), want);
    }
}

// A serial cutter that never answers the area question: one wait for the
// answer, one question, and the settings' area; the next job of the session
// neither asks the device nor the user again. A user who cancels gets no
// area (the plot window does not open).
TEST_F(DialectE2E, ASilentSerialDeviceIsAskedOnceAndThenRemembered)
{
    PtyDevice dev({{"OH;", nullptr}});
    ASSERT_TRUE(dev.ok());
    job(4, "");
    use_pty(dev);
    plot_job().settings.width = 500;
    plot_job().settings.height = 700;
    messages();
    DRect r = ask_area(4);
    EXPECT_DOUBLE_EQ(r.top, 700);
    EXPECT_DOUBLE_EQ(r.right, 500);
    std::vector<std::string> shown = messages();
    ASSERT_EQ(shown.size(), 1u) << "one question, no transfer question in a loop";
    EXPECT_NE(shown[0].find("antwortet nicht auf die Frage nach seiner Plotfl"), std::string::npos) << shown[0];
    EXPECT_EQ(dev.wait_for(3), "OH;");

    r = ask_area(4);
    EXPECT_DOUBLE_EQ(r.top, 700);
    EXPECT_DOUBLE_EQ(r.right, 500);
    EXPECT_TRUE(messages().empty()) << "the choice holds for the session";
    EXPECT_EQ(dev.got(), "OH;") << "the silent device is not asked again";

    // Another session's first job, cancelled.
    plot_job().silent_count = 0;
    xvt_headless_push_answer(2);
    const PlotLanguage* row = drv_find_language(4, nullptr);
    ASSERT_NE(row, nullptr);
    drv_bind_plotter(&ctx);
    DRect none{};
    EXPECT_EQ(row->hooks.drv_query_area(&none), 0);
    EXPECT_EQ(messages().size(), 1u);
}

TEST_F(DialectE2E, Language3CutsTwoSegmentsWithCrossCutsThroughASerialLine)
{
    PtyDevice dev({});
    ASSERT_TRUE(dev.ok());
    // A 900 mm strip on 600 mm media: two segments.
    add(outline({rect(0, 0, 900, 50)}));
    job(3, "STRINIT=\"IN;\"\nSTRINITCUT=\"CT1;\"\nSTREND=\"PU;SP0;\"\nRINT1=20\nFLAGS=512\n");
    use_pty(dev);
    plot_job().settings.cut = 1;
    plot_job().settings.rint[0] = 4;
    plot_job().settings.speed = plot_job().settings.accel = 3;
    plot_job().settings.stripe_dist = 0;
    plot_job().settings.options = PLOPT_OWN_FEED | PLOPT_CUT_OFF;
    // "Nach dem Ende abschneiden ?": yes.
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });
    plot_job_run(&ctx);
    // The start with pen 4; the first 600 mm; their feed, without a cut
    // (no cut position lies in them); the other 300 mm; the last feed,
    // which cuts at the job's end, 300 mm, plus the cutter's 20 mm; the
    // end.
    const std::string want = "IN;CT1;SP4;CT1;CT1;;PU;PA0,0;\r\nPR;PD24000,0;PU;PA24000,2000;\r\nPR;PD-24000,0,0,-2000PU;"
                             "FM 3\rFL 24000\rFF\r"
                             "CT1;CT1;;PU;PA0,0;\r\nPR;PD12000,0,0,2000,-12000,0PU;"
                             "FM 3\rFL 12800\rFF\rFC\r"
                             ";PU;PA0,0;\r\nPU;SP0;";
    EXPECT_EQ(dev.wait_for(want.size()), want);
    EXPECT_EQ(xvt_headless_steps_left(), 0);
}

TEST_F(DialectE2E, JobsToANetworkPlotter)
{
    struct {
        int language;
        const char* keys;
        bool hpgl;
        const char* contains;
    } cases[] = {
        {4, "STRINIT=\"IN;\"\nSTREND=\"PU;SP0;\"", true, ";PU;PA0,0;\r\nPR;PD4000,0,0,2000,-4000,0,0,-2000PU;;PU;PA400,400;\r\nPR;PD3200,1200"},
        {17, "STRINIT=\"IN;\"\nSTREND=\"PU;SP0;\"", true, ";PU;PA0,0;\r\nPR;PD4000,0,0,2000,-4000,0,0,-2000PU;;PU;PA400,400;\r\nPR;PD3200,1200"},
        {13, "STRINIT=\"IN;\"\nSTREND=\"PU;\"", false, ",0,0PD;,4000,0,4000,2000,0,2000,0,0PU;,400,400PD;,3600,1600"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        Listener plotter;
        job(c.language, c.keys);
        use_tcp(plotter.port);
        plot_job().settings.speed = plot_job().settings.accel = 3;
        plot_job_run(&ctx);
        ASSERT_TRUE(plotter.wait_ended(0));
        const std::string got = plotter.data(0);
        EXPECT_NE(got.find(c.contains), std::string::npos) << got;
        if (c.hpgl) {
            ASSERT_TRUE(hp2xx::available()) << "hp2xx (Debian package hp2xx) reads the HPGL back";
            EXPECT_TRUE(hp2xx::same_paths(hp2xx::read_back(got), frame_and_diagonal())) << got;
        }
    }
}

TEST_F(DialectE2E, MillingAndMarkedJobsToAFile)
{
    // Language 38 asks dialog 192 before the job; "OK" keeps the values.
    // The file channel writes over a file that is there.
    const std::string file = dir_ + "/job.plt";
    test_files::spit(file, "old");
    job(38, "STRINIT=\"IN;\"\nSTREND=\"PU;SP0;\"\nPLOTOFFSETZ=1\nPORTTYPE=3\n"
               "RINT1=1000\nRINT2=200\nRINT3=300\nRINT4=500\nRINT5=150\nRINT6=200");
    use_file(file);
    const int32_t rint[6] = {1000, 200, 300, 500, 150, 200};
    std::copy(rint, rint + 6, plot_job().settings.rint);
    plot_job().settings.speed = plot_job().settings.accel = 3;
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });
    plot_job_run(&ctx);
    std::string got = test_files::slurp(file);
    EXPECT_EQ(got.rfind("IN;VS10.0;\rZS20.0,30.0;\rZP720.00,-140.00;\r", 0), 0u) << got;
    EXPECT_NE(got.find("ZV0; ;PU;PA0,0;\r\nPU;SP0;"), std::string::npos) << got;
    ASSERT_TRUE(hp2xx::available()) << "hp2xx (Debian package hp2xx) reads the HPGL back";
    EXPECT_TRUE(hp2xx::same_paths(hp2xx::read_back(got), frame_and_diagonal())) << got;

    // Language 45 with marks: the marks, "Ja", the job shifted by 6.5 mm.
    job(45, "STRINIT=\"IN;\"\nSTREND=\"PU;SP0;\"\nRINT4=1\nPORTTYPE=3");
    use_file(file);
    plot_job().settings.speed = plot_job().settings.accel = 3;
    drv_bind_plotter(&ctx);
    plot_job().output.running = 0;  // the window opens while no job runs
    ASSERT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_OPEN), 1);
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });
    plot_job_run(&ctx);
    got = test_files::slurp(file);
    EXPECT_EQ(got.rfind("\x1b;@:\r\nSET MARKER_X_DIS=2400\r\n", 0), 0u) << got;
    EXPECT_NE(got.find("LOAD_MARKERS\r\nEND.\r\nIN;;PU;PA0,-260;\r\n"), std::string::npos) << got;
    EXPECT_TRUE(hp2xx::same_paths(hp2xx::shifted(hp2xx::read_back(got)), frame_and_diagonal())) << got;

    // Spooled, language 43 sends "END." without asking.
    ASSERT_TRUE(xvt_fsys_convert_str_to_dir(dir_.c_str(), &settings_spool_dir));
    ASSERT_EQ(filedlg_init(), 0);
    plot_job().hooks.drv_phase(&ctx, DRV_PHASE_CLOSE);
    job(43, "STRINIT=\"IN;\"\nSTREND=\"PU;\"\nRINT4=1");
    drv_bind_plotter(&ctx);
    ASSERT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_OPEN), 1);
    plot_job().output.spool_mode = 1;
    xvt_headless_push_file((dir_ + "/CUT.SPO").c_str());
    xvt_headless_clear_shown();
    plot_job_run(&ctx);
    plot_job().output.spool_mode = 0;
    got = test_files::slurp(dir_ + "/CUT.SPO");
    EXPECT_NE(got.find("LOAD_MARKERS\r\nEND.\r\nIN;"), std::string::npos) << got;
    for (const XvtShown& s : xvt_headless_shown()) EXPECT_NE(s.rid, 142) << "no question";
    plot_job().hooks.drv_phase(&ctx, DRV_PHASE_CLOSE);
}

}  // namespace
