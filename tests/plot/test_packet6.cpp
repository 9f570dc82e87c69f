// The six-byte packet writers: packets byte for byte, the 16-bit limit,
// the area answer decoded from a device on a pseudo-terminal, the feed
// with its status requests.
#include "plot/drivers/packet6.h"
#include "pty_device.h"
#include "writer_fixture.h"
#include "ui/doccontext.h"

namespace {

// RESOLUTION=40 is 40 units a millimetre in both languages: 10 mm is 400 units, 0x0190 in a
// packet.
const char* const LANG9 = "CMDLANGUAGE=9\nRESOLUTION=40\nSTRPENUP=\"U\"\nSTRPENDOWN=\"D\"\n";
const char* const LANG15 = "CMDLANGUAGE=15\nRESOLUTION=40\nSTRPENUP=\"U\"\nSTRPENDOWN=\"D\"\n";

// The port module comes up after the base fixture and goes down before it, so a test can open a
// channel at any point of its body.
class Packet6 : public WriterTest {
  protected:
    void SetUp() override
    {
        WriterTest::SetUp();
        ASSERT_EQ(port_module_init(), 0);
    }
    void TearDown() override
    {
        port_module_exit();
        // The limit test leaves the job aborted, and an aborted job sends nothing, so the flag
        // must not reach the next test.
        plot_job().output.plot_abort = 0;
        WriterTest::TearDown();
    }
};

// A packet is 0x3E for a move or 0x3D for a draw, two 16-bit values with the high byte first, and
// 0x0D. In language 9, (10, 5) mm gives 400 = 0x0190 and 200 = 0x00C8. Language 15 sends 600 - 5 =
// 595 mm first, which is 23800 = 0x5CF8, and x after it.
TEST_F(Packet6, PacketsByteForByte)
{
    struct Case {
        const char* name;
        const char* keys;
        bool draw;
        double x, y;
        std::string bytes;
    };
    const Case cases[] = {
        {"language 9, move", LANG9, false, 10, 5, raw({0x3E, 0x01, 0x90, 0x00, 0xC8, 0x0D})},
        {"language 9, draw", LANG9, true, 10, 5, raw({0x3D, 0x01, 0x90, 0x00, 0xC8, 0x0D})},
        {"language 15, draw: HEIGHT - y first", LANG15, true, 10, 5, raw({0x3D, 0x5C, 0xF8, 0x01, 0x90, 0x0D})},
        {"language 9, the highest unit", LANG9, false, 65535 / 40.0, 0, raw({0x3E, 0xFF, 0xFF, 0, 0, 0x0D})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The offset is there to be ignored: if it were added, x would be 15 mm, 600 units, and
        // the packets would differ.
        plotter(std::string(c.keys) + "PLOTOFFSETX=5", 1000, 600);
        // Taking the output also empties it, so the comparison below sees the one packet of this
        // case.
        take();
        if (c.draw)
            draw(c.x, c.y);
        else
            move(c.x, c.y);
        EXPECT_EQ(hex(take()), hex(c.bytes)) << "no plot offset is added";
        EXPECT_EQ(plot_job().output.pen_down, c.draw ? 1 : 0);
    }
}

// With a plot area of 100 by 50 mm the point (10, 5) becomes (100 - 10, 50 - 5) = (90, 45), that
// is 3600 = 0x0E10 and 1800 = 0x0708. The option alone does not decide: rint[0] at 0 turns the
// point, at 1 it goes out as given.
TEST_F(Packet6, TheOwnFeedTurnsPointsInsideThePlotArea)
{
    plotter(LANG9, 100, 50);
    plot_job().settings.options = PLOPT_OWN_FEED;
    plot_job().settings.rint[0] = 0;
    move(10, 5);
    EXPECT_EQ(hex(take()), hex(raw({0x3E, 0x0E, 0x10, 0x07, 0x08, 0x0D}))) << "(90, 45) mm";
    plot_job().settings.rint[0] = 1;
    move(10, 5);
    EXPECT_EQ(hex(take()), hex(raw({0x3E, 0x01, 0x90, 0x00, 0xC8, 0x0D})));
}

// The largest value a field holds is 65535, which the byte test sends. Here 70000 would wrap to
// 4464, -1 mm is -40 units, and 65536 is the first value too large for y.
TEST_F(Packet6, ACoordinateBeyond16BitsStopsTheJobInsteadOfWrapping)
{
    const struct {
        const char* name;
        double x, y;
    } cases[] = {{"70000 units", 70000 / 40.0, 5}, {"below zero", -1, 5}, {"y beyond", 0, 65536 / 40.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plotter(LANG9);
        // The case before has aborted the job, so the flag is cleared for the moves below to be
        // sent.
        plot_job().output.plot_abort = 0;
        messages();
        // A point in range goes first, which shows that the job was sending before the bad one
        // stopped it.
        move(1, 1);
        take();
        draw(c.x, c.y);
        EXPECT_EQ(take(), "") << "nothing of the packet goes out";
        EXPECT_EQ(plot_job().output.plot_abort, 1);
        const std::vector<std::string> shown = messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find("0 bis 65535"), std::string::npos) << shown[0];
        draw(1, 1);
        EXPECT_EQ(take(), "") << "the job sends nothing more";
        EXPECT_TRUE(messages().empty()) << "the message comes once";
    }
}

// Each byte carries four bits above 0x40, so '@' is 0, 'A' is 1 and 'O' is 15. The first two bytes
// are skipped, then four bytes make each number, high nibble first: "@@A@" is 0x0010. Ten bytes
// are the least that is accepted.
TEST_F(Packet6, AreaAnswersAreDecodedFromTheirNibbles)
{
    uint16_t a = 0, b = 0;
    ASSERT_TRUE(packet6_decode_area("xx@@A@@@B@\r", 11, &a, &b));
    EXPECT_EQ(a, 0x0010);
    EXPECT_EQ(b, 0x0020);
    ASSERT_TRUE(packet6_decode_area("..OOOO@@@A", 10, &a, &b));
    EXPECT_EQ(a, 0xFFFF);
    EXPECT_EQ(b, 1);
    // The 7 is a marker: a refused answer must leave the caller's value as it was.
    a = b = 7;
    EXPECT_FALSE(packet6_decode_area("xx@@A@@@B", 9, &a, &b)) << "nine bytes are no answer";
    EXPECT_EQ(a, 7);
    EXPECT_FALSE(packet6_decode_area(nullptr, 10, &a, &b));
}

// A device that answers "<3" and "<4" with the corners, as nibble lines.
std::string nibbles(uint16_t a, uint16_t b)
{
    // Two bytes stand before the digits because the decoder skips two. With a = 40 = 0x0028 the
    // next four are "@@BH".
    std::string s = "S ";
    for (uint16_t v : {a, b})
        for (int sh = 12; sh >= 0; sh -= 4) s.push_back(char(0x40 + ((v >> sh) & 0xF)));
    return s + "\r";
}

// Builds the device's rule: it looks for a query in the unread bytes, "<3" before "<4", and
// returns the matching answer, or nothing while no whole query has arrived. The answers are
// captured by value, since the rule is used after this function has returned.
PtyDevice::Rule corners(std::string three, std::string four)
{
    return [three, four](std::string& unread) -> std::string {
        for (auto [q, a] : {std::pair{std::string("<3\r"), three}, std::pair{std::string("<4\r"), four}}) {
            const size_t at = unread.find(q);
            if (at == std::string::npos) continue;
            // The query is removed together with whatever stood before it; left in place it would
            // be answered again.
            unread.erase(0, at + q.size());
            return a;
        }
        return "";
    };
}

// At 40 units a millimetre the corners (40, 80) and (20000, 24000) give left 1, bottom 2, right
// 500 and top 600. Language 15 measures its first axis down from HEIGHT: 4000 units are 100 mm, so
// top is 1000 - 100 = 900. With 48000 units that would be -200, which becomes 0. An area 200 units
// wide, 5 mm, is replaced by the width of the settings.
TEST_F(Packet6, ThePlotAreaComesFromTheDevice)
{
    struct Case {
        const char* name;
        const char* keys;
        std::string three, four;
        DRect want;
        bool message;
    };
    const Case cases[] = {
        {"language 9", LANG9, nibbles(40, 80), nibbles(20000, 24000), {600, 1, 2, 500}, false},
        {"language 9, a narrow area takes the settings",
         LANG9,
         nibbles(0, 0),
         nibbles(200, 24000),
         {600, 0, 0, 300},
         false},
        {"language 15: device axes turned",
         LANG15,
         nibbles(4000, 400),
         nibbles(400, 20000),
         {900, 10, 990, 500},
         false},
        {"language 15: a side beyond HEIGHT becomes 0",
         LANG15,
         nibbles(48000, 0),
         nibbles(400, 20000),
         {0, 0, 990, 500},
         false},
        {"an answer of nine bytes is none", LANG9, "S @@A@@@B\r", "", {400, 0, 0, 300}, true},
        {"language 15 without an answer: the default turned", LANG15, "?\r", "", {1000, 400, 700, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyDevice device(corners(c.three, c.four));
        ASSERT_TRUE(device.ok());
        plotter(c.keys, 1000, 1000);
        // These differ from the plotter's 1000 by 1000, so a result taken from the settings can be
        // told from one reckoned with HEIGHT.
        plot_job().settings.width = 300, plot_job().settings.height = 400;
        plot_job().settings.port = device.channel();
        plot_job().settings.port.flags = PORT_FLAG_NEVER_ASK;
        // The queries must reach the pseudo-terminal, so the sender is the port's own.
        plot_job().hooks.drv_send = port_write;
        plot_job().silent_count = 0;
        DocRecord doc{};
        plot_job().params.plot_doc = &doc;
        messages();
        DRect area{};
        EXPECT_EQ(row_hooks().drv_query_area(&area), 1);
        EXPECT_DOUBLE_EQ(area.top, c.want.top);
        EXPECT_DOUBLE_EQ(area.left, c.want.left);
        EXPECT_DOUBLE_EQ(area.bottom, c.want.bottom);
        EXPECT_DOUBLE_EQ(area.right, c.want.right);
        EXPECT_EQ(plot_job().settings.port.handle, -1) << "the port is closed again";
        EXPECT_EQ(messages().size(), c.message ? 1u : 0u);
        EXPECT_EQ(doc.full_repaint, c.message ? 1 : 0);
        EXPECT_EQ(device.received().substr(0, 3), "<3\r");
        // The record lives on this loop's stack, so the job must let go of it before the next
        // round.
        plot_job().params.plot_doc = nullptr;
    }
}

// The expected stream is "U", a status request, fifty carriage returns, the feed command and a
// second status request. The feed is cut to whole units and filled to four digits: 1234.9 gives
// "1234" and 12 gives "0012".
TEST_F(Packet6, TheFeedIsFramedByStatusRequests)
{
    struct Case {
        double feed;
        const char* command;
    };
    for (const Case& c : {Case{1234.9, "]1234\r\r"}, Case{12, "]0012\r\r"}}) {
        SCOPED_TRACE(c.command);
        // Each "<1" is removed once read and gets its own "0", so both requests of the feed find
        // an answer.
        PtyDevice device([](std::string& unread) -> std::string {
            const size_t at = unread.find("<1\r");
            if (at == std::string::npos) return "";
            unread.erase(0, at + 3);
            return "0\r";
        });
        plotter(std::string(LANG9) + "OPTIONS=1\nRINT1=1");
        plot_job().settings.port = device.channel();
        plot_job().settings.port.flags = PORT_FLAG_NEVER_ASK;
        // The segment end expects an open port, while the area query in the test above starts from
        // an unopened channel and leaves it closed.
        ASSERT_EQ(port_open(&plot_job().settings.port, 20, 20), 0);
        plot_job().hooks.drv_send = port_write;
        plot_job().output.pen_down = 1;
        EXPECT_EQ(row_hooks().drv_segment_end(&ctx, 0, 0, c.feed), 1);
        port_close(&plot_job().settings.port);
        const std::string want = "U<1\r" + std::string(50, '\r') + c.command + "<1\r";
        EXPECT_EQ(device.received(), want);
        // The flag must not outlast the feed, or it would still apply to the port's later use.
        EXPECT_EQ(plot_job().settings.port.flags & PORT_FLAG_KEEP_TIMEOUT, 0);
    }
}

}  // namespace
