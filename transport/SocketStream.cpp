/*
 * Connects a non-blocking IPv4 socket and wraps it as a byte stream whose reads and writes report
 * their outcome as a status instead of throwing. connectTcp hands a descriptor to a SocketStream
 * only once the connection is proven; until then a local guard owns it. From there the stream owns
 * the descriptor: end of stream or an error marks it ended but leaves it open until close() or
 * destruction. normaliseIPv4 stands apart and turns address text into the binary form an endpoint
 * needs.
 */
#include "transport/SocketStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>
#include <utility>

#include "core/Clock.h"
#include "core/Parse.h"
#include "core/UniqueFd.h"
#include "transport/Poll.h"

namespace velquin {

namespace {

constexpr int64_t kConnectSliceMs = 100;

}  // namespace

SocketStream::SocketStream(int fd) : m_fd(fd) {}

SocketStream::~SocketStream() {
    close();
}

// An err of 0 leaves the error text empty, which is how an orderly end by the peer differs from a
// system error.
ByteStream::Result SocketStream::fail(Status status, int err) {
    m_ended = true;
    Result r;
    r.status = status;
    if (err != 0) r.error = std::system_category().message(err);
    return r;
}

bool SocketStream::waitReadable(int64_t waitMs) {
    if (m_fd < 0) return true;  // the read reports Closed at once
    return pollFor(m_fd, POLLIN, waitMs) != 0;
}

// Zero also stands for a closed socket or a failed query, so it does not prove that the stream has
// ended.
size_t SocketStream::bytesWaiting() {
    int n = 0;
    if (m_fd < 0 || ::ioctl(m_fd, FIONREAD, &n) != 0 || n < 0) return 0;
    return static_cast<size_t>(n);
}

// max must be above zero: recv gives 0 for an empty buffer too, and that is taken here as the
// peer's end of stream.
ByteStream::Result SocketStream::read(char* buf, size_t max) {
    if (m_fd < 0) return fail(Status::Closed, 0);
    for (;;) {
        ssize_t n = ::recv(m_fd, buf, max, 0);
        if (n > 0) return Result{Status::Ok, static_cast<size_t>(n), {}};
        if (n == 0) return fail(Status::Closed, 0);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return Result{Status::Idle, 0, {}};
        return fail(Status::Failed, errno);
    }
}

// A negative waitMs waits without limit. On Idle or Failed, count tells how many bytes the socket
// took, so a caller can go on from there: 300 of 1000 bytes sent gives count 300.
ByteStream::Result SocketStream::writeAll(std::string_view bytes, int64_t waitMs) {
    if (m_fd < 0) return fail(Status::Closed, ENOTCONN);
    int64_t until = waitMs < 0 ? -1 : Clock::nowMs() + waitMs;
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL: a peer that went away is an error to report, not a signal that
        // ends the caller's process.
        ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            int64_t left = until < 0 ? -1 : until - Clock::nowMs();
            // The deadline is judged only when the socket is full, so even a waitMs of 0 gets one
            // attempt to send. The check also keeps a negative remainder from reaching pollFor,
            // where -1 means no limit.
            if (until >= 0 && left <= 0) return Result{Status::Idle, done, {}};
            if (pollFor(m_fd, POLLOUT, left) == 0) return Result{Status::Idle, done, {}};
            continue;
        }
        // A send that takes nothing sets no errno, so EIO stands in for the reason.
        Result r = fail(Status::Failed, n < 0 ? errno : EIO);
        r.count = done;
        return r;
    }
    return Result{Status::Ok, done, {}};
}

bool SocketStream::connected() const {
    return m_fd >= 0 && !m_ended;
}

void SocketStream::close() {
    // Makes a second close harmless, as when the destructor follows an explicit one; the number
    // may by then belong to another descriptor.
    if (m_fd < 0) return;
    ::shutdown(m_fd, SHUT_RDWR);
    ::close(m_fd);
    m_fd = -1;
    m_ended = true;
}

ConnectResult connectTcp(const sockaddr_in& endpoint, const std::function<bool()>& expired) {
    ConnectResult out;
    UniqueFd sock{::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
    if (sock.get() < 0) {
        out.error = errno;
        return out;
    }
    // Every write is a whole frame, request text or TLS flight that the terminal waits
    // for: Nagle's algorithm would hold a small one back until the terminal's delayed ACK
    // of the one before (some 40 ms, e.g. a request frame right behind the TLS Finished).
    int one = 1;
    ::setsockopt(sock.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const auto* addr = reinterpret_cast<const sockaddr*>(&endpoint);
    if (::connect(sock.get(), addr, sizeof endpoint) != 0) {
        // EINTR leaves the connect running in the background, like EINPROGRESS.
        if (errno != EINPROGRESS && errno != EINTR) {
            out.error = errno;
            return out;
        }
        for (;;) {
            // Asked before the first wait too, so a deadline already past ends a pending connect
            // at once.
            if (expired()) {
                out.status = ConnectResult::Status::TimedOut;
                return out;
            }
            if (pollFor(sock.get(), POLLOUT, kConnectSliceMs) != 0) break;
        }
        // A refused connect also makes the socket writable, so the poll alone proves nothing;
        // SO_ERROR holds the real outcome.
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(sock.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        if (err != 0) {
            out.error = err;
            return out;
        }
    }
    sockaddr_in peer{};
    socklen_t peerLen = sizeof peer;
    if (::getpeername(sock.get(), reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) {
        out.status = ConnectResult::Status::NotConnected;
        out.error = errno;
        return out;
    }
    out.status = ConnectResult::Status::Connected;
    out.stream = std::make_unique<SocketStream>(sock.release());
    return out;
}

Ipv4Address normaliseIPv4(std::string_view text) {
    Ipv4Address out;
    if (text.empty()) {
        out.status = Ipv4Address::Status::Absent;
        return out;
    }
    std::string joined;
    size_t start = 0;
    for (;;) {
        size_t dot = text.find('.', start);
        // Without a further dot the length is huge and substr cuts it to the rest of the text.
        std::optional<int32_t> part = parseInt32(text.substr(start, dot - start));
        if (!part || *part < 0 || *part > 255) return out;
        joined += std::to_string(*part);
        if (dot == std::string_view::npos) break;
        joined += '.';
        start = dot + 1;
    }
    // The loop does not count the parts; inet_pton does, so "10.0.1" passes the range checks but
    // stays BadFormat.
    if (::inet_pton(AF_INET, joined.c_str(), &out.addr) != 1) return out;
    out.status = Ipv4Address::Status::Ok;
    out.text = std::move(joined);
    return out;
}

}  // namespace velquin
