// The HTTPS link of the real library against the simulated terminal's HTTPS front over
// loopback TLS with certificates made by the test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "sim/HttpServer.h"
#include "sim/HttpSteps.h"
#include "sim/Protocol.h"
#include "sim/Script.h"
#include "sim/Terminal.h"
#include "support/LinkLog.h"
#include "support/TempDir.h"
#include "support/TestCerts.h"
#include "transport/HttpExchange.h"
#include "velquin/velquin.h"

namespace velquin {
namespace {

using test::codeName;
using test::kBound;

// Texts of the link's error records in today's log, in order.
std::vector<std::string> linkErrors() {
    // Same helper as for HTTP but for records of doHttps. The anonymous namespace keeps this
    // function and the Exchange struct below apart from their namesakes in the HTTP tests.
    return test::errorRecordsOf({"doHttps"});
}

using namespace std::chrono_literals;
using sim::Step;

// A relative name: SetUp writes the file after entering the temporary directory, and batchClose
// hands the same name to the library.
constexpr const char* kCaFile = "terminal-ca.pem";

// The Base64 characters only.
bool isBase64(const std::string& text) {
    // Empty text passes as well, so a caller must check separately that something was sent.
    return text.find_first_not_of(
               "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") ==
           std::string::npos;
}

// Fixture like the one for HTTP, but the server presents a certificate chosen by the test while
// the client's CA file stays the same. Tests thus vary the server's side of the verification.
class HttpsLinkTest : public test::InTempDir {
  protected:
    static void SetUpTestSuite() { Clock::setSpeedUp(20); }

    void SetUp() override {
        InTempDir::SetUp();
        // Must follow the base SetUp, or the file would be written outside the temporary
        // directory.
        test::writeFile(kCaFile, test::testCerts().caPem);
        freshTerminal(test::testCerts().forAddress);
    }
    void TearDown() override {
        server.reset();
        InTempDir::TearDown();
    }

    // Replaces server and terminal together, the server first because it refers to the terminal.
    // The default Endpoint is spelled out just to reach the TLS argument behind it. The log is
    // removed so that linkErrors sees this row's records alone.
    void freshTerminal(const test::KeyAndCert& cert) {
        server.reset();
        terminal = std::make_unique<sim::Terminal>();
        terminal->setResponder(sim::httpResponder);
        server = std::make_unique<sim::HttpServer>(
            *terminal, sim::Endpoint{},
            sim::TlsServerContext::withCertificate(cert.certPem, cert.keyPem));
        std::filesystem::remove(test::todaysLogFile());
    }

    std::string port() const { return std::to_string(server->port()); }

    const ProcessTransResult& batchClose(Velquin& v, const std::string& timeout = "60000",
                                         const std::string& ip = "127.0.0.1",
                                         const std::string& portText = "") {
        CommSetting setting;
        setting.setCommType("HTTPS");
        setting.setDestIP(ip);
        setting.setDestPort(portText.empty() ? port() : portText);
        setting.setTimeOut(timeout);
        // The certificates are signed by a CA made for the test, so the library has to be told to
        // trust it.
        setting.setCAFile(kCaFile);
        v.setCommSetting(setting);
        BatchRequest request;
        request.TransType = 1;
        request.EDCType = 0;
        v.setBatchRequest(request);
        return v.ProcessTrans();
    }

