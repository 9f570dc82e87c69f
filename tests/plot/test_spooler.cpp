// The serial output spooler on the headless clock: pieces and periods of
// the speed steps, the percentage (also of files over 21 MB), pause and
// resume, the end of a transfer, and a serial line held by XOFF.
#include "portfixture.h"

#include "platform/toolkit/res.h"
#include "plot/ports/spooler.h"
#include "plot/sendfile.h"

#include <vector>

namespace {

// The fixture owns the transfer state and lends it to the global send job. The output channel is a
// plain file, so what was sent can be read back, and ticks happen only when a test advances the
// headless clock.
class Spooler : public PortTest {
  protected:
    void SetUp() override
    {
        PortTest::SetUp();
        sendfile_job().finished = 0;
        state_ = SendFileState{};
        // No source file is open by default; only the refill test supplies a descriptor.
        state_.file = -1;
        sendfile_job().state = &state_;
        out_ = dir_ + "/send.plt";
        std::ofstream(out_).flush();
        PortChannel& ch = port_channel(PORT_CHANNEL_SENDER);
        ch = channel(PORT_KIND_FILE, PORT_FLAG_NEVER_ASK);
        set_path(ch, out_);
        ASSERT_EQ(port_open(&ch, 20, 450), 0);
    }
    void TearDown() override
    {
        // The timer goes first, because its ticks work on the state that the next line takes away
        // from the job.
        send_timer_stop();
        sendfile_job().state = nullptr;
        if (sendfile_job().dialog) xvt_vobj_destroy(sendfile_job().dialog);
        sendfile_job().dialog = NULL_WIN;
        PortTest::TearDown();
    }
    // A whole file of n bytes in the buffer, at a speed step.
    void load(int32_t n, int32_t speed, int32_t file_size = -1)
    {
        data_ = pattern(size_t(n));
        // The state holds a bare pointer into data_, so data_ must not be resized or reassigned
        // while a transfer runs.
        state_.buffer = data_.data();
        state_.buf_len = n;
        state_.buf_pos = 0;
        state_.file_size = file_size < 0 ? n : file_size;
        state_.left = n;
        state_.speed = speed;
        state_.show_progress = 1;
    }
    long sent() { return long(read_file(out_).size()); }

    SendFileState state_{};
    std::string data_, out_;
};

TEST_F(Spooler, ThousandBytesAtTheFastStep)
{
    std::string err;
    ASSERT_TRUE(res_parse("dialog 7160 modeless 10 10 200 60 \"Datei senden\"\n"
                          "  text 4 8 8 100 12 \"\"\n"
                          "end\n",
                          "spooler test", err))
        << err;
    sendfile_job().dialog = xvt_dlg_create_res(
        WD_MODELESS, 7160, EM_ALL, [](WINDOW, EVENT*) -> long { return 0; }, 0);
    ASSERT_NE(sendfile_job().dialog, NULL_WIN);
    load(1000, 2);
    send_timer_start();
    // One millisecond short of the first period. The later steps of 100 then check at 199, 299 and
    // so on, each just after one more tick.
    xvt_headless_advance(99);
    EXPECT_EQ(sent(), 0);
    struct Tick {
        long bytes;
        // The percentage is cut, not rounded: 256 of 1000 gives 25.6 and shows 25, 768 shows 76.
        // The last piece is only 232 bytes.
        int percent;
    } ticks[] = {{256, 25}, {512, 51}, {768, 76}, {1000, 100}};
    for (const Tick& t : ticks) {
        xvt_headless_advance(100);
        EXPECT_EQ(sent(), t.bytes);
        EXPECT_EQ(state_.percent, t.percent);
        char text[16] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(sendfile_job().dialog, 4), text, sizeof text);
        EXPECT_EQ(std::string(text), std::to_string(t.percent));
        EXPECT_EQ(sendfile_job().finished, 0);
    }
    EXPECT_EQ(state_.left, 0);
    xvt_headless_advance(100);  // the tick after the last byte ends the transfer
    EXPECT_EQ(sendfile_job().finished, 1);
    EXPECT_EQ(read_file(out_), data_);
}

TEST_F(Spooler, SpeedStepsSetPieceAndPeriod)
{
    // Each step doubles the rate: 128 bytes per 200 ms is 640 bytes a second, then 1280, then
    // 2560.
    struct Case {
        int32_t speed;
        long period, bytes;
    } cases[] = {{0, 200, 128}, {1, 150, 192}, {2, 100, 256}};
    for (const Case& c : cases) {
        ASSERT_EQ(port_open(&port_channel(PORT_CHANNEL_SENDER), 20, 450), 0);  // empties the file
        load(2000, c.speed);
        send_timer_start();
        xvt_headless_advance(c.period - 1);
        EXPECT_EQ(sent(), 0) << c.speed;
        xvt_headless_advance(1);
        EXPECT_EQ(sent(), c.bytes) << c.speed;
        xvt_headless_advance(c.period);
        EXPECT_EQ(sent(), 2 * c.bytes) << c.speed;
        send_timer_stop();
        // An id of -1 means that no timer runs; the long advance that follows confirms that no
        // late tick still sends.
        EXPECT_EQ(sendfile_job().timer_id, -1);
        xvt_headless_advance(1000);
        EXPECT_EQ(sent(), 2 * c.bytes) << c.speed;
    }
}

