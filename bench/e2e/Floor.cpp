/*
 * Measures how long bare loopback peers need to exchange given byte counts, over TCP or TLS, and
 * computes the time for a serial line. The TCP and TLS functions each hand runFloor a server and a
 * client conversation; it runs the server's on a second thread, times the client's and owns the
 * sockets. Both sides walk the same shape in mirrored order, one reading where the other writes,
 * so a turn cannot start before the one before it has ended. Only byte counts matter: the contents
 * are filler and are not compared.
 */
#include "e2e/Floor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

namespace velquin::bench {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Reads errno, so call it directly after the system call that failed.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("floor: " + what + ": " + std::strerror(errno));
}

struct CtxFree {
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
using Ctx = std::unique_ptr<SSL_CTX, CtxFree>;

// Loops because send may take only part of the data. MSG_NOSIGNAL turns a write to a closed peer
// into a false return instead of a SIGPIPE that would end the process.
bool sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A peer that closes early makes recv return 0, which counts as failure because the turn is
// incomplete.
bool recvAll(int fd, char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::recv(fd, data, size, 0);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool sslWriteAll(SSL* ssl, const char* data, std::size_t size) {
    std::size_t written = 0;
    // An empty turn succeeds without calling OpenSSL.
    return size == 0 || (SSL_write_ex(ssl, data, size, &written) == 1 && written == size);
}

// One read yields at most one TLS record's data, so larger turns take several passes.
bool sslReadAll(SSL* ssl, char* data, std::size_t size) {
    while (size > 0) {
        std::size_t n = 0;
        if (SSL_read_ex(ssl, data, size, &n) != 1) return false;
        data += n;
        size -= n;
    }
    return true;
}

int listenLoopback(uint16_t& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) fail("socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in addr is still 0, so the kernel picks a free one; getsockname below reads back
    // which.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) fail("bind");
    if (::listen(fd, 16) != 0) fail("listen");
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

int connectLoopback(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) fail("socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) fail("connect");
    // Small writes go out at once, as a terminal exchange needs.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Runs `rounds` conversations: the server on its own thread accepts them one after another.
// serverConversation / clientConversation drive one accepted / connected socket.
std::vector<double> runFloor(int rounds, const std::function<void(int)>& serverConversation,
                             const std::function<void(int)>& clientConversation) {
    uint16_t port = 0;
    int listener = listenLoopback(port);
    // The listener is already open here, so a client that connects before this thread reaches
    // accept simply waits in the backlog.
    std::thread server([&] {
        for (int i = 0; i < rounds; ++i) {
            int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0) return;
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            serverConversation(fd);
            ::close(fd);
        }
    });
    std::vector<double> samples;
    samples.reserve(static_cast<std::size_t>(rounds));
    try {
        for (int i = 0; i < rounds; ++i) {
            // The clock starts before the connect and is read after the client's close, so each
            // sample covers the whole life of the connection on the client's side.
            auto start = SteadyClock::now();
            int fd = connectLoopback(port);
            try {
                clientConversation(fd);
            } catch (...) {
                ::close(fd);
                throw;
            }
            ::close(fd);
            samples.push_back(
                std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count());
        }
    } catch (...) {
        // Wakes the server's accept so its thread ends before the error goes on.
        ::shutdown(listener, SHUT_RDWR);
        // A std::thread destroyed while still joinable terminates the program, and this one uses
        // locals by reference, so it is joined before the exception leaves.
        server.join();
        ::close(listener);
        throw;
    }
    server.join();
    ::close(listener);
    return samples;
}

// Drains until the peer closes, so the server never closes first (no reset on the client).
void drainUntilClosed(int fd) {
    char byte;
    while (::recv(fd, &byte, 1, 0) > 0) {
    }
}

// The caller owns the result and must free it. The BIO reads the string in place, without a copy,
// and is freed before the string can go away.
X509* certFromPem(const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!cert) throw std::runtime_error("floor: certificate does not load");
    return cert;
}

Ctx serverContext(const TlsIdentity& id) {
    Ctx ctx(SSL_CTX_new(TLS_server_method()));
    X509* cert = certFromPem(id.certPem);
    BIO* bio = BIO_new_mem_buf(id.keyPem.data(), static_cast<int>(id.keyPem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    // The outcome is kept in a flag so that the certificate and key are freed on success and
    // failure alike; the context holds its own references to them. The certificate goes in first,
    // which lets OpenSSL reject a key that does not belong to it.
    bool ok = ctx && key && SSL_CTX_use_certificate(ctx.get(), cert) == 1 &&
              SSL_CTX_use_PrivateKey(ctx.get(), key) == 1;
    X509_free(cert);
    EVP_PKEY_free(key);
    if (!ok) throw std::runtime_error("floor: server context");
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
    return ctx;
}

Ctx clientContext(const TlsIdentity& id) {
    Ctx ctx(SSL_CTX_new(TLS_client_method()));
    if (!ctx) throw std::runtime_error("floor: client context");
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
    // A client does not check the server's certificate by default. With this flag the handshake
    // fails unless the chain leads to the CA added below, the only one in the store.
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    X509* ca = certFromPem(id.caPem);
    X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx.get()), ca);
    X509_free(ca);
    return ctx;
}

}  // namespace

std::size_t totalBytes(const Shape& shape) {
    std::size_t total = 0;
    for (const Turn& t : shape) total += t.clientBytes + t.serverBytes;
    return total;
}

std::vector<double> tcpFloorUs(const Shape& shape, int rounds) {
    return runFloor(
        rounds,
        [&](int fd) {
            for (const Turn& t : shape) {
                std::string in(t.clientBytes, '\0'), out(t.serverBytes, '\x06');
                // On a broken connection the drain is skipped, and runFloor closes the socket.
                if (!recvAll(fd, in.data(), in.size()) || !sendAll(fd, out.data(), out.size()))
                    return;
            }
            drainUntilClosed(fd);
        },
        [&](int fd) {
            for (const Turn& t : shape) {
                std::string out(t.clientBytes, '\x02'), in(t.serverBytes, '\0');
                if (!sendAll(fd, out.data(), out.size()) || !recvAll(fd, in.data(), in.size()))
                    fail("exchange");
            }
        });
}

std::vector<double> tlsFloorUs(const Shape& shape, int rounds, const TlsIdentity& identity) {
    // Both contexts are built before any round starts, so parsing the PEM texts is not part of the
    // samples.
    Ctx server = serverContext(identity);
    Ctx client = clientContext(identity);
    return runFloor(
        rounds,
        [&](int fd) {
            SSL* ssl = SSL_new(server.get());
            SSL_set_fd(ssl, fd);
            if (SSL_accept(ssl) == 1) {
                for (const Turn& t : shape) {
                    std::string in(t.clientBytes, '\0'), out(t.serverBytes, '\x06');
                    if (!sslReadAll(ssl, in.data(), in.size()) ||
                        !sslWriteAll(ssl, out.data(), out.size()))
                        break;
                }
                char byte;
                std::size_t n = 0;
                // Reads on until the client's close notice or the end of the connection, so the
                // server does not close first.
                while (SSL_read_ex(ssl, &byte, 1, &n) == 1) {
                }
            }
            // Frees the TLS state only; the descriptor stays open for runFloor to close.
            SSL_free(ssl);
        },
        [&](int fd) {
            SSL* ssl = SSL_new(client.get());
            SSL_set_fd(ssl, fd);
            // Must be set before SSL_connect, because the address is checked against the
            // certificate during the handshake.
            X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), "127.0.0.1");
            bool ok = SSL_connect(ssl) == 1;
            for (const Turn& t : shape) {
                if (!ok) break;
                std::string out(t.clientBytes, '\x02'), in(t.serverBytes, '\0');
                ok = sslWriteAll(ssl, out.data(), out.size()) &&
                     sslReadAll(ssl, in.data(), in.size());
            }
            // Sends the close notice that ends the server's read loop, without waiting for one in
            // return.
            if (ok) SSL_shutdown(ssl);
            SSL_free(ssl);
            // Thrown only after SSL_free, so a failed round does not leak the connection object.
            if (!ok) throw std::runtime_error("floor: TLS exchange failed");
        });
}

double serialWireUs(std::size_t bytes, int baud) {
    // 96 bytes at 9600 baud are 960 bits, so 0.1 s or 100000 µs. The cast comes first to keep the
    // division out of integers; baud must not be 0.
    return static_cast<double>(bytes) * 10.0 / baud * 1e6;
}

}  // namespace velquin::bench
