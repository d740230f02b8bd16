// TCP client sockets on POSIX: BSD sockets, non-blocking, with poll().
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Net.h"
#include "platform/PollPosix.h"

namespace velquin::platform {

namespace {

// Reads errno, so call it straight after the failing system call, before anything else can
// overwrite the value.
std::error_code lastError() {
    return std::error_code(errno, std::generic_category());
}

sockaddr_in toSockaddr(const Endpoint& e) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(e.port);
    a.sin_addr.s_addr = htonl(e.address);
    return a;
}

// The code comes in as an argument because sendSome also reports a case in which errno holds
// nothing useful.
IoResult failed(int err) {
    return IoResult{IoResult::Status::Failed, 0, std::error_code(err, std::generic_category())};
}

}  // namespace

// errno values in generic_category already are the std::errc values, so ECONNREFUSED compares
// equal to std::errc::connection_refused without a table.
std::error_condition conditionOf(const std::error_code& err) {
    return err.default_error_condition();
}

std::optional<uint32_t> parseIpv4(const std::string& dotted) {
    in_addr a{};
    if (::inet_pton(AF_INET, dotted.c_str(), &a) != 1) return std::nullopt;
    return ntohl(a.s_addr);
}

std::string formatIpv4(uint32_t address) {
    in_addr a{};
    a.s_addr = htonl(address);
    char text[INET_ADDRSTRLEN] = "?";
    ::inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

void Socket::close() {
    // The handle is reset below, so a second call, or the destructor after an explicit close, ends
    // here and cannot close a descriptor number that has since been reused.
    if (m_handle == kNoSocket) return;
    ::shutdown(m_handle, SHUT_RDWR);
    ::close(m_handle);
    m_handle = kNoSocket;
}

Socket openTcpSocket(std::error_code& err) {
    // Both flags go into the socket call itself, which leaves no moment in which another thread
    // could start a child that inherits the descriptor. A failure returns -1, which is kNoSocket,
    // so valid() detects it.
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!s.valid()) err = lastError();
    return s;
}

void setNoDelay(SocketHandle s) {
    int one = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

ConnectStart startConnect(SocketHandle s, const Endpoint& to, std::error_code& err) {
    const sockaddr_in a = toSockaddr(to);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
        return ConnectStart::Connected;
    }
    // EINTR leaves the connect running in the background, like EINPROGRESS.
    if (errno == EINPROGRESS || errno == EINTR) return ConnectStart::InProgress;
    err = lastError();
    return ConnectStart::Failed;
}

std::error_code connectError(SocketHandle s) {
    // Reading SO_ERROR also clears it, so a second call would report success. It is also 0 while
    // the connect is still running, hence the wait for writability first.
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return lastError();
    return std::error_code(err, std::generic_category());
}

std::optional<Endpoint> peerOf(SocketHandle s, std::error_code& err) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getpeername(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        err = lastError();
        return std::nullopt;
    }
    return Endpoint{ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
}

unsigned waitSocket(SocketHandle s, unsigned events, int64_t waitMs) {
    short asked = 0;
    if (events & kReadable) asked |= POLLIN;
    if (events & kWritable) asked |= POLLOUT;
    int revents = pollFd(s, asked, waitMs);
    // Must come before the bit tests: -1 has every bit set and would pass as all events at once.
    if (revents < 0) return kTrouble;
    unsigned found = 0;
    if (revents & POLLIN) found |= kReadable;
    if (revents & POLLOUT) found |= kWritable;
    // poll() reports these three even when they were not asked for, so kTrouble can accompany
    // other bits: POLLOUT with POLLERR gives 2 | 4 = 6.
    if (revents & (POLLERR | POLLHUP | POLLNVAL)) found |= kTrouble;
    return found;
}

IoResult sendSome(SocketHandle s, const char* data, size_t len) {
    for (;;) {
        // MSG_NOSIGNAL: a peer that went away is an error to report, not a signal that
        // ends the caller's process.
        ssize_t n = ::send(s, data, len, MSG_NOSIGNAL);
        if (n > 0) return IoResult{IoResult::Status::Ok, static_cast<size_t>(n), {}};
        // No error was raised here, so errno would be stale and EIO stands in. An empty send also
        // returns 0, so len has to be above zero.
        if (n == 0) return failed(EIO);
        if (errno == EINTR) continue;
        // POSIX lets the two names have different values, so both are tested.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return IoResult{IoResult::Status::WouldBlock, 0, {}};
        return failed(errno);
    }
}

// len has to be above zero: a receive into an empty buffer returns 0, which would read as the end
// of the stream.
IoResult receiveSome(SocketHandle s, char* data, size_t len) {
    for (;;) {
        ssize_t n = ::recv(s, data, len, 0);
        if (n > 0) return IoResult{IoResult::Status::Ok, static_cast<size_t>(n), {}};
        if (n == 0) return IoResult{IoResult::Status::Closed, 0, {}};
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return IoResult{IoResult::Status::WouldBlock, 0, {}};
        return failed(errno);
    }
}

size_t bytesWaiting(SocketHandle s) {
    int n = 0;
    // The sign test keeps a negative count from turning into a huge size_t.
    if (::ioctl(s, FIONREAD, &n) != 0 || n < 0) return 0;
    return static_cast<size_t>(n);
}

Resolved resolveIpv4(const std::string& name) {
    Resolved r;
    addrinfo hints{};
    // Restricting the family to IPv4 is what makes the cast to sockaddr_in below valid. The socket
    // type keeps the list from repeating an address for each type.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (rc != 0 || found == nullptr) {
        r.error = rc != 0 ? ::gai_strerror(rc) : "No address associated with hostname";
        if (found != nullptr) ::freeaddrinfo(found);
        return r;
    }
    // The address is copied out before the list that holds it is freed.
    r.address = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(found);
    return r;
}

Socket listenOnLoopback(std::error_code& err, int backlog) {
    // Without SOCK_NONBLOCK, so acceptConnection can wait inside the system call.
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!s.valid()) {
        err = lastError();
        return s;
    }
    // Port 0 asks the system for a free port; localPort reads the choice back after the bind.
    const sockaddr_in a = toSockaddr(Endpoint{kLoopback, 0});
    if (::bind(s.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(s.get(), backlog) != 0) {
        // Taken before the return destroys s, whose shutdown and close may change errno.
        err = lastError();
        return Socket();
    }
    return s;
}

uint16_t localPort(SocketHandle s) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    // 0 doubles as the failure value, since a bound TCP socket has a nonzero port.
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

Socket acceptConnection(SocketHandle listening, std::error_code& err) {
    for (;;) {
        // accept4 sets close-on-exec as it creates the descriptor. SOCK_NONBLOCK is left out, so
        // the accepted socket blocks.
        int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) return Socket(fd);
        if (errno == EINTR) continue;
        err = lastError();
        return Socket();
    }
}

}  // namespace velquin::platform
