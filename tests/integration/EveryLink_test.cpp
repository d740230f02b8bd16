// The cases every link must handle alike, run over each of them: status reports while the
// terminal works, a cancel asked while the reply is awaited, a request of several frames,
// and the address checks of the network links.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/common.h"
#include "sim/HttpSteps.h"
#include "sim/Protocol.h"
#include "sim/Script.h"
#include "support/LinkFixtures.h"
#include "support/LinkHarness.h"
#include "support/LinkLog.h"
#include "support/TempDir.h"
#include "transport/Links.h"
#include "velquin/velquin.h"

namespace velquin {
namespace {

using namespace std::chrono_literals;
using sim::Step;
using test::codeName;
using test::Family;
using test::kAck;
using test::kBound;
using test::kCancelFrame;
using test::LinkFront;
using test::LinkKind;

// The ACK wait and the windows after a reply pass faster; the simulator keeps real time.
constexpr double kSpeedUp = 10;

class EveryLink : public test::InTempDir {
  protected:
    static void SetUpTestSuite() { Clock::setSpeedUp(kSpeedUp); }

    // A batch close on the front's link.
    static const ProcessTransResult& batchClose(Velquin& v, const LinkFront& front) {
        v.setCommSetting(front.setting("60000"));
        test::setRequest(v, Family::Batch);
        return v.ProcessTrans();
    }
};

// A status report while the terminal works, then the reply: over the byte links the ACK,
// the report, the reply; over HTTP a response with the report, then one with the reply.
sim::Script reportThenReply(LinkKind kind, const std::string& status) {
    if (test::isHttp(kind)) {
        return {sim::httpStatus(status), Step::delay(20ms), sim::httpReply(sim::accepted())};
    }
    return {Step::ack(),     Step::status(status), Step::delay(50ms), Step::reply(sim::accepted()),
            Step::waitAck(), Step::eot()};
}

TEST_F(EveryLink, AStatusReportIsNotAcknowledgedAndReportedOnce) {
    for (LinkKind kind : test::allLinks()) {
        SCOPED_TRACE(test::linkName(kind));
        LinkFront front(kind);
        front.terminal().addScript(reportThenReply(kind, "3"));
        Velquin v;
        EXPECT_STREQ(codeName(batchClose(v, front).Code), "OK");
        EXPECT_EQ(v.GetReportedStatus(), 3);
        EXPECT_EQ(v.GetReportedStatus(), -1);
        ASSERT_NE(v.getBatchResponse(), nullptr);
        EXPECT_EQ(v.getBatchResponse()->ResultCode.value_or(""), "000000");
        if (test::isHttp(kind)) {
            // The reply comes on the connection of the report.
            EXPECT_EQ(front.recorder().connectionCount(), 1u);
        } else {
            EXPECT_EQ(sim::bracketed(front.answers()), sim::bracketed(kAck));
        }
    }
}

TEST_F(EveryLink, AStatusReportWithoutAValueIsIgnored) {
    for (LinkKind kind : test::allLinks()) {
        SCOPED_TRACE(test::linkName(kind));
        LinkFront front(kind);
        front.terminal().addScript(reportThenReply(kind, "busy"));
        Velquin v;
        EXPECT_STREQ(codeName(batchClose(v, front).Code), "OK");
        EXPECT_EQ(v.GetReportedStatus(), -1);
        if (!test::isHttp(kind)) {
            EXPECT_EQ(sim::bracketed(front.answers()), sim::bracketed(kAck));
        }
    }
}

// Base64 of the cancel frame "A14", as an HTTP link's request text carries it.
const std::string kCancelBase64 = "AkExNBwxLjQwA0A=";

TEST_F(EveryLink, ACancelWhileTheReplyIsAwaitedGoesOutOnceAndTheReplyStillCounts) {
    for (LinkKind kind : test::allLinks()) {
        SCOPED_TRACE(test::linkName(kind));
        LinkFront front(kind);
        sim::Recorder& rec = front.recorder();
        // The terminal answers only once the cancel has come, as a real one finishing early.
        Step awaitCancel =
            Step::custom("await cancel", [&rec](const sim::Request&, sim::Session& s) {
                auto until = std::chrono::steady_clock::now() + kBound;
                while (rec.cancelCount() == 0) {
                    if (std::chrono::steady_clock::now() > until || !s.pause(5ms)) return false;
                }
                return true;
            });
        if (test::isHttp(kind)) {
            front.terminal().addScript({awaitCancel, sim::httpReply(sim::accepted())});
        } else {
            front.terminal().addScript({Step::ack(), awaitCancel, Step::delay(20ms),
                                        Step::reply(sim::accepted()), Step::waitAck(),
                                        Step::eot()});
        }

        Velquin v;
        ProcessTransResult result;
        std::thread caller([&] { result = batchClose(v, front); });
        // Cancel once the terminal has the request; asking twice must not send it twice.
        ASSERT_TRUE(rec.waitForRequests(1, kBound));
        v.CancelTrans();
        v.CancelTrans();
        caller.join();

        EXPECT_STREQ(codeName(result.Code), "OK");
        EXPECT_EQ(result.Msg, "SUCC");
        EXPECT_EQ(rec.cancelCount(), 1u);
        ASSERT_NE(v.getBatchResponse(), nullptr);
        if (test::isHttp(kind)) {
            // A second request text on the same connection (and TLS session).
            EXPECT_EQ(front.acceptedCount(), 1u);
            const std::string raw = front.rawReceived(0);
            const std::string cancelText = front.requestTextPrefix() + kCancelBase64;
            ASSERT_GE(raw.size(), cancelText.size());
            EXPECT_EQ(raw.substr(raw.size() - cancelText.size()), cancelText);
            EXPECT_EQ(raw.rfind(front.requestTextPrefix(), 0), 0u);
        } else {
            EXPECT_EQ(sim::bracketed(front.answers()), sim::bracketed(kCancelFrame + kAck));
        }
    }
}

// What a link left after it ran frames made here.
struct LinkRun {
    ProcessTransResult result;
    std::string response;
    int32_t ackFlag = 0;
};

// The link of the front driven directly (no facade), with the front's address.
LinkRun runFrames(const LinkFront& front, const std::vector<std::string>& frames,
                  int32_t timeoutMs = 60000) {
    LinkRun out;
    out.result.Code = ProcessTransResultCode::ERROR;
    out.result.Msg = "UNKNOWN ERROR";
    const CommSetting s = front.setting();
    test::LinkHarness harness;
    LinkContext ctx = harness.context(frames, out.response, out.result, timeoutMs, s.getCAFile());
    switch (front.kind()) {
        case LinkKind::Tcp:
            doSocket(ctx, s.getDestIP(), std::stoi(s.getDestPort()), timeoutMs);
            break;
        case LinkKind::Serial:
            doUART(ctx, s.getSerialPort(), s.getBaudRate(), timeoutMs);
            break;
        case LinkKind::Tls:
            doSSL(ctx, s.getDestIP(), std::stoi(s.getDestPort()), timeoutMs);
            break;
        case LinkKind::Http:
            doHttp(ctx, s.getDestIP(), std::stoi(s.getDestPort()), timeoutMs);
            break;
        case LinkKind::Https:
            doHttps(ctx, s.getDestIP(), std::stoi(s.getDestPort()), timeoutMs);
            break;
    }
    out.ackFlag = harness.ackFlag;
    return out;
}

std::string body(const char* command) {
    return std::string(command) + common::FS + std::string(common::SVERSION);
}

// Over HTTP every frame is sent whatever the previous reply said: HttpLink_test.
TEST_F(EveryLink, FramesGoOutOneByOneUntilTheTerminalRefusesOne) {
    const std::vector<std::string> frames = {common::frame(body("B00")), common::frame(body("B04")),
                                             common::frame(body("B10"))};
    const std::string declinedBody = sim::replyBody("B05", "100001", "DECLINED");
    struct Row {
        const char* label;
        bool declineSecond;
        size_t framesSent;
        const char* msg;
        std::string response;
    } rows[] = {
        {"all accepted", false, 3, "SUCC", sim::replyBody("B11", "000000", "OK")},
        {"second refused: the third is never sent", true, 2, "RECV DATA ERROR", declinedBody},
    };
    for (LinkKind kind : {LinkKind::Tcp, LinkKind::Serial, LinkKind::Tls}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(test::linkName(kind)) + ": " + row.label);
            LinkFront front(kind);
            sim::Terminal& terminal = front.terminal();
            terminal.addScript(
                sim::standardExchange(sim::fixedBody(sim::replyBody("B01", "000000", "OK"))));
            terminal.addScript(sim::standardExchange(
                row.declineSecond ? sim::fixedBody(declinedBody)
                                  : sim::fixedBody(sim::replyBody("B05", "000000", "OK"))));
            terminal.addScript(
                sim::standardExchange(sim::fixedBody(sim::replyBody("B11", "000000", "OK"))));

            LinkRun r = runFrames(front, frames);
            EXPECT_EQ(r.result.Msg, row.msg);
            EXPECT_EQ(r.response, row.response);
            std::vector<std::string> sent = terminal.recorder().requests();
            ASSERT_EQ(sent.size(), row.framesSent);
            for (size_t i = 0; i < sent.size(); ++i) {
                EXPECT_EQ(sent[i], frames[i]) << "frame " << i;
            }
            if (kind == LinkKind::Serial) {
                // One line for the transaction, every reply acknowledged on it.
                EXPECT_EQ(r.ackFlag, 1);
                std::string acks;
                for (size_t i = 0; i < row.framesSent; ++i) acks += kAck;
                EXPECT_EQ(sim::bracketed(front.answers()), sim::bracketed(acks));
            } else {
                // One connection per frame.
                EXPECT_TRUE(terminal.recorder().waitForConnections(row.framesSent, kBound));
                EXPECT_EQ(terminal.recorder().connectionCount(), row.framesSent);
            }
        }
    }
}

