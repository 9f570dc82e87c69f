// A device played on the master side of a pseudo-terminal pair: the
// plotter's serial channel opens the slave, a thread of the test reads
// what the writer sent and answers by the test's rule.
#pragma once

#include "plot/port.h"
#include "portfixture.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class PtyDevice {
  public:
    // Called with the bytes received and not yet taken; the rule erases
    // what it took and answers what the device says (empty: nothing).
    using Rule = std::function<std::string(std::string& unread)>;

    explicit PtyDevice(Rule rule) : rule_(std::move(rule))
    {
        thread_ = std::thread([this] { run(); });
    }
    ~PtyDevice()
    {
        stop_ = true;
        thread_.join();
    }
    bool ok() const { return pty_.master >= 0; }
    // A serial channel on the slave, 9600 baud, eight bits, no handshake.
    PortChannel channel() const
    {
        PortChannel ch{};
        ch.kind = PORT_KIND_SERIAL;
        ch.handle = ch.answer_handle = -1;
        ch.baud_index = 8;
        ch.data_bits_index = 3;
        ch.xon_char = 0x11;
        ch.xoff_char = 0x13;
        ch.timeout = 2000;
        ch.later_timeout = 20;
        std::snprintf(ch.path, sizeof ch.path, "%s", pty_.name.c_str());
        return ch;
    }
    // The device says something of its own accord.
    void say(const std::string& s) const { pty_.say(s); }
    // Everything the device received.
    std::string received()
    {
        std::lock_guard<std::mutex> g(m_);
        return all_;
    }

  private:
    void run()
    {
        std::string unread;
        while (!stop_) {
            pollfd p{pty_.master, POLLIN, 0};
            if (poll(&p, 1, 5) <= 0 || !(p.revents & POLLIN)) continue;
            char buf[512];
            const ssize_t r = read(pty_.master, buf, sizeof buf);
            if (r <= 0) continue;
            {
                std::lock_guard<std::mutex> g(m_);
                all_.append(buf, size_t(r));
            }
            unread.append(buf, size_t(r));
            const std::string answer = rule_(unread);
            if (!answer.empty()) pty_.say(answer);
        }
    }

    Pty pty_;
    Rule rule_;
    std::atomic<bool> stop_{false};
    std::mutex m_;
    std::string all_;
    std::thread thread_;
};
