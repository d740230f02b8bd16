#pragma once

// The terminal's end of a TLS connection: a server context made from a certificate and
// key (or deliberately without any), and a Channel over one accepted socket that speaks
// TLS. The TLS and HTTPS fronts are built from these.

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "sim/Channel.h"
#include "sim/Interruption.h"

struct ssl_ctx_st;
struct ssl_st;

namespace velquin::sim {

// A TLS server context (TLS 1.2 and 1.3). Cheap to copy; shared by every connection of a
// front. Thread-safe once made.
class TlsServerContext {
  public:
    // certPem: the terminal's certificate, then any chain certificates; keyPem: its private
    // key, both PEM texts. Throws std::runtime_error when they do not load or do not match.
    static TlsServerContext withCertificate(std::string_view certPem, std::string_view keyPem);
    // The same from PEM files.
    static TlsServerContext fromFiles(const std::string& certFile, const std::string& keyFile);
    // A terminal that presents no certificate at all (anonymous key exchange, TLS 1.2): a
    // client that verifies its peer must refuse it.
    static TlsServerContext anonymous();

    ssl_ctx_st* get() const { return m_ctx.get(); }

  private:
    explicit TlsServerContext(std::shared_ptr<ssl_ctx_st> ctx) : m_ctx(std::move(ctx)) {}
    std::shared_ptr<ssl_ctx_st> m_ctx;
};

class TlsChannel : public Channel {
  public:
    // Takes ownership of the accepted socket `fd`. Throws std::system_error when the
    // session cannot be created (fd is closed then).
    TlsChannel(int fd, const TlsServerContext& context);
    ~TlsChannel() override;

    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;

    // Runs the server side of the handshake until it completes, fails (false, `error` says
    // why: the client's alert, say "unknown ca"), the deadline passes or the channel is
    // interrupted. Call once, before read or write.
    bool handshake(SteadyClock::time_point deadline, std::string& error);

    ReadResult read(char* buffer, std::size_t size, SteadyClock::time_point deadline) override;
    bool write(std::string_view bytes) override;
    void close() override;
    // Ends the connection without the TLS close notification, as a terminal that loses
    // its power or its cable does.
    void drop();
    void interrupt() override;
    bool interrupted() const override { return m_interruption.interrupted(); }

  private:
    // Waits for the socket to be readable (wantWrite: writable) until the deadline; false
    // on time-out (timedOut set), interrupt or close.
    bool waitFor(bool wantWrite, SteadyClock::time_point deadline, bool& timedOut);

    int m_fd;
    ssl_st* m_ssl = nullptr;
    Interruption m_interruption;
    bool m_closed = false;
    bool m_sound = true;  // no fatal TLS error: a close notification may be sent
};

}  // namespace velquin::sim
