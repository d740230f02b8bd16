/*
 * Puts a TLS handshake in front of Terminal::serve(): each accepted socket becomes a TlsChannel,
 * and its session starts only once the handshake has succeeded.
 */
#include "sim/TlsServer.h"

#include <string>
#include <utility>

namespace velquin::sim {

void recordHandshakeFailure(Recorder& recorder, const std::string& error) {
    std::size_t connection = recorder.open();
    recorder.add(connection, Event::Kind::Note, "TLS handshake failed: " + error);
    recorder.add(connection, Event::Kind::Closed, "handshake");
}

TlsServer::TlsServer(Terminal& terminal, TlsServerContext context, Endpoint endpoint)
    : m_terminal(terminal), m_context(std::move(context)) {
    m_acceptor = std::make_unique<Acceptor>(
        std::move(endpoint), [this](int fd) { return std::make_unique<TlsChannel>(fd, m_context); },
        [this](Channel& channel) {
            // The factory above makes nothing but TlsChannels, so this downcast holds.
            auto& tls = static_cast<TlsChannel&>(channel);
            std::string error;
            if (!tls.handshake(SteadyClock::now() + kHandshakeLimit, error)) {
                // A handshake cut short by an interrupt is not the client's failure and leaves no
                // record.
                if (!tls.interrupted()) recordHandshakeFailure(m_terminal.recorder(), error);
                return;
            }
            m_terminal.serve(tls);
        });
}

}  // namespace velquin::sim
