// TCP client sockets on Windows: Winsock 2, non-blocking, with select().
//
// select() rather than WSAPoll: WSAPoll of Windows 10 before 2004 never reports a refused
// connect (the wait runs to its deadline), while select() names it in the except set.
#include "platform/WindowsApi.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>

#include "core/Clock.h"
#include "platform/Net.h"

namespace velquin::platform {

namespace {

// Winsock keeps its last error per thread, and a later call may replace it, so read it right after
// the failure.
std::error_code lastError() {
    return std::error_code(WSAGetLastError(), std::system_category());
}

// Winsock is started once per process, by the first caller, whichever thread it is on; it
// is never cleaned up, as sockets may live until the process ends.
std::error_code startWinsock() {
    // Initialisation of a function-local static makes concurrent first callers wait for the one
    // that runs it. The result is kept, so a failed start is reported again to each later caller
    // and not retried. WSAStartup returns its error directly; WSAGetLastError is not used for it.
    static const int rc = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data);
    }();
    return rc == 0 ? std::error_code() : std::error_code(rc, std::system_category());
}

sockaddr_in toSockaddr(const Endpoint& e) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(e.port);
    a.sin_addr.s_addr = htonl(e.address);
    return a;
}

// SocketHandle has the width of SOCKET, and kNoSocket has all bits set just as INVALID_SOCKET
// does, so the casts in both directions keep the invalid value.
SOCKET native(SocketHandle s) {
    return static_cast<SOCKET>(s);
}

// Winsock takes lengths as int. A buffer of 3,000,000,000 bytes is offered as 2,147,483,647; a
// plain cast could turn negative. The caller learns from count how much really moved.
int clampLength(size_t len) {
    return static_cast<int>(std::min<size_t>(len, INT_MAX));
}

IoResult failedNow() {
    return IoResult{IoResult::Status::Failed, 0, lastError()};
}

}  // namespace

// Looks a Winsock code up in a table, so WSAECONNREFUSED compares equal to
// std::errc::connection_refused. Codes without a row get whatever condition the library assigns.
std::error_condition conditionOf(const std::error_code& err) {
    struct Row {
        int wsa;
        std::errc condition;
    };
    static constexpr Row kRows[] = {
        {WSAECONNREFUSED, std::errc::connection_refused},
        {WSAETIMEDOUT, std::errc::timed_out},
        {WSAECONNRESET, std::errc::connection_reset},
        {WSAECONNABORTED, std::errc::connection_aborted},
        {WSAENOTCONN, std::errc::not_connected},
        {WSAESHUTDOWN, std::errc::broken_pipe},
        {WSAEWOULDBLOCK, std::errc::operation_would_block},
        {WSAEINPROGRESS, std::errc::operation_in_progress},
        {WSAEINTR, std::errc::interrupted},
        {WSAENETUNREACH, std::errc::network_unreachable},
        {WSAEHOSTUNREACH, std::errc::host_unreachable},
        {WSAENETDOWN, std::errc::network_down},
        {WSAEADDRINUSE, std::errc::address_in_use},
        {WSAEADDRNOTAVAIL, std::errc::address_not_available},
        {WSAEACCES, std::errc::permission_denied},
        {WSAENOBUFS, std::errc::no_buffer_space},
    };
    // The numbers mean Winsock errors only in system_category. Codes of another category, such as
    // the generic io_error of sendSome, skip the table and convert by themselves.
    if (err.category() == std::system_category()) {
        for (const Row& row : kRows) {
            if (row.wsa == err.value()) return std::make_error_condition(row.condition);
        }
    }
    return err.default_error_condition();
}

std::optional<uint32_t> parseIpv4(const std::string& dotted) {
    // inet_pton needs Winsock running, so even a well-formed address yields nothing when the
    // start-up failed.
    if (startWinsock()) return std::nullopt;
    in_addr a{};
    if (::inet_pton(AF_INET, dotted.c_str(), &a) != 1) return std::nullopt;
    return ntohl(a.s_addr);
}

std::string formatIpv4(uint32_t address) {
    // Written out rather than through inet_ntop, which needs Winsock started.
    std::string text;
    // Takes the bytes from the highest down: 0xC0A8010A gives 192, 168, 1 and 10 at shifts 24, 16,
    // 8 and 0. The text is empty only on the first pass, so no dot leads.
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (!text.empty()) text += '.';
        text += std::to_string((address >> shift) & 0xFFu);
    }
    return text;
}