TEST_F(Spooler, PercentageOfAFileOver21Megabytes)
{
    // The last 1000 bytes of a 30 MB file: 32-bit arithmetic would
    // overflow at (size - left) x 100.
    load(1000, 2, 30000000);
    // One tick sends 256 bytes and leaves 744, so the product is 29999256 x 100 = 2999925600,
    // above the signed 32-bit limit of 2147483647. The quotient is 99.99, cut to 99.
    state_.left = 1000;
    send_timer_start();
    xvt_headless_advance(100);
    EXPECT_EQ(state_.percent, 99);
    for (int i = 0; i < 3; ++i) xvt_headless_advance(100);
    EXPECT_EQ(state_.percent, 100);
}

TEST_F(Spooler, PauseAndResume)
{
    load(1000, 2);
    send_timer_start();
    xvt_headless_advance(100);
    EXPECT_EQ(send_pause(), 1);
    EXPECT_EQ(state_.paused, 1);
    // Ten periods pass here; without the pause the whole buffer would have gone out.
    xvt_headless_advance(1000);
    EXPECT_EQ(sent(), 256);
    EXPECT_EQ(send_resume(), 1);
    EXPECT_EQ(state_.paused, 0);
    EXPECT_EQ(send_resume(), 0);  // nothing paused
    xvt_headless_advance(100);
    EXPECT_EQ(sent(), 512);
}

TEST_F(Spooler, UsedUpBufferAsksTheSenderForMore)
{
    // 700 bytes of a file: the first 300 in the buffer, the rest read by
    // the file sender's refill when the buffer is used up.
    const std::string whole = pattern(700, 3), path = dir_ + "/whole.plt";
    std::ofstream(path, std::ios::binary) << whole;
    load(300, 2, 700);
    // The replacement has the same length as the old content, so the buffer pointer set by load()
    // stays valid.
    data_.replace(0, 300, whole, 0, 300);
    // load() set this to the 300 buffered bytes, but it has to count the whole file.
    state_.left = 700;
    state_.file = open(path.c_str(), O_RDONLY);
    ASSERT_GE(state_.file, 0);
    // The first 300 bytes are already in the buffer, so the refill must start reading after them.
    ASSERT_EQ(lseek(state_.file, 300, SEEK_SET), 300);
    send_timer_start();
    xvt_headless_advance(200);
    EXPECT_EQ(sent(), 300);
    xvt_headless_advance(100);  // the refill: 300 more in the buffer
    // The refill takes a tick of its own and sends nothing: 300 of 700 bytes is still 42 percent.
    EXPECT_EQ(state_.buf_pos, 0);
    EXPECT_EQ(state_.percent, 42);
    // The five ticks send 256 and 44 bytes, refill the last 100, send them, and end the transfer.
    for (int i = 0; i < 5; ++i) xvt_headless_advance(100);
    EXPECT_EQ(read_file(out_), whole);
    EXPECT_EQ(sendfile_job().finished, 1);
    close(state_.file);
    state_.file = -1;
}

TEST_F(Spooler, HeldSerialLineLetsTicksPass)
{
    Pty pty;
    ASSERT_GE(pty.master, 0);
    PortChannel& ch = port_channel(PORT_CHANNEL_SENDER);
    // The file opened by SetUp must be closed before the channel record is overwritten.
    port_close(&ch);
    ch = channel(PORT_KIND_SERIAL, PORT_FLAG_NEVER_ASK);
    set_path(ch, pty.name);
    ASSERT_EQ(port_open(&ch, 20, 450), 0);
    pty.say("\x13");
    // The terminal works in real time, outside the headless clock, so the XOFF byte needs a real
    // wait to take effect.
    sleep_ms(100);
    load(1000, 2);
    send_timer_start();
    for (int i = 0; i < 3; ++i) xvt_headless_advance(100);
    // A held line must not use up the buffer, or bytes would be missing after XON. The four ticks
    // after the release then send 3 x 256 + 232 = 1000 bytes.
    EXPECT_EQ(state_.buf_pos, 0);
    EXPECT_EQ(drain(pty.master, 100), "");
    pty.say("\x11");
    sleep_ms(100);
    for (int i = 0; i < 4; ++i) xvt_headless_advance(100);
    EXPECT_EQ(state_.buf_pos, 1000);
    EXPECT_EQ(drain(pty.master, 2000, 1000), data_);
}

}  // namespace
