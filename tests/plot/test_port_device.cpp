// Port channels on device files: a named file, a FIFO as the parallel
// port, a pseudo-terminal as the USB printer-class device; the kinds that
// open nothing; the write loop's time-out, question and abort flag.
#include "portfixture.h"

#include "plot/driver.h"
#include "plot/portbuffer.h"
#include "plot/ports/portkind.h"
#include "../support/env_var.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <vector>

namespace {

class DevicePort : public PortTest {
  protected:
    // A FIFO standing in for /dev/lp0, with the test's end for reading.
    int parallel_fifo()
    {
        std::string base = dir_ + "/lp";
        if (mkfifo((base + "0").c_str(), 0600) != 0) return -1;
        os_port_set_device_base(OS_PORT_PARALLEL, base.c_str());
        return open((base + "0").c_str(), O_RDONLY | O_NONBLOCK);
    }
    // Fills the FIFO until it takes nothing more (one page of room).
    void fill(const std::string& fifo)
    {
        int w = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(w, 0);
        fcntl(w, F_SETPIPE_SZ, 4096);
        char block[512] = {};
        while (write(w, block, sizeof block) > 0) {}
        close(w);
    }
    // The USB printer-class device 1 as a link to the pseudo-terminal, and
    // a channel of the served sub-kind on it (not yet open).
    PortChannel usb_on(const Pty& pty)
    {
        std::string base = dir_ + "/usblp";
        EXPECT_EQ(symlink(pty.name.c_str(), (base + "1").c_str()), 0);
        os_port_set_device_base(OS_PORT_USB, base.c_str());
        PortChannel ch = channel(PORT_KIND_USB);
        ch.sub_kind = 1;
        ch.parallel_number = 1;
        return ch;
    }
};

TEST_F(DevicePort, FileTakes300BytesInOneWriteAndLosesItsOldTail)
{
    std::string path = dir_ + "/job.plt";
    std::ofstream(path) << std::string(500, 'o');
    PortChannel ch = channel(PORT_KIND_FILE);
    set_path(ch, path);
    ASSERT_EQ(port_open(&ch, 20, 450), 0);
    std::string data = pattern(300);
    long long calls0, bytes0, calls1, bytes1;
    bool counted = io_counts(calls0, bytes0);
    EXPECT_EQ(port_write(&ch, data.data(), 300), 300);
    if (counted && io_counts(calls1, bytes1)) {
        EXPECT_EQ(calls1 - calls0, 1);
        EXPECT_EQ(bytes1 - bytes0, 300);
    }
    port_close(&ch);
    EXPECT_EQ(read_file(path), data);
}

// A job's many short commands reach a file in a few large writes, all of
// them, in order; the close writes out the rest.
TEST_F(DevicePort, AJobsCommandsGoOutInLargeBlocks)
{
    const std::string path = dir_ + "/job.plt";
    PortChannel ch = channel(PORT_KIND_FILE);
    set_path(ch, path);
    ASSERT_EQ(port_open(&ch, 20, 450), 0);
    port_buffer_begin(&ch);
    std::string want;
    long long calls0, bytes0, calls1, bytes1;
    const bool counted = io_counts(calls0, bytes0);
    for (int i = 0; i < 50000; ++i) {
        char cmd[32];
        const int n = std::snprintf(cmd, sizeof cmd, ",%d,%d", i, -i);
        EXPECT_EQ(port_write(&ch, cmd, n), n);
        want.append(cmd, size_t(n));
    }
    port_close(&ch);
    if (counted && io_counts(calls1, bytes1)) {
        EXPECT_LE(calls1 - calls0, 10) << "large blocks for " << want.size() << " bytes";
        EXPECT_EQ(bytes1 - bytes0, (long long)want.size());
    }
    EXPECT_EQ(read_file(path), want);
}

// A buffered line holds the job's bytes until a block is full, the job
// waits on the device (a read, a pause) or the line closes; a serial line
// is never buffered: its bytes go as they are sent.
TEST_F(DevicePort, ABufferedLineSendsWhenTheJobWaits)
{
    const int reader = parallel_fifo();
    ASSERT_GE(reader, 0);
    PortChannel ch = channel(PORT_KIND_PARALLEL);
    ASSERT_EQ(port_open(&ch, 20, 450), 0);
    port_buffer_begin(&ch);
    EXPECT_EQ(port_write(&ch, "PA1,2;", 0), 6);
    EXPECT_EQ(drain(reader, 100), "") << "held";
    char byte = 0;
    EXPECT_EQ(port_read_byte(&ch, &byte), 0) << "a parallel port does not answer";
    EXPECT_EQ(drain(reader, 2000, 6), "PA1,2;") << "out before the job waits for an answer";
    EXPECT_EQ(port_write(&ch, "PU;", 0), 3);
    port_close(&ch);
    EXPECT_EQ(drain(reader, 2000, 3), "PU;") << "out at the close";
    close(reader);

    Pty pty;
    ASSERT_GE(pty.master, 0);
    PortChannel line = channel(PORT_KIND_SERIAL);
    set_path(line, pty.name);
    ASSERT_EQ(port_open(&line, 20, 450), 0);
    port_buffer_begin(&line);
    EXPECT_EQ(port_write(&line, "IN;", 0), 3);
    EXPECT_EQ(drain(pty.master, 2000, 3), "IN;") << "a serial line is written at once";
    port_close(&line);
}

TEST_F(DevicePort, ParallelWritesPiecesOf128)
{
    int reader = parallel_fifo();
    ASSERT_GE(reader, 0);
    PortChannel ch = channel(PORT_KIND_PARALLEL);
    ASSERT_EQ(port_open(&ch, 20, 450), 0);
    std::string data = pattern(300, 3);
    long long calls0, bytes0, calls1, bytes1;
    bool counted = io_counts(calls0, bytes0);
    // The total, not the count of the last piece (44).
    EXPECT_EQ(port_write(&ch, data.data(), 300), 300);
    if (counted && io_counts(calls1, bytes1)) {
        EXPECT_EQ(calls1 - calls0, 3);  // 128, 128 and 44
        EXPECT_EQ(bytes1 - bytes0, 300);
    }
    EXPECT_EQ(drain(reader, 1000, 300), data);
    port_close(&ch);
    close(reader);
}

TEST_F(DevicePort, MissingDevicesFailToOpen)
{
    os_port_set_device_base(OS_PORT_PARALLEL, (dir_ + "/nolp").c_str());
    PortChannel par = channel(PORT_KIND_PARALLEL);
    EXPECT_EQ(port_open(&par, 20, 450), PORT_ERR_OPEN);
    EXPECT_EQ(par.handle, -1);
    PortChannel file = channel(PORT_KIND_FILE);
    set_path(file, dir_ + "/missing/job.plt");
    EXPECT_EQ(port_open(&file, 20, 450), PORT_ERR_OPEN);
    PortChannel unnamed = channel(PORT_KIND_FILE);
    EXPECT_EQ(port_open(&unnamed, 20, 450), PORT_ERR_OPEN);
}

TEST_F(DevicePort, NoneOpensButEveryWriteFails)
{
    PortChannel ch = channel(PORT_KIND_NONE);
    EXPECT_EQ(port_open(&ch, 20, 450), 0);
    EXPECT_EQ(ch.handle, -1);
    EXPECT_EQ(port_write(&ch, "IN;", 0), PORT_ERR_CLOSED);
    EXPECT_EQ(port_write(&ch, "PU;", 0), PORT_ERR_CLOSED);
    char answer[PORT_ANSWER_MAX];
    EXPECT_EQ(port_read_line(&ch, answer), 0);
}

TEST_F(DevicePort, MissingQueueFailsToOpen)
{
    EnvVar server("CUPS_SERVER", "127.0.0.1:1");
    PortChannel ch = channel(PORT_KIND_QUEUE);
    set_path(ch, "Schneideplotter");
    EXPECT_EQ(port_open(&ch, 20, 450), PORT_ERR_OPEN);
    EXPECT_EQ(ch.handle, -1);
    EXPECT_EQ(ch.channel_object, nullptr);
    PortChannel unnamed = channel(PORT_KIND_QUEUE);
    EXPECT_EQ(port_open(&unnamed, 20, 450), PORT_ERR_OPEN);
}

TEST_F(DevicePort, TimeoutsFirstThenLater)
{
    std::string path = dir_ + "/t.plt";
    PortChannel ch = channel(PORT_KIND_FILE);
    set_path(ch, path);
    std::ofstream(path).flush();
    ASSERT_EQ(port_open(&ch, 20, 450), 0);
    EXPECT_EQ(ch.timeout, 2000);
    EXPECT_EQ(ch.later_timeout, 450);
    port_write(&ch, "IN;", 0);
    EXPECT_EQ(ch.timeout, 45000);
    port_write(&ch, "PU;", 0);
    EXPECT_EQ(ch.timeout, 45000);
    // Every open starts with the first time-out again.
    ASSERT_EQ(port_open(&ch, 5, 30), 0);
    EXPECT_EQ(ch.timeout, 500);
    port_write(&ch, "IN;", 0);
    EXPECT_EQ(ch.timeout, 3000);
}

TEST_F(DevicePort, StalledDeviceAsksAndGivingUpAbortsTheJob)
{
    int reader = parallel_fifo();
    ASSERT_GE(reader, 0);
    fill(dir_ + "/lp0");
    PortChannel ch = channel(PORT_KIND_PARALLEL);
    ASSERT_EQ(port_open(&ch, 1, 1), 0);
    xvt_headless_push_answer(2);
    EXPECT_EQ(port_write(&ch, pattern(300).data(), 300), 0);
    EXPECT_EQ(questions(), 1);
    EXPECT_EQ(ch.handle, -1);
    EXPECT_EQ(plot_job().output.plot_abort, 1);
    EXPECT_EQ(plot_job().params.aborted, 1);
    close(reader);
}

TEST_F(DevicePort, NeverAskKeepsTryingUntilDataMoves)
{
    int reader = parallel_fifo();
    ASSERT_GE(reader, 0);
    fill(dir_ + "/lp0");
    PortChannel ch = channel(PORT_KIND_PARALLEL, PORT_FLAG_NEVER_ASK);
    ASSERT_EQ(port_open(&ch, 1, 1), 0);
    std::string got;
    std::thread plotter([&] {
        sleep_ms(500);  // five time-outs pass before the device reads
        got = drain(reader, 5000, 4096 + 300);
    });
    std::string data = pattern(300);
    EXPECT_EQ(port_write(&ch, data.data(), 300), 300);
    plotter.join();
    EXPECT_EQ(questions(), 0);
    EXPECT_EQ(got.substr(4096), data);
    close(reader);
}

// A window whose user event comes back on every round of the events until
// the fifth, which sets the abort flag: the user's stop during a wait.
int s_rounds = 0;
long stop_on_fifth(WINDOW win, EVENT* ep)
{
    if (ep->type == E_USER) {
        if (++s_rounds == 5)
            plot_job().output.plot_abort = 1;
        else
            xvt_win_post_event(win, ep);
    }
    return 0;
}

TEST_F(DevicePort, NeverAskEndsWhenTheJobIsAborted)
{
    int reader = parallel_fifo();
    ASSERT_GE(reader, 0);
    fill(dir_ + "/lp0");
    PortChannel ch = channel(PORT_KIND_PARALLEL, PORT_FLAG_NEVER_ASK);
    ASSERT_EQ(port_open(&ch, 1, 1), 0);
    RCT r{0, 0, 100, 100};
    WINDOW win = xvt_win_create(W_DOC, &r, "stop", 0, NULL_WIN, WSF_NONE, EM_ALL, stop_on_fifth, 0);
    ASSERT_NE(win, NULL_WIN);
    s_rounds = 0;
    EVENT ev{};
    ev.type = E_USER;
    xvt_win_post_event(win, &ev);
    EXPECT_EQ(port_write(&ch, "PU0,0;", 0), 0);
    EXPECT_EQ(s_rounds, 5);
    EXPECT_EQ(questions(), 0);
    EXPECT_GE(ch.handle, 0);  // the job runner closes it
    xvt_vobj_destroy(win);
    close(reader);
}

TEST_F(DevicePort, AbortedJobWritesNothing)
{
    std::string path = dir_ + "/a.plt";
    std::ofstream(path).flush();
    PortChannel ch = channel(PORT_KIND_FILE);
    set_path(ch, path);
    ASSERT_EQ(port_open(&ch, 20, 450), 0);
    plot_job().output.plot_abort = 1;
    EXPECT_EQ(port_write(&ch, "PU0,0;", 0), 0);  // not 1: nothing was written
    port_close(&ch);
    EXPECT_EQ(read_file(path), "");
}

TEST_F(DevicePort, UsbCommandsAndAnswers)
{
    Pty pty;
    ASSERT_GE(pty.master, 0);
    termios raw{};
    tcgetattr(pty.slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(pty.slave, TCSANOW, &raw);
    PortChannel ch = usb_on(pty);
    ASSERT_EQ(port_open(&ch, 20, 450), 0);
    EXPECT_GE(ch.answer_handle, 0);
    std::string data = pattern(600, 5);
    long long calls0, bytes0, calls1, bytes1;
    bool counted = io_counts(calls0, bytes0);
    EXPECT_EQ(port_write(&ch, data.data(), 600), 600);
    if (counted && io_counts(calls1, bytes1)) {
        EXPECT_EQ(calls1 - calls0, 3);  // 256, 256, 88
    }
    EXPECT_EQ(drain(pty.master, 2000, 600), data);

    pty.say("12,");
    std::thread plotter([&] {
        sleep_ms(100);
        pty.say("34\r");
    });
    char answer[PORT_ANSWER_MAX];
    EXPECT_EQ(port_read_line(&ch, answer), 1);
    plotter.join();
    EXPECT_STREQ(answer, "12,34\r");

    ch.sub_kind = 0;
    EXPECT_EQ(port_write(&ch, "IN;", 0), PORT_ERR_USB_KIND);
    ch.sub_kind = 1;
    port_close(&ch);
    EXPECT_EQ(ch.handle, -1);
    EXPECT_EQ(ch.answer_handle, -1);

    // Another sub-kind opens nothing.
    PortChannel other = channel(PORT_KIND_USB);
    other.parallel_number = 1;
    EXPECT_EQ(port_open(&other, 20, 450), 0);
    EXPECT_EQ(port_write(&other, "IN;", 0), PORT_ERR_CLOSED);
    os_port_set_device_base(OS_PORT_USB, (dir_ + "/none").c_str());
    EXPECT_EQ(port_open(&ch, 20, 450), PORT_ERR_USB_COMMANDS);
}

// A program started while a job runs must not hold the plotter: a child
// started the plain way (as any library starts its helpers) finds neither
// descriptor of the USB port among its own.
TEST_F(DevicePort, UsbDescriptorsStayWithTheProgram)
{
    Pty pty;
    ASSERT_GE(pty.master, 0);
    // The test's own ends are none of the port's business.
    fcntl(pty.master, F_SETFD, FD_CLOEXEC);
    fcntl(pty.slave, F_SETFD, FD_CLOEXEC);
    PortChannel ch = usb_on(pty);
    ASSERT_EQ(port_open(&ch, 20, 450), 0);
    ASSERT_GE(ch.answer_handle, 0);
    const std::string out = dir_ + "/fds.txt";
    std::string script = "ls -l /proc/$$/fd/ > '" + out + "'";
    char sh[] = "/bin/sh", c[] = "-c";
    char* argv[] = {sh, c, script.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const std::string listing = read_file(out);
    EXPECT_NE(listing.find("fds.txt"), std::string::npos) << listing;
    EXPECT_EQ(listing.find(pty.name), std::string::npos) << listing;
    port_close(&ch);
}

TEST_F(DevicePort, KindsTheDeviceCanAnswer)
{
    struct Case {
        int kind, sub;
        bool can;
    } cases[] = {{PORT_KIND_SERIAL, 0, true}, {PORT_KIND_PARALLEL, 0, false}, {PORT_KIND_QUEUE, 0, false},
                 {PORT_KIND_FILE, 0, false},  {PORT_KIND_NONE, 0, false},     {PORT_KIND_TCP, 0, false},
                 {PORT_KIND_USB, 1, true},    {PORT_KIND_USB, 0, false}};
    for (const Case& c : cases) {
        PortChannel ch = channel(c.kind);
        ch.sub_kind = c.sub;
        EXPECT_EQ(port_can_read(&ch), c.can) << c.kind << "/" << c.sub;
        // Every kind has exactly one class in the list.
        const PortKindClass* cls = port_kind_class(c.kind);
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(cls->kind, c.kind);
    }
    EXPECT_EQ(port_kind_class(7), nullptr);
    PortChannel unknown = channel(7);
    EXPECT_EQ(port_open(&unknown, 20, 450), 0);  // opens nothing
    EXPECT_EQ(port_write(&unknown, "IN;", 0), PORT_ERR_CLOSED);
}

int s_abort_calls = 0;
int count_abort(DocContext*)
{
    ++s_abort_calls;
    return 1;
}

TEST_F(DevicePort, AskAbortClosesAfterTheDriversAbort)
{
    std::string path = dir_ + "/b.plt";
    std::ofstream(path).flush();
    PortChannel ch = channel(PORT_KIND_FILE);
    set_path(ch, path);
    ASSERT_EQ(port_open(&ch, 20, 450), 0);
    s_abort_calls = 0;
    plot_job().hooks.drv_job_abort = count_abort;
    xvt_headless_push_answer(1);
    port_ask_abort(&ch, nullptr);
    plot_job().hooks.drv_job_abort = nullptr;
    const XvtShown& shown = xvt_headless_shown().back();
    EXPECT_EQ(shown.text, "Wollen Sie die Ausgabe wirklich abbrechen ?");
    EXPECT_EQ(shown.buttons[0], "OK");
    EXPECT_EQ(s_abort_calls, 1);
    EXPECT_EQ(ch.handle, -1);
    // A closed channel is not aborted again.
    port_abort_close(&ch, nullptr);
    EXPECT_EQ(s_abort_calls, 1);
}

TEST_F(DevicePort, ZeroFilledChannelNeverClosesTheStandardStreams)
{
    PortChannel zero{};  // handle 0 looks open
    zero.kind = PORT_KIND_FILE;
    port_close(&zero);
    EXPECT_EQ(zero.handle, -1);
    EXPECT_NE(fcntl(0, F_GETFD), -1);
}

}  // namespace