void Socket::close() {
    // Makes repeated closes harmless, as the handle is reset at the end. The calls below may
    // change Winsock's last error, so functions holding a Socket read their error before it is
    // destroyed.
    if (m_handle == kNoSocket) return;
    ::shutdown(native(m_handle), SD_BOTH);
    ::closesocket(native(m_handle));
    m_handle = kNoSocket;
}

namespace {

// A TCP socket that child processes do not inherit, Winsock started first.
Socket newTcpSocket(std::error_code& err) {
    // The assignment is intended: it stores the start-up result and tests it. On success this also
    // clears whatever err held before.
    if ((err = startWinsock())) return Socket();
    // The no-inherit flag acts at creation, leaving no gap in which a new child process could
    // receive the handle. The overlapped flag matches what plain socket() would create. The socket
    // is still blocking, which listenOnLoopback relies on.
    SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                            WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
        err = lastError();
        return Socket();
    }
    return Socket(static_cast<SocketHandle>(s));
}

}  // namespace

Socket openTcpSocket(std::error_code& err) {
    Socket owned = newTcpSocket(err);
    if (!owned.valid()) return owned;
    u_long nonBlocking = 1;
    // Non-blocking mode takes a call of its own here. If it fails, the error is saved first and
    // then owned closes the socket on return.
    if (::ioctlsocket(native(owned.get()), FIONBIO, &nonBlocking) != 0) {
        err = lastError();
        return Socket();
    }
    return owned;
}

void setNoDelay(SocketHandle s) {
    BOOL one = TRUE;
    ::setsockopt(native(s), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one),
                 sizeof one);
}

