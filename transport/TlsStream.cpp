#include "transport/TlsStream.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

#include "core/Clock.h"
#include "platform/Net.h"
#include "transport/TlsContexts.h"
#include "transport/TlsSessions.h"

namespace velquin {

namespace {

constexpr int64_t kHandshakeSliceMs = 100;
constexpr size_t kPullChunk = 16384;  // a whole TLS record at most

struct SslFree {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};
using SslPtr = std::unique_ptr<SSL, SslFree>;

// The session's socket as a BIO of our own: OpenSSL's socket BIO writes with write(),
// which raises SIGPIPE once the terminal has gone, and takes the socket as an int, which a
// Windows SOCKET need not fit; platform::sendSome does neither. The BIO does not own the
// socket (the SocketStream does).
struct SocketBio {
    platform::SocketHandle socket;
    bool eof = false;           // the terminal closed its side
    std::error_code lastError;  // of the last call's failure; none for none or "try again"
};

int bioWrite(BIO* bio, const char* data, size_t len, size_t* written) {
    auto* s = static_cast<SocketBio*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    s->lastError.clear();
    *written = 0;
    platform::IoResult n = platform::sendSome(s->socket, data, len);
    switch (n.status) {
        case platform::IoResult::Status::Ok:
            *written = n.count;
            return 1;
        case platform::IoResult::Status::WouldBlock:
            BIO_set_retry_write(bio);
            return 0;
        case platform::IoResult::Status::Closed:
        case platform::IoResult::Status::Failed:
            break;
    }
    s->lastError = n.error;
    return 0;
}

int bioRead(BIO* bio, char* data, size_t len, size_t* got) {
    auto* s = static_cast<SocketBio*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    s->lastError.clear();
    *got = 0;
    platform::IoResult n = platform::receiveSome(s->socket, data, len);
    switch (n.status) {
        case platform::IoResult::Status::Ok:
            *got = n.count;
            return 1;
        case platform::IoResult::Status::Closed:
            s->eof = true;
            return 0;
        case platform::IoResult::Status::WouldBlock:
            BIO_set_retry_read(bio);
            return 0;
        case platform::IoResult::Status::Failed:
            break;
    }
    s->lastError = n.error;
    return 0;
}

long bioCtrl(BIO* bio, int cmd, long, void* ptr) {
    auto* s = static_cast<SocketBio*>(BIO_get_data(bio));
    switch (cmd) {
        case BIO_CTRL_FLUSH:
            return 1;  // nothing is buffered here
        case BIO_CTRL_EOF:
            return s != nullptr && s->eof ? 1 : 0;
        case BIO_C_GET_FD:
            // OpenSSL's descriptors are ints; a Windows SOCKET is a small number in a
            // pointer-sized type, and nothing here asks for it.
            if (s == nullptr) return -1;
            if (ptr != nullptr) *static_cast<int*>(ptr) = static_cast<int>(s->socket);
            return static_cast<long>(s->socket);
        default:
            return 0;
    }
}

int bioCreate(BIO* bio) {
    BIO_set_data(bio, nullptr);
    BIO_set_init(bio, 0);
    return 1;
}

int bioDestroy(BIO* bio) {
    delete static_cast<SocketBio*>(BIO_get_data(bio));
    BIO_set_data(bio, nullptr);
    return 1;
}

// Made once for the process; never freed, as OpenSSL's own methods are not.
const BIO_METHOD* socketBioMethod() {
    static BIO_METHOD* method = [] {
        int index = BIO_get_new_index();
        if (index < 0) return static_cast<BIO_METHOD*>(nullptr);
        BIO_METHOD* m =
            BIO_meth_new(index | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR, "velquin socket");
        if (m == nullptr) return m;
        BIO_meth_set_write_ex(m, bioWrite);
        BIO_meth_set_read_ex(m, bioRead);
        BIO_meth_set_ctrl(m, bioCtrl);
        BIO_meth_set_create(m, bioCreate);
        BIO_meth_set_destroy(m, bioDestroy);
        return m;
    }();
    return method;
}

SocketBio* bioState(SSL* ssl) {
    return static_cast<SocketBio*>(BIO_get_data(SSL_get_rbio(ssl)));
}

// Why an SSL call failed with code err, for the log.
std::string failureText(SSL* ssl, int err) {
    std::string queued = queuedTlsErrors();
    if (!queued.empty()) return queued;
    if (err == SSL_ERROR_SYSCALL) {
        const std::error_code& e = bioState(ssl)->lastError;
        if (e) return e.message();
        return "connection closed by the terminal";
    }
    return "TLS error " + std::to_string(err);
}

}  // namespace

struct TlsStream::Parts {
    std::unique_ptr<SocketStream> socket;
    CtxPtr ctx;
    std::unique_ptr<SessionOwner> owner;  // named by ssl, so it goes after it
    SslPtr ssl;
};

// Builds streams for connectTls, which alone may create one.
struct TlsConnector {
    static std::unique_ptr<TlsStream> make(std::unique_ptr<SocketStream> socket, CtxPtr ctx,
                                           std::unique_ptr<SessionOwner> owner, SslPtr ssl) {
        auto parts = std::make_unique<TlsStream::Parts>();
        parts->socket = std::move(socket);
        parts->ctx = std::move(ctx);
        parts->owner = std::move(owner);
        parts->ssl = std::move(ssl);
        return std::unique_ptr<TlsStream>(new TlsStream(std::move(parts)));
    }
};

TlsStream::TlsStream(std::unique_ptr<Parts> parts) : m_parts(std::move(parts)) {}

TlsStream::~TlsStream() {
    close();
}

ByteStream::Result TlsStream::fail(Status status, std::string error) {
    m_endStatus = status;
    m_endError = std::move(error);
    return Result{status, 0, m_endError};
}

TlsStream::Pull TlsStream::pull() {
    if (!m_parts->ssl) {
        if (m_endStatus == Status::Ok) m_endStatus = Status::Closed;
        return Pull::Ended;
    }
    SSL* ssl = m_parts->ssl.get();
    char buf[kPullChunk];
    size_t n = 0;
    ERR_clear_error();
    int rc = SSL_read_ex(ssl, buf, sizeof buf, &n);
    if (rc == 1) {
        if (m_plainAt == m_plain.size()) {
            m_plain.clear();
            m_plainAt = 0;
        }
        m_plain.append(buf, n);
        return Pull::Data;
    }
    int err = SSL_get_error(ssl, rc);
    switch (err) {
        case SSL_ERROR_WANT_READ:
            return Pull::WantRead;
        case SSL_ERROR_WANT_WRITE:
            return Pull::WantWrite;
        case SSL_ERROR_ZERO_RETURN:
            // The terminal closed the session properly.
            fail(Status::Closed, {});
            return Pull::Ended;
        default:
            break;
    }
    m_sound = false;
    // A terminal that simply drops the connection is a close, not an I/O error.
    bool dropped = (err == SSL_ERROR_SYSCALL && !bioState(ssl)->lastError) ||
                   ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING;
    std::string why = failureText(ssl, err);
    fail(dropped ? Status::Closed : Status::Failed, dropped ? std::string() : why);
    return Pull::Ended;
}

bool TlsStream::waitReadable(int64_t waitMs) {
    if (m_plainAt < m_plain.size() || m_endStatus != Status::Ok || !m_parts->ssl) return true;
    const int64_t until = waitMs < 0 ? -1 : Clock::nowMs() + waitMs;
    for (;;) {
        Pull p = pull();
        if (p == Pull::Data || p == Pull::Ended) return true;
        int64_t left = until < 0 ? -1 : until - Clock::nowMs();
        if (until >= 0 && left <= 0) return false;
        unsigned events = p == Pull::WantWrite ? platform::kWritable : platform::kReadable;
        if (platform::waitSocket(m_parts->socket->handle(), events, left) == 0) return false;
    }
}

size_t TlsStream::bytesWaiting() {
    size_t pending = m_parts->ssl ? static_cast<size_t>(SSL_pending(m_parts->ssl.get())) : 0;
    return m_plain.size() - m_plainAt + pending;
}

ByteStream::Result TlsStream::read(char* buf, size_t max) {
    if (m_plainAt == m_plain.size()) {
        if (m_endStatus != Status::Ok) return Result{m_endStatus, 0, m_endError};
        switch (pull()) {
            case Pull::Data:
                break;
            case Pull::WantRead:
            case Pull::WantWrite:
                return Result{Status::Idle, 0, {}};
            case Pull::Ended:
                return Result{m_endStatus, 0, m_endError};
        }
    }
    size_t n = std::min(max, m_plain.size() - m_plainAt);
    std::memcpy(buf, m_plain.data() + m_plainAt, n);
    m_plainAt += n;
    return Result{Status::Ok, n, {}};
}

ByteStream::Result TlsStream::writeAll(std::string_view bytes, int64_t waitMs) {
    if (!m_parts->ssl || m_endStatus == Status::Failed) {
        Status status = m_endStatus == Status::Failed ? Status::Failed : Status::Closed;
        return Result{status, 0, m_endError.empty() ? "session closed" : m_endError};
    }
    SSL* ssl = m_parts->ssl.get();
    const int64_t until = waitMs < 0 ? -1 : Clock::nowMs() + waitMs;
    size_t done = 0;
    while (done < bytes.size()) {
        size_t n = 0;
        ERR_clear_error();
        int rc = SSL_write_ex(ssl, bytes.data() + done, bytes.size() - done, &n);
        if (rc == 1) {
            done += n;
            continue;
        }
        int err = SSL_get_error(ssl, rc);
        if (err == SSL_ERROR_WANT_WRITE || err == SSL_ERROR_WANT_READ) {
            // Retried with the same bytes, as OpenSSL requires.
            int64_t left = until < 0 ? -1 : until - Clock::nowMs();
            if (until >= 0 && left <= 0) return Result{Status::Idle, done, {}};
            unsigned events =
                err == SSL_ERROR_WANT_WRITE ? platform::kWritable : platform::kReadable;
            if (platform::waitSocket(m_parts->socket->handle(), events, left) == 0) {
                return Result{Status::Idle, done, {}};
            }
            continue;
        }
        m_sound = false;
        Result r = fail(Status::Failed, failureText(ssl, err));
        r.count = done;
        return r;
    }
    return Result{Status::Ok, done, {}};
}

bool TlsStream::connected() const {
    return m_parts->ssl && m_endStatus == Status::Ok && m_parts->socket->connected();
}

void TlsStream::close() {
    if (!m_parts->ssl) return;
    if (m_sound) {
        // One close notification, without waiting for the terminal's: the connection is
        // released either way.
        ERR_clear_error();
        SSL_shutdown(m_parts->ssl.get());
        ERR_clear_error();
    }
    m_parts->socket->close();
    m_parts->ssl.reset();
    m_parts->ctx.reset();
    if (m_endStatus == Status::Ok) m_endStatus = Status::Closed;
}

std::string TlsStream::version() const {
    return m_parts->ssl ? SSL_get_version(m_parts->ssl.get()) : "";
}

bool TlsStream::resumed() const {
    return m_parts->ssl && SSL_session_reused(m_parts->ssl.get()) == 1;
}

namespace {

// The terminal a connection's sessions belong to: the address and port it is connected to,
// whom the certificate must name, and which CA file vouched for it.
std::string terminalOf(platform::SocketHandle socket, const TlsPeer& peer) {
    std::error_code ignored;
    std::optional<platform::Endpoint> to = platform::peerOf(socket, ignored);
    std::string address = to ? platform::formatIpv4(to->address) : "?";
    return address + ":" + std::to_string(to ? to->port : 0) +
           (peer.isName ? " name " : " address ") + peer.host + " ca " + peer.caFile;
}

}  // namespace

TlsConnectResult connectTls(std::unique_ptr<SocketStream> socket, const TlsPeer& peer,
                            const std::function<bool()>& expired) {
    TlsConnectResult out;
    auto fail = [&out](TlsConnectResult::Status status, std::string error) {
        out.status = status;
        out.error = std::move(error);
        return std::move(out);
    };
    using S = TlsConnectResult::Status;

    if (OPENSSL_init_ssl(0, nullptr) != 1) return fail(S::InitFailed, queuedTlsErrors());
    ERR_clear_error();

    std::string contextError;
    TlsContext context = clientContext(peer.caFile, contextError);
    if (!context.ctx) return fail(S::ContextFailed, contextError);

    // Declared before the connection, which names it, so it outlives it.
    auto owner = std::make_unique<SessionOwner>(
        SessionOwner{terminalOf(socket->handle(), peer), context.generation});
    SslPtr ssl(SSL_new(context.ctx.get()));
    if (!ssl) return fail(S::HandleFailed, queuedTlsErrors());
    if (peer.isName) {
        // The name must be a subject alternative name: a subject common name alone is
        // never taken for it, as browsers require of public certificates too.
        SSL_set_hostflags(ssl.get(), X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
        if (SSL_set1_host(ssl.get(), peer.host.c_str()) != 1 ||
            SSL_set_tlsext_host_name(ssl.get(), peer.host.c_str()) != 1) {
            return fail(S::HandleFailed,
                        "cannot expect the name \"" + peer.host + "\": " + queuedTlsErrors());
        }
    } else if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl.get()), peer.host.c_str()) != 1) {
        return fail(S::HandleFailed, "cannot expect the address \"" + peer.host + "\"");
    }
    const BIO_METHOD* method = socketBioMethod();
    BIO* bio = method != nullptr ? BIO_new(method) : nullptr;
    if (bio == nullptr) return fail(S::HandleFailed, queuedTlsErrors());
    BIO_set_data(bio, new SocketBio{socket->handle(), false, {}});
    BIO_set_init(bio, 1);
    SSL_set_bio(ssl.get(), bio, bio);  // the session owns the BIO from here
    SSL_set_connect_state(ssl.get());

    // A session of an earlier connection to this terminal, verified in full then, is
    // offered; a terminal that does not take it runs a full handshake instead.
    setSessionOwner(ssl.get(), owner.get());
    if (SessionPtr earlier = tlsSessions().take(*owner)) {
        out.offeredSession = SSL_set_session(ssl.get(), earlier.get()) == 1;
    }
    // Whatever the terminal did with an offered session, a handshake that fails leaves no
    // session of it behind for the next attempt.
    auto refused = [&](std::string error) {
        tlsSessions().forget(owner->terminal);
        return fail(S::HandshakeFailed, std::move(error));
    };

    for (;;) {
        ERR_clear_error();
        int rc = SSL_connect(ssl.get());
        if (rc == 1) break;
        int err = SSL_get_error(ssl.get(), rc);
        if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) {
            long verdict = SSL_get_verify_result(ssl.get());
            if (verdict != X509_V_OK) {
                ERR_clear_error();
                out.offeredSession = false;  // a full handshake ran, and refused the terminal
                return refused(std::string("certificate not accepted: ") +
                               X509_verify_cert_error_string(verdict));
            }
            return refused(failureText(ssl.get(), err));
        }
        if (expired()) return fail(S::TimedOut, {});
        platform::waitSocket(
            socket->handle(),
            err == SSL_ERROR_WANT_WRITE ? platform::kWritable : platform::kReadable,
            kHandshakeSliceMs);
    }
    // SSL_VERIFY_PEER already refuses a chain that does not verify; these hold the line
    // should a cipher without certificate ever be negotiated. A resumed session carries the
    // certificate and the verdict of its full handshake.
    if (SSL_get0_peer_certificate(ssl.get()) == nullptr) {
        return refused("the terminal presented no certificate");
    }
    if (long verdict = SSL_get_verify_result(ssl.get()); verdict != X509_V_OK) {
        return refused(std::string("certificate not accepted: ") +
                       X509_verify_cert_error_string(verdict));
    }

    out.status = S::Connected;
    out.stream = TlsConnector::make(std::move(socket), std::move(context.ctx), std::move(owner),
                                    std::move(ssl));
    return out;
}

}  // namespace velquin
