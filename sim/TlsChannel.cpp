/*
 * Runs the server side of TLS with all waiting kept outside OpenSSL. The library reaches the
 * socket through a custom BIO whose callbacks do not block; when one would have to, handshake(),
 * read() and write() wait in waitFor(), where a deadline or an interrupt can end the wait, and
 * then repeat the call. m_sound records whether the session is still fit for a close notification,
 * which close() consults. Failed context factories throw with the text of OpenSSL's error queue.
 */
#include "sim/TlsChannel.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <system_error>

namespace velquin::sim {
namespace {

// A blocked write to a peer that never reads gives up after this long.
constexpr auto kWriteLimit = std::chrono::seconds(30);

// Drains the calling thread's OpenSSL error queue, oldest entry first. The result is empty when
// nothing was queued, a case handshake() replaces with a text of its own.
std::string queuedErrors() {
    std::string text;
    char buf[256];
    while (unsigned long e = ERR_get_error()) {
        ERR_error_string_n(e, buf, sizeof buf);
        if (!text.empty()) text += "; ";
        text += buf;
    }
    return text;
}

// The socket as a BIO that sends with MSG_NOSIGNAL: OpenSSL's own socket BIO uses write(),
// and a library that closed its end would kill the process (the test program) by SIGPIPE.
int bioWrite(BIO* bio, const char* data, size_t len, size_t* written) {
    int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
    BIO_clear_retry_flags(bio);
    *written = 0;
    for (;;) {
        ssize_t n = ::send(fd, data, len, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) {
            *written = static_cast<size_t>(n);
            return 1;
        }
        if (errno == EINTR) continue;
        // The retry flag is what makes SSL_get_error() answer SSL_ERROR_WANT_WRITE; without it a
        // full send buffer would pass for a broken connection.
        if (errno == EAGAIN || errno == EWOULDBLOCK) BIO_set_retry_write(bio);
        return 0;
    }
}

int bioRead(BIO* bio, char* data, size_t len, size_t* got) {
    int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
    BIO_clear_retry_flags(bio);
    *got = 0;
    for (;;) {
        ssize_t n = ::recv(fd, data, len, MSG_DONTWAIT);
        if (n > 0) {
            *got = static_cast<size_t>(n);
            return 1;
        }
        // End of stream sets no retry flag, so OpenSSL reports a failure instead of asking for
        // another wait.
        if (n == 0) return 0;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) BIO_set_retry_read(bio);
        return 0;
    }
}

// OpenSSL flushes the BIO while sending handshake messages and fails the handshake if that does
// not succeed. Nothing is buffered here, so a flush has nothing to do.
long bioCtrl(BIO*, int cmd, long, void*) {
    return cmd == BIO_CTRL_FLUSH ? 1 : 0;
}

const BIO_METHOD* socketMethod() {
    // Built once on first use, which C++ makes thread-safe, and shared by every channel. A failure
    // is kept as null too, and the TlsChannel constructor then throws.
    static BIO_METHOD* method = [] {
        int index = BIO_get_new_index();
        if (index < 0) return static_cast<BIO_METHOD*>(nullptr);
        BIO_METHOD* m = BIO_meth_new(index | BIO_TYPE_SOURCE_SINK, "velquin-sim socket");
        if (m == nullptr) return m;
        BIO_meth_set_write_ex(m, bioWrite);
        BIO_meth_set_read_ex(m, bioRead);
        BIO_meth_set_ctrl(m, bioCtrl);
        return m;
    }();
    return method;
}

std::shared_ptr<ssl_ctx_st> newContext() {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (ctx == nullptr) throw std::runtime_error("TLS context: " + queuedErrors());
    std::shared_ptr<ssl_ctx_st> owned(ctx, SSL_CTX_free);
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // With partial writes SSL_write_ex() may take fewer bytes than offered, and write() advances
    // by what it took. The second mode drops OpenSSL's check that a repeated write passes the same
    // buffer address.
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    return owned;
}

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

}  // namespace

