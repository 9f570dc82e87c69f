// The CNC writers through the real port classes, with real waits: the
// feed-controlled G-code machine on a serial line (a pseudo-terminal whose
// master side answers the "JN9999" handshake), the signed-increment
// controller receiving its paced bytes with their spacing on a serial
// line, a template G-code job to a network machine on 127.0.0.1 and a
// punching job to a file.
#include "core/settings.h"
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvutil.h"
#include "plot/plotjob.h"
#include "gcode_reader.h"
#include "plotjob_fixture.h"
#include "portfixture.h"
#include "tcp_listener.h"
#include "../support/files.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <sys/ioctl.h>

namespace {

using Clock = std::chrono::steady_clock;

// The machine on the master side of a pseudo-terminal: it keeps every byte
// with its arrival time and answers each "JN9999\r\n" with "1" (after a
// pause, so that a writer that does not wait is caught).
class PtyMachine {
  public:
    explicit PtyMachine(bool answer) : answer_(answer) { thread_ = std::thread([this] { run(); }); }
    ~PtyMachine()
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
    std::vector<Clock::time_point> times()
    {
        std::lock_guard<std::mutex> g(m_);
        return times_;
    }
    // Where the stream stood when each answer went out.
    std::vector<size_t> answered_at()
    {
        std::lock_guard<std::mutex> g(m_);
        return answered_;
    }
    // The sizes of the reads that took the bytes in: a byte written alone
    // and read in time is a read of one byte.
    std::vector<size_t> reads()
    {
        std::lock_guard<std::mutex> g(m_);
        return reads_;
    }
    // Everything, once nothing is waiting in the line and nothing new came
    // for a while (long enough for a loaded machine to run the reader).
    std::string wait_quiet(int quiet_ms = 1500)
    {
        size_t seen = got().size();
        for (int quiet = 0; quiet < quiet_ms / 10; ++quiet) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            int waiting = 0;
            if (ioctl(pty_.master, FIONREAD, &waiting) == 0 && waiting > 0) quiet = 0;
            if (got().size() != seen) seen = got().size(), quiet = 0;
        }
        return got();
    }

  private:
    void run()
    {
        size_t from = 0;
        while (!stop_) {
            pollfd p{pty_.master, POLLIN, 0};
            if (poll(&p, 1, 5) <= 0 || !(p.revents & POLLIN)) continue;
            char buf[4096];
            const ssize_t r = read(pty_.master, buf, sizeof buf);
            if (r <= 0) continue;
            std::lock_guard<std::mutex> g(m_);
            const auto now = Clock::now();
            got_.append(buf, size_t(r));
            times_.insert(times_.end(), size_t(r), now);
            reads_.push_back(size_t(r));
            for (size_t at; answer_ && (at = got_.find("JN9999\r\n", from)) != std::string::npos;) {
                from = at + 8;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                answered_.push_back(got_.size());
                pty_.say("1");
            }
        }
    }
    Pty pty_;
    bool answer_;
    std::mutex m_;
    std::string got_;
    std::vector<Clock::time_point> times_;
    std::vector<size_t> reads_;
    std::vector<size_t> answered_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class CncE2E : public PlotJobTest {
  protected:
    void SetUp() override
    {
        PlotJobTest::SetUp();
        ASSERT_EQ(settings_init(), 0);
        drv_clock() = drv_clock_system();
    }
    void TearDown() override
    {
        if (plot_job().hooks.drv_phase) plot_job().hooks.drv_phase(&ctx, DRV_PHASE_CLOSE);
        drv_record_free();
        plot_job().params.initfile_on = 0;
        settings_exit();
        PlotJobTest::TearDown();
    }
    // The plotter of the language, a 100 x 50 mm frame at (10, 10) and a
    // diagonal, the plot window's phase 1 done.
    void job(int language, const std::string& keys)
    {
        describe("CMDLANGUAGE=" + std::to_string(language) + "\nXOFFSET=0\nYOFFSET=0\nTIMEOUT=20\n" + keys);
        plot_job().output.job_pos_x = plot_job().output.job_pos_y = 0;
        plot_job().settings.x_offset = plot_job().settings.y_offset = 0;
        plot_job().output.copies_x = plot_job().output.copies_y = 1;
        if (!doc.first_object) {
            add(outline({rect(10, 10, 110, 60)}));
            add(outline({path({{PT_MOVE, 20, 20}, {PT_LINE, 100, 50}})}));
        }
        prepare();
        drv_bind_plotter(&ctx);
        plot_job().output.running = 0;
        ASSERT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_OPEN), 1);
    }
    void initfile(const std::string& text)
    {
        test_files::spit(dir_ + "/job.ini", text);
        ASSERT_TRUE(xvt_fsys_convert_str_to_dir(dir_.c_str(), &plot_job().params.initfile.dir));
        std::snprintf(plot_job().params.initfile.name, sizeof plot_job().params.initfile.name, "%s", "job.ini");
        plot_job().params.initfile_on = 1;
    }
    void use_pty(const PtyMachine& m)
    {
        PortChannel& p = plot_job().settings.port;
        p.kind = PORT_KIND_SERIAL;
        std::snprintf(p.path, sizeof p.path, "%s", m.name().c_str());
    }
};

