// What the tablet tests share: a pseudo-terminal whose slave the tablet
// opens as its serial device (the test plays the tablet on the master),
// the packets of the wire formats, and a writer thread that plays a timed
// stream of bytes while the user-interface thread polls.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "../plot/portfixture.h"
#include "tablet/tablet.h"
#include "platform/sound/ossound.h"

namespace tablet_test {

using Bytes = std::string;

inline Bytes bytes(std::initializer_list<int> b)
{
    Bytes out;
    for (int v : b) out.push_back(char(v));
    return out;
}

// A Kontron packet: raw button code, x and y (magnitudes below 2^18).
inline Bytes kontron(int button, int32_t x, int32_t y)
{
    const uint32_t ax = uint32_t(x < 0 ? -x : x), ay = uint32_t(y < 0 ? -y : y);
    return bytes({0x40 | int((ax >> 16) & 3) << 4 | int((ay >> 16) & 3) << 2, button, int(ax & 63), int((ax >> 6) & 63),
                  int((ax >> 12) & 15) | (x < 0 ? 0x10 : 0), int(ay & 63), int((ay >> 6) & 63),
                  int((ay >> 12) & 15) | (y < 0 ? 0x10 : 0)});
}

// The tablet's slave device and the master the test plays on; the tablet
// channel points at the slave and has the type's serial defaults.
class TabletLine {
  public:
    Pty pty;

    // The slave goes first: a slave closed after its master waits for
    // output that can no longer drain.
    ~TabletLine()
    {
        if (pty.slave >= 0) close(pty.slave);
        pty.slave = -1;
    }

    void point_channel_here(int32_t type)
    {
        tablet_record().settings.type_id = type;
        tablet_record().settings.configured = type != TABLET_NONE;
        tablet_serial_defaults();
        PortChannel& ch = port_channel(PORT_CHANNEL_TABLET);
        std::snprintf(ch.path, sizeof ch.path, "%s", pty.name.c_str());
    }
    // Everything the tablet sent within ms milliseconds (early once want
    // bytes have come).
    std::string sent(int ms, size_t want = SIZE_MAX) const
    {
        std::string out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (out.size() < want && std::chrono::steady_clock::now() < end) {
            pollfd p{pty.master, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) continue;
            char buf[512];
            const ssize_t r = read(pty.master, buf, sizeof buf);
            if (r > 0) out.append(buf, size_t(r));
        }
        return out;
    }
    void write_all(const Bytes& b) const
    {
        size_t done = 0;
        while (done < b.size()) {
            ssize_t r = write(pty.master, b.data() + done, b.size() - done);
            if (r > 0)
                done += size_t(r);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

// The tablet channel as the driver reads it, counting the polls: every
// poll starts by discarding the input, so a stream written after the n-th
// discard is what the n-th poll reads.
inline std::atomic<int>& purges()
{
    static std::atomic<int> n{0};
    return n;
}
inline int16_t channel_read(char* byte)
{
    return port_read_byte(&port_channel(PORT_CHANNEL_TABLET), byte);
}
inline void channel_purge()
{
    port_purge_input(&port_channel(PORT_CHANNEL_TABLET));
    ++purges();
}
inline void channel_wait(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
inline const TabletByteSource counted_channel = {channel_read, channel_purge, channel_wait};

// Waits until the count of discards reaches n (at most 10 s).
inline void await_purges(int n)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (purges() < n && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Pieces of bytes, each written once the poll has discarded its input for
// the n-th time (counted from the player's start) and a pause has passed;
// played by a thread while the test polls.
struct Piece {
    int after_purges;
    int after_ms;
    Bytes data;
};
class Player {
  public:
    Player(const TabletLine& line, std::vector<Piece> pieces)
        : thread_([&line, pieces, base = purges().load()] {
              for (const Piece& p : pieces) {
                  await_purges(base + p.after_purges);
                  std::this_thread::sleep_for(std::chrono::milliseconds(p.after_ms));
                  line.write_all(p.data);
              }
          })
    {
    }
    ~Player() { thread_.join(); }

  private:
    std::thread thread_;
};

// The tablet held in one state, its packet sent again and again, until
// three more polls have begun: one of them read the state whole and the
// loop handled it before the next began.
struct Hold {
    Bytes packet;
    int min_ms = 0;  // held at least this long
};
class Streamer {
  public:
    Streamer(const TabletLine& line, std::vector<Hold> script)
        : thread_([this, &line, script] {
              for (size_t i = 0; i < script.size() && !stop_; ++i) {
                  const bool last = i + 1 == script.size();
                  const int until = purges() + 3;
                  const auto start = std::chrono::steady_clock::now();
                  const auto held = start + std::chrono::milliseconds(script[i].min_ms);
                  const auto give_up = start + std::chrono::seconds(20);
                  auto holding = [&] {
                      const auto now = std::chrono::steady_clock::now();
                      return now < give_up && (last || purges() < until || now < held);
                  };
                  while (!stop_ && holding()) {
                      (void)!write(line.pty.master, script[i].packet.data(), script[i].packet.size());
                      std::this_thread::sleep_for(std::chrono::milliseconds(2));
                  }
              }
          })
    {
    }
    ~Streamer()
    {
        stop_ = true;
        thread_.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The sounds asked for, by full path.
inline std::vector<std::string>& played()
{
    static std::vector<std::string> list;
    return list;
}
inline bool record_sound(const char* path)
{
    played().push_back(path);
    return true;
}

}  // namespace tablet_test
