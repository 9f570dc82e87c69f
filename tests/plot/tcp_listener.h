// A TCP listener on the loopback interface that plays a network plotter
// for the port and plot job tests.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A network plotter on 127.0.0.1: accepts connections one after another
// and keeps what each brought. It can reset its first connection
// (SO_LINGER 0) after some bytes, stop reading altogether, or half-close
// its first connection after some bytes (it stops sending, says so, and
// keeps reading).
class Listener {
  public:
    explicit Listener(size_t reset_after = 0, bool deaf = false, size_t half_close_after = 0)
        : reset_after_(reset_after), half_close_after_(half_close_after), deaf_(deaf)
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd_, 4);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~Listener()
    {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    size_t connections()
    {
        std::lock_guard<std::mutex> g(m_);
        return data_.size();
    }
    std::string data(size_t i)
    {
        std::lock_guard<std::mutex> g(m_);
        return i < data_.size() ? data_[i] : std::string();
    }
    // Whether the first connection was half-closed.
    bool half_closed() const { return half_closed_; }
    bool ended(size_t i)
    {
        std::lock_guard<std::mutex> g(m_);
        return i < ended_.size() && ended_[i];
    }
    // Waits until connection i has ended (at most ms).
    bool wait_ended(size_t i, int ms = 5000)
    {
        for (int t = 0; t < ms / 10; ++t) {
            if (ended(i)) return true;
            sleep_for(10);
        }
        return false;
    }
    int port = 0;

  private:
    static void sleep_for(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void run()
    {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            size_t index;
            {
                std::lock_guard<std::mutex> g(m_);
                index = data_.size();
                data_.emplace_back();
                ended_.push_back(false);
            }
            serve(c, index);
        }
    }
    void serve(int c, size_t index)
    {
        while (!stop_) {
            if (deaf_) {
                sleep_for(20);
                continue;
            }
            pollfd p{c, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            char buf[65536];
            ssize_t r = read(c, buf, sizeof buf);
            if (r <= 0) break;
            std::lock_guard<std::mutex> g(m_);
            data_[index].append(buf, size_t(r));
            if (index == 0 && half_close_after_ && !half_closed_ && data_[index].size() >= half_close_after_) {
                shutdown(c, SHUT_WR);
                half_closed_ = true;
            }
            if (index == 0 && reset_after_ && data_[index].size() >= reset_after_) {
                linger l{1, 0};
                setsockopt(c, SOL_SOCKET, SO_LINGER, &l, sizeof l);
                break;
            }
        }
        close(c);
        std::lock_guard<std::mutex> g(m_);
        ended_[index] = true;
    }
    int fd_ = -1;
    size_t reset_after_;
    size_t half_close_after_;
    bool deaf_;
    std::atomic<bool> half_closed_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex m_;
    std::vector<std::string> data_;
    std::vector<bool> ended_;
};
