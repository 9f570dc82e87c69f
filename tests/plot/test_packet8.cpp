// The eight-byte packet writer: packets and checksums byte for byte, the
// mantissa form, curve runs, short texts filled up, and a device on a
// pseudo-terminal that asks for repeats.
#include "platform/toolkit/headless.h"
#include "plot/drivers/drvclass.h"
#include "plot/drivers/packet8.h"
#include "pty_device.h"
#include "writer_fixture.h"

namespace {

// Ten units a millimetre: move(1, 2) reaches the device as 10 and 20.
const char* const LANG10 = "CMDLANGUAGE=10\nRESOLUTION=10\nOPTIONS=1\n";

// Nine bytes as they travel on the line: the eight of the packet, then the checksum. The checksum
// is given by the caller and not computed here, so the tests compare with fixed numbers.
std::string packet(std::initializer_list<int> eight, int checksum)
{
    std::string s = WriterTest::raw(eight);
    s.push_back(char(checksum));
    return s;
}

// Tests that need the device call open_on, which replaces the fixture's captured output by the
// real sender; the others read their packets with take().
class Packet8 : public WriterTest {
  protected:
    void SetUp() override
    {
        WriterTest::SetUp();
        ASSERT_EQ(port_module_init(), 0);
    }
    void TearDown() override
    {
        // The tests leave the port open, also when an assertion ends them early, so it is closed
        // here while the port module still exists.
        if (plot_job().settings.port.handle >= 0) port_close(&plot_job().settings.port);
        port_module_exit();
        plot_job().output.plot_abort = 0;
        WriterTest::TearDown();
    }
    // The plotter on the device's port, sending through its packet sender.
    void open_on(PtyDevice& device)
    {
        plotter(LANG10, 600, 500);
        plot_job().settings.port = device.channel();
        plot_job().settings.port.flags = PORT_FLAG_NEVER_ASK;
        ASSERT_EQ(port_open(&plot_job().settings.port, 20, 20), 0);
        // This sender adds the checksum and handles the device's answers. It is set after
        // plotter(), which prepares the job first.
        plot_job().hooks.drv_send = drv_find_language(10, nullptr)->hooks.drv_send;
        plot_job().output.plot_abort = 0;
    }
    // The device takes its bytes in its own time, so this polls for up to 200 times 10 ms, two
    // seconds, until the wanted length is there. When time runs out it returns what has come, and
    // the caller's comparison shows what is absent.
    static std::string received(PtyDevice& device, size_t want)
    {
        for (int i = 0; i < 200 && device.received().size() < want; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return device.received();
    }
};

// The checksum is the low byte of the sum: 0x53 + 7 * 0xAA = 1273 = 0x4F9 gives 0xF9. With the
// second argument true a byte above 127 is negated, 256 - 249 = 7, while 0x47 + 1 = 0x48 stays.
TEST_F(Packet8, ChecksumsAndMantissas)
{
    const uint8_t s[PACKET8_SIZE] = {'S', 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(packet8_checksum(s, false), 0xF9);
    EXPECT_EQ(packet8_checksum(s, true), 0x07);
    const uint8_t small[PACKET8_SIZE] = {'G', 1};
    EXPECT_EQ(packet8_checksum(small, true), 0x48) << "sums up to 127 stay as they are";
    struct Case {
        double v;
        int16_t m;
        int8_t e;
    };
    // A value is m * 2^e with the mantissa filled to 15 bits: 1.0 is 16384 * 2^-14 and -3 is
    // -24576 * 2^-13. Zero has no such form and takes the exponent -127.
    for (const Case& c : {Case{1.0, 16384, -14}, Case{65536, 16384, 2}, Case{0, 0, -127}, Case{-3, -24576, -13},
                          Case{32767, 32767, 0}}) {
        int16_t m = 0;
        int8_t e = 0;
        packet8_mantissa(c.v, &m, &e);
        EXPECT_EQ(m, c.m) << c.v;
        EXPECT_EQ(e, c.e) << c.v;
    }
    uint8_t p[PACKET8_SIZE];
    // x fills four bytes and y three, low byte first. The function itself does not check the
    // range: of 0x123456789 the low 24 bits, 0x456789, remain.
    packet8_int('G', -2, 0x123456789, p);
    EXPECT_EQ(hex(std::string(reinterpret_cast<char*>(p), 8)),
              hex(raw({'G', 0xFE, 0xFF, 0xFF, 0xFF, 0x89, 0x67, 0x45})));
    // Each number takes its mantissa, low byte first, and then its exponent: 16384 = 0x4000 gives
    // 00 40 with F2 for -14, and -24576 = 0xA000 gives 00 A0 with F3 for -13. The byte between the
    // two numbers is zero.
    packet8_float('L', 1.0, -3, p);
    EXPECT_EQ(hex(std::string(reinterpret_cast<char*>(p), 8)), hex(raw({'L', 0x00, 0x40, 0xF2, 0, 0x00, 0xA0, 0xF3})));
}

// The T packet carries the height in its y field: 500 mm are 5000 units, 0x1388, sent as 88 13.
// The last G is the feed of 3 mm, x = 30. Both G packets end in 0x65 because 10 + 20 and 30 add
// the same to the letter.
TEST_F(Packet8, AJobGoesOutAsPacketsToTheDevice)
{
    // This device reads and never answers, so no packet is asked for again.
    PtyDevice device([](std::string&) { return std::string(); });
    open_on(device);
    plot_job().settings.height = 500;
    const std::string file = dir_ + "/init.txt";
    std::FILE* f = std::fopen(file.c_str(), "wb");
    std::fputs("AB", f);
    std::fclose(f);
    ASSERT_TRUE(xvt_fsys_convert_str_to_dir(dir_.c_str(), &plot_job().params.initfile.dir));
    std::snprintf(plot_job().params.initfile.name, sizeof plot_job().params.initfile.name, "%s", "init.txt");
    plot_job().params.initfile_on = 1;
    plot_job().settings.speed = plot_job().settings.accel = 3;
    ASSERT_EQ(plot_job().hooks.drv_job_init(&ctx), 1);
    move(1, 2);
    EXPECT_EQ(row_hooks().drv_segment_end(&ctx, 0, 0, 3), 1);
    const std::string want = packet({'T', 0, 0, 0, 0, 0x88, 0x13, 0}, 0xEF) +
                             packet({'U', 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0}, 0xD1) +
                             packet({'A', 0, 0, 0, 0, 0, 0, 0}, 0x41) + packet({'B', 0, 0, 0, 0, 0, 0, 0}, 0x42) +
                             packet({'G', 10, 0, 0, 0, 20, 0, 0}, 0x65) + packet({'G', 30, 0, 0, 0, 0, 0, 0}, 0x65) +
                             packet({'S', 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}, 0xF9);
    EXPECT_EQ(hex(received(device, want.size())), hex(want))
        << "the INIT file once, after T and U, each byte a packet filled up with zeros";
    // The switch belongs to the job, and left on it would make a later job look for an INIT file.
    plot_job().params.initfile_on = 0;
}

// The answer is met when the second packet has sent its first byte. The expected stream then holds
// two repeats, each of 18 zero bytes, the length of two packets, and the first packet, and after
// them the second packet from its beginning. There is one beep for each repeat.
TEST_F(Packet8, TheDeviceAsksForThePreviousPacketAgain)
{
    PtyDevice device([](std::string&) { return std::string(); });
    open_on(device);
    move(3, 0);
    const std::string first = packet({'G', 30, 0, 0, 0, 0, 0, 0}, 0x65);
    ASSERT_EQ(hex(received(device, 9)), hex(first));
    // The answer waits before the next packet's first byte.
    const int beeps = xvt_headless_beeps();
    device.say("\xCA");
    // The answer needs time to cross the pseudo-terminal; it must be waiting when the next move
    // starts to send.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    move(4, 0);
    const std::string second = packet({'G', 40, 0, 0, 0, 0, 0, 0}, 0x6F);
    const std::string repeat = std::string(18, '\0') + first;
    const std::string want = first + second.substr(0, 1) + repeat + repeat + second;
    EXPECT_EQ(hex(received(device, want.size())), hex(want));
    EXPECT_EQ(xvt_headless_beeps(), beeps + 2);
}

// The integer packet's fields are a signed 32-bit x and a signed 24-bit y
// (low byte first): a y from 2^23 on would reach the device as a negative
// one, an x beyond 32 bits cut off. Such a point stops the job before its
// packet, and the message names the limit.
TEST_F(Packet8, ACoordinateBeyondItsFieldStopsTheJob)
{
    // Both ends of the y field and the upper end of x are tried with the last value that fits and
    // the first that does not: 8388607 is FF FF 7F, and one more would have the bytes of -8388608.
    // 2147483648.0 is written as a double because it is beyond a 32-bit integer.
    struct {
        double x, y;  // device units (one a millimetre)
        bool sent;
        std::string fields;  // x and y as the packet carries them
        const char* limit;
    } cases[] = {
        {0, 8388607, true, raw({0, 0, 0, 0, 0xFF, 0xFF, 0x7F}), ""},
        {0, -8388608, true, raw({0, 0, 0, 0, 0x00, 0x00, 0x80}), ""},
        {2147483647, 0, true, raw({0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0}), ""},
        {0, 8388608, false, "", "8388607"},
        {0, -8388609, false, "", "8388607"},
        {2147483648.0, 0, false, "", "2147483647"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        plotter("CMDLANGUAGE=10\nRESOLUTION=1\n");
        messages();
        plot_job().output.plot_abort = 0;
        draw(c.x, c.y);
        std::string moves;  // the fields of the G packets
        const std::string got = take();
        // The captured output holds packets of eight bytes without checksums. Only the G packets
        // are gathered, since a draw may send others before its point.
        for (size_t at = 0; at + PACKET8_SIZE <= got.size(); at += PACKET8_SIZE)
            if (got[at] == 'G') moves += got.substr(at + 1, 7);
        const std::vector<std::string> shown = messages();
        if (c.sent) {
            EXPECT_EQ(hex(moves), hex(c.fields));
            EXPECT_EQ(plot_job().output.plot_abort, 0);
            EXPECT_TRUE(shown.empty());
            continue;
        }
        EXPECT_EQ(moves, "") << "no packet of the point";
        EXPECT_EQ(plot_job().output.plot_abort, 1);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find(c.limit), std::string::npos) << "the limit is named: " << shown[0];
    }
}

// A device that answers every byte: the packet never gets through.
int16_t always_answers(PortChannel*, char* byte)
{
    // Every second call reports a byte and the one after it none, so code that reads until nothing
    // is left comes to an end, yet finds an answer again the next time.
    static bool answer = false;
    answer = !answer;
    *byte = 1;
    return answer ? 1 : 0;
}

// Every attempt gets as far as the first byte of the packet and starts again. After twenty the
// user is asked and the first answer goes on; after twenty more the second gives up. That makes
// two questions and forty bytes.
TEST_F(Packet8, TwentyRestartsInARowAskWhetherToGoOn)
{
    PtyDevice device([](std::string&) { return std::string(); });
    open_on(device);
    plot_job().port_io.read_byte = always_answers;
    xvt_headless_clear_shown();
    xvt_headless_push_answer(1);  // go on
    xvt_headless_push_answer(2);  // give up
    // Giving up is reported to the caller as 0 and also aborts the job.
    EXPECT_EQ(drv_sendf("G"), 0) << "given up";
    EXPECT_EQ(plot_job().output.plot_abort, 1);
    int asked = 0;
    for (const XvtShown& s : xvt_headless_shown())
        if (s.kind == SHOWN_ASK) ++asked;
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(received(device, 40).size(), 40u) << "the first byte forty times";
}

}  // namespace