TlsServerContext TlsServerContext::withCertificate(std::string_view certPem,
                                                   std::string_view keyPem) {
    // Entries left on this thread by earlier calls would otherwise turn up in the exception texts
    // below.
    ERR_clear_error();
    std::shared_ptr<ssl_ctx_st> ctx = newContext();
    std::unique_ptr<BIO, BioFree> certs(
        BIO_new_mem_buf(certPem.data(), static_cast<int>(certPem.size())));
    X509* leaf = certs ? PEM_read_bio_X509(certs.get(), nullptr, nullptr, nullptr) : nullptr;
    if (leaf == nullptr || SSL_CTX_use_certificate(ctx.get(), leaf) != 1) {
        X509_free(leaf);
        throw std::runtime_error("TLS certificate: " + queuedErrors());
    }
    // The context holds a reference of its own after SSL_CTX_use_certificate(), so this one is
    // released on success as well.
    X509_free(leaf);
    while (X509* chain = PEM_read_bio_X509(certs.get(), nullptr, nullptr, nullptr)) {
        SSL_CTX_add0_chain_cert(ctx.get(), chain);  // the context owns it from here
    }
    ERR_clear_error();  // the end of the PEM text
    std::unique_ptr<BIO, BioFree> keyText(
        BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size())));
    EVP_PKEY* key =
        keyText ? PEM_read_bio_PrivateKey(keyText.get(), nullptr, nullptr, nullptr) : nullptr;
    bool used = key != nullptr && SSL_CTX_use_PrivateKey(ctx.get(), key) == 1;
    EVP_PKEY_free(key);
    if (!used || SSL_CTX_check_private_key(ctx.get()) != 1) {
        throw std::runtime_error("TLS private key: " + queuedErrors());
    }
    return TlsServerContext(std::move(ctx));
}

TlsServerContext TlsServerContext::fromFiles(const std::string& certFile,
                                             const std::string& keyFile) {
    ERR_clear_error();
    std::shared_ptr<ssl_ctx_st> ctx = newContext();
    if (SSL_CTX_use_certificate_chain_file(ctx.get(), certFile.c_str()) != 1) {
        throw std::runtime_error("TLS certificate " + certFile + ": " + queuedErrors());
    }
    if (SSL_CTX_use_PrivateKey_file(ctx.get(), keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(ctx.get()) != 1) {
        throw std::runtime_error("TLS private key " + keyFile + ": " + queuedErrors());
    }
    return TlsServerContext(std::move(ctx));
}

TlsServerContext TlsServerContext::anonymous() {
    ERR_clear_error();
    std::shared_ptr<ssl_ctx_st> ctx = newContext();
    // TLS 1.3 has no anonymous key exchange; security level 0 allows it in TLS 1.2.
    SSL_CTX_set_max_proto_version(ctx.get(), TLS1_2_VERSION);
    // Lets OpenSSL supply the Diffie-Hellman parameters that the finite-field anonymous suites
    // need.
    SSL_CTX_set_dh_auto(ctx.get(), 1);
    if (SSL_CTX_set_cipher_list(ctx.get(), "aNULL:@SECLEVEL=0") != 1) {
        throw std::runtime_error("TLS anonymous ciphers: " + queuedErrors());
    }
    return TlsServerContext(std::move(ctx));
}

TlsChannel::TlsChannel(int fd, const TlsServerContext& context) : m_fd(fd) {
    if (int error = m_interruption.error()) {
        ::close(m_fd);
        throw std::system_error(error, std::generic_category(), "eventfd");
    }
    m_ssl = SSL_new(context.get());
    const BIO_METHOD* method = socketMethod();
    BIO* bio = m_ssl != nullptr && method != nullptr ? BIO_new(method) : nullptr;
    if (bio == nullptr) {
        // A constructor that throws gets no destructor call, so the session and the socket are
        // released by hand. SSL_free() accepts null.
        SSL_free(m_ssl);
        ::close(m_fd);
        throw std::system_error(ENOMEM, std::generic_category(), "TLS session");
    }
    // The pointer slot carries the descriptor number itself, which bioWrite() and bioRead() cast
    // back; it points to nothing that needs freeing.
    BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(m_fd)));
    // OpenSSL refuses to read or write through a BIO that is not marked as initialised.
    BIO_set_init(bio, 1);
    // One BIO serves both directions. SSL_set_bio() takes over the single reference, so it must
    // not be freed separately.
    SSL_set_bio(m_ssl, bio, bio);
    SSL_set_accept_state(m_ssl);
}

