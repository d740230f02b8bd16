#pragma once

// What the benchmark's own terminal and its floor client share: loopback sockets with
// TCP_NODELAY, blocking TLS over them, and where a frame ends in received bytes.

#include <openssl/ssl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace velquin::bench {

// What the terminal presents and a client trusts (PEM texts).
struct TlsIdentity {
    std::string certPem;
    std::string keyPem;
    std::string caPem;
};

struct CtxFree {
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
using Ctx = std::unique_ptr<SSL_CTX, CtxFree>;

// A server context presenting identity's certificate. With tickets, TLS 1.3 session
// tickets and TLS 1.2 session ids as OpenSSL gives them by default; without, neither (as
// many embedded servers): every connection is a full handshake.
Ctx serverContext(const TlsIdentity& identity, bool tickets);
// A client context that trusts identity's CA and keeps no sessions.
Ctx clientContext(const TlsIdentity& identity);

// A listening socket on 127.0.0.1 with a free port; throws std::runtime_error.
int listenLoopback(uint16_t& port);
// A socket connected to 127.0.0.1:port with TCP_NODELAY; throws std::runtime_error.
int connectLoopback(uint16_t port);

// One blocking connection, plain or TLS (ssl != nullptr, handshake done). Owns both.
class Conn {
  public:
    Conn(int fd, SSL* ssl) : m_fd(fd), m_ssl(ssl) {}
    ~Conn();
    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;

    bool writeAll(std::string_view bytes);
    // Appends what arrives to `to`; false at the end of the stream or on an error.
    bool readSome(std::string& to);
    // Sends the TLS close notification (if TLS), then closes.
    void close();

  private:
    int m_fd;
    SSL* m_ssl;
};

// Position just past the first complete frame (STX ... ETX LRC) in bytes at or after from;
// 0 when none is complete yet.
std::size_t frameEnd(std::string_view bytes, std::size_t from = 0);

// Microseconds of CPU the calling thread has used (CLOCK_THREAD_CPUTIME_ID).
double threadCpuNowUs();

}  // namespace velquin::bench
