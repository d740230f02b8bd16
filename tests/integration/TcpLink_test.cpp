// The TCP link of the real library against the simulated terminal over loopback: what
// the caller sees, what the log says, and the exact bytes the terminal received.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/MTimer.h"
#include "core/common.h"
#include "log/Log.h"
#include "sim/DefaultResponder.h"
#include "sim/Protocol.h"
#include "sim/Script.h"
#include "sim/TcpServer.h"
#include "sim/Terminal.h"
#include "support/HangingPort.h"
#include "support/LinkHarness.h"
#include "support/LinkLog.h"
#include "support/TempDir.h"
#include "transport/FrameReader.h"
#include "transport/LinkContext.h"
#include "transport/Links.h"
#include "velquin/velquin.h"

namespace velquin {
namespace {

using test::codeName;
using test::joined;
using test::kAck;
using test::kBatchClose;
using test::kBound;
using test::kCancelFrame;
using test::kNak;

// Texts of the link's error records in today's log, in order.
std::vector<std::string> linkErrors() {
    // The three names select which error records count here, so a row can compare the whole list
    // with exact equality. The TLS tests do the same with the names doSSL, sslSend and sslRecv.
    return test::errorRecordsOf({"doSocket", "SocketSend", "SocketRecv"});
}

using namespace std::chrono_literals;
using sim::Step;

// Writes the reply and the EOT in one write, so they arrive together.
Step replyWithEot() {
    // The step builds its reply from the request it is given and adds the EOT to the same string,
    // so a single session.write carries both. It does not wait for the ACK: the EOT is already on
    // its way when the library acknowledges the reply.
    return Step::custom("reply + EOT", [](const sim::Request& request, sim::Session& session) {
        return session.write(sim::replyFrame(sim::defaultReplyBody(request)) + sim::kEot);
    });
}

// Base of the TCP suites here. The fixture owns one terminal with its server; batchClose runs a
// whole transaction against it through the public facade, and receivedAfterRequest then reads the
// terminal's recorder to see what the library answered.
class TcpLinkTest : public test::InTempDir {
  protected:
    // The 9 s ACK wait and the 1 s window after a reply run 20 times faster. The
    // simulator keeps real time, so what it does right away is still "at once".
    static void SetUpTestSuite() { Clock::setSpeedUp(20); }

    // The base set-up runs first because freshTerminal removes today's log, which has to be the
    // one belonging to this test's own directory.
    void SetUp() override {
        InTempDir::SetUp();
        freshTerminal();
    }
    void TearDown() override {
        // The server goes before the temporary directory is torn down. The terminal it was built
        // on stays alive until the fixture itself is destroyed.
        server.reset();
        InTempDir::TearDown();
    }

    // A new terminal on a new port and an empty log, for the next row of a table.
    void freshTerminal() {
        // The server was built on a reference to the old terminal, and the assignment on the next
        // line destroys that terminal. Dropping the server first keeps it from outliving what it
        // refers to.
        server.reset();
        terminal = std::make_unique<sim::Terminal>();
        server = std::make_unique<sim::TcpServer>(*terminal);
        // std::filesystem::remove returns false, without an error, for a file that does not exist,
        // so the first call from SetUp works before anything was logged.
        std::filesystem::remove(test::todaysLogFile());
    }

    // The number is read from the current server on each call, so text kept from before a
    // freshTerminal would name the old port.
    std::string port() const { return std::to_string(server->port()); }

    // A batch close (one frame "B00...") with the given time-out text.
    const ProcessTransResult& batchClose(Velquin& v, const std::string& timeout,
                                         const std::string& ip = "127.0.0.1",
                                         std::string portText = "") {
        // The returned reference comes straight from ProcessTrans, so callers keep their Velquin
        // alive while they read the result.
        CommSetting setting;
        setting.setCommType("TCP");
        setting.setDestIP(ip);
        // An empty portText stands for the fixture's own server. A default argument cannot call
        // the member function port(), so the choice is made here;
        // RefusedConnectNamesTheSystemError passes a port of its own.
        setting.setDestPort(portText.empty() ? port() : portText);
        setting.setTimeOut(timeout);
        // The wire as the handshake has it; the cancel sent at the deadline and its grace
        // are tested in CancelAtDeadline_test.cpp.
        setting.setCancelGrace("0");
        v.setCommSetting(setting);
        BatchRequest request;
        request.TransType = 1;
        request.EDCType = 0;
        v.setBatchRequest(request);
        return v.ProcessTrans();
    }

