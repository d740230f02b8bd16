/*
 * Runs a real TcpServer and talks to it through RawClient, comparing the bytes on both ends. A
 * test queues scripts in the Terminal, then sends a request; each request uses up one script in
 * arrival order, and with an empty queue the default responder answers. The Terminal's recorder
 * keeps what was received and written, by connection index, and its bounded waits let a test
 * synchronise with the server before it looks. A script therefore has to be queued before the
 * request meant for it is sent.
 */
#include "sim/TcpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <system_error>
#include <vector>

#include "sim/DefaultResponder.h"
#include "sim/Protocol.h"
#include "sim/Script.h"
#include "sim/Terminal.h"
#include "support/RawClient.h"
#include "support/TempDir.h"

namespace velquin::sim {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

constexpr auto kBound = 10s;  // upper bound of every wait; never reached when things work

using test::RawClient;

const std::string kRequest = frame(
    "T00\x1c"
    "1.40\x1c"
    "01\x1c"
    "100"s);
const std::string kAckByte = "\x06", kNakByte = "\x15", kEotByte = "\x04";

// Built with request index 0 but expected for later requests too, so the default reply must not
// vary with the index.
std::string defaultReply() {
    return replyFrame(defaultReplyBody(makeRequest(kRequest, 0, 0)));
}

class SimTcpServer : public test::InTempDir {
  protected:
    // Declared before the server that refers to it: members are destroyed in reverse order, so the
    // server goes first.
    Terminal terminal;
    TcpServer server{terminal};
};

TEST_F(SimTcpServer, ScriptsPutTheirBytesOnTheWire) {
    const std::string good = defaultReply();
    const std::string bad = withWrongLrc(good);
    const std::string status = replyFrame(statusBody("3"));
    struct Row {
        const char* label;
        // Called only when its row's turn comes, so that just one script is queued at a time and
        // none is left for a later row.
        std::function<Script()> script;  // none: the default responder
        std::string expected;
        bool peerCloses;
    };
    // In the rows that spoil the LRC the client's answers drive the script: it sends NAK for the
    // bad frame and ACK for the good one, so both sendings appear on the wire. spoiledOn counts
    // sendings from 1, which makes {1} spoil the first one only. Where the peer closes mid-reply,
    // 11 bytes arrive: the ACK and the first 10 of the reply.
    const std::vector<Row> rows = {
        {"default responder", nullptr, kAckByte + good + kEotByte, false},
        {"ACK, reply, wait for ACK, EOT",
         [] {
             return Script{Step::ack(), Step::reply(accepted()), Step::waitAck(), Step::eot()};
         },
         kAckByte + good + kEotByte, false},
        {"reply then silence",
         [] {
             return Script{Step::ack(), Step::reply(accepted())};
         },
         kAckByte + good, false},
        {"NAK only", [] { return Script{Step::nak()}; }, kNakByte, false},
        {"EOT first", [] { return Script{Step::eot()}; }, kEotByte, false},
        {"bad LRC, wait for NAK, good resend",
         [] {
             return Script{Step::ack(),     Step::reply(accepted(), spoiledLrc()),
                           Step::waitNak(), Step::reply(accepted()),
                           Step::waitAck(), Step::eot()};
         },
         kAckByte + bad + good + kEotByte, false},
        {"resend after NAK of the first sending", [] { return standardExchange(); },
         kAckByte + good + kEotByte, false},
        {"spoiled first sending resent until ACK",
         [] {
             return Script{Step::ack(), Step::replyUntilAck(accepted(), spoiledOn({1})),
                           Step::eot()};
         },
         kAckByte + bad + good + kEotByte, false},
        {"same reply twice",
         [] {
             return Script{Step::ack(),     Step::reply(accepted()),
                           Step::waitAck(), Step::reply(accepted()),
                           Step::waitAck(), Step::eot()};
         },
         kAckByte + good + good + kEotByte, false},
        {"status report before the reply",
         [] {
             return Script{Step::ack(), Step::status(3), Step::reply(accepted()), Step::waitAck(),
                           Step::eot()};
         },
         kAckByte + status + good + kEotByte, false},
        {"any other byte, then close",
         [] {
             return Script{Step::byte('?'), Step::close()};
         },
         "?", true},
        {"peer closes mid-reply",
         [] {
             return Script{Step::ack(), Step::partialReply(accepted(), 10), Step::close()};
         },
         kAckByte + good.substr(0, 10), true},
        {"split reply arrives complete",
         [] {
             return Script{Step::ack(), Step::reply(accepted(), splitAt({1, 5, 20})),
                           Step::waitAck(), Step::eot()};
         },
         kAckByte + good + kEotByte, false},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.label);
        if (row.script) terminal.addScript(row.script());
        RawClient client(server.port());
        ASSERT_TRUE(client.connected());
        client.send(kRequest);
        // Asking for one byte more than will come makes the read run on until the peer closes,
        // which is how client.closed gets set. For the "?" row that means asking for 2 bytes and
        // getting 1. The flag true lets the client answer frames by itself.
        std::string got = client.read(row.expected.size() + (row.peerCloses ? 1 : 0), true);
        EXPECT_EQ(bracketed(got), bracketed(row.expected));
        EXPECT_EQ(client.closed, row.peerCloses);
        // The recorder saw the request first, exactly as sent.
        ASSERT_TRUE(terminal.recorder().waitForRequests(i + 1, kBound));
        // Only the start is compared, since the client's own ACK or NAK bytes may follow the
        // request on the same connection.
        EXPECT_EQ(bracketed(terminal.recorder().received(i).substr(0, kRequest.size())),
                  bracketed(kRequest));
        // Every row opens one connection and sends one request, so i serves as the index of both.
        EXPECT_EQ(bracketed(terminal.recorder().written(i)), bracketed(row.expected));
    }
    EXPECT_EQ(terminal.requestCount(), rows.size());
    // A script left in the queue would have been played to the wrong request.
    EXPECT_EQ(terminal.queuedScripts(), 0u);
}

