#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/Net.h"
#include "transport/ByteStream.h"

namespace velquin {

// A connected TCP socket in non-blocking mode as a ByteStream. Every wait is bounded
// through the protocol clock; writes never raise SIGPIPE.
class SocketStream final : public ByteStream {
  public:
    // Takes ownership of socket, a connected non-blocking stream socket.
    explicit SocketStream(platform::Socket socket);
    ~SocketStream() override;

    bool waitReadable(int64_t waitMs) override;
    size_t bytesWaiting() override;
    Result read(char* buf, size_t max) override;
    Result writeAll(std::string_view bytes, int64_t waitMs) override;
    bool connected() const override;
    void close() override;

    // The socket, for a layer on top (TLS); platform::kNoSocket once closed. Ownership
    // stays here.
    platform::SocketHandle handle() const { return m_socket.get(); }

  private:
    Result fail(Status status, const std::error_code& err);

    platform::Socket m_socket;
    bool m_ended = false;  // end of stream or an error seen
};

struct ConnectResult {
    enum class Status {
        Connected,     // stream is set
        Failed,        // the system refused; error says why
        NotConnected,  // the connect returned, but the socket has no peer
        TimedOut,      // expired() said the deadline passed first
    };
    Status status = Status::Failed;
    std::error_code error;
    std::unique_ptr<SocketStream> stream;
};

// Opens an IPv4 TCP socket with TCP_NODELAY and connects it to endpoint without blocking: the wait
// is cut into slices of at most 100 protocol ms, and expired() is asked between them, so a connect
// never outlives the transaction's deadline. The socket is closed on every way out but success.
ConnectResult connectTcp(const platform::Endpoint& endpoint, const std::function<bool()>& expired);

// A terminal address as the network links accept it: split at ".", every part read as a
// decimal integer 0 to 255 (blanks around it and a sign allowed) and written back without
// leading zeros, so "192.168.001.010" is 192.168.1.10 and never octal; the joined text
// must then be a dotted IPv4 address.
struct Ipv4Address {
    enum class Status { Ok, Absent, BadFormat };
    Status status = Status::BadFormat;
    std::string text;   // the normalised dotted form (Ok only)
    uint32_t addr = 0;  // host byte order (Ok only)
};
Ipv4Address normaliseIPv4(std::string_view text);

}  // namespace velquin
