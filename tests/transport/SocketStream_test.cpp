/*
 * Checks IPv4 normalisation and the TCP stream, the latter over real loopback connections in which
 * the test itself plays the peer with plain socket calls. The address test is a table and opens no
 * connection. The others start a Listener and pass its endpoint to connectTcp, directly or through
 * connectTo. A test that needs the far end accepts it and then owns that descriptor. What is
 * checked is mainly the status each stream call returns, together with whether the stream still
 * counts itself connected.
 */
#include "transport/SocketStream.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace velquin {
namespace {

TEST(NormaliseIPv4, ReadsEveryPartAsADecimalNumber) {
    using S = Ipv4Address::Status;
    struct Case {
        const char* input;
        S status;
        // Compared only for Ok rows; the loop skips it for the others.
        const char* text;  // normalised form when Ok
    } cases[] = {
        {"127.0.0.1", S::Ok, "127.0.0.1"},
        {"127.000.000.001", S::Ok, "127.0.0.1"},
        {"0127.0.0.01", S::Ok, "127.0.0.1"},  // leading zeros never mean octal (0127 is 87)
        {" 127 . 0 .0.\t1 ", S::Ok, "127.0.0.1"},
        {"+127.0.0.1", S::Ok, "127.0.0.1"},
        {"127.-0.0.1", S::Ok, "127.0.0.1"},
        {"", S::Absent, ""},
        {"127.0.0.256", S::BadFormat, ""},  // one above the largest part
        {"127.0.0.-1", S::BadFormat, ""},
        {"127.0.1", S::BadFormat, ""},  // three parts: no shorthand, though a resolver reads it
        {"1.2.3.4.5", S::BadFormat, ""},
        {"1..2.3", S::BadFormat, ""},
        {"127.0.0.1.", S::BadFormat, ""},
        {"a..b.c", S::BadFormat, ""},
        {"0x7f.0.0.1", S::BadFormat, ""},
        {"12 7.0.0.1", S::BadFormat, ""},
        {"99999999999.0.0.1", S::BadFormat, ""},
        {"localhost", S::BadFormat, ""},
    };
    for (const Case& c : cases) {
        // The quotes make an empty input or one with outer blanks visible in a failure message.
        SCOPED_TRACE(std::string("address \"") + c.input + "\"");
        Ipv4Address a = normaliseIPv4(c.input);
        // Compared as int because a scoped enum has no readable printed form in a gtest failure.
        EXPECT_EQ(static_cast<int>(a.status), static_cast<int>(c.status));
        if (c.status != S::Ok) continue;
        EXPECT_EQ(a.text, c.text);
        // Formats the binary address back to text, so a result whose text and addr disagree is
        // caught.
        EXPECT_EQ(platform::formatIpv4(a.addr), c.text);
    }
}

// A loopback listener on a free port.
class Listener {
  public:
    explicit Listener(int backlog = 8) {
        std::error_code err;
        m_socket = platform::listenOnLoopback(err, backlog);
        // EXPECT rather than ASSERT, since gtest's ASSERT macros return from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(m_socket.valid()) << err.message();
        m_addr = platform::Endpoint{platform::kLoopback, platform::localPort(m_socket.get())};
    }
    const platform::Endpoint& addr() const { return m_addr; }
    // Hands over the raw descriptor: release() ends the wrapper's ownership, so the caller has to
    // close it. The callers check for a negative value.
    int accept() {
        std::error_code err;
        return platform::acceptConnection(m_socket.get(), err).release();
    }