TEST_F(SimTcpServer, RecorderKeepsEveryReceivedByteAndTheCancelFrame) {
    const std::string cancel = "\x02\x41\x31\x34\x1c\x31\x2e\x34\x30\x03\x40"s;
    // The custom step holds the reply back until "Z" arrives. Since the client sends "Z" right
    // behind the cancel frame, the cancel is sure to be received before the reply is written,
    // which makes the event order below predictable.
    terminal.addScript({Step::ack(),
                        Step::custom("wait for Z",
                                     [](const Request&, Session& session) {
                                         return session.waitForByte("Z", kBound).has_value();
                                     }),
                        Step::replyUntilAck(), Step::eot()});
    RawClient client(server.port());
    client.send(kRequest);
    // Reading the ACK first proves the script has started, so the cancel arrives in the middle of
    // the exchange and not together with the request.
    ASSERT_EQ(client.read(1, false), kAckByte);
    client.send(cancel + "Z");  // the cancel arrives while the reply is pending
    const std::string expected = kAckByte + defaultReply() + kEotByte;
    // The ACK was already read above yet is expected again: read returns everything received since
    // the connection opened, and its size argument counts from there too.
    EXPECT_EQ(bracketed(client.read(expected.size(), true)), bracketed(expected));

    Recorder& recorder = terminal.recorder();
    // Waits for the client's final ACK to be recorded; comparing at once could miss it, as the
    // server handles it on its own time.
    ASSERT_TRUE(recorder.waitForBytes(0, kRequest + cancel + "Z" + kAckByte, kBound));
    EXPECT_EQ(bracketed(recorder.received(0)), bracketed(kRequest + cancel + "Z" + kAckByte));
    EXPECT_EQ(recorder.cancelCount(), 1u);
    // The cancel frame is counted separately and must not show up as a request.
    EXPECT_EQ(recorder.requests(), std::vector<std::string>{kRequest});

    ASSERT_TRUE(recorder.waitForBytes(0, kAckByte, kBound));
    std::vector<Event> events = recorder.events(0);
    using Kind = Event::Kind;
    // In order: the connection, the request, our ACK, the cancel frame, "Z", the reply, the
    // client's ACK and the EOT. Index 3 is thus the cancel and index 6 the client's ACK. Further
    // events, such as the closing, may follow, so only a minimum size is required.
    const std::vector<Kind> kinds = {Kind::Opened, Kind::Frame,   Kind::Written, Kind::Frame,
                                     Kind::Byte,   Kind::Written, Kind::Byte,    Kind::Written};
    ASSERT_GE(events.size(), kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].kind, kinds[i]);
        if (i > 0) {
            // Equal times are allowed, because two events can fall on the same clock tick.
            EXPECT_LE(events[i - 1].at, events[i].at);
        }
    }
    EXPECT_TRUE(events[3].isCancel());
    EXPECT_TRUE(events[6].isByte('\x06'));
}

