/*
 * Serves a Terminal over HTTP or HTTPS by giving an Acceptor two callbacks. The first wraps a new
 * socket in a plain or TLS channel and then in an HttpChannel that logs raw bytes; the second
 * completes the TLS handshake, if there is one, and runs the Terminal on the channel.
 */
#include "sim/HttpServer.h"

#include <utility>

#include "sim/HttpChannel.h"
#include "sim/SocketChannel.h"
#include "sim/TlsServer.h"

namespace velquin::sim {

HttpServer::HttpServer(Terminal& terminal, Endpoint endpoint, std::optional<TlsServerContext> tls)
    : m_terminal(terminal), m_tls(std::move(tls)), m_scheme(m_tls ? "https://" : "http://") {
    // Created in the body because its callbacks use m_tls and m_scheme, which must be set first.
    m_acceptor = std::make_unique<Acceptor>(
        std::move(endpoint),
        [this](int fd) -> std::unique_ptr<Channel> {
            std::unique_ptr<Channel> inner;
            if (m_tls) {
                inner = std::make_unique<TlsChannel>(fd, *m_tls);
            } else {
                inner = std::make_unique<SocketChannel>(fd);
            }
            std::size_t index;
            {
                std::lock_guard lock(m_mutex);
                // The sink keeps an index, not a reference, so it stays right as m_raw grows.
                index = m_raw.size();
                m_raw.emplace_back();
            }
            return std::make_unique<HttpChannel>(std::move(inner), m_scheme,
                                                 [this, index](std::string_view bytes) {
                                                     std::lock_guard lock(m_mutex);
                                                     m_raw[index].append(bytes);
                                                 });
        },
        [this](Channel& channel) {
            auto& http = static_cast<HttpChannel&>(channel);
            if (m_tls) {
                // This cast holds because the first callback makes a TlsChannel exactly when m_tls
                // is set.
                auto& tls = static_cast<TlsChannel&>(http.inner());
                std::string error;
                if (!tls.handshake(SteadyClock::now() + kHandshakeLimit, error)) {
                    // An interrupted handshake is not recorded as a failure.
                    if (!tls.interrupted()) recordHandshakeFailure(m_terminal.recorder(), error);
                    return;
                }
            }
            m_terminal.serve(http);
        });
}

// Returns a copy made under the lock, as connections may still be appending.
std::string HttpServer::rawReceived(std::size_t index) const {
    std::lock_guard lock(m_mutex);
    return index < m_raw.size() ? m_raw[index] : std::string();
}

}  // namespace velquin::sim
