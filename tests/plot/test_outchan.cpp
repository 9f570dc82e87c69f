// Output channel classes and TCP/IP port channels against a real listener
// on 127.0.0.1: bytes arrive byte-exact, a reset connection is reported
// and made anew, a stalled one asks; the other kinds of COutputChannel.
#include "portfixture.h"

#include "plot/ports/outchan.h"
#include "tcp_listener.h"
#include "../support/env_var.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace {

// Builds TCP channels to the local machine. The address is a number with its first part in the
// highest byte: 0x7f000001 is 127.0.0.1.
class TcpPort : public PortTest {
  protected:
    static PortChannel tcp(int port, int32_t flags = 0)
    {
        PortChannel ch = channel(PORT_KIND_TCP, flags);
        ch.ip_address = int32_t(0x7f000001);
        ch.ip_port = port;
        return ch;
    }
};

TEST_F(TcpPort, BytesArriveByteExact)
{
    Listener plotter;
    PortChannel ch = tcp(plotter.port);
    ASSERT_EQ(port_open(&ch, 20, 450), 0);
    EXPECT_EQ(ch.handle, 1);
    ASSERT_NE(ch.channel_object, nullptr);
    // The data contains zero bytes, so its length must be passed. A length of 0 makes the write
    // take the text up to its terminator, as the next write does.
    std::string data = pattern(200000);  // with zero bytes and every other value
    std::string text = "IN;PU0,0;PD100,100;";
    EXPECT_EQ(port_write(&ch, data.data(), int32_t(data.size())), int(data.size()));
    EXPECT_EQ(port_write(&ch, text.c_str(), 0), int(text.size()));  // the count, not 0
    // The 450 given at opening counts tenths of a second and is kept as 45000 milliseconds.
    EXPECT_EQ(ch.timeout, 45000);
    port_close(&ch);
    EXPECT_EQ(ch.handle, -1);
    EXPECT_EQ(ch.channel_object, nullptr);
    // The listener receives independently of the test, so its data is compared only after the
    // connection has ended.
    ASSERT_TRUE(plotter.wait_ended(0));
    EXPECT_EQ(plotter.data(0), data + text);
    EXPECT_EQ(plotter.connections(), 1u);
}

TEST_F(TcpPort, NameFromTheAddressAndPort9100WithoutOne)
{
    struct Case {
        uint32_t ip;
        int port;
        const char* name;
    } cases[] = {
        {0x0A000105, 0, "TCP/IP:10.0.1.5:9100"},
        {0xC0A8FE01, 4711, "TCP/IP:192.168.254.1:4711"},
        {0x7f000001, 9100, "TCP/IP:127.0.0.1:9100"},
    };
    for (const Case& c : cases) {
        PortChannel ch = tcp(c.port);
        ch.ip_address = int32_t(c.ip);
        EXPECT_EQ(port_tcp_name(&ch), c.name);
    }
}

TEST_F(TcpPort, RefusedConnectionFailsTheOpen)
{
    int port;
    {
        // The listener lives only within this block. Its port number is kept, but nobody listens
        // there any more, so the connection is refused.
        Listener gone;
        port = gone.port;
    }
    PortChannel ch = tcp(port);
    EXPECT_EQ(port_open(&ch, 20, 450), OUTCHAN_ERR_CONNECT);
    EXPECT_EQ(ch.handle, -1);
    EXPECT_EQ(port_write(&ch, "IN;", 0), PORT_ERR_CLOSED);
}

