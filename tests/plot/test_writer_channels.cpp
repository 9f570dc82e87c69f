// A job of every writer family of this set through real channels: a TCP
// listener on 127.0.0.1 and a file. What arrives is the writer's bytes,
// byte for byte. (The handshaking line device answers on a
// pseudo-terminal: test_ackline.cpp.)
#include "plot/drivers/recwriter.h"
#include "plot/pathrec.h"
#include "tcp_listener.h"
#include "writer_fixture.h"

#include <fstream>
#include <functional>
#include <iterator>

namespace {

// One writer's case: keys is the device description handed to plotter(), run drives the installed
// hooks as a job would, and bytes is everything the channel must have received once the port is
// closed.
struct Job {
    const char* family;
    std::string keys;
    std::function<void(DocContext*)> run;
    std::string bytes;
};

// DPoint holds the vertical coordinate first, so the pair is swapped here and the cases can be
// written as x, y in document units.
void mv(double x, double y)
{
    DPoint p{y, x};
    plot_job().hooks.drv_move(nullptr, &p);
}
void dr(double x, double y)
{
    DPoint p{y, x};
    plot_job().hooks.drv_draw(nullptr, &p);
}

// Expected nine-byte packet. The last byte is the sum of the others modulo 256, with 71 being 'G':
// for 10, 20 it is 71 + 30 = 101. Both coordinates must fit in one byte, as the other positions
// are fixed at zero.
std::string g8(int x, int y)
{
    return WriterTest::raw({'G', x, 0, 0, 0, y, 0, 0, (71 + x + y) % 256});
}

// Expected coordinates are input times RESOLUTION: at 10, mv(1, 2) becomes 10,20; at 40, mv(10, 5)
// becomes 400 and 200, the big-endian pairs 01 90 and 00 C8.
std::vector<Job> jobs()
{
    const std::string r10 = "RESOLUTION=10\n";
    return {
        {"points 30", "CMDLANGUAGE=30\n" + r10, [](DocContext*) { mv(1, 2); }, "U10,20\r"},
        {"points 39", "CMDLANGUAGE=39\nRINT1=5\n" + r10, [](DocContext*) { mv(1, 2); }, "@0M10,5,20,5\r\n"},
        {"points 35", "CMDLANGUAGE=35\n" + r10,
         [](DocContext* c) {
             plot_job().hooks.drv_job_init(c);
             // Three points on one straight line: the expected bytes hold only the ends, 0,0 and
             // 20,0, and not the middle point 10,0.
             mv(0, 0);
             dr(1, 0);
             dr(2, 0);
             c->draw.after_path(c, nullptr);
         },
         ",0,0,20,0"},
        {"packet6 9", "CMDLANGUAGE=9\nRESOLUTION=40\n", [](DocContext*) { mv(10, 5); },
         WriterTest::raw({0x3E, 0x01, 0x90, 0x00, 0xC8, 0x0D})},
        {"base95 28", "CMDLANGUAGE=28\nRESOLUTION=1\n", [](DocContext*) { mv(100, 0); },
         WriterTest::raw({2, 0x20, 0x23, 3, 2, 0x20, 0x42, 0x21, 0x25, 3})},
        {"dcode 16", "CMDLANGUAGE=16\n" + r10,
         [](DocContext*) {
             mv(1, 2);
             dr(3, 4);
         },
         "G0X10Y20D0,G0X30Y40D1,"},
        {"dcode 51", "CMDLANGUAGE=51\n" + r10,
         [](DocContext* c) {
             plot_job().hooks.drv_phase(c, DRV_PHASE_OPEN);
             mv(1, 2);
             plot_job().hooks.drv_phase(c, DRV_PHASE_CLOSE);
         },
         "G1X10Y20D2\r\n"},
        {"relstep 2", "CMDLANGUAGE=2\n" + r10, [](DocContext*) { mv(1, 2); }, "SX10.00Y20.00\r"},
        {"relstep 12", "CMDLANGUAGE=12\n" + r10, [](DocContext*) { mv(1, 2); }, "R10,20\r"},
        {"relstep 34", "CMDLANGUAGE=34\n" + r10, [](DocContext*) { mv(1, 2); }, "1 10 20\r"},
        {"packet8 10", "CMDLANGUAGE=10\n" + r10,
         [](DocContext*) {
             mv(1, 2);
             dr(3, 2);
         },
         g8(10, 20) + g8(30, 20)},
        {"corner 53", "CMDLANGUAGE=53\n" + r10,
         [](DocContext* c) {
             plot_job().hooks.drv_job_init(c);
             mv(1, 2);
             dr(3, 2);
         },
         "PU10,20;\r\nPD30,20;\r\n"},
        {"recwriter 26", "CMDLANGUAGE=26\n" + r10,
         [](DocContext* c) {
             // The expected header carries the point count, 2, ahead of the points themselves, so
             // the path has to be finished before its records can be complete.
             plot_job().hooks.drv_job_init(c);
             mv(1, 2);
             dr(3, 2);
             c->draw.after_path(c, nullptr);
             plot_pathrec_end(c);
         },
         recwriter_job_record("") + recwriter_header(2) + recwriter_point(1, 10, 20) + recwriter_point(2, 30, 20)},
    };
}

class WriterChannels : public WriterTest {
  protected:
    void SetUp() override
    {
        WriterTest::SetUp();
        ASSERT_EQ(port_module_init(), 0);
    }
    void TearDown() override
    {
        port_module_exit();
        WriterTest::TearDown();
    }
    // The job on the channel, sending through the language's own sender
    // when it has one.
    void run_on(const Job& j, const PortChannel& ch)
    {
        plotter(j.keys);
        // All cases of a test share one plot_job(). A base left by the previous job would shift
        // the relative writers: from zero, mv(1, 2) gives R10,20.
        plot_job().output.rel_base_x = plot_job().output.rel_base_y = 0;
        plot_job().output.pen_down = 0;
        plot_job().settings.port = ch;
        ASSERT_EQ(port_open(&plot_job().settings.port, 20, 20), 0);
        plot_job().hooks.drv_send = row_hooks().drv_send ? row_hooks().drv_send : port_write;
        j.run(&ctx);
        // Closing comes before any comparison: it ends the connection the listener waits for, and
        // the file is read back only afterwards.
        port_close(&plot_job().settings.port);
    }
    static PortChannel closed(int kind)
    {
        PortChannel ch{};
        ch.kind = kind;
        // Zero is a valid descriptor, so an unopened channel is marked with -1.
        ch.handle = ch.answer_handle = -1;
        ch.flags = PORT_FLAG_NEVER_ASK;
        return ch;
    }
};

TEST_F(WriterChannels, AJobOfEveryFamilyArrivesByteExactOverTcp)
{
    for (const Job& j : jobs()) {
        SCOPED_TRACE(j.family);
        // A new listener for each job, so connection 0 holds that job's bytes alone.
        Listener device;
        PortChannel ch = closed(PORT_KIND_TCP);
        ch.ip_address = int32_t(0x7f000001);
        ch.ip_port = device.port;
        run_on(j, ch);
        ASSERT_TRUE(device.wait_ended(0));
        EXPECT_EQ(hex(device.data(0)), hex(j.bytes));
    }
}

TEST_F(WriterChannels, AJobOfEveryFamilyArrivesByteExactInAFile)
{
    for (const Job& j : jobs()) {
        SCOPED_TRACE(j.family);
        const std::string path = dir_ + "/job.plt";
        // The temporary stream closes at the end of this statement. The old text is 12 characters,
        // longer than a job such as U10,20 with its carriage return, so appending or leaving a
        // tail would show in the comparison.
        std::ofstream(path) << "an older job";
        PortChannel ch = closed(PORT_KIND_FILE);
        std::snprintf(ch.path, sizeof ch.path, "%s", path.c_str());
        run_on(j, ch);
        std::ifstream f(path, std::ios::binary);
        EXPECT_EQ(hex(std::string(std::istreambuf_iterator<char>(f), {})), hex(j.bytes));
    }
}

}  // namespace
