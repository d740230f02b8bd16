#include "sim/SocketChannel.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace velquin::sim {
namespace {

// A blocked write to a peer that never reads gives up after this long.
constexpr auto kWriteLimit = std::chrono::seconds(30);

}  // namespace

SocketChannel::SocketChannel(int fd) : m_fd(fd) {
    if (int error = m_interruption.error()) {
        ::close(m_fd);
        throw std::system_error(error, std::generic_category(), "eventfd");
    }
}

SocketChannel::~SocketChannel() {
    ::close(m_fd);
}

bool SocketChannel::waitFor(short events, SteadyClock::time_point deadline, bool& timedOut) {
    timedOut = false;
    return !m_closed && m_interruption.waitFor(m_fd, events, deadline, timedOut);
}

Channel::ReadResult SocketChannel::read(char* buffer, std::size_t size,
                                        SteadyClock::time_point deadline) {
    for (;;) {
        bool timedOut = false;
        if (!waitFor(POLLIN, deadline, timedOut)) {
            return {timedOut ? Status::Timeout : Status::Closed, 0};
        }
        ssize_t got = ::recv(m_fd, buffer, size, MSG_DONTWAIT);
        if (got > 0) return {Status::Data, static_cast<std::size_t>(got)};
        if (got == 0) return {Status::Closed, 0};
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return {Status::Closed, 0};
    }
}

bool SocketChannel::write(std::string_view bytes) {
    auto deadline = SteadyClock::now() + kWriteLimit;
    while (!bytes.empty()) {
        bool timedOut = false;
        if (!waitFor(POLLOUT, deadline, timedOut)) return false;
        // MSG_NOSIGNAL: a peer that went away must not kill the process with SIGPIPE.
        ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        } else if (sent < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            return false;
        }
    }
    return true;
}

void SocketChannel::close() {
    if (m_closed) return;
    m_closed = true;
    // The descriptor itself is released by the destructor, after every thread using it
    // is done, so its number cannot be reused under a running poll().
    ::shutdown(m_fd, SHUT_RDWR);
}

void SocketChannel::interrupt() {
    m_interruption.interrupt();
}

}  // namespace velquin::sim
