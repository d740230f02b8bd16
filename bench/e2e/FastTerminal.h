#pragma once

// The terminal of the latency runs: written for the benchmark, it answers at once and does
// nothing else, so what a sale costs above the floor is the client's. Frames (TCP, TLS):
// the request frame is answered with ACK and the reply frame in one write, the client's
// ACK with EOT. HTTP(S): each request text with one response carrying the reply frame.
// The reply is the simulator's approved credit-sale reply, its host message padded when a
// larger reply is asked for. Connections are served one after another on one thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "e2e/Wire.h"

namespace velquin::bench {

class FastTerminal {
  public:
    enum class Link { Frames, Http };
    struct Options {
        Link link = Link::Frames;
        bool tls = false;
        bool tickets = false;        // TLS: session tickets and ids (see serverContext)
        std::size_t replyBytes = 0;  // the reply frame at least this long (0: as it comes)
        TlsIdentity identity;        // TLS only
    };

    // Listens on 127.0.0.1 at a free port; throws std::runtime_error.
    explicit FastTerminal(Options options);
    ~FastTerminal();
    FastTerminal(const FastTerminal&) = delete;
    FastTerminal& operator=(const FastTerminal&) = delete;

    uint16_t port() const { return m_port; }
    const Options& options() const { return m_options; }
    // The bytes of the last request as they came (a frame, or a request text), and the last
    // reply frame: what a floor client sends and expects.
    std::string lastRequest() const;
    std::string lastReply() const;
    // TLS handshakes so far that resumed a session.
    long resumedHandshakes() const { return m_ctx ? SSL_CTX_sess_hits(m_ctx.get()) : 0; }

  private:
    void acceptLoop();
    void serve(int fd);
    void serveFrames(Conn& conn);
    void serveHttp(Conn& conn);
    // The reply frame for a request frame (cached for the same request body).
    const std::string& replyFor(const std::string& requestFrame);

    Options m_options;
    Ctx m_ctx;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::string m_lastRequest, m_lastReply;
    std::string m_cachedBody, m_cachedReply;
};

}  // namespace velquin::bench
