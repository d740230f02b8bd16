#pragma once

// The terminal's HTTP and HTTPS fronts: every accepted connection (inside TLS for HTTPS)
// carries request texts that an HttpChannel decodes into request frames for the Terminal.
// The terminal answers with HTTP responses, so give it scripts of HTTP steps and the
// responder httpResponder (sim/HttpSteps.h); the byte steps of the TCP link (ACK, EOT)
// mean nothing here.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/Acceptor.h"
#include "sim/Endpoint.h"
#include "sim/Terminal.h"
#include "sim/TlsChannel.h"

namespace velquin::sim {

class HttpServer {
  public:
    // Plain HTTP without `tls`, HTTPS with it. Binds `endpoint` (port 0 picks a free port)
    // and starts accepting; throws std::system_error naming the address on failure.
    // `terminal` must outlive the server.
    explicit HttpServer(Terminal& terminal, Endpoint endpoint = {},
                        std::optional<TlsServerContext> tls = std::nullopt);

    const Endpoint& endpoint() const { return m_acceptor->endpoint(); }
    std::uint16_t port() const { return m_acceptor->port(); }
    // "http://" or "https://": what request texts must begin with.
    const std::string& scheme() const { return m_scheme; }

    // Every byte received on the `index`-th accepted connection (0, 1, ... in accept order;
    // inside TLS, the decrypted bytes), "" when there is no such connection yet.
    std::string rawReceived(std::size_t index) const;
    std::size_t acceptedCount() const { return m_acceptor->acceptedCount(); }

    // Closes the listener and every connection and joins all threads. Idempotent.
    void stop() { m_acceptor->stop(); }

  private:
    Terminal& m_terminal;
    std::optional<TlsServerContext> m_tls;
    std::string m_scheme;
    mutable std::mutex m_mutex;  // guards m_raw
    std::vector<std::string> m_raw;
    std::unique_ptr<Acceptor> m_acceptor;  // last: its threads use the members above
};

}  // namespace velquin::sim