TEST_F(TcpPort, ResetConnectionGoOnSendsTheWriteAgainOnANewOne)
{
    // The listener ends its first connection after 100 bytes, exactly the length of the first
    // write, so the loss is met by the second write.
    Listener plotter(100);
    PortChannel ch = tcp(plotter.port);
    ASSERT_EQ(port_open(&ch, 20, 450), 0);
    std::string a = pattern(100, 1), b = pattern(3000, 2);
    EXPECT_EQ(port_write(&ch, a.data(), 100), 100);
    ASSERT_TRUE(plotter.wait_ended(0));
    // The short wait gives the reset time to reach this side before the next write.
    sleep_ms(50);
    xvt_headless_push_answer(1);  // "Weitermachen"
    EXPECT_EQ(port_write(&ch, b.data(), int32_t(b.size())), int(b.size()));
    EXPECT_EQ(questions(), 1);
    EXPECT_EQ(plot_job().output.plot_abort, 0);
    port_close(&ch);
    ASSERT_TRUE(plotter.wait_ended(1));
    EXPECT_EQ(plotter.connections(), 2u);
    // The 3000 bytes must arrive whole and once: joining what both connections received shows any
    // lost or doubled part.
    EXPECT_EQ(plotter.data(0) + plotter.data(1), a + b);
}

TEST_F(TcpPort, ResetConnectionGiveUpAbortsTheJob)
{
    Listener plotter(100);
    PortChannel ch = tcp(plotter.port);
    ASSERT_EQ(port_open(&ch, 20, 450), 0);
    std::string a = pattern(100, 1);
    EXPECT_EQ(port_write(&ch, a.data(), 100), 100);
    ASSERT_TRUE(plotter.wait_ended(0));
    sleep_ms(50);
    xvt_headless_push_answer(2);  // "Unterbrechen"
    // Giving up returns 0 and not a negative code, so the abort flags are what tell a caller that
    // the job has ended. The channel is closed as well, and no second connection is made.
    EXPECT_EQ(port_write(&ch, "PU0,0;", 0), 0);
    EXPECT_EQ(questions(), 1);
    EXPECT_EQ(plot_job().output.plot_abort, 1);
    EXPECT_EQ(plot_job().params.aborted, 1);
    EXPECT_EQ(ch.handle, -1);
    EXPECT_EQ(ch.channel_object, nullptr);
    EXPECT_EQ(plotter.connections(), 1u);
}

TEST_F(TcpPort, StalledConnectionAsksAfterTheTimeout)
{
    // This listener accepts the connection but stops taking data. The 32 MiB written below are
    // meant to exceed what the sockets can buffer, so the write comes to a halt.
    Listener plotter(0, true);
    PortChannel ch = tcp(plotter.port);
    // A timeout of 3 is 300 milliseconds. The first answer goes on waiting and the second gives
    // up, so two full waits pass and at least 600 milliseconds go by.
    ASSERT_EQ(port_open(&ch, 3, 3), 0);
    xvt_headless_push_answer(1);
    xvt_headless_push_answer(2);
    std::string big = pattern(32 << 20);
    long long start = now_ms();
    EXPECT_EQ(port_write(&ch, big.data(), int32_t(big.size())), 0);
    EXPECT_GE(now_ms() - start, 600);
    EXPECT_EQ(questions(), 2);
    EXPECT_EQ(plot_job().output.plot_abort, 1);
    EXPECT_EQ(ch.handle, -1);
}

// ---------------------------------------------------------------- COutputChannel