TEST_F(EveryLink, TheAddressAndPortOfANetworkLinkAreCheckedBeforeAnyConnection) {
    struct Row {
        const char* label;
        const char* ip;
        const char* port;  // "" for the front's port
        bool portRefused;
    } rows[] = {
        {"part above 255", "127.0.0.256", "", false},
        {"part not a number", "127.0.x.1", "", false},
        {"empty part", "127..0.1", "", false},
        {"four parts that are no address", "a..b.c", "", false},
        // Never its low 16 bits (70000 would be port 4464).
        {"port above 65535", "127.0.0.1", "70000", true},
        {"negative port", "127.0.0.1", "-1", true},
    };
    for (LinkKind kind : {LinkKind::Tcp, LinkKind::Tls, LinkKind::Http, LinkKind::Https}) {
        LinkFront front(kind);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(test::linkName(kind)) + ": " + row.label);
            std::filesystem::remove(test::todaysLogFile());
            CommSetting setting = front.setting("60000");
            setting.setDestIP(row.ip);
            if (*row.port != '\0') setting.setDestPort(row.port);
            Velquin v;
            v.setCommSetting(setting);
            test::setRequest(v, Family::Batch);
            const ProcessTransResult& result = v.ProcessTrans();
            EXPECT_STREQ(codeName(result.Code), "ERROR");
            // The HTTP link spells its port message right; the others keep the old text.
            const char* portMsg =
                kind == LinkKind::Http ? "PORT FORMAT ERROR" : "PORT FORAMT ERROR";
            EXPECT_EQ(result.Msg, row.portRefused ? portMsg : "IP FORMAT ERROR");
            EXPECT_EQ(test::errorRecordsOf({"doSocket", "doSSL", "doHttp", "doHttps"}),
                      std::vector<std::string>{row.portRefused ? "Port Format Error"
                                                               : "IP Format Error"});
            // Nothing was sent: no frame was even logged as sent.
            EXPECT_EQ(test::readFile(test::todaysLogFile()).find("Send Message ="),
                      std::string::npos);
        }
        EXPECT_EQ(front.recorder().connectionCount(), 0u);
    }
}

}  // namespace
}  // namespace velquin
