#include "sim/SocketChannel.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace velquin::sim {
namespace {

// A blocked write to a peer that never reads gives up after this long.
constexpr auto kWriteLimit = std::chrono::seconds(30);

int pollTimeoutMs(SteadyClock::time_point deadline) {
    if (deadline == SteadyClock::time_point::max()) return -1;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    if (left <= 0) return 0;
    return left > 60000 ? 60000 : static_cast<int>(left);
}

}  // namespace

SocketChannel::SocketChannel(int fd) : m_fd(fd), m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (m_wake < 0) {
        int error = errno;
        ::close(m_fd);
        throw std::system_error(error, std::generic_category(), "eventfd");
    }
}

SocketChannel::~SocketChannel() {
    ::close(m_fd);
    ::close(m_wake);
}

bool SocketChannel::waitFor(short events, SteadyClock::time_point deadline, bool& timedOut) {
    timedOut = false;
    for (;;) {
        if (m_interrupted.load() || m_closed) return false;
        pollfd fds[2] = {{m_fd, events, 0}, {m_wake, POLLIN, 0}};
        int timeout = pollTimeoutMs(deadline);
        int ready = ::poll(fds, 2, timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (fds[1].revents != 0 || m_interrupted.load()) return false;
        if (fds[0].revents != 0) return true;  // data, hang-up or error: the call tells which
        if (SteadyClock::now() >= deadline) {
            timedOut = true;
            return false;
        }
    }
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
    m_interrupted.store(true);
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(m_wake, &one, sizeof one);
}

}  // namespace velquin::sim
