#pragma once

// A loopback port of the test's own where a connect hangs: a listener whose accept queue is
// full drops new connection requests, so a connect would wait for the system's retries,
// far beyond any transaction's deadline. Nothing outside the machine is involved.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "transport/SocketStream.h"

namespace velquin::test {

class HangingPort {
  public:
    HangingPort() {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_addr.sin_family = AF_INET;
        m_addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof m_addr;
        if (m_listener < 0 ||
            ::bind(m_listener, reinterpret_cast<sockaddr*>(&m_addr), sizeof m_addr) != 0 ||
            ::listen(m_listener, 0) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&m_addr), &len) != 0) {
            return;
        }
        // Connections that fill the queue; the first that does not complete shows it full.
        for (int i = 0; i < 8; ++i) {
            int asked = 0;
            ConnectResult c = connectTcp(m_addr, [&asked] { return ++asked > 3; });
            if (c.status != ConnectResult::Status::Connected) break;
            m_fillers.push_back(std::move(c.stream));
        }
    }
    ~HangingPort() {
        m_fillers.clear();
        if (m_listener >= 0) ::close(m_listener);
    }
    HangingPort(const HangingPort&) = delete;
    HangingPort& operator=(const HangingPort&) = delete;

    const sockaddr_in& addr() const { return m_addr; }
    std::uint16_t port() const { return ntohs(m_addr.sin_port); }

  private:
    int m_listener = -1;
    sockaddr_in m_addr{};
    std::vector<std::unique_ptr<SocketStream>> m_fillers;
};

}  // namespace velquin::test
