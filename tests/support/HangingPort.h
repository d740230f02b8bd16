#pragma once

// A loopback port of the test's own where a connect hangs: a listener whose accept queue is
// full drops new connection requests, so a connect would wait for the system's retries,
// far beyond any transaction's deadline. Nothing outside the machine is involved.

#include <cstdint>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/Net.h"
#include "transport/SocketStream.h"

namespace velquin::test {

class HangingPort {
  public:
    HangingPort() {
        std::error_code err;
        m_listener = platform::listenOnLoopback(err, 0);
        if (!m_listener.valid()) return;
        m_addr = platform::Endpoint{platform::kLoopback, platform::localPort(m_listener.get())};
        // Connections that fill the queue; the first that does not complete shows it full.
        for (int i = 0; i < 8; ++i) {
            int asked = 0;
            ConnectResult c = connectTcp(m_addr, [&asked] { return ++asked > 3; });
            if (c.status != ConnectResult::Status::Connected) break;
            m_fillers.push_back(std::move(c.stream));
        }
    }
    ~HangingPort() { m_fillers.clear(); }
    HangingPort(const HangingPort&) = delete;
    HangingPort& operator=(const HangingPort&) = delete;

    std::uint16_t port() const { return m_addr.port; }

  private:
    platform::Socket m_listener;
    platform::Endpoint m_addr;
    std::vector<std::unique_ptr<SocketStream>> m_fillers;
};

}  // namespace velquin::test
