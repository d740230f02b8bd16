// The HTTP link of the real library against the simulated terminal's HTTP front over
// loopback: the exact request texts, the reading of responses, and what the caller sees.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/MTimer.h"
#include "core/common.h"
#include "log/Log.h"
#include "sim/HttpServer.h"
#include "sim/HttpSteps.h"
#include "sim/Protocol.h"
#include "sim/Script.h"
#include "sim/Terminal.h"
#include "support/LinkHarness.h"
#include "support/LinkLog.h"
#include "support/TempDir.h"
#include "transport/HttpExchange.h"
#include "transport/LinkContext.h"
#include "transport/Links.h"
#include "velquin/velquin.h"

namespace velquin {
namespace {

using test::codeName;
using test::kBound;

// Texts of the link's error records in today's log, in order.
std::vector<std::string> linkErrors() {
    // The match is on records named doHttp, and freshTerminal() deletes the log file beforehand,
    // so within a table loop the list holds the errors of the current row alone.
    return test::errorRecordsOf({"doHttp"});
}

using namespace std::chrono_literals;
using sim::Step;

// Request frames made here, and their Base64 texts worked out by hand.
const std::string kB00 = std::string("\x02") + "B00\x1c" + "1.40\x03\x46";
// The last byte before encoding is the XOR of everything after the leading 0x02, up to and
// including 0x03. For B00, 0x1c, 1.40 and 0x03 that gives 0x46. The 11 bytes become 16 Base64
// characters with one "=" of padding.
const std::string kB00Base64 = "AkIwMBwxLjQwA0Y=";
const std::string kB04 = std::string("\x02") + "B04\x1c" + "1.40\x03\x42";
// One digit differs from the frame above (0x34 instead of 0x30), which moves the check byte by 4,
// from 0x46 to 0x42, and with it the second and last groups of the Base64 text.
const std::string kB04Base64 = "AkIwNBwxLjQwA0I=";

// Fixture holding one simulated terminal and its HTTP server. Tests reach the link in two ways:
// batchClose() goes through the public Velquin object with settings and a request, while run()
// calls doHttp() itself with ready frames. The expected texts are built from port() and prefix(),
// which follow whichever server is current.
class HttpLinkTest : public test::InTempDir {
  protected:
    // The deadlines of the long rows pass 20 times faster; the simulator keeps real time.
    static void SetUpTestSuite() { Clock::setSpeedUp(20); }

    void SetUp() override {
        InTempDir::SetUp();
        freshTerminal();
    }
    void TearDown() override {
        // The server was built on a reference to the terminal, so it goes first; the terminal
        // itself stays until the fixture is destroyed.
        server.reset();
        InTempDir::TearDown();
    }

    // Gives a table row a terminal with no recorded requests, no scripts left over and an empty
    // log. Tests that loop over rows call it again for each row, which is why they can count
    // requests from zero and read rawReceived(0).
    void freshTerminal() {
        // Must come before the next line: assigning a new terminal destroys the old one, which the
        // running server still refers to.
        server.reset();
        terminal = std::make_unique<sim::Terminal>();
        terminal->setResponder(sim::httpResponder);
        server = std::make_unique<sim::HttpServer>(*terminal);
        // A log that does not exist yet is no error here; remove() just returns false.
        std::filesystem::remove(test::todaysLogFile());
    }

    std::string port() const { return std::to_string(server->port()); }
    // There is no slash between port and question mark. The Base64 text of the frame follows the
    // "?" directly, so prefix().size() is also the offset where the payload starts.
    std::string prefix() const { return "http://127.0.0.1:" + port() + "?"; }

