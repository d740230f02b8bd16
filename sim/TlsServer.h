#pragma once

// The terminal's TLS front: the TCP front's conversation (ACK, reply, EOT) inside a TLS
// session on every accepted connection. A handshake that fails (the library refused the
// certificate, say) is recorded as a connection of its own with a Note
// "TLS handshake failed: ..." and a Closed event "handshake"; no request reaches the
// Terminal then.

#include <cstdint>
#include <memory>

#include "sim/Acceptor.h"
#include "sim/Endpoint.h"
#include "sim/Terminal.h"
#include "sim/TlsChannel.h"

namespace velquin::sim {

// Bound of a server handshake; a client that stalls longer is dropped.
inline constexpr auto kHandshakeLimit = std::chrono::seconds(30);

class TlsServer {
  public:
    // Binds `endpoint` (port 0 picks a free port) and starts accepting; throws
    // std::system_error naming the address on failure. `terminal` must outlive the server.
    TlsServer(Terminal& terminal, TlsServerContext context, Endpoint endpoint = {});

    const Endpoint& endpoint() const { return m_acceptor->endpoint(); }
    std::uint16_t port() const { return m_acceptor->port(); }

    // Closes the listener and every connection and joins all threads. Idempotent.
    void stop() { m_acceptor->stop(); }

  private:
    Terminal& m_terminal;
    TlsServerContext m_context;
    std::unique_ptr<Acceptor> m_acceptor;  // last: its threads use the members above
};

// Records a failed handshake on `recorder` as described above.
void recordHandshakeFailure(Recorder& recorder, const std::string& error);

}  // namespace velquin::sim
