#pragma once

#include <openssl/ssl.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velquin {

struct SslSessionFree {
    void operator()(SSL_SESSION* s) const { SSL_SESSION_free(s); }
};
using SessionPtr = std::unique_ptr<SSL_SESSION, SslSessionFree>;

// Whom the sessions of one connection belong to: the terminal as the link reaches it and
// trusts it (address and port, the name or address its certificate must carry, the CA
// file), and the generation of the client context that verified it.
struct SessionOwner {
    std::string terminal;
    uint64_t generation = 0;
};

// Client sessions (TLS 1.3 tickets and TLS 1.2 session ids) per terminal, so that the next
// connection to the same terminal resumes instead of running a full handshake. A session
// is only ever offered to the terminal it was made with, and only under the context that
// verified that terminal's certificate in full: a newer context (the CA file changed) makes
// every older session of the terminal void. Bounded: at most maxTerminals terminals (the
// one used longest ago goes first) and perTerminal sessions each (the oldest goes first).
// Thread-safe; the lock is held for a few pointer moves, never for I/O.
class TlsSessionCache {
  public:
    TlsSessionCache(size_t maxTerminals, size_t perTerminal);

    // Keeps session for the terminal of owner.
    void put(const SessionOwner& owner, SessionPtr session);
    // A session to offer to owner's terminal; null when there is none. A TLS 1.3 ticket is
    // handed out once (a ticket offered twice lets an observer link the connections); a
    // TLS 1.2 session stays for the next connection too. Expired sessions, and sessions
    // older than an hour whatever their lifetime, are dropped.
    SessionPtr take(const SessionOwner& owner);
    // Drops every session of the terminal (its last resumption failed).
    void forget(const std::string& terminal);

    size_t terminalCount() const;
    size_t sessionCount(const std::string& terminal) const;

  private:
    struct Terminal {
        uint64_t generation = 0;
        uint64_t lastUsed = 0;
        std::vector<SessionPtr> sessions;  // oldest first
    };
    // The terminal's entry for generation, made (or emptied, for a newer generation) as
    // needed; null when generation is older than the one kept.
    Terminal* entryFor(const SessionOwner& owner, bool create);

    const size_t m_maxTerminals;
    const size_t m_perTerminal;
    mutable std::mutex m_mutex;
    std::map<std::string, Terminal> m_terminals;
    uint64_t m_uses = 0;
};

// The process's cache, used by every TLS link.
TlsSessionCache& tlsSessions();

// Makes ctx hand the sessions of its connections to tlsSessions(), under the owner that
// setSessionOwner names for each connection (none: the session is not kept).
void keepClientSessions(SSL_CTX* ctx);
// owner must outlive ssl.
void setSessionOwner(SSL* ssl, const SessionOwner* owner);

}  // namespace velquin
