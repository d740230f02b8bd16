/*
 * Runs a listening TCP socket with one accepting thread and one thread per connection. The
 * constructor binds, listens and starts the accepting thread, which wraps each new socket in a
 * channel, lists it and starts a thread to serve it. That thread raises a shared flag when serving
 * is over, and the accepting thread joins flagged ones when a later connection arrives. Shutdown
 * ends the accepting thread first, then interrupts and joins the connections still listed.
 */
#include "sim/Acceptor.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

namespace velquin::sim {
namespace {

[[noreturn]] void fail(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

in_addr resolve(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0 || found == nullptr) {
        throw std::system_error(EINVAL, std::generic_category(),
                                "cannot resolve " + host + ": " + ::gai_strerror(rc));
    }
    // The hints limit the lookup to IPv4, which makes this cast valid. The address is copied out
    // before the result list is freed.
    in_addr address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
    return address;
}

}  // namespace

Acceptor::Acceptor(Endpoint endpoint, MakeChannel makeChannel, Serve serve)
    : m_endpoint(std::move(endpoint)),
      m_makeChannel(std::move(makeChannel)),
      m_serve(std::move(serve)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_endpoint.port);
    address.sin_addr = resolve(m_endpoint.host);

    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0) fail(errno, "socket");
    int on = 1;
    // A restarted tool can take its port again while old connections sit in TIME_WAIT.
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0) {
        // Closing may overwrite errno, so it is saved first. The destructor does not run when a
        // constructor throws, so the socket has to be closed here.
        int error = errno;
        ::close(m_listener);
        fail(error, "listen on " + m_endpoint.text());
    }
    // Reads back what was really bound: port 0 becomes the port the kernel picked, and a host name
    // becomes its numeric address.
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_endpoint.port = ntohs(address.sin_port);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    m_endpoint.host = text;

    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) {
        int error = errno;
        ::close(m_listener);
        fail(error, "eventfd");
    }
    // Started last, because the loop uses both descriptors and the callbacks at once.
    m_acceptor = std::thread([this] { acceptLoop(); });
}

Acceptor::~Acceptor() {
    stop();
}

void Acceptor::acceptLoop() {
    while (!m_stopping.load()) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_wake, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The wake descriptor is looked at first, so a connection still pending at shutdown is not
        // accepted.
        if (fds[1].revents != 0 || m_stopping.load()) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;  // the peer gave up before we took it, or out of descriptors
        m_accepted.fetch_add(1);
        int on = 1;
        // Each write leaves at once, so a split response really arrives in pieces.
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::lock_guard lock(m_mutex);
        reapFinished();
        // The entry is listed before its channel exists, so a failed channel must be popped again:
        // reapFinished() would otherwise follow a null flag.
        Connection& connection = m_connections.emplace_back();
        try {
            connection.channel = m_makeChannel(fd);
        } catch (const std::system_error&) {
            m_connections.pop_back();
            continue;
        }
        connection.done = std::make_shared<std::atomic<bool>>(false);
        // The raw channel pointer stays valid because an entry is destroyed only after its thread
        // has been joined.
        connection.thread =
            std::thread([this, channel = connection.channel.get(), done = connection.done] {
                m_serve(*channel);
                done->store(true);
            });
    }
}

void Acceptor::reapFinished() {
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = m_connections.erase(it);
        } else {
            ++it;
        }
    }
}

void Acceptor::stop() {
    // Held to the end, so a second caller returns only after the first has finished stopping.
    std::lock_guard stopLock(m_stopMutex);
    if (m_stopped) return;
    m_stopped = true;
    m_stopping.store(true);
    // Nothing reads this counter back, so the descriptor stays readable and the loop sees it even
    // if it was not yet in poll.
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(m_wake, &one, sizeof one);
    if (m_acceptor.joinable()) m_acceptor.join();
    ::close(m_listener);
    ::close(m_wake);

    std::list<Connection> connections;
    {
        std::lock_guard lock(m_mutex);
        connections.swap(m_connections);
    }
    // Every channel is interrupted before the first join, so the sessions wind down together.
    for (Connection& connection : connections) connection.channel->interrupt();
    for (Connection& connection : connections) connection.thread.join();
}

}  // namespace velquin::sim
