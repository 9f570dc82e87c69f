// The device's time-out while the user reads a question: a job's output
// waits on a device that stands still, and meanwhile the plot window's
// question ("Sind Sie sicher, daß Sie die Ausgabe unterbrechen wollen ?")
// stands open longer than the channel's time-out. Whatever the answer,
// the device is given its time-out from the answer on: after
// "Weitermachen" no transfer question comes at once, and after
// "Unterbrechen" while the job's end goes out the end is not let go. A
// line that drains its queue slowly as the port closes is given its
// time-out from the last byte it took.
#include "portfixture.h"
#include "stalling_device.h"

#include "core/settings.h"
#include "plot/plotopts.h"
#include "plot/portbuffer.h"
#include "plot/ports/portkind.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The channel's time-outs (tenths of a second): long while the device
// reads in the test's rounds (a busy machine may hold them back), short
// while it stands still and the question stands; the user reads the
// question for half as long again.
constexpr int32_t READING_TIMEOUT = 600, STILL_TIMEOUT = 10;
constexpr uint32_t READING_MS = 1500;

// The plot window's buttons of the question.
enum { CONTINUE = 1, INTERRUPT = 2 };

class PortAnswer : public PortTest {
  protected:
    void SetUp() override
    {
        PortTest::SetUp();
        ASSERT_EQ(settings_init(), 0);
    }
    void TearDown() override
    {
        settings_exit();
        PortTest::TearDown();
    }

    // Numbered commands of about n bytes.
    static std::vector<std::string> commands(size_t n)
    {
        std::vector<std::string> out;
        for (size_t k = 0, size = 0; size < n; ++k) {
            out.push_back("<" + std::to_string(k) + ":" + std::string(k % 37, char('a' + k % 26)) + ">");
            size += out.back().size();
        }
        return out;
    }

    // The plot window's question, read for longer than the channel's
    // time-out and answered so.
    static void ask_long(PortChannel& ch, int answer)
    {
        port_set_timeout(&ch, STILL_TIMEOUT);
        xvt_headless_push_step([answer](WINDOW dlg) {
            PortClock reading;
            reading.restart();
            while (reading.elapsed() < READING_MS) port_wait_round(-1, false);
            xvt_headless_click_id(dlg, answer);
        });
        plotwin_interrupt();
    }

    // The job's commands, then its end, on the device; the device stands
    // still after its limit, where the user is asked, and reads again a
    // few of the job's rounds after the answer (the short time-out still
    // in force until then), with the long time-out.
    std::string run(StallingDevice& device, const std::vector<std::string>& job, const std::string& end, int answer)
    {
        plot_job().output.plot_abort = 0;
        plot_job().params.aborted = 0;
        PortChannel ch = channel(PORT_KIND_FILE);
        device.set_up(ch);
        EXPECT_EQ(port_open(&ch, READING_TIMEOUT, READING_TIMEOUT), 0);
        port_buffer_begin(&ch);
        bool answered = false;
        int rounds = 0;
        device.on_stall = [&] {
            ask_long(ch, answer);
            answered = true;
        };
        device.resume = [&] {
            if (!answered || ++rounds < 3) return false;
            port_set_timeout(&ch, READING_TIMEOUT);
            return true;
        };
        device.start();
        for (const std::string& c : job) {
            if (plot_job().output.plot_abort) break;
            port_write(&ch, c.data(), int32_t(c.size()));
        }
        send_job_end(ch, end);
        return device.all();
    }

    // What the user was told beside the plot window's question.
    static std::vector<std::string> told()
    {
        std::vector<std::string> out;
        for (const XvtShown& s : xvt_headless_shown())
            if (s.kind != SHOWN_DIALOG) out.push_back(s.text);
        xvt_headless_clear_shown();
        return out;
    }
};

std::string joined(const std::vector<std::string>& parts, size_t count = SIZE_MAX)
{
    std::string s;
    for (size_t i = 0; i < parts.size() && i < count; ++i) s += parts[i];
    return s;
}

