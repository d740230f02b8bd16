#pragma once

// A plain POSIX TCP client on 127.0.0.1 standing in for the library in the simulator's
// tests: it sends bytes and reads what the simulator answers, optionally acknowledging
// reply frames the way the TCP link does, each read within a bound.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace velquin::test {

class RawClient {
  public:
    // Upper bound of every read; never reached when things work.
    static constexpr auto kBound = std::chrono::seconds(10);

    explicit RawClient(std::uint16_t port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { ::close(m_fd); }

    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return m_connected; }
    void send(const std::string& bytes) {
        EXPECT_EQ(::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }

    // Everything received so far once done(received) holds, the peer closed (closed set)
    // or the bound passed. With answer, every complete reply frame is answered at once:
    // ACK when its LRC is right, NAK when not; status reports "A35" get no answer.
    std::string readUntil(const std::function<bool(const std::string&)>& done,
                          bool answer = false) {
        auto deadline = std::chrono::steady_clock::now() + kBound;
        std::size_t scanned = 0;
        while (!done(m_got) && !closed) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left <= std::chrono::milliseconds(0)) break;
            pollfd fd{m_fd, POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[4096];
            ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                closed = true;
                break;
            }
            m_got.append(buffer, static_cast<std::size_t>(n));
            if (answer) scanned = answerFrames(scanned);
        }
        return m_got;
    }
    // Reads until want bytes arrived in all, as readUntil.
    std::string read(std::size_t want, bool answer) {
        return readUntil([want](const std::string& got) { return got.size() >= want; }, answer);
    }

    bool closed = false;

  private:
    // Answers complete frames from offset `from`; returns where scanning stopped.
    std::size_t answerFrames(std::size_t from) {
        for (;;) {
            std::size_t stx = m_got.find('\x02', from);
            if (stx == std::string::npos) return m_got.size();
            std::size_t etx = m_got.find('\x03', stx);
            if (etx == std::string::npos || etx + 1 >= m_got.size()) return stx;
            unsigned char sum = 0;  // the client's own LRC, independent of the simulator's
            for (std::size_t i = stx + 1; i <= etx; ++i)
                sum ^= static_cast<unsigned char>(m_got[i]);
            bool good = sum == static_cast<unsigned char>(m_got[etx + 1]);
            bool status = m_got.compare(stx + 1, 5,
                                        "0\x1c"
                                        "A35") == 0;
            if (!good)
                send("\x15");
            else if (!status)
                send("\x06");
            from = etx + 2;
        }
    }

    int m_fd = -1;
    bool m_connected = false;
    std::string m_got;
};

}  // namespace velquin::test
