#pragma once

// TCP client sockets of the operating system: BSD sockets on POSIX, Winsock on Windows.
// Every socket is non-blocking and not inherited by child processes; every wait is in
// protocol milliseconds (core/Clock.h) and ends at its deadline. Failures are
// std::error_code values of the system's own kind (errno values in generic_category, Winsock
// codes in system_category), so their message() reads right on either system; the calls
// that may "fail" with "try again" say so in a status of their own instead.
//
// Addresses are IPv4 only, in host byte order.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

namespace velquin::platform {

// The system's socket: a descriptor on POSIX, a SOCKET (a pointer-sized integer) on Windows.
#ifdef _WIN32
using SocketHandle = uintptr_t;
inline constexpr SocketHandle kNoSocket = ~static_cast<uintptr_t>(0);
#else
using SocketHandle = int;
inline constexpr SocketHandle kNoSocket = -1;
#endif

// An IPv4 address and port, host byte order.
struct Endpoint {
    uint32_t address = 0;
    uint16_t port = 0;
};
inline constexpr uint32_t kLoopback = 0x7F000001u;  // 127.0.0.1

// A dotted IPv4 address ("192.168.1.10", exactly four decimal parts) as the system reads
// it; nothing for any other text.
std::optional<uint32_t> parseIpv4(const std::string& dotted);
// The dotted form of an address.
std::string formatIpv4(uint32_t address);

// Owns one socket: closes it (shut down in both directions first) when it goes. Move-only.
class Socket {
  public:
    Socket() = default;
    explicit Socket(SocketHandle handle) : m_handle(handle) {}
    ~Socket() { close(); }
    Socket(Socket&& other) noexcept : m_handle(other.release()) {}
    Socket& operator=(Socket&& other) noexcept {
        if (this != &other) {
            close();
            m_handle = other.release();
        }
        return *this;
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    SocketHandle get() const { return m_handle; }
    bool valid() const { return m_handle != kNoSocket; }
    SocketHandle release() {
        SocketHandle h = m_handle;
        m_handle = kNoSocket;
        return h;
    }
    // Shuts the connection down in both directions and closes the socket. Idempotent.
    void close();

  private:
    SocketHandle m_handle = kNoSocket;
};

// A new IPv4 TCP socket, non-blocking and not inherited; the network start-up (Winsock's)
// runs once per process before the first one. Invalid with err set on failure.
Socket openTcpSocket(std::error_code& err);

// Sends every small write at once (TCP_NODELAY). A failure is harmless and ignored.
void setNoDelay(SocketHandle s);

enum class ConnectStart {
    Connected,   // at once (a local peer may do that)
    InProgress,  // the connection is under way: wait until writable, then connectError
    Failed,      // err says why
};
ConnectStart startConnect(SocketHandle s, const Endpoint& to, std::error_code& err);
// How a connection under way ended once the socket is writable: no error when it stands.
std::error_code connectError(SocketHandle s);

// The address and port the socket is connected to; nothing, with err set, when it has no
// peer.
std::optional<Endpoint> peerOf(SocketHandle s, std::error_code& err);

// What a wait is for, and what it found.
enum Ready : unsigned {
    kReadable = 1,  // bytes or the end of the stream are waiting
    kWritable = 2,  // there is room to send (or a connection under way has ended)
    kTrouble = 4,   // an error or hang-up: the next call on the socket says which
};
// Waits until the socket is ready for one of `events` or waitMs protocol milliseconds pass
// (negative: without end). The Ready bits found, 0 on time-out; kTrouble when the wait
// itself failed. An interrupted wait goes on with the time that is left.
unsigned waitSocket(SocketHandle s, unsigned events, int64_t waitMs);

// The portable condition of a socket failure, for code that tells "refused" from "timed
// out": compare it with std::errc values, which then hold on either system (the C++ library
// of the Windows compilers does not map Winsock codes to them by itself).
std::error_condition conditionOf(const std::error_code& err);

struct IoResult {
    enum class Status {
        Ok,          // count bytes moved (at least one)
        WouldBlock,  // nothing now: no bytes waiting or no room
        Closed,      // recv: the peer ended the stream
        Failed,      // error says why
    };
    Status status = Status::Ok;
    size_t count = 0;
    std::error_code error;
};
// One send without blocking; a peer that went away is an error, never a signal (SIGPIPE).
IoResult sendSome(SocketHandle s, const char* data, size_t len);
// One receive without blocking.
IoResult receiveSome(SocketHandle s, char* data, size_t len);
// Received bytes that can be read at once; 0 when none or not known.
size_t bytesWaiting(SocketHandle s);

struct Resolved {
    std::optional<uint32_t> address;  // the first IPv4 address
    std::string error;                // otherwise the resolver's text
};
// The system resolver (getaddrinfo) for an IPv4 address of name. It may block for many
// seconds; run it on a thread of its own.
Resolved resolveIpv4(const std::string& name);

// For tests and tools that play the other end on this machine: a socket listening on
// 127.0.0.1 at a port the system picks (blocking, not inherited; backlog as listen() takes
// it), and its port.
Socket listenOnLoopback(std::error_code& err, int backlog = 16);
uint16_t localPort(SocketHandle s);
// Takes the next connection of a listening socket, waiting for it without end; the accepted
// socket is blocking. Invalid, with err set, on failure.
Socket acceptConnection(SocketHandle listening, std::error_code& err);

}  // namespace velquin::platform
