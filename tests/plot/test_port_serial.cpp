// Serial port channels against a pseudo-terminal: the line settings read
// back from the slave, XON/XOFF holding the output, answers, time-outs and
// the transfer question.
#include "portfixture.h"

#include <sys/stat.h>

namespace {

class SerialPort : public PortTest {
  protected:
    void SetUp() override
    {
        PortTest::SetUp();
        ASSERT_GE(pty_.master, 0);
    }
    PortChannel serial(int32_t flags = 0)
    {
        PortChannel ch = channel(PORT_KIND_SERIAL, flags);
        set_path(ch, pty_.name);
        return ch;
    }
    Pty pty_;
};

TEST_F(SerialPort, LineSettingsReachTheDevice)
{
    struct Case {
        int baud, data, stop, parity, hard, line;
        long rate;
        bool cstopb, crtscts, xonxoff;
    } cases[] = {
        {8, 3, 0, 0, 0, 0, 9600, false, false, true},    {0, 0, 2, 1, 1, 1, 300, true, true, false},
        {11, 2, 1, 2, 1, 0, 56000, true, false, false},  // DSR: polled, no CRTSCTS
        {12, 1, 0, 0, 0, 0, 128000, false, false, true}, {3, 3, 0, 0, 0, 0, 1800, false, false, true},
    };
    for (const Case& c : cases) {
        PortChannel ch = serial();
        ch.baud_index = c.baud;
        ch.data_bits_index = c.data;
        ch.stop_bits_index = c.stop;
        ch.parity_index = c.parity;
        ch.hard_handshake = int16_t(c.hard);
        ch.handshake_line = c.line;
        ch.xon_char = 0x05;
        ch.xoff_char = 0x06;
        ASSERT_EQ(port_open(&ch, 20, 450), 0) << c.baud;
        termios t{};
        ASSERT_EQ(tcgetattr(pty_.slave, &t), 0);
        EXPECT_EQ(os_serial_get_baud(pty_.slave), c.rate);
        // The kernel's pty keeps eight data bits without parity whatever
        // it is told (a UART takes the size and parity bits as they are).
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.cstopb) << c.baud;
        EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.crtscts) << c.baud;
        EXPECT_EQ((t.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF), c.xonxoff) << c.baud;
        EXPECT_EQ(t.c_iflag & INPCK, 0u);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);  // raw: bytes pass unchanged
        if (c.xonxoff) {
            EXPECT_EQ(t.c_cc[VSTART], 0x05);
            EXPECT_EQ(t.c_cc[VSTOP], 0x06);
        }
        port_close(&ch);
        EXPECT_EQ(ch.handle, -1);
    }
}

TEST_F(SerialPort, DeviceComesFromTheTableOrThePath)
{
    // The table's name for port 2, pointed at the pty through a link.
    std::string base = dir_ + "/ttyS";
    ASSERT_EQ(symlink(pty_.name.c_str(), (base + "2").c_str()), 0);
    os_port_set_device_base(OS_PORT_SERIAL, base.c_str());
    PortChannel ch = channel(PORT_KIND_SERIAL);
    ch.port_number = 2;
    ASSERT_EQ(port_open(&ch, 20, 450), 0);
    EXPECT_EQ(port_write(&ch, "IN;", 0), 3);
    EXPECT_EQ(drain(pty_.master, 1000, 3), "IN;");
    port_close(&ch);

    // A path outside /dev (a file name left from a file port) is not taken.
    set_path(ch, dir_ + "/plot.plt");
    ch.port_number = 5;
    EXPECT_EQ(port_open(&ch, 20, 450), PORT_ERR_OPEN);
    EXPECT_EQ(ch.handle, -1);
    ch.port_number = 2;
    ch.baud_index = 13;  // outside the rate table
    EXPECT_EQ(port_open(&ch, 20, 450), PORT_ERR_STATE);
    EXPECT_EQ(ch.handle, -1);
}

TEST_F(SerialPort, XoffHoldsTheOutputUntilXon)
{
    PortChannel ch = serial(PORT_FLAG_NEVER_ASK);
    ASSERT_EQ(port_open(&ch, 1, 1), 0);
    pty_.say("\x13");
    sleep_ms(100);
    std::string data = pattern(5000);
    std::string before, after;
    std::thread plotter([&] {
        before = drain(pty_.master, 400);
        pty_.say("\x11");
        after = drain(pty_.master, 5000, data.size());
    });
    // With flag 0x20 the held line never raises the question.
    EXPECT_EQ(port_write(&ch, data.data(), int32_t(data.size())), int(data.size()));
    plotter.join();
    EXPECT_EQ(before, "");
    EXPECT_EQ(after, data);  // every byte, in order
    EXPECT_EQ(questions(), 0);
}

TEST_F(SerialPort, GivingUpAHeldLineClosesAndAbortsTheJob)
{
    PortChannel ch = serial();
    ASSERT_EQ(port_open(&ch, 1, 1), 0);
    pty_.say("\x13");
    sleep_ms(100);
    xvt_headless_push_answer(1);  // "Weitermachen": the clock starts anew
    xvt_headless_push_answer(2);  // "Unterbrechen"
    long long start = now_ms();
    EXPECT_EQ(port_write(&ch, "PU0,0;", 0), 0);
    EXPECT_GE(now_ms() - start, 200);
    EXPECT_EQ(questions(), 2);
    EXPECT_EQ(ch.handle, -1);
    EXPECT_EQ(plot_job().output.plot_abort, 1);
    EXPECT_EQ(plot_job().params.aborted, 1);
    EXPECT_EQ(port_write(&ch, "PU0,0;", 0), PORT_ERR_CLOSED);
    // Closing the closed channel clears the abort flag.
    port_close(&ch);
    EXPECT_EQ(plot_job().output.plot_abort, 0);
}