ConnectStart startConnect(SocketHandle s, const Endpoint& to, std::error_code& err) {
    const sockaddr_in a = toSockaddr(to);
    if (::connect(native(s), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
        return ConnectStart::Connected;
    }
    const int e = WSAGetLastError();
    // A non-blocking connect normally answers WSAEWOULDBLOCK on Windows, where POSIX says
    // EINPROGRESS. Treating it as a failure would reject nearly every connection.
    if (e == WSAEWOULDBLOCK || e == WSAEINPROGRESS) return ConnectStart::InProgress;
    err = std::error_code(e, std::system_category());
    return ConnectStart::Failed;
}

std::error_code connectError(SocketHandle s) {
    int err = 0;
    int len = sizeof err;
    if (::getsockopt(native(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0) {
        return lastError();
    }
    // A value of 0 makes an error_code that tests false, which is how success is reported.
    return std::error_code(err, std::system_category());
}

std::optional<Endpoint> peerOf(SocketHandle s, std::error_code& err) {
    sockaddr_in a{};
    int len = sizeof a;
    if (::getpeername(native(s), reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        err = lastError();
        return std::nullopt;
    }
    return Endpoint{ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
}

unsigned waitSocket(SocketHandle s, unsigned events, int64_t waitMs) {
    // The deadline is fixed up front in protocol time; -1 marks a wait without end.
    const int64_t until = waitMs < 0 ? -1 : Clock::nowMs() + waitMs;
    const SOCKET sock = native(s);
    // Winsock's fd_set is an array of handles and not a bitmap, so a large handle value is no
    // problem and one socket always fits.
    fd_set readable, writable, failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    if (events & kReadable) FD_SET(sock, &readable);
    if (events & kWritable) FD_SET(sock, &writable);
    // Added whatever the caller asked for. A refused connect shows up in this set and not as
    // writable, so the caller sees kTrouble where a successful one gives kWritable. It also keeps
    // the sets from all being empty, which select() rejects.
    FD_SET(sock, &failed);  // a connect under way that failed
    timeval wait{};
    // A null limit makes select() wait without end.
    timeval* limit = nullptr;
    if (until >= 0) {
        // A deadline already passed is raised to 0, which turns the wait into a single look.
        // toRealMs then converts what is left from protocol to real milliseconds.
        const int realMs = Clock::toRealMs(std::max<int64_t>(0, until - Clock::nowMs()));
        wait.tv_sec = realMs / 1000;
        // timeval counts microseconds: 2500 real ms become 2 s and 500000 us.
        wait.tv_usec = (realMs % 1000) * 1000;
        limit = &wait;
    }
    // The first argument is ignored by Winsock.
    const int ready = ::select(0, &readable, &writable, &failed, limit);
    if (ready == SOCKET_ERROR) return kTrouble;
    // Nothing was ready within the limit, so no bits are set.
    if (ready == 0) return 0;
    unsigned found = 0;
    if (FD_ISSET(sock, &readable)) found |= kReadable;
    if (FD_ISSET(sock, &writable)) found |= kWritable;
    if (FD_ISSET(sock, &failed)) found |= kTrouble;
    return found;
}

IoResult sendSome(SocketHandle s, const char* data, size_t len) {
    // Windows has no SIGPIPE: a peer that went away is an error of the call.
    const int n = ::send(native(s), data, clampLength(len), 0);
    if (n > 0) return IoResult{IoResult::Status::Ok, static_cast<size_t>(n), {}};
    // Winsock has set no error in this case, so a portable one is supplied. An empty send ends
    // here too, so len has to be above zero.
    if (n == 0)
        return IoResult{IoResult::Status::Failed, 0, std::make_error_code(std::errc::io_error)};
    // No retry loop: either the call moved bytes, or the caller waits with waitSocket and tries
    // again. failedNow rereads the same error, as no other Winsock call comes between.
    if (WSAGetLastError() == WSAEWOULDBLOCK) return IoResult{IoResult::Status::WouldBlock, 0, {}};
    return failedNow();
}

IoResult receiveSome(SocketHandle s, char* data, size_t len) {
    const int n = ::recv(native(s), data, clampLength(len), 0);
    if (n > 0) return IoResult{IoResult::Status::Ok, static_cast<size_t>(n), {}};
    // 0 means the peer ended the stream, but an empty buffer gives 0 as well, so len has to be
    // above zero.
    if (n == 0) return IoResult{IoResult::Status::Closed, 0, {}};
    if (WSAGetLastError() == WSAEWOULDBLOCK) return IoResult{IoResult::Status::WouldBlock, 0, {}};
    return failedNow();
}

size_t bytesWaiting(SocketHandle s) {
    u_long n = 0;
    // n is unsigned, so only the call itself needs checking; a failure counts as nothing waiting.
    if (::ioctlsocket(native(s), FIONREAD, &n) != 0) return 0;
    return static_cast<size_t>(n);
}

Resolved resolveIpv4(const std::string& name) {
    Resolved r;
    // getaddrinfo needs Winsock running. A failed start comes back as error text, like a failed
    // lookup, with address left empty.
    if (std::error_code err = startWinsock()) {
        r.error = err.message();
        return r;
    }
    addrinfo hints{};
    // Only IPv4 entries may come back, since the result is read through a sockaddr_in cast.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Its failures are Winsock codes (WSAHOST_NOT_FOUND, ...); gai_strerror is not
    // thread-safe here.
    const int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (rc != 0 || found == nullptr) {
        r.error = rc != 0 ? std::system_category().message(rc)
                          : std::string("No address associated with hostname");
        if (found != nullptr) ::freeaddrinfo(found);
        return r;
    }
    // Takes the first entry and copies it before the list is freed.
    r.address = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(found);
    return r;
}

Socket listenOnLoopback(std::error_code& err, int backlog) {
    // Uses newTcpSocket and not openTcpSocket, so the listening socket stays blocking.
    Socket owned = newTcpSocket(err);
    if (!owned.valid()) return owned;
    // Port 0 lets the system pick a free port, which localPort then reports.
    const sockaddr_in a = toSockaddr(Endpoint{kLoopback, 0});
    if (::bind(native(owned.get()), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(native(owned.get()), backlog) != 0) {
        // Saved before the return destroys owned, whose shutdown and close could replace the last
        // error.
        err = lastError();
        return Socket();
    }
    return owned;
}

uint16_t localPort(SocketHandle s) {
    sockaddr_in a{};
    int len = sizeof a;
    // 0 stands for failure; a bound socket has a nonzero port.
    if (::getsockname(native(s), reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

Socket acceptConnection(SocketHandle listening, std::error_code& err) {
    // The accepted socket takes over the listening socket's properties, so it blocks because
    // listenOnLoopback left its socket blocking.
    SOCKET s = ::accept(native(listening), nullptr, nullptr);
    // SOCKET is unsigned, so a test for a negative value would never catch the failure.
    if (s == INVALID_SOCKET) {
        err = lastError();
        return Socket();
    }
    return Socket(static_cast<SocketHandle>(s));
}

}  // namespace velquin::platform