TEST_F(CncE2E, TheToolGoesDownOnTheSecondPathOnlyAfterTheMachineAnswers)
{
    PtyMachine machine(true);
    ASSERT_TRUE(machine.ok());
    initfile("$I\nG90\n$D\nM3\n$U\nM5\n$E\nM30\n");
    job(48, "RESOLUTION=100\nDBLCNT=4\nDBLVAL[1]=500\nDBLVAL[2]=0\nDBLVAL[3]=0\nDBLVAL[4]=0\n");
    use_pty(machine);
    xvt_headless_push_text("400");  // the feed prompt
    plot_job_run(&ctx);
    const std::string got = machine.wait_quiet();
    const size_t first_down = got.find("M3\r\n");
    const size_t hs = got.find("JN9999\r\n");
    ASSERT_NE(first_down, std::string::npos) << got;
    ASSERT_NE(hs, std::string::npos) << got;
    EXPECT_LT(first_down, hs) << "the first path goes down without a handshake";
    const size_t second_down = got.find("M3\r\n", first_down + 1);
    EXPECT_EQ(second_down, hs + 8) << got;
    const std::vector<size_t> answers = machine.answered_at();
    ASSERT_GE(answers.size(), 1u);
    EXPECT_LE(answers[0], second_down) << "nothing after the handshake before the answer";
    EXPECT_NE(got.find("F400\r\n"), std::string::npos);
    EXPECT_NE(got.find("M30\r\n"), std::string::npos);
    // Both readers agree on the stream.
    const gcode::Reading mine = gcode::read(got, true);
    std::vector<std::string> theirs;
    std::string why;
    if (gcode::printrun_lines(got, dir_, theirs, why))
        EXPECT_EQ(theirs, mine.lines);
    else if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true")
        ADD_FAILURE() << why;
}

TEST_F(CncE2E, PacedBytesArriveWithTheirSpacing)
{
    PtyMachine machine(false);
    ASSERT_TRUE(machine.ok());
    job(29, "RESOLUTION=1\nRINT1=7\nRINT3=5\nRINT4=20\nRINT6=1000\n");
    use_pty(machine);
    xvt_headless_push_text("12");  // the program number
    const auto t0 = Clock::now();
    plot_job_run(&ctx);
    const std::string got = machine.wait_quiet();
    const auto t1 = Clock::now();
    EXPECT_EQ(got.rfind("%\r39+12\r", 0), 0u) << got;
    EXPECT_NE(got.find("5\r6\r+100+0\r+0+50\r-100+0\r+0-50\r5\r+10+10\r6\r+80+30\r5\r"), std::string::npos)
        << got;
    EXPECT_EQ(got.substr(got.size() - 10), "0\r0\r/\r/\r!\r") << "the description's STREND, then the end";
    const std::vector<Clock::time_point> t = machine.times();
    ASSERT_EQ(t.size(), got.size());
    // Every byte waits 5 ms, every command 20 ms more. A busy machine can
    // only make the bytes later, never earlier: byte i cannot have arrived
    // before 5 i ms after the job began, and the whole stream cannot have
    // come faster.
    const auto ms = [](Clock::duration d) { return long(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()); };
    for (size_t i = 0; i < t.size(); ++i)
        ASSERT_GE(ms(t[i] - t0), long(i) * 5) << "byte " << i << " came before its time";
    EXPECT_GE(ms(t.back() - t.front()), long(got.size() - 1) * 5) << got.size() << " bytes";
    EXPECT_GE(ms(t1 - t0), 500 + 750);
    // Bytes go out one at a time: a reader that is in time takes them one
    // by one. A writer that sends a command at once (every command has two
    // bytes at least) is never read a byte at a time, however idle the
    // machine; a late reader only makes some reads longer.
    const std::vector<size_t> reads = machine.reads();
    EXPECT_GT(std::count(reads.begin(), reads.end(), size_t(1)), 0) << reads.size() << " reads";
}

TEST_F(CncE2E, TemplateGcodeToANetworkMachine)
{
    Listener machine;
    initfile("$I\nG90\n$E\nM30\n$N\n10\n10\n0\n");
    job(44, "RESOLUTION=10\n");
    PortChannel& p = plot_job().settings.port;
    p.kind = PORT_KIND_TCP;
    p.ip_address = int32_t(0x7f000001);
    p.ip_port = machine.port;
    plot_job_run(&ctx);
    ASSERT_TRUE(machine.wait_ended(0));
    const std::string got = machine.data(0);
    EXPECT_EQ(got.rfind("N10 G90\r\n", 0), 0u) << got;
    const gcode::Reading r = gcode::read(got, false);
    std::vector<gcode::Step> want = {{'M', 0, 0},     {'L', 1000, 0},   {'L', 1000, 500}, {'L', 0, 500},
                                     {'L', 0, 0},     {'M', 100, 100},  {'L', 900, 400}};
    std::vector<gcode::Step> drawn(r.path.begin(), r.path.begin() + std::min(r.path.size(), want.size()));
    EXPECT_EQ(gcode::text(drawn), gcode::text(want)) << got;
}

TEST_F(CncE2E, APunchingJobToAFile)
{
    const std::string file = dir_ + "/punch.bin";
    test_files::spit(file, "old");
    job(31, "RESOLUTION=10\nPORTTYPE=3\n");
    PortChannel& p = plot_job().settings.port;
    p.kind = PORT_KIND_FILE;
    std::snprintf(p.path, sizeof p.path, "%s", file.c_str());
    plot_job().settings.rint[0] = 125;
    plot_job().settings.rint[1] = 10;
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });
    plot_job_run(&ctx);
    const std::string got = test_files::slurp(file);
    ASSERT_GE(got.size(), 23u) << got.size();
    EXPECT_EQ(got[0], '\x01');
    EXPECT_EQ(got.substr(1, 4), std::string("\x02\x01\x00\x15", 4));
    EXPECT_EQ(got.back(), '\x01');
    // Four sides and the diagonal: five line packets of 18 bytes.
    EXPECT_EQ(got.size(), 1 + 21 + 5 * 18 + 1) << got.size();
}

}  // namespace
