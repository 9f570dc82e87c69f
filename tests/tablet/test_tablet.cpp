// The tablet driver on a pseudo-terminal: the initialisation each type
// sends and the closing of an Aristo tablet, the line settings read back
// with tcgetattr, the resolution, the failures of opening, the packets of
// the five wire formats with noise, split writes, a missing byte and a
// dead line, and the tablet's port key in the settings file.
#include "tablet_fixture.h"

#include <cmath>
#include <fstream>

#include "core/ini.h"
#include "platform/toolkit/headless.h"

using namespace tablet_test;

namespace {

class TabletDriver : public PortTest {
  protected:
    // A new pseudo-terminal for each opening: the kernel's pty refuses a
    // change to seven data bits that leaves its state as it was (it keeps
    // eight bits whatever it is told), which a real line does not.
    std::unique_ptr<TabletLine> line_ = std::make_unique<TabletLine>();
    TabletLine& line() { return *line_; }

    void SetUp() override
    {
        PortTest::SetUp();
        ASSERT_FALSE(line().pty.name.empty());
        tablet_record().state = TabletState{-1, 0.01, nullptr, 0, 0, 0, 0};
        tablet_set_byte_source(&counted_channel);
    }
    void TearDown() override
    {
        tablet_set_byte_source(nullptr);
        tablet_close(nullptr);
        tablet_record().settings = TabletSettings{-1, 0, 300, 300, 0};
        port_channel(PORT_CHANNEL_TABLET).path[0] = 0;
        PortTest::TearDown();
    }
    // Opens the tablet of the type on a new slave.
    void open_type(int32_t type)
    {
        line_ = std::make_unique<TabletLine>();
        line().point_channel_here(type);
        EXPECT_EQ(tablet_open(nullptr), 1) << "type " << type;
    }
    // One poll of the open tablet while the pieces are played.
    int16_t poll_while(const std::vector<Piece>& pieces)
    {
        Player player(line(), pieces);
        return tablet_record().state.read_packet();
    }
    static std::string last_message()
    {
        const auto& shown = xvt_headless_shown();
        return shown.empty() ? std::string() : shown.back().text;
    }
};

std::string kontron_init()
{
    std::string s;
    for (const char* c :
         {"Z1\r", "C3\r", "Q0\r", "E0\r", "F0\r", "I0\r", "R7\r", "U14\r", "X0\r", "Y0\r", "M0\r", "H2\r"})
        s += std::string("\x1B") + c;
    return s;
}

const std::string aristo_init =
    "R;\rI;\rPBIN;\rMM;\rFULL;\rNXDEL;\rNYDEL;\rNFLAG;\rSDEL M;\rKALPHA;\rKDOWN;\rH;\rMC;\rV;\r";

}  // namespace

