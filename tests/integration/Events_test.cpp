// Transaction events: what a handler set with Velquin::setEventHandler sees, in order, over
// the serial link and TCP; a handler that throws changes nothing of the transaction.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "sim/HttpServer.h"
#include "sim/HttpSteps.h"
#include "sim/Script.h"
#include "sim/SerialFront.h"
#include "sim/TcpServer.h"
#include "sim/Terminal.h"
#include "support/LocalTcp.h"
#include "support/TempDir.h"
#include "velquin/velquin.h"

namespace velquin {
namespace {

using namespace std::chrono_literals;
using sim::Step;

// The events of one transaction in a readable form: "Kind" plus its fields.
std::string describe(const Event& e) {
    std::string out(eventKindName(e.kind));
    // The fields added depend on the kind, so each expected string in the tests names only what
    // its event carries: frame 1 of 1 becomes "RequestSent 1/1", status 2 becomes "StatusReport
    // 2". CancelSent leaves the switch and comes out as its bare name.
    switch (e.kind) {
        case EventKind::Connecting:
        case EventKind::Connected:
            return out + " " + e.link + " " + e.peer;
        case EventKind::RequestSent:
        case EventKind::RequestAcknowledged:
        case EventKind::Nak:
            return out + " " + std::to_string(e.frame) + "/" + std::to_string(e.frames);
        case EventKind::StatusReport:
            return out + " " + std::to_string(e.status);
        case EventKind::ReplyReceived:
            return out + " " + e.command + " " + e.resultCode;
        case EventKind::Finished:
            // The result is a pointer and is tested before use, so a Finished event without one
            // shows as text in a failed comparison instead of crashing the test.
            return out + " " + (e.result ? e.result->Msg : "(no result)");
        case EventKind::CancelSent:
            break;
    }
    return out;
}

// Records events and their elapsed times in step: both vectors grow by one per call, so the same
// index means the same event. The handler captures this object by address, so it must stay in
// place for as long as the Velquin can still run a transaction with that handler.
struct Seen {
    std::vector<std::string> events;
    std::vector<std::chrono::milliseconds> times;
    void attach(Velquin& pos) {
        pos.setEventHandler([this](const Event& e) {
            events.push_back(describe(e));
            times.push_back(e.elapsed);
        });
    }
};

BatchRequest batchClose() {
    BatchRequest request;
    request.TransType = BatchRequest::ParseTransType("BATCHCLOSE");
    request.EDCType = 0;
    return request;
}

class EventsTest : public test::InTempDir {};

TEST_F(EventsTest, SerialLinkReportsEveryStepInOrder) {
    Clock::setSpeedUp(10);
    sim::Terminal terminal;
    sim::SerialFront front(terminal);
    // Each sending of the request is met by a script of its own. The NAK uses up the first, and
    // the repeated request gets the second with the ACK, the status report and the reply.
    terminal.addScript({Step::nak(), Step::waitAckOrNak(0ms)});
    terminal.addScript({Step::ack(), Step::status(2), Step::delay(20ms),
                        Step::reply(sim::fixedBody(sim::replyBody("B01", "000000", "OK"))),
                        Step::waitAck(), Step::eot()});
    Velquin pos;
    CommSetting link;
    link.setCommType("UART");
    link.setSerialPort(front.devicePath());
    link.setTimeOut("20000");
    pos.setCommSetting(link);
    pos.setBatchRequest(batchClose());
    Seen seen;
    seen.attach(pos);

    const ProcessTransResult& result = pos.ProcessTrans();
    // The speed-up is set through a static call and belongs to no object of this test, so it is
    // put back before the checks; otherwise later tests in the same process would run with it.
    Clock::setSpeedUp(1);
    EXPECT_EQ(result.Msg, "SUCC");
    const std::string port = front.devicePath();
    // Whole lists are compared, so a missing, extra or reordered event fails. The repeated request
    // counts as the same frame, hence "RequestSent 1/1" on both sides of the NAK.
    EXPECT_EQ(seen.events, (std::vector<std::string>{
                               "Connecting UART " + port,
                               "Connected UART " + port,
                               "RequestSent 1/1",
                               "Nak 1/1",
                               "RequestSent 1/1",
                               "RequestAcknowledged 1/1",
                               "StatusReport 2",
                               "ReplyReceived B01 000000",
                               "Finished SUCC",
                           }));
    // Equal times are allowed because steps can fall within the same millisecond; only a step
    // backwards fails.
    for (size_t i = 1; i < seen.times.size(); ++i) EXPECT_GE(seen.times[i], seen.times[i - 1]);
    // The status report is still there for the caller who polls.
    EXPECT_EQ(pos.GetReportedStatus(), 2);
}

CommSetting networkLink(const char* type, uint16_t port) {
    CommSetting link;
    link.setCommType(type);
    link.setDestIP("127.0.0.1");
    link.setDestPort(std::to_string(port));
    link.setTimeOut("20000");
    return link;
}

TEST_F(EventsTest, NetworkLinksReportTheirSteps) {
    // The 9 s ACK wait that a NAK ends in runs 10 times faster.
    Clock::setSpeedUp(10);
    struct Row {
        const char* label;
        const char* type;
        sim::Script script;  // empty: the default responder
        bool cancelWhenAcknowledged;
        std::vector<std::string> after;  // the events after Connecting and Connected
    } rows[] = {
        {"TCP with a status report",
         "TCP",
         {Step::ack(), Step::status(3), Step::delay(300ms), Step::reply(sim::accepted()),
          Step::waitAck(), Step::eot()},
         false,
         {"RequestSent 1/1", "RequestAcknowledged 1/1", "StatusReport 3",
          "ReplyReceived T01 000000", "Finished SUCC"}},
        {"TCP refused with NAK",
         "TCP",
         {Step::nak()},
         false,
         {"RequestSent 1/1", "Nak 1/1", "Finished SEND DATA RECV ACK ERROR"}},
        {"TCP cancelled while the reply is awaited",
         "TCP",
         {Step::ack(), Step::delay(500ms), Step::reply(sim::accepted()), Step::waitAck(),
          Step::eot()},
         true,
         {"RequestSent 1/1", "RequestAcknowledged 1/1", "CancelSent", "ReplyReceived T01 000000",
          "Finished SUCC"}},
        {"HTTP: no ACK, the answer acknowledges",
         "HTTP",
         {},
         false,
         {"RequestSent 1/1", "ReplyReceived T01 000000", "Finished SUCC"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        sim::Terminal terminal;
        // Just one of the two servers is created per row. Both are declared after the terminal
        // they are built on, so they are destroyed before it.
        std::unique_ptr<sim::TcpServer> tcp;
        std::unique_ptr<sim::HttpServer> http;
        uint16_t port = 0;
        if (std::string(row.type) == "HTTP") {
            // The HTTP row has an empty script, so its answer comes from this responder, which is
            // in place before the server starts.
            terminal.setResponder(sim::httpResponder);
            http = std::make_unique<sim::HttpServer>(terminal);
            port = http->port();
        } else {
            tcp = std::make_unique<sim::TcpServer>(terminal);
            port = tcp->port();
        }
        if (!row.script.empty()) terminal.addScript(row.script);
        Velquin pos;
        pos.setCommSetting(networkLink(row.type, port));
        PaymentRequest sale;
        sale.TenderType = PaymentRequest::ParseTenderType("CREDIT");
        sale.TransType = PaymentRequest::ParseTransType("SALE");
        sale.Amount = "100";
        pos.setPaymentRequest(sale);
        Seen seen;
        // Seen::attach is not used here because the handler must also act: it cancels from inside
        // the callback, while the transaction is still running. That row's script holds the reply
        // back for 500 ms after the ACK, which leaves time for CancelSent to come before
        // ReplyReceived. The scripted terminal replies all the same, so the row still ends in
        // SUCC.
        pos.setEventHandler([&](const Event& e) {
            seen.events.push_back(describe(e));
            if (row.cancelWhenAcknowledged && e.kind == EventKind::RequestAcknowledged) {
                pos.CancelTrans();
            }
        });
        pos.ProcessTrans();
        const std::string peer = "127.0.0.1:" + std::to_string(port);
        std::vector<std::string> expected = {std::string("Connecting ") + row.type + " " + peer,
                                             std::string("Connected ") + row.type + " " + peer};
        expected.insert(expected.end(), row.after.begin(), row.after.end());
        EXPECT_EQ(seen.events, expected);
    }
    Clock::setSpeedUp(1);
}

TEST_F(EventsTest, AThrowingHandlerDoesNotBreakTheTransaction) {
    sim::Terminal terminal;
    sim::TcpServer server(terminal);
    Velquin pos;
    pos.setCommSetting(test::localTcp(server.port()));
    pos.setBatchRequest(batchClose());
    int calls = 0;
    pos.setEventHandler([&calls](const Event&) {
        // Counted before the throw, so a call that ends in the exception is included. Were the
        // handler dropped after its first exception, the count would stay at 1 and the lower bound
        // of 3 below would fail.
        ++calls;
        throw std::runtime_error("display gone");
    });
    const ProcessTransResult& result = pos.ProcessTrans();
    EXPECT_EQ(result.Code, ProcessTransResultCode::OK) << result.Msg;
    EXPECT_EQ(result.Msg, "SUCC");
    ASSERT_NE(pos.getBatchResponse(), nullptr);
    EXPECT_EQ(pos.getBatchResponse()->ResultCode, "000000");
    EXPECT_GE(calls, 3);  // Connecting, ReplyReceived, Finished at least

    // An empty function removes the handler.
    pos.setEventHandler({});
    // The same object runs its batch request again without being set up anew. The count starts
    // from zero, so any call still reaching the removed handler shows.
    calls = 0;
    EXPECT_EQ(pos.ProcessTrans().Code, ProcessTransResultCode::OK);
    EXPECT_EQ(calls, 0);
}

// No server is needed: the port text is no number, so the transaction ends before a connection is
// tried. The list therefore holds Finished alone, with no Connecting before it, and its text
// carries the error message.
TEST_F(EventsTest, ARefusedSettingStillEndsWithFinished) {
    Velquin pos;
    CommSetting link;
    link.setCommType("TCP");
    link.setDestIP("127.0.0.1");
    link.setDestPort("not a port");
    link.setTimeOut("1000");
    pos.setCommSetting(link);
    pos.setBatchRequest(batchClose());
    Seen seen;
    seen.attach(pos);
    pos.ProcessTrans();
    EXPECT_EQ(seen.events, std::vector<std::string>{"Finished PORT SET ERROR"});
}

}  // namespace
}  // namespace velquin
