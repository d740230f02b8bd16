// Transaction events: what a handler set with Velquin::setEventHandler sees, in order, over
// the serial link and TCP; a handler that throws changes nothing of the transaction.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "sim/Script.h"
#include "sim/SerialFront.h"
#include "sim/TcpServer.h"
#include "sim/Terminal.h"
#include "support/TempDir.h"
#include "velquin/velquin.h"

namespace velquin {
namespace {

using namespace std::chrono_literals;
using sim::Step;

// The events of one transaction in a readable form: "Kind" plus its fields.
std::string describe(const Event& e) {
    std::string out(eventKindName(e.kind));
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
            return out + " " + (e.result ? e.result->Msg : "(no result)");
        case EventKind::CancelSent:
            break;
    }
    return out;
}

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
    Clock::setSpeedUp(1);
    EXPECT_EQ(result.Msg, "SUCC");
    const std::string port = front.devicePath();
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
    for (size_t i = 1; i < seen.times.size(); ++i) EXPECT_GE(seen.times[i], seen.times[i - 1]);
    // The status report is still there for the caller who polls.
    EXPECT_EQ(pos.GetReportedStatus(), 2);
}

TEST_F(EventsTest, AThrowingHandlerDoesNotBreakTheTransaction) {
    sim::Terminal terminal;
    sim::TcpServer server(terminal);
    Velquin pos;
    CommSetting link;
    link.setCommType("TCP");
    link.setDestIP("127.0.0.1");
    link.setDestPort(std::to_string(server.port()));
    link.setTimeOut("20000");
    pos.setCommSetting(link);
    pos.setBatchRequest(batchClose());
    int calls = 0;
    pos.setEventHandler([&calls](const Event&) {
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
    calls = 0;
    EXPECT_EQ(pos.ProcessTrans().Code, ProcessTransResultCode::OK);
    EXPECT_EQ(calls, 0);
}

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