TEST_F(PortTest, OutputChannelKindsFromTheirNames)
{
    // The printing system is pointed at a local port where no server is expected, so the result
    // for the unknown printer does not depend on the printers set up on the machine.
    EnvVar server("CUPS_SERVER", "127.0.0.1:1");
    // Opening a "PATH:" name creates the directory, including the missing "spool" level above it.
    std::string made = dir_ + "/spool/neu";
    struct Case {
        std::string name;
        int code, kind;
    } cases[] = {
        {"", OUTCHAN_ERR_NO_NAME, OUTCHAN_FILE},
        {"TCP/IP::9100", OUTCHAN_ERR_NAME, OUTCHAN_TCP},
        {"tcp", OUTCHAN_ERR_NAME, OUTCHAN_TCP},
        {"PRINTER_DRIVER", OUTCHAN_ERR_NAME, OUTCHAN_PRINTER},
        {"printer_driver:Kein Drucker", OUTCHAN_ERR_OPEN, OUTCHAN_PRINTER},
        {"NULL", 0, OUTCHAN_NULL},
        {"nullausgabe", 0, OUTCHAN_NULL},
        {"PATH:", OUTCHAN_ERR_NAME, OUTCHAN_DIRECTORY},
        {"PATH:" + made, 0, OUTCHAN_DIRECTORY},
        {dir_ + "/out.bin", 0, OUTCHAN_FILE},
        {dir_ + "/no/such/dir/out.bin", OUTCHAN_ERR_OPEN, OUTCHAN_FILE},
    };
    for (const Case& c : cases) {
        COutputChannel out;
        out.SetName(c.name.c_str());
        EXPECT_EQ(out.Open(), c.code) << c.name;
        // The kind is not checked for an empty name, which fails before a target can be chosen.
        // The other failing names must still report the kind their prefix stands for, in upper or
        // lower case.
        if (!c.name.empty()) {
            EXPECT_EQ(out.m_kind, c.kind) << c.name;
        }
        // A handle may be valid only if Open returned 0.
        EXPECT_EQ(out.m_handle >= 0, c.code == 0) << c.name;
    }
    struct stat st {};
    EXPECT_EQ(stat(made.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(PortTest, NullOutputAcceptsEveryWriteAndWritesNothing)
{
    std::string path = dir_ + "/never.bin";
    COutputChannel out;
    // The switch outranks the name: the path would otherwise select a file, but the kind becomes
    // the null output and no file is created.
    out.m_null_output = 1;
    out.SetName(path.c_str());
    ASSERT_EQ(out.Open(), 0);
    EXPECT_EQ(out.m_kind, OUTCHAN_NULL);
    // Success is 0 here, unlike port_write, which returns the number of bytes.
    EXPECT_EQ(out.Write("IN;PU0,0;"), 0);
    EXPECT_EQ(out.Write(pattern(5000).data(), 5000), 0);
    EXPECT_EQ(out.Close(), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(PortTest, FileWritesAreCheckedAndOldContentGoes)
{
    std::string path = dir_ + "/out.bin";
    // The temporary stream is closed at the end of the statement, so the 100 old characters are in
    // the file before the channel opens it. Only "abc" may remain afterwards.
    std::ofstream(path) << std::string(100, 'o');
    COutputChannel out;
    out.SetName(path.c_str());
    ASSERT_EQ(out.Open(), 0);
    EXPECT_EQ(out.Write("abc"), 0);
    EXPECT_EQ(out.Close(), 0);
    EXPECT_EQ(read_file(path), "abc");
    EXPECT_EQ(out.Write("def"), OUTCHAN_ERR_NO_NAME);  // closed

    // On Linux this device opens normally and fails every write with a full-disk error. The check
    // skips the part on systems without it.
    if (std::filesystem::exists("/dev/full")) {
        COutputChannel full;
        full.SetName("/dev/full");
        ASSERT_EQ(full.Open(), 0);
        EXPECT_EQ(full.Write("IN;"), OUTCHAN_ERR_WRITE);  // a full disk is an error, not success
    }
}

TEST_F(PortTest, SecondOpenClosesTheFirstTarget)
{
    std::string a = dir_ + "/a.bin", b = dir_ + "/b.bin";
    COutputChannel out;
    out.SetName(a.c_str());
    ASSERT_EQ(out.Open(), 0);
    out.SetName(b.c_str());
    ASSERT_EQ(out.Open(), 0);
    // The first file is no longer held.
    int fd = open(a.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The lock is tried without waiting. If the channel still held a lock on the first file, this
    // call would fail at once.
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    close(fd);

    Listener plotter;
    std::string name = "TCP/IP:127.0.0.1:" + std::to_string(plotter.port);
    COutputChannel net;
    net.SetName(name.c_str());
    ASSERT_EQ(net.Open(), 0);
    ASSERT_EQ(net.Write("1"), 0);
    // Opening again under the same name must also end the old connection and make a new one, so
    // "1" and "2" arrive on separate connections.
    ASSERT_EQ(net.Open(), 0);
    EXPECT_TRUE(plotter.wait_ended(0));
    ASSERT_EQ(net.Write("2"), 0);
    net.Close();
    ASSERT_TRUE(plotter.wait_ended(1));
    EXPECT_EQ(plotter.data(0), "1");
    EXPECT_EQ(plotter.data(1), "2");
}

}  // namespace
