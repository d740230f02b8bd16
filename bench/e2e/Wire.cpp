/*
 * Provides the transport under the benchmark's terminal and floor client. Contexts are made from
 * PEM texts, sockets come from listenLoopback and connectLoopback, and a Conn takes ownership of a
 * descriptor and its optional SSL object. A reader appends to its buffer with readSome and asks
 * frameEnd whether a whole frame is there. Setup problems throw, while a failed transfer on a Conn
 * is reported as false.
 */
#include "e2e/Wire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace velquin::bench {
namespace {

// Adds the text of the current errno, so it suits failed system calls; the OpenSSL paths throw
// their own messages.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("bench wire: " + what + ": " + std::strerror(errno));
}

// The caller owns the returned certificate and must free it. The BIO reads pem in place, and only
// the first certificate in the text is loaded.
X509* certFromPem(const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!cert) throw std::runtime_error("bench wire: certificate does not load");
    return cert;
}

// Turns off Nagle's algorithm; otherwise a small frame could wait for the acknowledgement of
// earlier data, and that wait would show up as latency.
void noDelay(int fd) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

}  // namespace

Ctx serverContext(const TlsIdentity& id, bool tickets) {
    Ctx ctx(SSL_CTX_new(TLS_server_method()));
    X509* cert = certFromPem(id.certPem);
    BIO* bio = BIO_new_mem_buf(id.keyPem.data(), static_cast<int>(id.keyPem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    bool ok = ctx && key && SSL_CTX_use_certificate(ctx.get(), cert) == 1 &&
              SSL_CTX_use_PrivateKey(ctx.get(), key) == 1;
    // The context holds its own references by now, so the local ones are released on success and
    // failure alike, before the throw.
    X509_free(cert);
    EVP_PKEY_free(key);
    if (!ok) throw std::runtime_error("bench wire: server context");
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
    // Three switches for three ways to resume: TLS 1.3 tickets, TLS 1.2 tickets and the server's
    // cache of session ids. Leaving one on could let a connection skip the full handshake.
    if (!tickets) {
        SSL_CTX_set_num_tickets(ctx.get(), 0);
        SSL_CTX_set_options(ctx.get(), SSL_OP_NO_TICKET);
        SSL_CTX_set_session_cache_mode(ctx.get(), SSL_SESS_CACHE_OFF);
    }
    return ctx;
}

Ctx clientContext(const TlsIdentity& id) {
    Ctx ctx(SSL_CTX_new(TLS_client_method()));
    if (!ctx) throw std::runtime_error("bench wire: client context");
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
    // The handshake fails unless the server's certificate verifies against the store filled below.
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_session_cache_mode(ctx.get(), SSL_SESS_CACHE_OFF);
    X509* ca = certFromPem(id.caPem);
    X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx.get()), ca);
    X509_free(ca);
    return ctx;
}

int listenLoopback(uint16_t& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) fail("socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in addr is still 0, which makes the kernel pick a free one; getsockname below reads
    // back which. The caller owns the returned descriptor.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) fail("bind");
    if (::listen(fd, 64) != 0) fail("listen");
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

int connectLoopback(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) fail("socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        fail("connect");
    }
    noDelay(fd);
    return fd;
}

// Does nothing after close(), which clears both members. Without that call the TLS session ends
// with no close notification.
Conn::~Conn() {
    if (m_ssl != nullptr) SSL_free(m_ssl);
    if (m_fd >= 0) ::close(m_fd);
}

// True only when every byte was handed over; empty input succeeds without a call in either mode.
bool Conn::writeAll(std::string_view bytes) {
    if (m_ssl != nullptr) {
        std::size_t written = 0;
        return bytes.empty() || (SSL_write_ex(m_ssl, bytes.data(), bytes.size(), &written) == 1 &&
                                 written == bytes.size());
    }
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the process.
        ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return false;
        }
        // send may take less than offered: if it takes 4 of 10 bytes, the next round sends the
        // remaining 6.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Returns after one successful read, which may hold part of a frame or more than one, so callers
// have to keep what is already in the buffer.
bool Conn::readSome(std::string& to) {
    char buf[65536];
    if (m_ssl != nullptr) {
        std::size_t n = 0;
        if (SSL_read_ex(m_ssl, buf, sizeof buf, &n) != 1) return false;
        to.append(buf, n);
        return true;
    }
    for (;;) {
        ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n > 0) {
            to.append(buf, static_cast<std::size_t>(n));
            return true;
        }
        // A signal only interrupts the wait, so the read is repeated; 0 means the peer has ended
        // the stream.
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

// SSL_shutdown has to run while the descriptor is open, as it writes to it. It is called once and
// does not wait for the peer's answer. Clearing both members makes a second close() or the
// destructor harmless.
void Conn::close() {
    if (m_ssl != nullptr) {
        SSL_shutdown(m_ssl);
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

// The LRC is found by its place after ETX, since its value can be any byte. With STX, one byte,
// ETX and LRC at 0 to 3 the result is 4; before the LRC arrives it is 0. A complete frame gives at
// least 3, so 0 is unambiguous.
std::size_t frameEnd(std::string_view bytes, std::size_t from) {
    std::size_t stx = bytes.find('\x02', from);
    if (stx == std::string_view::npos) return 0;
    std::size_t etx = bytes.find('\x03', stx + 1);
    if (etx == std::string_view::npos || etx + 1 >= bytes.size()) return 0;
    return etx + 2;
}

// 2 s and 500000 ns give 2000500 µs. Only differences between two calls on the same thread mean
// anything as a cost.
double threadCpuNowUs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

}  // namespace velquin::bench