TlsChannel::~TlsChannel() {
    // Frees the BIO along with the session, but the custom method has no destroy callback, so the
    // descriptor still has to be closed here.
    SSL_free(m_ssl);
    ::close(m_fd);
}

bool TlsChannel::waitFor(bool wantWrite, SteadyClock::time_point deadline, bool& timedOut) {
    timedOut = false;
    return !m_closed &&
           m_interruption.waitFor(m_fd, wantWrite ? POLLOUT : POLLIN, deadline, timedOut);
}

bool TlsChannel::handshake(SteadyClock::time_point deadline, std::string& error) {
    for (;;) {
        // SSL_get_error() also looks at the thread's error queue, so a stale entry could make a
        // mere wait look fatal.
        ERR_clear_error();
        int rc = SSL_do_handshake(m_ssl);
        if (rc == 1) return true;
        int err = SSL_get_error(m_ssl, rc);
        if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) {
            m_sound = false;
            error = queuedErrors();
            if (error.empty()) error = "the client closed the connection";
            return false;
        }
        bool timedOut = false;
        if (!waitFor(err == SSL_ERROR_WANT_WRITE, deadline, timedOut)) {
            error = timedOut ? "timed out" : "stopped";
            return false;
        }
    }
}

Channel::ReadResult TlsChannel::read(char* buffer, std::size_t size,
                                     SteadyClock::time_point deadline) {
    for (;;) {
        if (m_interruption.interrupted() || m_closed) return {Status::Closed, 0};
        size_t got = 0;
        ERR_clear_error();
        // Tried before any wait, because OpenSSL may hold decrypted bytes that poll() knows
        // nothing of. If a 100-byte record is read with size 1, the other 99 bytes are in m_ssl
        // while the socket may stay silent.
        int rc = SSL_read_ex(m_ssl, buffer, size, &got);
        if (rc == 1) return {Status::Data, got};
        int err = SSL_get_error(m_ssl, rc);
        if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) {
            // SSL_ERROR_ZERO_RETURN is the client's orderly close notification, so the session
            // stays sound and close() may answer with one.
            if (err != SSL_ERROR_ZERO_RETURN) m_sound = false;
            return {Status::Closed, 0};
        }
        bool timedOut = false;
        // The direction comes from OpenSSL, not from the method: a read can need the socket
        // writable when a protocol message has to go out first.
        if (!waitFor(err == SSL_ERROR_WANT_WRITE, deadline, timedOut)) {
            return {timedOut ? Status::Timeout : Status::Closed, 0};
        }
    }
}

bool TlsChannel::write(std::string_view bytes) {
    // One deadline covers the whole write, not each wait, so a peer that keeps reading but too
    // slowly can run into it as well.
    auto deadline = SteadyClock::now() + kWriteLimit;
    while (!bytes.empty()) {
        if (m_interruption.interrupted() || m_closed) return false;
        size_t sent = 0;
        ERR_clear_error();
        int rc = SSL_write_ex(m_ssl, bytes.data(), bytes.size(), &sent);
        if (rc == 1) {
            // Of 40,000 bytes, a first call may take one full record of 16,384, leaving 23,616 for
            // the next round.
            bytes.remove_prefix(sent);
            continue;
        }
        int err = SSL_get_error(m_ssl, rc);
        if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) {
            m_sound = false;
            return false;
        }
        bool timedOut = false;
        if (!waitFor(err == SSL_ERROR_WANT_WRITE, deadline, timedOut)) return false;
    }
    return true;
}

void TlsChannel::close() {
    if (m_closed) return;
    // SSL_shutdown() must not be called after a fatal TLS error. The notification also has to go
    // out before the socket is shut down below.
    if (m_sound) {
        ERR_clear_error();
        SSL_shutdown(m_ssl);  // one close notification, not waiting for the client's
        ERR_clear_error();
    }
    m_closed = true;
    // The descriptor itself is released by the destructor, after every thread using it is
    // done, so its number cannot be reused under a running poll().
    ::shutdown(m_fd, SHUT_RDWR);
}

// Clearing m_sound first makes close() skip the notification, so the client sees the stream end
// without one.
void TlsChannel::drop() {
    m_sound = false;
    close();
}

void TlsChannel::interrupt() {
    m_interruption.interrupt();
}

}  // namespace velquin::sim