TEST_F(SimTcpServer, SplitReplyIsWrittenInSeveralPieces) {
    terminal.addScript({Step::ack(), Step::reply(accepted(), splitAt({1, 5, 20})), Step::eot()});
    RawClient client(server.port());
    client.send(kRequest);
    const std::string expected = kAckByte + defaultReply() + kEotByte;
    EXPECT_EQ(bracketed(client.read(expected.size(), false)), bracketed(expected));
    std::vector<std::string> writes;
    for (const Event& e : terminal.recorder().events(0)) {
        if (e.kind == Event::Kind::Written) writes.push_back(e.bytes);
    }
    const std::string reply = defaultReply();
    // The split values are offsets into the reply, not lengths: cuts at 1, 5 and 20 give pieces of
    // 1, 4 and 15 bytes and then the rest. Each piece must be recorded as a write of its own.
    EXPECT_EQ(writes, (std::vector<std::string>{kAckByte, reply.substr(0, 1), reply.substr(1, 4),
                                                reply.substr(5, 15), reply.substr(20), kEotByte}));
}

TEST_F(SimTcpServer, ScriptsServeRequestsInArrivalOrderOverSeparateConnections) {
    terminal.addScript(standardExchange());
    // Only two scripts for three requests: the third finds the queue empty and gets the default
    // reply, hence "000000" again at the end.
    terminal.addScript(standardExchange(declined("100021", "DECLINED")));
    std::vector<std::string> codes;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        RawClient client(server.port());
        client.send(kRequest);
        std::string got = client.read(1 + 15 + 1, true);  // enough to hold the result code
        ASSERT_GE(got.size(), 17u);
        codes.push_back(got.substr(1 + 3 + 9, 6));  // ACK, STX flag FS, body chars 9 to 14
    }
    EXPECT_EQ(codes, (std::vector<std::string>{"000000", "100021", "000000"}));
    EXPECT_TRUE(terminal.recorder().waitForConnections(3, kBound));
    // The clients are gone by now, so this counts connections ever opened and not those still
    // open.
    EXPECT_EQ(terminal.recorder().connectionCount(), 3u);
}

TEST_F(SimTcpServer, StopReturnsWhileClientsAreConnected) {
    struct Row {
        const char* label;
        std::function<Script()> script;  // none: the client sends nothing at all
    };
    // The one-minute delay is far longer than kBound, so that row passes only if stop interrupts
    // the delay instead of sitting it out. In the last row the client never sends the ACK the
    // script waits for.
    const Row rows[] = {
        {"idle connection", nullptr},
        {"in a long delay",
         [] {
             return Script{Step::ack(), Step::delay(std::chrono::minutes(1))};
         }},
        {"waiting for an ACK",
         [] {
             return Script{Step::reply(accepted()), Step::waitAck()};
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // A fresh terminal and server for each row, because stop ends the server and the
        // recorder's indexes and counts must start from zero.
        Terminal local;
        auto localServer = std::make_unique<TcpServer>(local);
        RawClient client(localServer->port());
        ASSERT_TRUE(client.connected());
        if (row.script) {
            local.addScript(row.script());
            client.send(kRequest);
            ASSERT_TRUE(local.recorder().waitForRequests(1, kBound));
        } else {
            // Without a request to wait for, the recorded connection is the sign that the server
            // has accepted the client before stop is called.
            ASSERT_TRUE(local.recorder().waitForConnections(1, kBound));
        }
        // Stopping on another thread lets this one put a time limit on it.
        auto stopped = std::async(std::launch::async, [&] { localServer->stop(); });
        ASSERT_EQ(stopped.wait_for(kBound), std::future_status::ready);
        // No reply can reach this size, so the read ends with the connection and not with a byte
        // count.
        client.read(SIZE_MAX, false);
        EXPECT_TRUE(client.closed);
        // The zero wait is deliberate: once stop has returned, the closing must already be
        // recorded.
        EXPECT_TRUE(local.recorder().waitForClosed(0, 0ms));
        localServer.reset();  // a second stop (the destructor) is harmless
    }
}

TEST_F(SimTcpServer, BindingAPortInUseThrows) {
    Terminal other;
    // The fixture's server is already listening on this port, so the second bind has to fail in
    // the constructor.
    EXPECT_THROW(TcpServer(other, Endpoint{"127.0.0.1", server.port()}), std::system_error);
    // The failed attempt must not have reached the first server as a connection.
    EXPECT_FALSE(terminal.recorder().waitForConnections(1, 0ms));
}

}  // namespace
}  // namespace velquin::sim