    // Everything the terminal received on the first connection after the request frame,
    // once the library has closed it.
    std::string receivedAfterRequest() {
        sim::Recorder& rec = terminal->recorder();
        // The library may return before the terminal has recorded the last bytes. Waiting for
        // connection 0 to close, for at most kBound, makes the recording complete before it is
        // copied.
        EXPECT_TRUE(rec.waitForClosed(0, kBound));
        std::vector<std::string> requests = rec.requests();
        std::string all = rec.received(0);
        // The emptiness test must stay first, since requests[0] is read right after it. rfind with
        // position 0 looks for the request at the very start only, so this is a prefix test.
        if (requests.empty() || all.rfind(requests[0], 0) != 0) {
            // ADD_FAILURE is used because the function returns a value, and GoogleTest's fatal
            // assertions work only in functions returning void. The caller's comparison still
            // runs, with the full bytes.
            ADD_FAILURE() << "the connection does not start with a request frame: "
                          << sim::bracketed(all);
            return all;
        }
        // A second copy of the request frame would stay in this remainder and spoil the comparison
        // with the expected answers, so a resend on this connection cannot pass unnoticed.
        return all.substr(requests[0].size());
    }

    // Declared before the server, so it is destroyed after it: members go in reverse order of
    // declaration.
    std::unique_ptr<sim::Terminal> terminal;
    std::unique_ptr<sim::TcpServer> server;
};

// One row of the table: what the terminal does, the time limit, and all that must follow from it.
// Rows are filled by position, so a new field belongs at the end with a default, as resultCode
// has.
struct Exchange {
    const char* label;
    sim::Script script;  // what the terminal does with the request frame
    const char* timeout;
    ProcessTransResultCode code;
    const char* msg;
    std::vector<std::string> errors;    // the link's error records, in order
    std::string answers;                // bytes the library sent after the request frame
    const char* resultCode = "000000";  // of the unpacked reply, when the code is OK
};

// The protocol's own limits compete with the transaction's. With an empty script and 60000 ms the
// 9 s ACK wait ends first, giving ERROR and data=0; with 2000 ms the deadline comes first and the
// code is TimeOut. A refused request logs the byte that came instead of the ACK: NAK is 0x15,
// hence data=21.
TEST_F(TcpLinkTest, ExchangesEndAsTheTerminalLeadsThem) {
    using C = ProcessTransResultCode;
    const auto reply = [] { return Step::reply(sim::accepted()); };
    // The answers count what the library acknowledged. Two frames of one reply or the same reply
    // twice give two ACKs, while one damaged sending followed by a good one gives NAK then ACK. At
    // a speed-up of 20 the 9 s ACK wait lasts 450 ms of real time, which keeps the silent rows
    // short.
    const std::vector<Exchange> table = {
        {"ACK, reply, EOT", sim::standardExchange(), "60000", C::OK, "SUCC", {}, kAck},
        {"no time limit", sim::standardExchange(), "-1", C::OK, "SUCC", {}, kAck},
        {"reply then silence: the reply stands after one second",
         {Step::ack(), reply(), Step::waitAck()},
         "60000",
         C::OK,
         "SUCC",
         {},
         kAck},
        {"reply and EOT in one piece",
         {Step::ack(), replyWithEot()},
         "60000",
         C::OK,
         "SUCC",
         {},
         kAck},
        {"reply in two frames, packet flag 1 then 0",
         {Step::ack(), Step::reply(sim::accepted(), sim::moreToFollow()), Step::waitAck(), reply(),
          Step::waitAck(), Step::eot()},
         "60000",
         C::OK,
         "SUCC",
         {},
         kAck + kAck},
        {"declined reply is unpacked",
         {Step::ack(), Step::reply(sim::declined("100023", "NOT FOUND")), Step::waitAck(),
          Step::eot()},
         "60000",
         C::OK,
         "SUCC",
         {},
         kAck,
         "100023"},
        {"bad LRC, then a good resend",
         {Step::ack(), Step::replyUntilAck(sim::accepted(), sim::spoiledOn({1})), Step::eot()},
         "60000",
         C::OK,
         "SUCC",
         {"check lrc error,socket send NAK "},
         kNak + kAck},
        {"the same reply twice: both acknowledged, the deadline ends the wait",
         {Step::ack(), reply(), Step::waitAck(), reply(), Step::waitAck()},
         "5000",
         C::OK,
         "SUCC",
         {},
         kAck + kAck},
        {"a stray ACK before the reply asks nothing",
         {Step::ack(), Step::ack(), reply(), Step::waitAck(), Step::eot()},
         "60000",
         C::OK,
         "SUCC",
         {},
         kAck},
        {"a peer that closes after its acknowledged reply",
         {Step::ack(), reply(), Step::waitAck(), Step::close()},
         "60000",
         C::OK,
         "SUCC",
         {},
         kAck},
        {"NAK instead of ACK: no second sending",
         {Step::nak()},
         "60000",
         C::ERROR,
         "SEND DATA RECV ACK ERROR",
         {"send data recv ACK error,data=21", "Socket Send error =-1"},
         ""},
        {"nothing at all within 9 s",
         {},
         "60000",
         C::ERROR,
         "SEND DATA RECV ACK ERROR",
         {"send data recv ACK error,data=0", "Socket Send error =-1"},
         ""},
        {"EOT first",
         {Step::ack(), Step::eot()},
         "60000",
         C::ERROR,
         "SESSION END",
         {"Socket Recv Error = -2"},
         ""},
        {"peer closes mid-reply",
         {Step::ack(), Step::partialReply(sim::accepted(), 12), Step::close()},
         "60000",
         C::ERROR,
         "TIME OUT",
         {"Socket has disconnected!", "Socket Recv Error = -1"},
         ""},
        {"six replies without an end",
         {Step::ack(), reply(), Step::waitAck(), reply(), Step::waitAck(), reply(), Step::waitAck(),
          reply(), Step::waitAck(), reply(), Step::waitAck(), reply(), Step::waitAck()},
         "60000",
         C::ERROR,
         "RECV DATA ERROR",
         {"socket recv error over 6 times", "Socket Recv Error = -3"},
         kAck + kAck + kAck + kAck + kAck + kAck},
        {"deadline while waiting for the ACK",
         {},
         "2000",
         C::TimeOut,
         "Time Out",
         {"Socket Send TimeOut ", "Socket Send error =-1"},
         ""},
        {"deadline before any reply",
         {Step::ack()},
         "2000",
         C::TimeOut,
         "TIME OUT",
         {"Socket Recv Data TimeOut ", "Socket Recv Error = -1"},
         ""},
        {"deadline while every reply is damaged",
         {Step::ack(), Step::replyUntilAck(sim::accepted(), sim::spoiledOn({1, 2, 3}))},
         "4000",
         C::TimeOut,
         "TIME OUT",
         {"check lrc error,socket send NAK ", "check lrc error,socket send NAK ",
          "check lrc error,socket send NAK ", "Socket Recv Data TimeOut ",
          "Socket Recv Error = -1"},
         kNak + kNak + kNak},
    };
    for (const Exchange& row : table) {
        SCOPED_TRACE(row.label);
        // Terminal, port and log are renewed for the row, so the records and bytes read below
        // belong to this exchange alone.
        freshTerminal();
        // The script has to be queued before batchClose, which returns only when the transaction
        // is over.
        terminal->addScript(row.script);

        Velquin v;
        const ProcessTransResult& result = batchClose(v, row.timeout);
        // Comparing the names instead of the enum values makes a failure print readable codes.
        EXPECT_STREQ(codeName(result.Code), codeName(row.code));
        EXPECT_EQ(result.Msg, row.msg);
        std::vector<std::string> errors = linkErrors();
        EXPECT_EQ(errors, row.errors) << "records:" << joined(errors);
        EXPECT_EQ(sim::bracketed(receivedAfterRequest()), sim::bracketed(row.answers));
        // The request frame went out once, whole.
        std::vector<std::string> requests = terminal->recorder().requests();
        // This is an ASSERT because requests[0] is read next. It leaves the whole test, so later
        // rows do not run after it fails.
        ASSERT_EQ(requests.size(), 1u);
        // substr shortens the count when the frame is shorter than kBatchClose, so a truncated
        // frame fails the comparison instead of throwing.
        EXPECT_EQ(requests[0].substr(0, kBatchClose.size()), kBatchClose);
        EXPECT_TRUE(sim::lrcMatches(requests[0]));
        // The batch response exists only after an OK transaction. The declined row shows that OK
        // speaks of the exchange and not of the terminal's verdict: its code is OK while the
        // unpacked ResultCode is 100023.
        if (row.code == C::OK) {
            ASSERT_NE(v.getBatchResponse(), nullptr);
            EXPECT_EQ(v.getBatchResponse()->ResultCode.value_or("(none)"), row.resultCode);
        } else {
            EXPECT_EQ(v.getBatchResponse(), nullptr);
        }
    }
}

// The address is padded to three digits per part, and 000 and 001 must be taken as 0 and 1. The
// request recorded by the terminal shows that the connection really reached 127.0.0.1.
TEST_F(TcpLinkTest, LeadingZerosInTheAddressAreDecimal) {
    Velquin v;
    const ProcessTransResult& result = batchClose(v, "60000", "127.000.000.001");
    EXPECT_STREQ(codeName(result.Code), "OK");
    EXPECT_EQ(terminal->recorder().requests().size(), 1u);
}

TEST_F(TcpLinkTest, RefusedConnectNamesTheSystemError) {
    std::string closedPort;
    {
        // A server is opened just to learn a port number, which must be read while the server
        // exists. Once the block ends nothing listens there, so the connect is refused.
        sim::Terminal other;
        sim::TcpServer gone(other);
        closedPort = std::to_string(gone.port());
    }
    Velquin v;
    const ProcessTransResult& result = batchClose(v, "60000", "127.0.0.1", closedPort);
    EXPECT_STREQ(codeName(result.Code), "ERROR");
    EXPECT_EQ(result.Msg, "CONNECT ERROR");
    // Message and number come from the running system, so the expectation holds where the text or
    // the value of ECONNREFUSED differs. On Linux the last record ends in 111.
    std::vector<std::string> expected = {
        "CONNECT ERROR", "Error Message: " + std::system_category().message(ECONNREFUSED),
        "NativeErrorCode: " + std::to_string(ECONNREFUSED)};
    EXPECT_EQ(linkErrors(), expected);
}

// The link driven directly, with request frames made here.
class TcpLinkFramesTest : public TcpLinkTest {
  protected:
    // Holds what the link writes. It is returned by value, so a test can read it after the harness
    // and the context are gone.
    struct Run {
        ProcessTransResult result;
        std::string response;
    };
    Run run(const std::vector<std::string>& frames, const std::string& ip, int32_t port,
            int32_t timeoutMs = 60000) {
        Run out;
        // The result starts as a failure, so a link that returned without setting it could not be
        // taken for a success.
        out.result.Code = ProcessTransResultCode::ERROR;
        out.result.Msg = "UNKNOWN ERROR";
        test::LinkHarness harness;
        LinkContext ctx = harness.context(frames, out.response, out.result, timeoutMs);
        doSocket(ctx, ip, port, timeoutMs);
        return out;
    }

