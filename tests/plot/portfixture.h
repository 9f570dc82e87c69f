// What the port tests share: a headless toolkit (its message boxes answer
// the transfer question), the port layer set up and a private temporary
// directory; devices made by the test (pseudo-terminals, FIFOs) and a
// reader of the kernel's count of write calls.
#pragma once

#include "platform/os/osport.h"
#include "tests/support/files.h"
#include "platform/toolkit/headless.h"
#include "plot/plot.h"
#include "plot/port.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

class PortTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::string tmpl = test_files::temp_root() + "/morvek_portXXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        xvt_headless_open(1280, 800);
        ASSERT_EQ(port_module_init(), 0);
        plot_job().output = PlotOutputState{};
        plot_job().params.aborted = 0;
    }
    void TearDown() override
    {
        port_module_exit();
        for (int k = 0; k < OS_PORT_DEVICE_KINDS; ++k) os_port_set_device_base(OsPortDevice(k), nullptr);
        EXPECT_TRUE(xvt_headless_faults().empty());
        xvt_headless_close();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    static PortChannel channel(int kind, int32_t flags = 0)
    {
        PortChannel ch{};
        ch.kind = kind;
        ch.flags = flags;
        ch.handle = -1;
        ch.answer_handle = -1;
        ch.baud_index = 8;  // 9600
        ch.data_bits_index = 3;
        ch.xon_char = 0x11;
        ch.xoff_char = 0x13;
        return ch;
    }
    static void set_path(PortChannel& ch, const std::string& path)
    {
        std::snprintf(ch.path, sizeof ch.path, "%s", path.c_str());
    }
    // How many transfer questions were shown.
    static int questions()
    {
        int n = 0;
        for (const XvtShown& s : xvt_headless_shown())
            if (s.kind == SHOWN_ASK && s.text.rfind("Datentransfer", 0) == 0) ++n;
        return n;
    }
    static std::string pattern(size_t n, unsigned seed = 7)
    {
        std::string s(n, '\0');
        for (size_t i = 0; i < n; ++i) s[i] = char((i * 31 + seed * 17 + (i >> 8)) & 0xff);
        return s;
    }
    static std::string read_file(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // Everything a descriptor yields within ms milliseconds (stops early
    // once want bytes have come).
    static std::string drain(int fd, int ms, size_t want = SIZE_MAX)
    {
        std::string out;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (out.size() < want && std::chrono::steady_clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) continue;
            char buf[4096];
            ssize_t r = read(fd, buf, sizeof buf);
            if (r > 0) out.append(buf, size_t(r));
        }
        return out;
    }
    static void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    static long long now_ms()
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    // The kernel's count of this process's write calls and bytes written;
    // false when the system does not keep it. The first reading is thrown
    // away: the sanitizers write a little the first time they meet a type.
    static bool io_counts(long long& calls, long long& bytes)
    {
        for (int pass = 0; pass < 2; ++pass) {
            std::ifstream f("/proc/self/io");
            std::string key;
            long long v = 0;
            calls = bytes = -1;
            while (f >> key >> v) {
                if (key == "syscw:") calls = v;
                if (key == "wchar:") bytes = v;
            }
        }
        return calls >= 0 && bytes >= 0;
    }

    std::string dir_;
};

// A pseudo-terminal pair: the port opens the slave as its serial device,
// the test plays the plotter on the master.
struct Pty {
    int master = -1, slave = -1;
    std::string name;
    Pty()
    {
        char buf[128] = "";
        if (openpty(&master, &slave, buf, nullptr, nullptr) == 0) name = buf;
        if (master >= 0) fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~Pty()
    {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    void say(const std::string& s) const { (void)!write(master, s.data(), s.size()); }
};