    std::unique_ptr<sim::Terminal> terminal;
    std::unique_ptr<sim::HttpServer> server;
};

TEST_F(HttpsLinkTest, TheRequestInsideTlsIsTheUrlTextAndNothingElse) {
    // The address row shows that zeros are dropped from the request text and do not upset the
    // certificate check. The name row needs a certificate of its own, since the name given by the
    // caller is what is verified and what appears in the text.
    struct Row {
        const char* label;
        const test::KeyAndCert& cert;
        const char* ip;
        const char* address;  // as the request text names the terminal
    } rows[] = {
        {"by address", test::testCerts().forAddress, "127.000.000.001", "127.0.0.1"},
        {"by name", test::testCerts().forName, "localhost", "localhost"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        freshTerminal(row.cert);
        Velquin v;
        const ProcessTransResult& result = batchClose(v, "60000", row.ip);
        EXPECT_STREQ(codeName(result.Code), "OK");
        EXPECT_EQ(result.Msg, "SUCC");
        ASSERT_NE(v.getBatchResponse(), nullptr);
        EXPECT_EQ(v.getBatchResponse()->ResultCode.value_or(""), "000000");

        std::vector<std::string> requests = terminal->recorder().requests();
        ASSERT_EQ(requests.size(), 1u);
        std::string prefix = std::string("https://") + row.address + ":" + port() + "?";
        std::string raw = server->rawReceived(0);
        // The expected text is built from the frame the terminal decoded, so this shows that both
        // sides agree on it; the alphabet check below does not depend on the encoder.
        EXPECT_EQ(raw, prefix + base64(requests[0]));
        // substr throws when it starts past the end, so the start is limited to the length of the
        // text. A text that is too short then fails the comparison above instead of ending the
        // test with an exception.
        EXPECT_TRUE(isBase64(raw.substr(std::min(raw.size(), prefix.size()))));
    }
}

struct Exchange {
    const char* label;
    sim::Script script;
    const char* timeout;
    ProcessTransResultCode code;
    const char* msg;
    std::vector<std::string> errors;
};

TEST_F(HttpsLinkTest, ResponsesAreJudgedAsOverHttp) {
    using C = ProcessTransResultCode;
    // The deadline row differs from plain HTTP in its texts: "TIME OUT" and "TimeOut" here, "Recv
    // Data Timeout" and "Socket Recv Data TimeOut " there. At 20 times speed its 8000 ms take 400
    // ms.
    const std::vector<Exchange> table = {
        {"200 with the reply", {sim::httpReply(sim::accepted())}, "60000", C::OK, "SUCC", {}},
        {"status report, then the reply",
         {sim::httpStatus(3), Step::delay(20ms), sim::httpReply(sim::accepted())},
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
        {"bad LRC",
         {sim::httpReply(sim::accepted(), sim::httpSpoiledLrc())},
         "60000",
         C::ERROR,
         "LRC ERROR",
         {"LRC Verification Error"}},
        {"no response before the deadline", {}, "8000", C::TimeOut, "TIME OUT", {"TimeOut"}},
    };
    for (const Exchange& row : table) {
        SCOPED_TRACE(row.label);
        freshTerminal(test::testCerts().forAddress);
        terminal->addScript(row.script);
        Velquin v;
        const ProcessTransResult& result = batchClose(v, row.timeout);
        EXPECT_STREQ(codeName(result.Code), codeName(row.code));
        EXPECT_EQ(result.Msg, row.msg);
        EXPECT_EQ(linkErrors(), row.errors);
        // Holds for the failing rows too: neither a 404, a bad LRC nor a timeout makes the link
        // send the request again.
        EXPECT_EQ(terminal->recorder().requests().size(), 1u);
    }
}

// Each certificate fails for a different reason, but the caller sees the same message and log text
// for all three.
TEST_F(HttpsLinkTest, ACertificateThatDoesNotVerifySendsNothing) {
    struct Row {
        const char* label;
        const test::KeyAndCert& cert;
    } rows[] = {
        {"unknown CA", test::testCerts().fromOtherCa},
        {"expired", test::testCerts().expired},
        {"wrong address", test::testCerts().wrongAddress},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        freshTerminal(row.cert);
        Velquin v;
        const ProcessTransResult& result = batchClose(v);
        EXPECT_STREQ(codeName(result.Code), "ERROR");
        EXPECT_EQ(result.Msg, "CONNECT ERROR");
        EXPECT_EQ(linkErrors(), std::vector<std::string>{"SSL CONNECT ERROR"});
        // Proves that the terminal was reached, so the failure comes from the TLS handshake and
        // not from a refused connection. The empty text below then means that no request data got
        // through.
        EXPECT_TRUE(terminal->recorder().waitForConnections(1, kBound));
        EXPECT_EQ(server->rawReceived(0), "");
        EXPECT_EQ(terminal->recorder().requests().size(), 0u);
    }
}

TEST_F(HttpsLinkTest, ACaFileThatIsAFifoIsRefusedAtOnce) {
    // Opened the usual way, a FIFO would block the transaction until a writer came.
    std::filesystem::remove(kCaFile);
    // mkfifo fails if the path exists, hence the removal of the real CA file first.
    ASSERT_EQ(::mkfifo(kCaFile, 0600), 0);
    Velquin v;
    const ProcessTransResult& result = batchClose(v);
    EXPECT_STREQ(codeName(result.Code), "ERROR");
    EXPECT_EQ(result.Msg, "CONNECT ERROR");
    // The text differs from the "SSL CONNECT ERROR" of a failed handshake: here the TLS setup
    // itself fails. There is no time check; a blocking open would show as a test that hangs.
    EXPECT_EQ(linkErrors(), std::vector<std::string>{"SSL CONNECT INITIALIZE ERROR"});
    EXPECT_EQ(server->rawReceived(0), "");
}

// The simulator pauses in real time between the pieces: this runs at real speed.
class HttpsLinkRealTimeTest : public HttpsLinkTest {
  protected:
    // Needed although the base class has one, because the inherited version would set the speed to
    // 20 and turn the 20 ms pause into 400 ms.
    static void SetUpTestSuite() { Clock::setSpeedUp(1); }
};

TEST_F(HttpsLinkRealTimeTest, AResponseOf4000And200BytesIsJudgedAsOne) {
    // A reply whose whole response is 4200 bytes.
    auto responseWith = [](size_t filler) {
        std::string body = sim::replyBody("B01", "000000", "OK", {std::string(filler, 'z')});
        return sim::httpResponse(200, "OK", sim::replyFrame(body));
    };
    // Measures the fixed overhead with a trial filler of 4000 and corrects for it: were the
    // overhead 100 bytes, the trial would have 4100 and the filler become 4200 - 4100 + 4000 =
    // 4100. This works while the digits of Content-Length stay the same in number; the assertion
    // on the size below guards it.
    size_t filler = 4200 - responseWith(4000).size() + 4000;
    const std::string response = responseWith(filler);
    ASSERT_EQ(response.size(), 4200u);
    // The end of the frame with its LRC lies in the last 200 bytes, so judging the first 4000
    // alone could not succeed.
    terminal->addScript({sim::httpRaw(response, sim::splitAt({4000}, 20ms))});
    Velquin v;
    const ProcessTransResult& result = batchClose(v);
    EXPECT_STREQ(codeName(result.Code), "OK");
    EXPECT_EQ(linkErrors(), std::vector<std::string>{});
}

}  // namespace
}  // namespace velquin
