#pragma once

// The terminal's TCP front: listens on one address, accepts connections in a loop on its
// own thread and serves each one on a thread of its own through the Terminal (the library
// opens one connection per request frame). Binding happens in the constructor, so port()
// is known as soon as the object exists.

#include <cstdint>
#include <memory>

#include "sim/Acceptor.h"
#include "sim/Endpoint.h"
#include "sim/Terminal.h"

namespace velquin::sim {

class TcpServer {
  public:
    // Binds `endpoint` (IPv4 address or a host name resolving to one; port 0 picks a free
    // port) and starts accepting. Throws std::system_error naming the address on failure.
    // `terminal` must outlive the server.
    explicit TcpServer(Terminal& terminal, Endpoint endpoint = {});
    ~TcpServer();

    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    // The bound address and port (the chosen port when 0 was asked).
    const Endpoint& endpoint() const { return m_acceptor->endpoint(); }
    std::uint16_t port() const { return m_acceptor->port(); }

    // Closes the listener and every connection and joins all threads. Idempotent; also
    // done by the destructor. Call from any thread but a session's.
    void stop();

  private:
    Terminal& m_terminal;
    std::unique_ptr<Acceptor> m_acceptor;  // last: its threads use the member above
};

}  // namespace velquin::sim