// Each type's initialisation byte for byte, its resolution and button row,
// and what closing sends: "H;\r" then "I;\r" for an Aristo tablet only.
TEST_F(TabletDriver, OpeningSendsTheTypesInitialisationAndClosingEndsAnAristo)
{
    struct Case {
        int32_t type;
        std::string init;
        double mm;
        int five;
        std::string on_close;
    };
    const Case cases[] = {
        {TABLET_KONTRON, kontron_init(), 0.01, 0, ""},
        {TABLET_GTCO, "", 0.025, 0, ""},
        {TABLET_ARISTO, aristo_init, 0.01, 0, "H;\rI;\r"},
        {TABLET_CALCOMP, "", 0.02, 0, ""},
        {TABLET_SUMMAGRAPHICS,
         "\x1BM0\x1B"
         "C3",
         0.025, 0, ""},
        {TABLET_SUMMASKETCH, std::string("\0\x40", 2), 0.0508, 0, ""},
        {TABLET_KONTRON_5, kontron_init(), 0.01, 1, ""},
        {TABLET_ARISTO_5, aristo_init, 0.01, 1, "H;\rI;\r"},
        {TABLET_SUMMA_PLAIN, "", 0.025, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        open_type(c.type);
        // What came, and nothing after it.
        const std::string a = line().sent(1000, c.init.size());
        EXPECT_EQ(a + line().sent(c.init.empty() ? 60 : 20), c.init);
        EXPECT_DOUBLE_EQ(tablet_record().state.mm_per_count, c.mm);
        EXPECT_EQ(tablet_record().state.five_button, c.five);
        EXPECT_EQ(tablet_record().mapping.x, &tablet_record().state.x);
        tablet_close(nullptr);
        EXPECT_EQ(line().sent(1000, c.on_close.size()) + line().sent(20), c.on_close);
        EXPECT_EQ(port_channel(PORT_CHANNEL_TABLET).handle, -1);
        EXPECT_EQ(tablet_record().mapping.x, nullptr);
        EXPECT_EQ(tablet_record().mapping.button, nullptr);
    }
}

// "TAB_RES" in counts per millimetre replaces every type's own resolution.
TEST_F(TabletDriver, TheResolutionKeyReplacesTheTypesOwn)
{
    tablet_record().settings.resolution = 1.0 / 40;  // TAB_RES=40, as the settings reader keeps it
    for (int32_t type : {TABLET_GTCO, TABLET_ARISTO, TABLET_CALCOMP, TABLET_SUMMAGRAPHICS, TABLET_SUMMASKETCH,
                         TABLET_ARISTO_5, TABLET_SUMMA_PLAIN}) {
        open_type(type);
        EXPECT_DOUBLE_EQ(tablet_record().state.mm_per_count, 0.025) << type;
        tablet_close(nullptr);
    }
}

// The line as the type's defaults set it, read back from the terminal.
// The kernel's pty keeps eight data bits without parity whatever it is
// told, so size and parity are read back from the channel's settings only.
TEST_F(TabletDriver, TheLineSettingsFollowTheTypesDefaults)
{
    struct Case {
        int32_t type;
        speed_t baud;
        int32_t data_bits_index, parity_index;
        bool two_stop;
        bool xon_xoff;
    };
    const Case cases[] = {
        {TABLET_KONTRON, B9600, 3, 0, true, false},       {TABLET_GTCO, B19200, 3, 0, true, false},
        {TABLET_SUMMAGRAPHICS, B9600, 2, 1, true, false}, {TABLET_SUMMASKETCH, B9600, 3, 2, false, false},
        {TABLET_ARISTO_5, B9600, 3, 0, false, true},      {TABLET_SUMMA_PLAIN, B9600, 3, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        open_type(c.type);
        const PortChannel& ch = port_channel(PORT_CHANNEL_TABLET);
        EXPECT_EQ(ch.data_bits_index, c.data_bits_index);
        EXPECT_EQ(ch.parity_index, c.parity_index);
        termios t{};
        ASSERT_EQ(tcgetattr(line().pty.slave, &t), 0);
        EXPECT_EQ(cfgetospeed(&t), c.baud);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stop);
        // Hardware handshake on the DSR line is watched by the writer; the
        // terminal itself does no flow control then.
        EXPECT_EQ((t.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF), c.xon_xoff);
        EXPECT_FALSE(t.c_cflag & CRTSCTS);
        if (c.xon_xoff) {
            EXPECT_EQ(t.c_cc[VSTART], 17);
            EXPECT_EQ(t.c_cc[VSTOP], 19);
        }
        tablet_close(nullptr);
    }
}

// No type, an unknown type or a missing device: message 2044 and a closed
// channel; the pointers stay published. An open channel refuses quietly.
TEST_F(TabletDriver, OpeningFailsWithTheTransferMessage)
{
    for (const int32_t type : std::vector<int32_t>{TABLET_NONE, TABLET_TYPES}) {
        line().point_channel_here(type);
        xvt_headless_clear_shown();
        EXPECT_EQ(tablet_open(nullptr), 0) << type;
        EXPECT_EQ(last_message().rfind("Datentransfer zum Digitizer", 0), 0u) << type;
        EXPECT_EQ(port_channel(PORT_CHANNEL_TABLET).handle, -1);
        EXPECT_EQ(tablet_record().mapping.y, &tablet_record().state.y);
    }
    line().point_channel_here(TABLET_GTCO);
    std::snprintf(port_channel(PORT_CHANNEL_TABLET).path, sizeof port_channel(0).path, "%s", "/dev/no-such-tablet");
    xvt_headless_clear_shown();
    EXPECT_EQ(tablet_open(nullptr), 0);
    EXPECT_EQ(xvt_headless_shown().size(), 1u);
    EXPECT_EQ(port_channel(PORT_CHANNEL_TABLET).handle, -1);

    open_type(TABLET_GTCO);
    xvt_headless_clear_shown();
    EXPECT_EQ(tablet_open(nullptr), 0);
    EXPECT_TRUE(xvt_headless_shown().empty()) << "an open tablet refuses without a message";
    EXPECT_NE(port_channel(PORT_CHANNEL_TABLET).handle, -1);
}

// Recorded packets of each format, written after the poll discarded what
// was waiting: noise before the sync byte, writes split in pieces, five
// buttons, a sync byte too late for its packet.
TEST_F(TabletDriver, PacketsOfEachFormatDecode)
{
    struct Case {
        const char* what;
        int32_t type;
        std::vector<Bytes> pieces;
        int32_t button, x, y;
    };
    const Bytes k = kontron(5, -131071, 131073);
    ASSERT_EQ(k, bytes({0x58, 0x05, 0x3F, 0x3F, 0x1F, 0x01, 0x00, 0x00}));
    const Bytes aristo = "\r" + bytes({0x21}) + "0001200034";
    const Case cases[] = {
        {"Kontron after noise", TABLET_KONTRON, {bytes({0x01, 0x22, 0x3F}) + k + k}, 5, -131071, 131073},
        {"Kontron split",
         TABLET_KONTRON,
         {k.substr(0, 3), k.substr(3) + k.substr(0, 5), k.substr(5) + k},
         5,
         -131071,
         131073},
        {"Kontron 5-button 1 is 14", TABLET_KONTRON_5, {kontron(1, 70, 80) + kontron(1, 70, 80) + "x"}, 14, 70, 80},
        {"Kontron code 17 is no button", TABLET_KONTRON, {kontron(17, 70, 80) + kontron(17, 70, 80) + "x"}, 0, 70, 80},
        {"Kontron sync too late", TABLET_KONTRON, {Bytes(12, '\x01') + kontron(3, 9, 9)}, 7, 1, 2},
        {"GTCO",
         TABLET_GTCO,
         {bytes({0x05, 0xC5, 0x01, 0x02, 0x00, 0x00, 0x03, 0xC5, 0x01, 0x02, 0x00, 0x00, 0x03})},
         2,
         16514,
         3},
        {"GTCO no button", TABLET_GTCO, {bytes({0x80, 0x00, 0x05, 0x00, 0x01, 0x00}) + Bytes(6, '\x01')}, 0, 5, 128},
        {"Aristo", TABLET_ARISTO, {"0" + aristo + aristo + "0"}, 1, 18, 52},
        {"Aristo zero x keeps the place",
         TABLET_ARISTO,
         {"\r" + bytes({0x23}) + "0000000034" + Bytes(14, '0')},
         3,
         1,
         2},
        {"Aristo 5-button 3 is 34",
         TABLET_ARISTO_5,
         {aristo.substr(0, 1) + "\x23" + aristo.substr(2) + Bytes(15, '0')},
         34,
         18,
         52},
        {"Summagraphics, high bits cleared",
         TABLET_SUMMAGRAPHICS,
         {bytes({0x11, 0xC0, 0x83, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}) + Bytes(6, '\x01')},
         3,
         1 + 64 * 2 + 4096 * 3,
         4 + 64 * 5 + 4096 * 6},
        {"SummaSketch",
         TABLET_SUMMASKETCH,
         {bytes({0x01, 0x80, 0x10, 0x01, 0x20, 0x02, 0x80, 0x10, 0x01})},
         1,
         144,
         288},
        {"SummaSketch no button",
         TABLET_SUMMASKETCH,
         {bytes({0xC0, 0x10, 0x01, 0x20, 0x02, 0xC0, 0x10, 0x01, 0x20})},
         0,
         144,
         288},
        {"SummaSketch code 9",
         TABLET_SUMMASKETCH,
         {bytes({0x89, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00})},
         2,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open_type(c.type);
        tablet_record().state.button = 7, tablet_record().state.x = 1, tablet_record().state.y = 2;
        std::vector<Piece> pieces;
        for (const Bytes& b : c.pieces) pieces.push_back({1, pieces.empty() ? 5 : 15, b});
        EXPECT_EQ(poll_while(pieces), 1);
        EXPECT_EQ(tablet_record().state.button, c.button);
        EXPECT_EQ(tablet_record().state.x, c.x);
        EXPECT_EQ(tablet_record().state.y, c.y);
        tablet_close(nullptr);
    }
}

// A byte that does not come costs a try: the bytes so far are discarded
// and reading starts again; the third failure ends the poll with 0 and the
// last values in place.
TEST_F(TabletDriver, MissingBytesRestartAndThreeFailuresEndThePoll)
{
    open_type(TABLET_KONTRON);
    port_set_timeout(&port_channel(PORT_CHANNEL_TABLET), 3);  // 300 ms a byte
    const Bytes stale = kontron(9, 1000, 1000), fresh = kontron(2, 4000, 5000);
    // Ten bytes, then nothing until the read has given up once and
    // discarded them.
    EXPECT_EQ(poll_while({{1, 5, stale + stale.substr(0, 2)}, {2, 100, fresh + fresh + fresh}}), 1);
    EXPECT_EQ(tablet_record().state.button, 2);
    EXPECT_EQ(tablet_record().state.x, 4000);
    EXPECT_EQ(tablet_record().state.y, 5000);

    const long long start = now_ms();
    EXPECT_EQ(poll_while({}), 0);
    EXPECT_GE(now_ms() - start, 3 * 300);
    EXPECT_EQ(tablet_record().state.button, 2);
    EXPECT_EQ(tablet_record().state.x, 4000);
}

// "TAB_PORT" holds a device path or the number of a ttyS port.
TEST_F(TabletDriver, ThePortKeyTakesADevicePathOrANumber)
{
    const std::string path = dir_ + "/morvek.ini";
    const IniTable* tables[] = {&tablet_table};
    ASSERT_EQ(ini_set_file(path.c_str()), 0);
    PortChannel& ch = port_channel(PORT_CHANNEL_TABLET);
    struct Case {
        const char* stored;
        const char* path;
        int32_t number;
    };
    const Case cases[] = {
        {"/dev/serial/by-id/usb-Tablet-if00", "/dev/serial/by-id/usb-Tablet-if00", 0},
        {"/dev/ttyUSB0", "/dev/ttyUSB0", 0},
        {"2", "", 2},
    };
    for (const Case& c : cases) {
        std::ofstream(path) << "[Morvek]\nTAB_PORT=" << c.stored << "\n";
        ini_load_keys("Morvek", tables, 1, 0);
        EXPECT_STREQ(ch.path, c.path) << c.stored;
        EXPECT_EQ(ch.port_number, c.number) << c.stored;
        ini_save_keys("Morvek", tables, 1, 0);
        char back[128] = "";
        ini_read_string("Morvek", "TAB_PORT", back, sizeof back, "");
        EXPECT_STREQ(back, c.stored);
    }
    ini_free_file();
}