TEST_F(SerialPort, FirstAnswerTwoSecondsThenTheLaterTimeout)
{
    PortChannel ch = serial();
    ASSERT_EQ(port_open(&ch, 20, 450), 0);
    EXPECT_EQ(ch.timeout, 2000);
    EXPECT_EQ(port_write(&ch, "OH;", 0), 3);
    EXPECT_EQ(ch.timeout, 45000);  // after the first transfer
    EXPECT_EQ(drain(pty_.master, 1000, 3), "OH;");

    // No answer: the question comes after 2 s, not 45 s.
    xvt_headless_push_answer(2);
    char answer[PORT_ANSWER_MAX];
    long long start = now_ms();
    EXPECT_EQ(port_read_line(&ch, answer), 0);
    long long waited = now_ms() - start;
    EXPECT_GE(waited, 2000);
    EXPECT_LT(waited, 10000);
    EXPECT_EQ(questions(), 1);
    EXPECT_STREQ(answer, "");
    EXPECT_EQ(ch.timeout, 45000);

    // The next answer is read at once, up to and with its carriage return.
    pty_.say("0,0,10000,7000\r");
    EXPECT_EQ(port_read_line(&ch, answer), 1);
    EXPECT_STREQ(answer, "0,0,10000,7000\r");
}

TEST_F(SerialPort, SlowFirstAnswerMayTakeLongerThanTwoSeconds)
{
    PortChannel ch = serial(PORT_FLAG_SLOW_ANSWER);
    ASSERT_EQ(port_open(&ch, 20, 450), 0);
    std::thread plotter([&] {
        sleep_ms(2500);
        pty_.say("1,2,3,4\r");
    });
    char answer[PORT_ANSWER_MAX];
    EXPECT_EQ(port_read_line(&ch, answer), 1);
    plotter.join();
    EXPECT_STREQ(answer, "1,2,3,4\r");
    EXPECT_EQ(questions(), 0);
}

// A device that stays silent: a channel that asks gives the answer a whole
// time-out again when the user goes on ("Weitermachen", then
// "Unterbrechen": two time-outs, two questions); a channel that never asks
// ends the read after one time-out without a question (the answers pushed
// for questions that must not come would still end a read that asked).
TEST_F(SerialPort, ASilentDeviceGetsWholeTimeoutsAndOnlyTheQuestionsItsChannelAsks)
{
    struct Case {
        const char* what;
        int32_t flags;
        long long at_least_ms;
        int questions;
    };
    const Case cases[] = {
        {"asking, going on once", PORT_FLAG_KEEP_TIMEOUT, 600, 2},
        {"never asking", PORT_FLAG_KEEP_TIMEOUT | PORT_FLAG_NEVER_ASK, 300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PortChannel ch = serial(c.flags);
        ASSERT_EQ(port_open(&ch, 3, 3), 0);
        xvt_headless_push_answer(1);
        xvt_headless_push_answer(2);
        const int asked = questions();
        char answer[PORT_ANSWER_MAX];
        const long long start = now_ms();
        EXPECT_EQ(port_read_line(&ch, answer), 0);
        EXPECT_GE(now_ms() - start, c.at_least_ms);
        EXPECT_EQ(questions() - asked, c.questions);
        EXPECT_EQ(ch.timeout, 300);  // flag 0x200 keeps it
        EXPECT_STREQ(answer, "");
        port_close(&ch);
    }
}

TEST_F(SerialPort, LongAnswerIsCutAndTheNextOneStartsClean)
{
    PortChannel ch = serial(PORT_FLAG_KEEP_TIMEOUT);
    ASSERT_EQ(port_open(&ch, 10, 10), 0);
    pty_.say(std::string(400, 'A') + "\rOK\r");
    char answer[PORT_ANSWER_MAX + 8];
    std::memset(answer, 'x', sizeof answer);
    EXPECT_EQ(port_read_line(&ch, answer), 1);
    EXPECT_EQ(std::string(answer), std::string(PORT_ANSWER_MAX - 1, 'A'));
    EXPECT_EQ(answer[PORT_ANSWER_MAX], 'x');  // nothing written past the buffer
    EXPECT_EQ(port_read_line(&ch, answer), 1);
    EXPECT_STREQ(answer, "OK\r");
}

TEST_F(SerialPort, BytesPurgeAndReadTimeout)
{
    PortChannel ch = serial();
    ASSERT_EQ(port_open(&ch, 2, 2), 0);
    char b = 0;
    pty_.say("Z");
    EXPECT_EQ(port_read_byte(&ch, &b), 1);
    EXPECT_EQ(b, 'Z');

    pty_.say("junk");
    sleep_ms(100);
    port_purge_input(&ch);
    long long start = now_ms();
    EXPECT_EQ(port_read_byte(&ch, &b), 0);  // the junk is gone; the time-out ends the wait
    EXPECT_GE(now_ms() - start, 200);
    EXPECT_EQ(questions(), 0);  // without a question

    EXPECT_EQ(port_write_byte(&ch, 0x1b), 1);
    EXPECT_EQ(drain(pty_.master, 1000, 1), "\x1b");
}

TEST_F(SerialPort, DsrHandshakeOnADeviceWithoutModemLinesStillWrites)
{
    PortChannel ch = serial();
    ch.hard_handshake = 1;
    ch.handshake_line = 0;
    ASSERT_EQ(port_open(&ch, 10, 10), 0);
    EXPECT_EQ(port_write(&ch, "SP1;", 0), 4);
    EXPECT_EQ(drain(pty_.master, 1000, 4), "SP1;");
}

}  // namespace
