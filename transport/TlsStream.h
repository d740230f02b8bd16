#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "transport/ByteStream.h"
#include "transport/SocketStream.h"

namespace velquin {

// Whom the client expects at the other end, and whom it trusts.
struct TlsPeer {
    // Checked against the terminal's certificate: a host name (subject alternative name
    // DNS, also sent as SNI) or a dotted IPv4 address (subject alternative name IP, no SNI).
    std::string host;
    bool isName = false;
    // PEM file of certificate authorities trusted besides the system store; "" for none.
    std::string caFile;
};

// A TLS client session over a connected SocketStream, as a ByteStream. Received records
// are decrypted into a small buffer when waitReadable() looks, so "readable" always means
// application bytes (or the end) are there: records without data, such as TLS 1.3 session
// tickets, never look like an empty read. Writes go out through platform::sendSome, so a
// terminal that went away is an error, not a SIGPIPE for the caller's process.
//
// Owns the socket, the TLS context and the connection; close() (or the destructor) sends
// the close notification when the session is sound and frees all of them. One thread at a
// time; not copyable.
class TlsStream final : public ByteStream {
  public:
    ~TlsStream() override;

    bool waitReadable(int64_t waitMs) override;
    size_t bytesWaiting() override;
    Result read(char* buf, size_t max) override;
    Result writeAll(std::string_view bytes, int64_t waitMs) override;
    bool connected() const override;
    void close() override;

    // Protocol version of the session ("TLSv1.3"), for the log.
    std::string version() const;
    // True when the handshake resumed a session of an earlier connection.
    bool resumed() const;

  private:
    friend struct TlsConnector;
    struct Parts;
    explicit TlsStream(std::unique_ptr<Parts> parts);

    enum class Pull { Data, WantRead, WantWrite, Ended };
    // One SSL_read into the buffer.
    Pull pull();
    Result fail(Status status, std::string error);

    std::unique_ptr<Parts> m_parts;
    std::string m_plain;  // decrypted bytes not yet read
    size_t m_plainAt = 0;
    Status m_endStatus = Status::Ok;  // Closed or Failed once the session ended
    std::string m_endError;
    bool m_sound = true;  // no fatal error: a close notification may still be sent
};

struct TlsConnectResult {
    enum class Status {
        Connected,        // stream is set
        InitFailed,       // the TLS library cannot start
        ContextFailed,    // no context: out of memory, or the trust store cannot be loaded
        HandleFailed,     // no connection object, or the expected peer cannot be set on it
        HandshakeFailed,  // refused, broken, or the certificate did not verify
        TimedOut,         // expired() said the deadline passed first
    };
    Status status = Status::HandshakeFailed;
    std::string error;  // why, for the log (verification result or OpenSSL's text)
    std::unique_ptr<TlsStream> stream;
    // A session of an earlier connection was offered, and the handshake failed without
    // a verdict on the certificate: a new connection with a full handshake may succeed.
    bool offeredSession = false;
};

// Runs a TLS client handshake (TLS 1.2 or 1.3) over socket: the peer must present a
// certificate that chains to the system store or to peer.caFile and names peer.host.
// A session kept from an earlier connection to the same terminal (transport/TlsSessions.h)
// is offered, so the handshake may resume it instead; the sessions this connection
// receives are kept for the next one.
// The wait is cut into slices of at most 100 protocol ms and expired() is asked between
// them, so the handshake never outlives the transaction's deadline. socket is consumed:
// on every way out but success it is closed, with everything else created here.
TlsConnectResult connectTls(std::unique_ptr<SocketStream> socket, const TlsPeer& peer,
                            const std::function<bool()>& expired);

}  // namespace velquin