  private:
    platform::Socket m_socket;
    platform::Endpoint m_addr;
};

constexpr int64_t kBoundMs = 5000;  // bound of every wait below; never reached when all is well

std::unique_ptr<SocketStream> connectTo(const platform::Endpoint& addr) {
    // The callback never asks to give up, so the attempt ends only with its own outcome. A failure
    // is recorded here, and callers still assert the pointer before using it.
    ConnectResult c = connectTcp(addr, [] { return false; });
    EXPECT_EQ(static_cast<int>(c.status), static_cast<int>(ConnectResult::Status::Connected));
    return std::move(c.stream);
}

TEST(SocketStream, CarriesBytesBothWaysAndSeesThePeerClose) {
    Listener listener;
    std::unique_ptr<SocketStream> stream = connectTo(listener.addr());
    ASSERT_TRUE(stream);
    int peer = listener.accept();
    ASSERT_GE(peer, 0);

    char buf[16];
    // Nothing has been sent yet: a wait of 0 must say so at once, and a read must report Idle, not
    // Closed, on an open but quiet connection.
    EXPECT_FALSE(stream->waitReadable(0));
    EXPECT_EQ(static_cast<int>(stream->read(buf, sizeof buf).status),
              static_cast<int>(ByteStream::Status::Idle));

    ByteStream::Result w = stream->writeAll("\x02hello\x03", kBoundMs);
    EXPECT_EQ(static_cast<int>(w.status), static_cast<int>(ByteStream::Status::Ok));
    // 7 bytes: the 0x02, five letters and the 0x03.
    EXPECT_EQ(w.count, 7u);
    char got[7];
    // MSG_WAITALL blocks until all 7 bytes are in, as TCP may deliver one write in several parts.
    ASSERT_EQ(::recv(peer, got, sizeof got, MSG_WAITALL), 7);
    EXPECT_EQ(std::string(got, 7), "\x02hello\x03");

    ASSERT_EQ(::send(peer, "\x06\x04", 2, 0), 2);
    ASSERT_TRUE(stream->waitReadable(kBoundMs));
    std::string received;
    // The two bytes may come in one read or in two, so they are collected. If the second never
    // comes, the wait runs out and the comparison below fails.
    while (received.size() < 2 && stream->waitReadable(kBoundMs)) {
        ByteStream::Result r = stream->read(buf, sizeof buf);
        ASSERT_EQ(static_cast<int>(r.status), static_cast<int>(ByteStream::Status::Ok));
        received.append(buf, r.count);
    }
    EXPECT_EQ(received, "\x06\x04");
    EXPECT_TRUE(stream->connected());

    ::close(peer);
    // The peer's close also counts as readable; the read that follows finds the end of the stream.
    ASSERT_TRUE(stream->waitReadable(kBoundMs));
    EXPECT_EQ(static_cast<int>(stream->read(buf, sizeof buf).status),
              static_cast<int>(ByteStream::Status::Closed));
    EXPECT_FALSE(stream->connected());
}

TEST(ConnectTcp, SmallWritesAreNotHeldBackForTheLastAck) {
    // Without TCP_NODELAY a frame written right behind another small write (the TLS
    // Finished, say) waits for the terminal's delayed ACK. Every link connects through here.
    Listener listener;
    // No accept is needed: the system completes the handshake for a connection waiting in the
    // listener's queue.
    std::unique_ptr<SocketStream> stream = connectTo(listener.addr());
    ASSERT_TRUE(stream);
    int noDelay = 0;
    socklen_t len = sizeof noDelay;
    ASSERT_EQ(::getsockopt(stream->handle(), IPPROTO_TCP, TCP_NODELAY, &noDelay, &len), 0);
    // Starts at 0, so a nonzero value comes from the option. Which nonzero value stands for "on"
    // is left to the system.
    EXPECT_NE(noDelay, 0);
}

TEST(SocketStream, AResetPeerIsAnErrorNotASignal) {
    Listener listener;
    std::unique_ptr<SocketStream> stream = connectTo(listener.addr());
    ASSERT_TRUE(stream);
    int peer = listener.accept();
    ASSERT_GE(peer, 0);
    // Lingering on with a time of 0 makes close drop the connection at once. An ordinary close
    // would send a FIN, and the read below would report Closed instead of Failed.
    linger abort{1, 0};  // close with RST
    ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(peer);

    ASSERT_TRUE(stream->waitReadable(kBoundMs));
    char buf[4];
    ByteStream::Result r = stream->read(buf, sizeof buf);
    EXPECT_EQ(static_cast<int>(r.status), static_cast<int>(ByteStream::Status::Failed));
    EXPECT_FALSE(r.error.empty());
    EXPECT_FALSE(stream->connected());
    // Without MSG_NOSIGNAL this write would end the test program with SIGPIPE.
    ByteStream::Result w = stream->writeAll("\x06", kBoundMs);
    EXPECT_EQ(static_cast<int>(w.status), static_cast<int>(ByteStream::Status::Failed));
}

TEST(SocketStream, CloseIsIdempotentAndLaterCallsReportClosed) {
    Listener listener;
    std::unique_ptr<SocketStream> stream = connectTo(listener.addr());
    ASSERT_TRUE(stream);
    stream->close();
    stream->close();
    EXPECT_EQ(stream->handle(), platform::kNoSocket);
    EXPECT_FALSE(stream->connected());
    char buf[4];
    // True although there is no data: a caller waiting on a closed stream goes on to the read,
    // which tells it Closed, and does not sit out its wait.
    EXPECT_TRUE(stream->waitReadable(0));
    EXPECT_EQ(static_cast<int>(stream->read(buf, sizeof buf).status),
              static_cast<int>(ByteStream::Status::Closed));
    // Only success is ruled out; which failing status a write after close gives is left open.
    EXPECT_NE(static_cast<int>(stream->writeAll("x", 0).status),
              static_cast<int>(ByteStream::Status::Ok));
}

TEST(ConnectTcp, ARefusedConnectGivesTheSystemError) {
    platform::Endpoint closed;
    {
        Listener listener;  // a port that was free a moment ago and is closed now
        // Copied out of the block, because the listener's destructor gives up the port before the
        // connect below.
        closed = listener.addr();
    }
    ConnectResult c = connectTcp(closed, [] { return false; });
    EXPECT_EQ(static_cast<int>(c.status), static_cast<int>(ConnectResult::Status::Failed));
    // The system's error code is mapped to a portable condition before it is compared.
    EXPECT_EQ(platform::conditionOf(c.error), std::errc::connection_refused) << c.error.message();
    EXPECT_FALSE(c.stream);
}

TEST(ConnectTcp, GivesUpWhenTheDeadlinePassesWhileTheConnectHangs) {
    // A listener whose accept queue is full drops further connection requests, so the
    // connect stays pending until the caller's deadline says stop.
    Listener listener(0);
    // Keeps the connections that still got through open while further ones are tried.
    std::vector<std::unique_ptr<SocketStream>> fillers;
    int asked = 0;
    ConnectResult c;
    // How many connections a backlog of 0 lets in depends on the system, so up to 8 are tried
    // until one does not connect. If all 8 connect, the status check after the loop fails.
    for (int i = 0; i < 8; ++i) {
        // Reset for each attempt, so that the final count belongs to the hanging connect alone.
        asked = 0;
        // Answers false to questions 1 to 3 and true to the 4th. A count of exactly 4 below shows
        // that the connect kept asking while pending and stopped at the first true.
        c = connectTcp(listener.addr(), [&asked] { return ++asked > 3; });
        if (c.status != ConnectResult::Status::Connected) break;
        fillers.push_back(std::move(c.stream));
    }
    EXPECT_EQ(static_cast<int>(c.status), static_cast<int>(ConnectResult::Status::TimedOut));
    EXPECT_EQ(asked, 4);
    EXPECT_FALSE(c.stream);
}

}  // namespace
}  // namespace velquin