    // The first operand is made a std::string so that + joins text. common::frame must still wrap
    // the body before it can be sent.
    static std::string body(const char* command) {
        return std::string(command) + common::FS + std::string(common::SVERSION);
    }
};

TEST_F(TcpLinkFramesTest, AnAbsentAddressIsRefused) {
    // The port is a live one, which leaves the empty address as the sole reason for the refusal.
    // The caller's text and the log's differ in case: "IP ERROR" and "IP Error".
    Run r = run({common::frame(body("B00"))}, "", server->port());
    EXPECT_STREQ(codeName(r.result.Code), "ERROR");
    EXPECT_EQ(r.result.Msg, "IP ERROR");
    EXPECT_EQ(linkErrors(), std::vector<std::string>{"IP Error"});
}

TEST_F(TcpLinkFramesTest, AConnectThatHangsEndsAtTheDeadline) {
    // The connect would hang for the system's retries, far beyond the transaction's 1 s.
    test::HangingPort hanging;
    // The 1000 ms limit is scaled like the other waits, so at a speed-up of 20 the test gives up
    // after about 50 ms.
    Run r = run({common::frame(body("B00"))}, "127.0.0.1", hanging.port(), 1000);
    EXPECT_STREQ(codeName(r.result.Code), "TimeOut");
    EXPECT_EQ(r.result.Msg, "Time Out");
    EXPECT_EQ(linkErrors(), std::vector<std::string>{"TimeOut"});
}

// Gaps inside a frame are judged against the 200 ms silence on the protocol clock, and
// the simulator pauses in real time: these run at real speed.
class TcpLinkRealTimeTest : public TcpLinkTest {
  protected:
    // Hides the inherited function of the same name, so this suite does not get the speed-up of
    // 20. With it, a real pause of 40 ms would count as 800 ms on the protocol clock and tear the
    // frame.
    static void SetUpTestSuite() { Clock::setSpeedUp(1); }
};

TEST_F(TcpLinkRealTimeTest, PausesInsideAFrameBelowTheGapJoinIt) {
    // Cuts at 1, 9 and 20 make four pieces with three pauses of 40 ms, each well under the 200 ms
    // that end a frame. One ACK and no NAK prove that the pieces were judged as one frame.
    terminal->addScript({Step::ack(), Step::reply(sim::accepted(), sim::splitAt({1, 9, 20}, 40ms)),
                         Step::waitAck(), Step::eot()});
    Velquin v;
    const ProcessTransResult& result = batchClose(v, "60000");
    EXPECT_STREQ(codeName(result.Code), "OK");
    EXPECT_EQ(linkErrors(), std::vector<std::string>{});
    EXPECT_EQ(sim::bracketed(receivedAfterRequest()), sim::bracketed(kAck));
}

TEST_F(TcpLinkRealTimeTest, AFrameTornBySilenceIsRefusedAndItsResendTaken) {
    // Ten bytes arrive and then nothing, so the 200 ms silence ends the frame. It is handled like
    // a bad checksum, with the same log record and a NAK; that NAK releases waitNak, and the full
    // reply follows.
    terminal->addScript({Step::ack(), Step::partialReply(sim::accepted(), 10), Step::waitNak(),
                         Step::replyUntilAck(), Step::eot()});
    Velquin v;
    const ProcessTransResult& result = batchClose(v, "60000");
    EXPECT_STREQ(codeName(result.Code), "OK");
    EXPECT_EQ(linkErrors(), std::vector<std::string>{"check lrc error,socket send NAK "});
    EXPECT_EQ(sim::bracketed(receivedAfterRequest()), sim::bracketed(kNak + kAck));
}

TEST_F(TcpLinkRealTimeTest, AReplyPastTheSizeBoundIsRefusedAndItsResendTaken) {
    // The frame is built by replyFrame like a normal one, so its length is what makes it
    // unacceptable: the body alone is 1000 bytes over kMaxFrameBytes. The refusal shares the log
    // text and the NAK of a bad checksum.
    const std::string huge = sim::replyFrame(std::string(FrameReader::kMaxFrameBytes + 1000, 'a'));
    terminal->addScript(
        {Step::ack(), Step::bytes(huge), Step::waitNak(), Step::replyUntilAck(), Step::eot()});
    Velquin v;
    const ProcessTransResult& result = batchClose(v, "60000");
    EXPECT_STREQ(codeName(result.Code), "OK");
    EXPECT_EQ(linkErrors(), std::vector<std::string>{"check lrc error,socket send NAK "});
    EXPECT_EQ(sim::bracketed(receivedAfterRequest()), sim::bracketed(kNak + kAck));
}

}  // namespace
}  // namespace velquin
