#include "transport/SocketStream.h"

#include <optional>
#include <utility>

#include "core/Clock.h"
#include "core/Parse.h"

namespace velquin {

namespace {

constexpr int64_t kConnectSliceMs = 100;

using platform::IoResult;

}  // namespace

SocketStream::SocketStream(platform::Socket socket) : m_socket(std::move(socket)) {}

SocketStream::~SocketStream() {
    close();
}

ByteStream::Result SocketStream::fail(Status status, const std::error_code& err) {
    m_ended = true;
    Result r;
    r.status = status;
    if (err) r.error = err.message();
    return r;
}

bool SocketStream::waitReadable(int64_t waitMs) {
    if (!m_socket.valid()) return true;  // the read reports Closed at once
    return platform::waitSocket(m_socket.get(), platform::kReadable, waitMs) != 0;
}

size_t SocketStream::bytesWaiting() {
    return m_socket.valid() ? platform::bytesWaiting(m_socket.get()) : 0;
}

ByteStream::Result SocketStream::read(char* buf, size_t max) {
    if (!m_socket.valid()) return fail(Status::Closed, {});
    IoResult n = platform::receiveSome(m_socket.get(), buf, max);
    switch (n.status) {
        case IoResult::Status::Ok:
            return Result{Status::Ok, n.count, {}};
        case IoResult::Status::WouldBlock:
            return Result{Status::Idle, 0, {}};
        case IoResult::Status::Closed:
            return fail(Status::Closed, {});
        case IoResult::Status::Failed:
            break;
    }
    return fail(Status::Failed, n.error);
}

ByteStream::Result SocketStream::writeAll(std::string_view bytes, int64_t waitMs) {
    if (!m_socket.valid()) {
        return fail(Status::Closed, std::make_error_code(std::errc::not_connected));
    }
    int64_t until = waitMs < 0 ? -1 : Clock::nowMs() + waitMs;
    size_t done = 0;
    while (done < bytes.size()) {
        IoResult n = platform::sendSome(m_socket.get(), bytes.data() + done, bytes.size() - done);
        if (n.status == IoResult::Status::Ok) {
            done += n.count;
            continue;
        }
        if (n.status == IoResult::Status::WouldBlock) {
            int64_t left = until < 0 ? -1 : until - Clock::nowMs();
            if (until >= 0 && left <= 0) return Result{Status::Idle, done, {}};
            if (platform::waitSocket(m_socket.get(), platform::kWritable, left) == 0) {
                return Result{Status::Idle, done, {}};
            }
            continue;
        }
        Result r = fail(Status::Failed, n.error);
        r.count = done;
        return r;
    }
    return Result{Status::Ok, done, {}};
}

bool SocketStream::connected() const {
    return m_socket.valid() && !m_ended;
}

void SocketStream::close() {
    if (!m_socket.valid()) return;
    m_socket.close();
    m_ended = true;
}

ConnectResult connectTcp(const platform::Endpoint& endpoint, const std::function<bool()>& expired) {
    ConnectResult out;
    platform::Socket sock = platform::openTcpSocket(out.error);
    if (!sock.valid()) return out;
    // Every write is a whole frame, request text or TLS flight that the terminal waits
    // for: Nagle's algorithm would hold a small one back until the terminal's delayed ACK
    // of the one before (some 40 ms, e.g. a request frame right behind the TLS Finished).
    platform::setNoDelay(sock.get());
    switch (platform::startConnect(sock.get(), endpoint, out.error)) {
        case platform::ConnectStart::Connected:
            break;
        case platform::ConnectStart::Failed:
            return out;
        case platform::ConnectStart::InProgress:
            for (;;) {
                if (expired()) {
                    out.status = ConnectResult::Status::TimedOut;
                    return out;
                }
                if (platform::waitSocket(sock.get(), platform::kWritable, kConnectSliceMs) != 0) {
                    break;
                }
            }
            if (std::error_code err = platform::connectError(sock.get())) {
                out.error = err;
                return out;
            }
            break;
    }
    if (!platform::peerOf(sock.get(), out.error)) {
        out.status = ConnectResult::Status::NotConnected;
        return out;
    }
    out.status = ConnectResult::Status::Connected;
    out.stream = std::make_unique<SocketStream>(std::move(sock));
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
        std::optional<int32_t> part = parseInt32(text.substr(start, dot - start));
        if (!part || *part < 0 || *part > 255) return out;
        joined += std::to_string(*part);
        if (dot == std::string_view::npos) break;
        joined += '.';
        start = dot + 1;
    }
    std::optional<uint32_t> addr = platform::parseIpv4(joined);
    if (!addr) return out;
    out.status = Ipv4Address::Status::Ok;
    out.addr = *addr;
    out.text = std::move(joined);
    return out;
}

}  // namespace velquin