// The question answered while the job's commands wait ("Weitermachen":
// the job goes on whole) and while its end waits ("Unterbrechen": the end
// goes on whole), on the kinds that gather the job and that send each
// command.
TEST_F(PortAnswer, TheDeviceHasItsTimeOutFromTheAnswerOn)
{
    const std::vector<std::string> job = commands(24 * 1024);
    // An end longer than what a connection's buffers hold.
    std::string end = "<END";
    for (int i = 0; i < 40000; ++i) end += "|end" + std::to_string(i);
    end += ">";
    struct Case {
        int kind;
        int answer;
        bool in_end;  // the device stands still once the end began to come
    } cases[] = {
        {PORT_KIND_FILE, CONTINUE, false},  {PORT_KIND_SERIAL, CONTINUE, false}, {PORT_KIND_TCP, CONTINUE, false},
        {PORT_KIND_FILE, INTERRUPT, true},  {PORT_KIND_SERIAL, INTERRUPT, true}, {PORT_KIND_TCP, INTERRUPT, true},
    };
    const std::string all = joined(job);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(port_kind_name(c.kind)) + (c.answer == CONTINUE ? ", Weitermachen" : ", Unterbrechen") +
                     (c.in_end ? " while the end waits" : " while the job waits"));
        auto device = stalling_device(c.kind, dir_, c.in_end ? all.size() + 2048 : 6000);
        if (c.in_end) ASSERT_GT(end.size(), device->slack() + 4096);
        xvt_headless_clear_shown();
        const std::string got = run(*device, job, end, c.answer);
        EXPECT_TRUE(device->stalled()) << "the question came";
        EXPECT_TRUE(got == all + end) << "got " << got.size() << " of " << all.size() + end.size() << " bytes";
        EXPECT_EQ(questions(), 0) << "no transfer question after the answer";
        EXPECT_FALSE(port_job_bytes().end_unfinished);
        EXPECT_FALSE(port_job_bytes().cut);
        EXPECT_EQ(told(), std::vector<std::string>{});
    }
}

// A line (the serial kind's class with a queue the test empties: a
// pseudo-terminal's queue is always empty) that takes its queue slowly as
// the port closes: longer in all than the time-out, but a byte now and
// then, and perhaps stopped on the way with the question read longer
// than the time-out. The port waits for it without a question, and the
// job's end is not let go.
long g_line_queue = 0;

TEST_F(PortAnswer, ALineThatDrainsSlowlyIsWaitedFor)
{
    PortKindClass line = port_serial_class;
    line.queued = [](PortChannel*) { return g_line_queue; };
    line.purge = [](PortChannel*, bool, bool output) {
        if (output) g_line_queue = 0;
    };
    for (bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped while it drains" : "draining");
        xvt_headless_clear_shown();
        plot_job().output.plot_abort = 0;
        plot_job().params.aborted = 0;
        // The job's channel, open on a device of the test's.
        Pty pty;
        PortChannel ch = channel(PORT_KIND_SERIAL);
        set_path(ch, pty.name);
        ASSERT_EQ(port_open(&ch, STILL_TIMEOUT, STILL_TIMEOUT), 0);
        port_buffer_begin(&ch);
        g_line_queue = 600;
        bool asked = false;
        const long long began = now_ms();
        // The line takes a few bytes every 10 ms: about twice the time-out.
        EventHand device([&] {
            if (stopped && !asked && g_line_queue < 300) {
                asked = true;
                ask_long(ch, INTERRUPT);
            }
            g_line_queue = std::max(0L, g_line_queue - 3);
            sleep_ms(10);
            return g_line_queue > 0;
        });
        device.post();
        port_drain(&ch, &line);
        const long long took = now_ms() - began;
        EXPECT_EQ(g_line_queue, 0) << "the line took all it held";
        EXPECT_GE(ch.handle, 0) << "not let go";
        EXPECT_GT(took, STILL_TIMEOUT * 100) << "the drain outlasted the time-out";
        EXPECT_EQ(questions(), 0);
        EXPECT_FALSE(port_job_bytes().end_unfinished);
        EXPECT_EQ(told(), std::vector<std::string>{});
        port_close(&ch);
        port_buffer_end(&ch);
    }
}

}  // namespace
