#pragma once

// A slow link in front of a terminal: a loopback listener of the test's own that takes one
// connection, reads what the client sends first (a TLS client's hello) and answers nothing
// until the test releases it; then it closes the connection, or from then on relays it to a
// terminal's port both ways. So a TLS handshake hangs for as long as the test wants.
//
// Header-only, like the other network helpers of tests/support.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace velquin::test {

class HeldConnection {
  public:
    // Bound of every wait here; reached only when the library never comes or never goes.
    static constexpr auto kHoldBound = std::chrono::seconds(20);

    HeldConnection() {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(m_listener, 1) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            return;
        }
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~HeldConnection() {
        release();
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        if (m_thread.joinable()) m_thread.join();
        if (m_listener >= 0) ::close(m_listener);
    }

    HeldConnection(const HeldConnection&) = delete;
    HeldConnection& operator=(const HeldConnection&) = delete;

    std::uint16_t port() const { return m_port; }

    // Waits (bounded) until the client's first bytes have come; false at the bound.
    bool waitHeard() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kHoldBound, [this] { return m_heard; });
    }

    // Ends the hold: relayTo 0 closes the connection, another port relays it to that port of
    // 127.0.0.1 (what was held first included). Only the first call counts.
    void release(std::uint16_t relayTo = 0) {
        std::lock_guard lock(m_mutex);
        if (m_released) return;
        m_released = true;
        m_relayTo = relayTo;
        m_changed.notify_all();
    }

  private:
    bool stopping() {
        std::lock_guard lock(m_mutex);
        return m_stopping;
    }

    // Waits for fd to become readable in short slices, until the bound or the end.
    bool readable(int fd) {
        const auto end = std::chrono::steady_clock::now() + kHoldBound;
        while (std::chrono::steady_clock::now() < end && !stopping()) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) return true;
        }
        return false;
    }

    void serve() {
        if (!readable(m_listener)) return;
        int peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) return;
        std::string first;
        char buf[4096];
        if (readable(peer)) {
            ssize_t n = ::recv(peer, buf, sizeof buf, 0);
            if (n > 0) first.assign(buf, static_cast<size_t>(n));
        }
        std::uint16_t relayTo = 0;
        {
            std::unique_lock lock(m_mutex);
            m_heard = true;
            m_changed.notify_all();
            m_changed.wait_for(lock, kHoldBound, [this] { return m_released; });
            relayTo = m_relayTo;
        }
        if (relayTo != 0) relay(peer, relayTo, first);
        ::close(peer);
    }

    void relay(int peer, std::uint16_t port, const std::string& first) {
        int terminal = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        if (terminal < 0 || ::connect(terminal, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::send(terminal, first.data(), first.size(), MSG_NOSIGNAL) !=
                static_cast<ssize_t>(first.size())) {
            if (terminal >= 0) ::close(terminal);
            return;
        }
        char buf[4096];
        const auto end = std::chrono::steady_clock::now() + kHoldBound;
        while (std::chrono::steady_clock::now() < end && !stopping()) {
            pollfd p[2] = {{peer, POLLIN, 0}, {terminal, POLLIN, 0}};
            if (::poll(p, 2, 10) <= 0) continue;
            bool ended = false;
            for (int i = 0; i < 2 && !ended; ++i) {
                if (p[i].revents == 0) continue;
                ssize_t n = ::recv(p[i].fd, buf, sizeof buf, 0);
                ended =
                    n <= 0 || ::send(p[1 - i].fd, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n;
            }
            if (ended) break;
        }
        ::close(terminal);
    }

    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_heard = false;
    bool m_released = false;
    bool m_stopping = false;
    std::uint16_t m_relayTo = 0;
};

}  // namespace velquin::test
