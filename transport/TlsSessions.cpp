/*
 * Keeps TLS client sessions so that a later connection to the same terminal can resume. On a
 * context prepared by keepClientSessions, OpenSSL calls onNewSession, which reads the owner
 * attached by setSessionOwner and files the session with put; take hands one out again. Both rely
 * on entryFor, which expects the mutex to be held already. The owner must be attached before the
 * handshake, or sessions arriving without one are not kept.
 */
#include "transport/TlsSessions.h"

#include <ctime>
#include <utility>

namespace velquin {

namespace {

constexpr size_t kMaxTerminals = 64;
constexpr size_t kSessionsPerTerminal = 4;

// However long the terminal lets a session live, its certificate is verified in full again
// at least once an hour (a certificate that expired or a CA that was withdrawn in the
// meantime is seen then).
constexpr long kMaxSessionAgeSeconds = 3600;

bool usable(SSL_SESSION* s) {
    if (SSL_SESSION_is_resumable(s) != 1) return false;
    const long age =
        static_cast<long>(std::time(nullptr)) - static_cast<long>(SSL_SESSION_get_time(s));
    // Both limits are exclusive: with a timeout of 7200 s, a session aged 3599 s passes and one
    // aged 3600 s does not; with a timeout of 300 s it ends at 300 s.
    return age < static_cast<long>(SSL_SESSION_get_timeout(s)) && age < kMaxSessionAgeSeconds;
}

int onNewSession(SSL* ssl, SSL_SESSION* session) {
    const auto* owner = static_cast<const SessionOwner*>(SSL_get_app_data(ssl));
    if (owner == nullptr) return 0;  // OpenSSL frees it
    tlsSessions().put(*owner, SessionPtr(session));
    return 1;  // the reference is ours now
}

}  // namespace

TlsSessionCache::TlsSessionCache(size_t maxTerminals, size_t perTerminal)
    : m_maxTerminals(maxTerminals), m_perTerminal(perTerminal) {}

TlsSessionCache::Terminal* TlsSessionCache::entryFor(const SessionOwner& owner, bool create) {
    auto it = m_terminals.find(owner.terminal);
    if (it == m_terminals.end()) {
        if (!create) return nullptr;
        if (m_terminals.size() >= m_maxTerminals) {
            auto oldest = m_terminals.begin();
            for (auto t = m_terminals.begin(); t != m_terminals.end(); ++t) {
                if (t->second.lastUsed < oldest->second.lastUsed) oldest = t;
            }
            m_terminals.erase(oldest);
        }
        it = m_terminals.emplace(owner.terminal, Terminal{}).first;
        it->second.generation = owner.generation;
    }
    Terminal& t = it->second;
    // With generation 5 kept, an owner of generation 4 gets null and leaves the entry untouched,
    // so a connection on an older context can neither store nor take; generation 6 empties the
    // entry first.
    if (owner.generation < t.generation) return nullptr;
    if (owner.generation > t.generation) {
        t.sessions.clear();
        t.generation = owner.generation;
    }
    // A counter instead of a clock means no two entries tie when the eviction scan looks for the
    // lowest value.
    t.lastUsed = ++m_uses;
    return &t;
}

void TlsSessionCache::put(const SessionOwner& owner, SessionPtr session) {
    if (!session) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    Terminal* t = entryFor(owner, true);
    if (t == nullptr) return;
    t->sessions.push_back(std::move(session));
    if (t->sessions.size() > m_perTerminal) t->sessions.erase(t->sessions.begin());
}

SessionPtr TlsSessionCache::take(const SessionOwner& owner) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Terminal* t = entryFor(owner, false);
    if (t == nullptr) return nullptr;
    while (!t->sessions.empty()) {
        SSL_SESSION* newest = t->sessions.back().get();
        if (!usable(newest)) {
            t->sessions.pop_back();
            continue;
        }
        if (SSL_SESSION_get_protocol_version(newest) >= TLS1_3_VERSION) {
            SessionPtr out = std::move(t->sessions.back());
            t->sessions.pop_back();
            return out;
        }
        // The cache keeps its reference and the caller gets a second one, so each SessionPtr frees
        // exactly its own.
        SSL_SESSION_up_ref(newest);
        return SessionPtr(newest);
    }
    return nullptr;
}

void TlsSessionCache::forget(const std::string& terminal) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_terminals.erase(terminal);
}

size_t TlsSessionCache::terminalCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_terminals.size();
}

size_t TlsSessionCache::sessionCount(const std::string& terminal) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_terminals.find(terminal);
    return it == m_terminals.end() ? 0 : it->second.sessions.size();
}

TlsSessionCache& tlsSessions() {
    static TlsSessionCache cache(kMaxTerminals, kSessionsPerTerminal);
    return cache;
}

void keepClientSessions(SSL_CTX* ctx) {
    // The internal store would look sessions up by server id, which a client never does.
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(ctx, onNewSession);
}

void setSessionOwner(SSL* ssl, const SessionOwner* owner) {
    // Only the pointer is stored; the cast drops const for the void* slot, and onNewSession reads
    // it back as const.
    SSL_set_app_data(ssl, const_cast<SessionOwner*>(owner));
}

}  // namespace velquin
