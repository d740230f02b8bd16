/*
 * Drives the socket functions of the platform layer over loopback, with one thread playing both
 * client and server. The address test is pure conversion; the others open a listener, read its
 * port and start a non-blocking connect to it. A connect may finish at once, fail at once or stay
 * in progress, and in the last case the code waits for the socket and then asks connectError for
 * the outcome. Waits for something to happen are bounded by kBoundMs, so a fault ends in a failed
 * check rather than a hang.
 */
#include "platform/Net.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <system_error>

// The socket seam as the links rely on it, written against the seam alone so that the same
// cases run on every system the library is built for. Only 127.0.0.1 is ever contacted.

namespace velquin {
namespace {

using namespace platform;

constexpr int64_t kBoundMs = 5000;  // bound of every wait below; never reached when all is well

TEST(NetAddresses, DottedAddressesReadAndWriteBack) {
    struct Row {
        const char* text;
        std::optional<uint32_t> address;
    } rows[] = {
        {"127.0.0.1", kLoopback},         {"0.0.0.0", 0u},
        {"255.255.255.255", 0xFFFFFFFFu}, {"192.168.1.10", 0xC0A8010Au},
        {"256.1.1.1", std::nullopt},      {"1.2.3", std::nullopt},  // no shorthand forms
        {"a..b", std::nullopt},           {"", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::optional<uint32_t> read = parseIpv4(row.text);
        // Ends the test on a mismatch, since the lines below read both values.
        ASSERT_EQ(read.has_value(), row.address.has_value());
        if (!read) continue;
        EXPECT_EQ(*read, *row.address);
        EXPECT_EQ(formatIpv4(*read), row.text);
    }
}

// Connects a non-blocking client to a loopback listener the way connectTcp does.
Socket connectTo(uint16_t port) {
    std::error_code err;
    Socket client = openTcpSocket(err);
    EXPECT_TRUE(client.valid()) << err.message();
    setNoDelay(client.get());
    switch (startConnect(client.get(), Endpoint{kLoopback, port}, err)) {
        case ConnectStart::Connected:
            break;
        case ConnectStart::InProgress:
            // Writable only says that the attempt is over; whether it succeeded is what
            // connectError tells.
            EXPECT_NE(waitSocket(client.get(), kWritable, kBoundMs) & kWritable, 0u);
            EXPECT_FALSE(connectError(client.get())) << connectError(client.get()).message();
            break;
        case ConnectStart::Failed:
            ADD_FAILURE() << err.message();
            break;
    }
    return client;
}

TEST(NetSockets, ALoopbackConnectionCarriesBytesBothWaysAndSeesThePeerGo) {
    std::error_code err;
    Socket listener = listenOnLoopback(err);
    ASSERT_TRUE(listener.valid()) << err.message();
    const uint16_t port = localPort(listener.get());
    ASSERT_NE(port, 0);
    // The connect can complete before the accept below: the system keeps the finished connection
    // in the listener's queue.
    Socket client = connectTo(port);
    std::optional<Endpoint> peer = peerOf(client.get(), err);
    ASSERT_TRUE(peer) << err.message();
    EXPECT_EQ(peer->address, kLoopback);
    EXPECT_EQ(peer->port, port);
    Socket server = acceptConnection(listener.get(), err);
    ASSERT_TRUE(server.valid()) << err.message();

    // Nothing waits: a look finds nothing and a receive would block.
    char buf[16];
    // A bound of 0 looks once and returns, so 0 here means that nothing is ready.
    EXPECT_EQ(waitSocket(client.get(), kReadable, 0), 0u);
    EXPECT_EQ(receiveSome(client.get(), buf, sizeof buf).status, IoResult::Status::WouldBlock);
    EXPECT_EQ(bytesWaiting(client.get()), 0u);

    IoResult sent = sendSome(client.get(), "\x02hi\x03", 4);
    ASSERT_EQ(sent.status, IoResult::Status::Ok) << sent.error.message();
    EXPECT_EQ(sent.count, 4u);
    std::string atServer;
    // TCP keeps no message boundaries, so the four bytes may arrive in pieces and are gathered
    // until all are there.
    while (atServer.size() < 4) {
        ASSERT_NE(waitSocket(server.get(), kReadable, kBoundMs), 0u);
        IoResult got = receiveSome(server.get(), buf, sizeof buf);
        ASSERT_EQ(got.status, IoResult::Status::Ok) << got.error.message();
        atServer.append(buf, got.count);
    }
    EXPECT_EQ(atServer, "\x02hi\x03");

    ASSERT_EQ(sendSome(server.get(), "\x06", 1).status, IoResult::Status::Ok);
    ASSERT_NE(waitSocket(client.get(), kReadable, kBoundMs) & kReadable, 0u);
    // Asked before the receive, which takes the byte out of the buffer.
    EXPECT_EQ(bytesWaiting(client.get()), 1u);
    IoResult ack = receiveSome(client.get(), buf, sizeof buf);
    ASSERT_EQ(ack.status, IoResult::Status::Ok);
    EXPECT_EQ(std::string(buf, ack.count), "\x06");

    // The server has read all it was sent, so closing ends the stream in order; unread bytes could
    // turn the close into a reset. The client sees the end as readable, and the receive then
    // reports Closed.
    server.close();
    EXPECT_FALSE(server.valid());
    ASSERT_NE(waitSocket(client.get(), kReadable, kBoundMs), 0u);
    EXPECT_EQ(receiveSome(client.get(), buf, sizeof buf).status, IoResult::Status::Closed);
}

TEST(NetSockets, ARefusedConnectIsConnectionRefusedOnEverySystem) {
    std::error_code err;
    uint16_t closedPort = 0;
    {
        // The listener lives only in this block; the connect below needs its port closed again.
        Socket listener = listenOnLoopback(err);  // a port that was free a moment ago
        ASSERT_TRUE(listener.valid()) << err.message();
        closedPort = localPort(listener.get());
    }
    Socket client = openTcpSocket(err);
    ASSERT_TRUE(client.valid()) << err.message();
    std::error_code why;
    // A refusal on loopback may come at once or after a wait. Both ways leave the error in why for
    // the check below.
    switch (startConnect(client.get(), Endpoint{kLoopback, closedPort}, why)) {
        case ConnectStart::Connected:
            FAIL() << "connected to a closed port";
        case ConnectStart::InProgress:
            // Any event will do here, as a failed connect need not be reported as writable alone.
            ASSERT_NE(waitSocket(client.get(), kWritable, kBoundMs), 0u);
            why = connectError(client.get());
            break;
        case ConnectStart::Failed:
            break;
    }
    // Systems number this error differently, so the portable condition is compared and the raw
    // value only printed.
    EXPECT_EQ(conditionOf(why), std::errc::connection_refused)
        << why.value() << " " << why.message();
    EXPECT_FALSE(why.message().empty());
}

}  // namespace
}  // namespace velquin
