/*
 * Replays a recorded request against the terminal over a fresh connection and reads just far
 * enough to know that the reply is complete. The constructor prepares the TLS context once;
 * exchange() then connects, shakes hands if needed, runs the frame or HTTP dialogue the terminal
 * is set to, and closes. The terminal is held by reference and must outlive the client.
 */
#include "e2e/FloorClient.h"

#include <openssl/x509_vfy.h>

#include <cstdlib>
#include <utility>

namespace velquin::bench {
namespace {

constexpr char kAck = 0x06;

// Where the body of a response starts and how long it is; false until the headers are in.
bool responseLength(const std::string& in, std::size_t& total) {
    std::size_t headersEnd = in.find("\r\n\r\n");
    if (headersEnd == std::string::npos) return false;
    std::size_t at = in.find("Content-Length:");
    if (at == std::string::npos || at > headersEnd) return false;
    // Skips the 15 characters of the header name. With the blank line found at 36 and a length of
    // 200, total is 36 + 4 + 200 = 240 bytes, headers included.
    total = headersEnd + 4 + std::strtoul(in.c_str() + at + 15, nullptr, 10);
    return true;
}

}  // namespace

FloorClient::FloorClient(const FastTerminal& terminal, std::string request)
    : m_terminal(terminal), m_request(std::move(request)) {
    if (terminal.options().tls) m_ctx = clientContext(terminal.options().identity);
}

bool FloorClient::exchange() {
    int fd = connectLoopback(m_terminal.port());
    SSL* ssl = nullptr;
    if (m_ctx) {
        ssl = SSL_new(m_ctx.get());
        SSL_set_fd(ssl, fd);
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), "127.0.0.1");
        if (SSL_connect(ssl) != 1) {
            Conn failed(fd, ssl);
            return false;
        }
    }
    Conn conn(fd, ssl);
    bool ok = m_terminal.options().link == FastTerminal::Link::Frames ? frames(conn) : http(conn);
    conn.close();
    return ok;
}

bool FloorClient::frames(Conn& conn) {
    if (!conn.writeAll(m_request)) return false;
    std::string in;
    // ACK, the reply frame, then our ACK and the terminal's EOT.
    while (frameEnd(in, 1) == 0) {
        if (!conn.readSome(in)) return false;
    }
    if (in[0] != kAck || !conn.writeAll(std::string(1, kAck))) return false;
    const std::size_t replyEnd = frameEnd(in, 1);
    // The reply is searched from offset 1, past the ACK. If it ends at 301, the loop waits for a
    // 302nd byte, the terminal's last.
    while (in.size() <= replyEnd) {
        if (!conn.readSome(in)) return false;
    }
    return true;
}

bool FloorClient::http(Conn& conn) {
    if (!conn.writeAll(m_request)) return false;
    std::string in;
    std::size_t total = 0;
    // total is set only once responseLength returns true, so the size is compared second.
    while (!responseLength(in, total) || in.size() < total) {
        if (!conn.readSome(in)) return false;
    }
    return true;
}

}  // namespace velquin::bench
