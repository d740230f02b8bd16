/*
 * Answers request frames or HTTP request texts with a ready reply, on a thread that the
 * constructor starts and the destructor joins. That thread accepts a connection, does the TLS
 * handshake if one is configured, and stays in the frame or HTTP loop until a read or write fails.
 * Both loops take their reply from the same one-entry cache. The last request and reply are read
 * from other threads, so the mutex guards them; the cache is touched by the serving thread alone
 * and needs no lock.
 */
#include "e2e/FastTerminal.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "sim/DefaultResponder.h"
#include "sim/HttpChannel.h"
#include "sim/HttpSteps.h"
#include "sim/Protocol.h"
#include "sim/Request.h"

namespace velquin::bench {

FastTerminal::FastTerminal(Options options) : m_options(std::move(options)) {
    if (m_options.tls) m_ctx = serverContext(m_options.identity, m_options.tickets);
    m_listener = listenLoopback(m_port);
    // Started last, since the loop uses the context and the listener without a lock.
    m_thread = std::thread([this] { acceptLoop(); });
}

FastTerminal::~FastTerminal() {
    // Set before the shutdown, so that when accept fails the loop takes it as the end and not as
    // an error to retry. The listener is closed only after the join, when no accept can still use
    // its number.
    m_stopping = true;
    ::shutdown(m_listener, SHUT_RDWR);
    m_thread.join();
    ::close(m_listener);
}

std::string FastTerminal::lastRequest() const {
    std::lock_guard lock(m_mutex);
    return m_lastRequest;
}

std::string FastTerminal::lastReply() const {
    std::lock_guard lock(m_mutex);
    return m_lastReply;
}

void FastTerminal::acceptLoop() {
    while (!m_stopping) {
        int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (m_stopping) return;
            continue;
        }
        serve(fd);
    }
}

void FastTerminal::serve(int fd) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    SSL* ssl = nullptr;
    if (m_ctx) {
        ssl = SSL_new(m_ctx.get());
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) != 1) {
            Conn refused(fd, ssl);
            return;
        }
    }
    Conn conn(fd, ssl);
    if (m_options.link == Link::Frames) {
        serveFrames(conn);
    } else {
        serveHttp(conn);
    }
    conn.close();
}

const std::string& FastTerminal::replyFor(const std::string& requestFrame) {
    std::string body = sim::frameBody(requestFrame);
    // The cached body starts out empty, so the check on the reply keeps an empty first body from
    // matching a cache that was never filled.
    if (body == m_cachedBody && !m_cachedReply.empty()) return m_cachedReply;
    sim::Request request = sim::makeRequest(requestFrame, 0, 0);
    std::string command = sim::raisedCommand(request.command()).value_or(request.command());
    std::vector<std::string> fields = sim::defaultReplyFields(command, request);
    std::string reply = sim::replyFrame(sim::replyBody(command, sim::kAccepted, "OK", fields));
    if (reply.size() < m_options.replyBytes && !fields.empty()) {
        // The host message (item 1 of the host group) grows by the missing bytes.
        std::vector<std::string> host = sim::split(fields[0], sim::kUs);
        // With replyBytes 1000 and a reply of 300 bytes, 700 'x' are appended, and the whole frame
        // is then built again from the longer field.
        host[1] += std::string(m_options.replyBytes - reply.size(), 'x');
        fields[0] = sim::join(host, sim::kUs);
        reply = sim::replyFrame(sim::replyBody(command, sim::kAccepted, "OK", fields));
    }
    m_cachedBody = std::move(body);
    m_cachedReply = std::move(reply);
    return m_cachedReply;
}

void FastTerminal::serveFrames(Conn& conn) {
    std::string in;
    for (;;) {
        std::size_t end = 0;
        while ((end = frameEnd(in)) == 0) {
            if (!conn.readSome(in)) return;
        }
        const std::string request = in.substr(0, end);
        in.erase(0, end);
        const std::string& reply = replyFor(request);
        {
            // Stored before the reply is written, so a client that has its reply already finds
            // this exchange in lastRequest() and lastReply().
            std::lock_guard lock(m_mutex);
            m_lastRequest = request;
            m_lastReply = reply;
        }
        if (!conn.writeAll(std::string(1, sim::kAck) + reply)) return;
        // Reads only if the client's byte is not already in the buffer.
        while (in.empty()) {
            if (!conn.readSome(in)) return;
        }
        in.erase(0, 1);  // the client's ACK
        if (!conn.writeAll(std::string(1, sim::kEot))) return;
    }
}

void FastTerminal::serveHttp(Conn& conn) {
    sim::RequestTextDecoder decoder(m_options.tls ? "https://" : "http://");
    std::string in, frames;
    for (;;) {
        std::string received;
        if (!conn.readSome(received)) return;
        in += received;
        // The decoder gets only the new bytes, while the raw text gathers in a buffer of its own
        // for lastRequest().
        decoder.feed(received, frames);
        std::size_t end = frameEnd(frames);
        if (end == 0) continue;
        const std::string& reply = replyFor(frames.substr(0, end));
        frames.erase(0, end);
        {
            std::lock_guard lock(m_mutex);
            m_lastRequest = in;
            m_lastReply = reply;
        }
        in.clear();
        if (!conn.writeAll(sim::httpResponse(200, "OK", reply))) return;
    }
}

}  // namespace velquin::bench