    // Runs one batch close through the public interface. The result is handed on by reference from
    // ProcessTrans(), so the callers keep v alive while they read it.
    const ProcessTransResult& batchClose(Velquin& v, const std::string& timeout = "60000",
                                         const std::string& ip = "127.0.0.1",
                                         const std::string& portText = "") {
        CommSetting setting;
        setting.setCommType("HTTP");
        setting.setDestIP(ip);
        // An empty portText stands for the current server's port, looked up at the time of the
        // call because freshTerminal() may have put up another server since.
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

    struct Run {
        ProcessTransResult result;
        std::string response;
    };
    // The link driven directly with hand-made frames; cancelAt: CancelTrans once the
    // terminal has that many requests.
    Run run(const std::vector<std::string>& frames, int32_t timeoutMs = 60000,
            const std::string& ip = "127.0.0.1") {
        // The result starts as ERROR with "UNKNOWN ERROR", so a test that sees "SUCC" knows the
        // link set it. The context is given out.response and out.result to fill in, and the Run is
        // returned after doHttp() has finished with them.
        Run out;
        out.result.Code = ProcessTransResultCode::ERROR;
        out.result.Msg = "UNKNOWN ERROR";
        test::LinkHarness harness;
        LinkContext ctx = harness.context(frames, out.response, out.result, timeoutMs);
        doHttp(ctx, ip, server->port(), timeoutMs);
        return out;
    }

    // Declared before the server on purpose: members are destroyed in reverse order, so the server
    // goes before the terminal it refers to.
    std::unique_ptr<sim::Terminal> terminal;
    std::unique_ptr<sim::HttpServer> server;
};

// In the second row the UTF-8 pair c3 a9 becomes the single byte e9 in the frame. The check byte
// is then f7, and the 16 bytes encode to 24 characters ending in "9w==".
TEST_F(HttpLinkTest, TheRequestIsTheUrlTextAndNothingElse) {
    struct Row {
        const char* label;
        std::string frame;
        std::string base64;
    } rows[] = {
        {"batch close", kB00, kB00Base64},
        // The frame's wire bytes (Windows-1252) are encoded, never "?" for "é".
        {"text beyond ASCII",
         common::frame("B00\x1c"
                       "1.40\x1c"
                       "CAF\xc3\xa9"),
         "AkIwMBwxLjQwHENBRukD9w=="},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        freshTerminal();
        Run r = run({row.frame});
        EXPECT_EQ(r.result.Msg, "SUCC");
        // Compares the library's encoder with the handwritten text, so a mistake in the encoder
        // cannot hide by appearing on both sides of the wire check below.
        EXPECT_EQ(base64(row.frame), row.base64);
        EXPECT_EQ(server->rawReceived(0), prefix() + row.base64);
        ASSERT_EQ(terminal->recorder().requests().size(), 1u);
        EXPECT_EQ(terminal->recorder().requests()[0], row.frame);
    }
}

TEST_F(HttpLinkTest, TheLeadingZerosOfTheAddressAreDroppedInTheText) {
    Run r = run({kB00}, 60000, "127.000.000.001");
    EXPECT_EQ(r.result.Msg, "SUCC");
    EXPECT_EQ(server->rawReceived(0), prefix() + kB00Base64);
}

// One scripted answer and what the caller must see. The code also decides whether a parsed batch
// response is expected, and an empty errors list demands that the link logged no error.
struct Exchange {
    const char* label;
    sim::Script script;
    const char* timeout;
    ProcessTransResultCode code;
    const char* msg;
    std::vector<std::string> errors;
};

// A "200 OK" response carrying `frame` whose Content-Length is off by `error` bytes.
std::string withLength(const std::string& frame, int error) {
    // The body is sent whole whatever the header claims: a 40-byte frame is announced as 50 with
    // +10 and as 30 with -10. The cast keeps the sum signed, since error may be negative.
    return "HTTP/1.1 200 OK\r\nContent-Length: " +
           std::to_string(static_cast<int>(frame.size()) + error) + "\r\n\r\n" + frame;
}

TEST_F(HttpLinkTest, ResponsesAreJudgedByStatusAndLrc) {
    using C = ProcessTransResultCode;
    const std::string reply = sim::replyFrame(sim::replyBody("B01", "000000", "OK"));
    // Time-outs are protocol milliseconds. At a speed-up of 20 the 5000 of the last row is about
    // 250 ms of real waiting, and 60000 would be 3 s. The oversized body is 2 MiB (2u << 20
    // bytes).
    const std::vector<Exchange> table = {
        {"200 with the reply", {sim::httpReply(sim::accepted())}, "60000", C::OK, "SUCC", {}},
        {"200 without Content-Length",
         {sim::httpReply(sim::accepted(), sim::httpWithoutLength())},
         "60000",
         C::OK,
         "SUCC",
         {}},
        {"status report, then the reply",
         {sim::httpStatus(3), Step::delay(20ms), sim::httpReply(sim::accepted())},
         "60000",
         C::OK,
         "SUCC",
         {}},
        {"status report and reply in one write",
         {sim::httpRaw(sim::httpResponse(200, "OK", sim::replyFrame(sim::statusBody("3"))) +
                       sim::httpResponse(200, "OK", reply))},
         "60000",
         C::OK,
         "SUCC",
         {}},
        // A wrong Content-Length: what the terminal sent is judged once it is quiet, or
        // the frame's end decides.
        {"Content-Length 10 too large",
         {sim::httpRaw(withLength(reply, +10))},
         "60000",
         C::OK,
         "SUCC",
         {}},
        {"Content-Length 10 too small",
         {sim::httpRaw(withLength(reply, -10))},
         "60000",
         C::OK,
         "SUCC",
         {}},
        {"status report with a length too large, and the reply, in one write",
         {sim::httpRaw(withLength(sim::replyFrame(sim::statusBody("3")), +10) +
                       withLength(reply, 0))},
         "60000",
         C::OK,
         "SUCC",
         {}},
        {"404",
         {sim::httpError(404, "Not Found")},
         "60000",
         C::ERROR,
         "BAD REQEUST",
         {"Bad Request"}},
        {"no status code",
         {sim::httpRaw("garbage")},
         "60000",
         C::ERROR,
         "BAD REQEUST",
         {"Bad Request"}},
        {"bad LRC",
         {sim::httpReply(sim::accepted(), sim::httpSpoiledLrc())},
         "60000",
         C::ERROR,
         "LRC ERROR",
         {"LRC Verification Error"}},
        {"200 without a blank line before the body",
         {sim::httpRaw("HTTP/1.1 200 OK\r\n" + reply)},
         "60000",
         C::ERROR,
         "LRC ERROR",
         {"LRC Verification Error"}},
        {"the terminal closes without a response",
         {Step::close()},
         "60000",
         C::ERROR,
         "RECV DATA ERROR",
         {"Socket Recv Data,exception occur Connection closed by the terminal"}},
        {"a response past the size bound",
         {sim::httpRaw(sim::httpResponse(200, "OK", std::string(2u << 20, 'x')))},
         "60000",
         C::ERROR,
         "RECV DATA ERROR",
         {"Socket Recv Data,exception occur response larger than the size bound"}},
        {"no response before the deadline",
         {},
         "5000",
         C::TimeOut,
         "Recv Data Timeout",
         {"Socket Recv Data TimeOut "}},
    };
    for (const Exchange& row : table) {
        SCOPED_TRACE(row.label);
        freshTerminal();
        // An empty script is added too, and it means the request gets no answer. That differs from
        // adding no script at all, where the terminal answers with success, as the tests above
        // rely on.
        terminal->addScript(row.script);
        Velquin v;
        const ProcessTransResult& result = batchClose(v, row.timeout);
        EXPECT_STREQ(codeName(result.Code), codeName(row.code));
        EXPECT_EQ(result.Msg, row.msg);
        EXPECT_EQ(linkErrors(), row.errors);
        // One request text, and no byte of any ACK, NAK or other answer.
        ASSERT_EQ(terminal->recorder().requests().size(), 1u);
        std::string raw = server->rawReceived(0);
        // rfind() with position 0 can match only at the start, so this is a starts-with test. The
        // search below then begins right after the prefix and would stop at a space, a line end or
        // a control byte.
        EXPECT_EQ(raw.rfind(prefix(), 0), 0u) << raw;
        EXPECT_EQ(raw.find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=",
                      prefix().size()),
                  std::string::npos)
            << raw;
        if (row.code == C::OK) {
            ASSERT_NE(v.getBatchResponse(), nullptr);
            EXPECT_EQ(v.getBatchResponse()->ResultCode.value_or(""), "000000");
        } else {
            // A failed exchange must leave no response behind, even where a reply arrived, as in
            // the bad LRC row.
            EXPECT_EQ(v.getBatchResponse(), nullptr);
        }
    }
}

// The link does not look at the result code inside a reply: 100001 in the first one still ends in
// "SUCC", and the caller is left with the reply to the last frame.
TEST_F(HttpLinkTest, EveryFrameIsSentWhateverThePreviousReplySaid) {
    const std::string declined = sim::replyBody("B01", "100001", "DECLINED");
    const std::string second = sim::replyBody("B05", "000000", "OK");
    struct Row {
        const char* label;
        sim::Script first;
        const char* msg;
        std::string response;
    } rows[] = {
        {"first reply declined", {sim::httpReply(declined)}, "SUCC", second},
        {"both accepted", {sim::httpReply(sim::replyBody("B01", "000000", "OK"))}, "SUCC", second},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        freshTerminal();
        terminal->addScript(row.first);
        // Scripts are used up one per request in the order added, so this one answers kB04.
        terminal->addScript({sim::httpReply(second)});
        Run r = run({kB00, kB04});
        EXPECT_EQ(r.result.Msg, row.msg);
        EXPECT_EQ(r.response, row.response);
        EXPECT_EQ(terminal->recorder().requests(), (std::vector<std::string>{kB00, kB04}));
        // One connection per frame, each with its own request text.
        ASSERT_TRUE(terminal->recorder().waitForConnections(2, kBound));
        EXPECT_EQ(server->rawReceived(0), prefix() + kB00Base64);
        EXPECT_EQ(server->rawReceived(1), prefix() + kB04Base64);
    }
}

TEST_F(HttpLinkTest, AFailedReplyEndsTheCallBeforeTheNextFrame) {
    terminal->addScript({sim::httpError(500, "Internal Server Error")});
    Run r = run({kB00, kB04});
    EXPECT_EQ(r.result.Msg, "BAD REQEUST");
    EXPECT_EQ(r.response, "");
    // The count shows that kB04 never went out; the empty response above shows that the error
    // answer was not passed on as a reply.
    EXPECT_EQ(terminal->recorder().requests().size(), 1u);
}

// Pauses inside a response are real time at the simulator and judged against the 200 ms
// silence on the protocol clock: this runs at real speed.
class HttpLinkRealTimeTest : public HttpLinkTest {
  protected:
    // Replaces the base fixture's speed for this suite. At 20 a pause of 20 ms would count as 400
    // ms on the protocol clock, past the 200 ms silence; at 1 it stays well below.
    static void SetUpTestSuite() { Clock::setSpeedUp(1); }
};

TEST_F(HttpLinkRealTimeTest, AResponseSplitOverReadsIsJoined) {
    terminal->addScript({sim::httpReply(sim::accepted(), sim::httpSplitAt({5, 30, 60}, 20ms))});
    Velquin v;
    EXPECT_STREQ(codeName(batchClose(v).Code), "OK");
    EXPECT_EQ(linkErrors(), std::vector<std::string>{});
}

}  // namespace
}  // namespace velquin
