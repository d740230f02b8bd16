#pragma once

// A listening TCP socket that accepts connections on its own thread and serves each one on
// a thread of its own: the part every network front of the simulator shares (the TLS,
// HTTP and HTTPS fronts put their own channel on each connection). Binding happens in the
// constructor, so port() is known as soon as the object exists.

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "sim/Channel.h"
#include "sim/Endpoint.h"

namespace velquin::sim {

class Acceptor {
  public:
    // Wraps an accepted socket (ownership passes) into the channel to serve; runs on the
    // accepting thread, so it must be quick (a TLS handshake belongs in Serve). May throw
    // std::system_error, which drops the connection.
    using MakeChannel = std::function<std::unique_ptr<Channel>(int fd)>;
    // Serves one channel until it ends, on the connection's own thread.
    using Serve = std::function<void(Channel&)>;

    // Binds `endpoint` (IPv4 address or a host name resolving to one; port 0 picks a free
    // port) and starts accepting. Throws std::system_error naming the address on failure.
    Acceptor(Endpoint endpoint, MakeChannel makeChannel, Serve serve);
    ~Acceptor();

    Acceptor(const Acceptor&) = delete;
    Acceptor& operator=(const Acceptor&) = delete;

    // The bound address and port (the chosen port when 0 was asked).
    const Endpoint& endpoint() const { return m_endpoint; }
    std::uint16_t port() const { return m_endpoint.port; }
    // Connections accepted so far.
    std::size_t acceptedCount() const { return m_accepted.load(); }

    // Closes the listener, interrupts every channel and joins all threads. Idempotent;
    // also done by the destructor. Call from any thread but a connection's.
    void stop();

  private:
    struct Connection {
        std::unique_ptr<Channel> channel;
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void acceptLoop();
    void reapFinished();

    Endpoint m_endpoint;
    MakeChannel m_makeChannel;
    Serve m_serve;
    int m_listener = -1;
    int m_wake = -1;
    std::atomic<bool> m_stopping{false};
    std::atomic<std::size_t> m_accepted{0};
    std::mutex m_mutex;      // guards m_connections
    std::mutex m_stopMutex;  // makes stop() idempotent across threads
    std::list<Connection> m_connections;
    std::thread m_acceptor;
    bool m_stopped = false;
};

}  // namespace velquin::sim
