/*
 * Wires an Acceptor to the Terminal: each accepted descriptor becomes a SocketChannel, and the
 * Acceptor's callback hands that channel to Terminal::serve().
 */
#include "sim/TcpServer.h"

#include <utility>

#include "sim/SocketChannel.h"

namespace velquin::sim {

TcpServer::TcpServer(Terminal& terminal, Endpoint endpoint) : m_terminal(terminal) {
    m_acceptor = std::make_unique<Acceptor>(
        std::move(endpoint), [](int fd) { return std::make_unique<SocketChannel>(fd); },
        [this](Channel& channel) { m_terminal.serve(channel); });
}

TcpServer::~TcpServer() {
    stop();
}

void TcpServer::stop() {
    m_acceptor->stop();
}

}  // namespace velquin::sim
