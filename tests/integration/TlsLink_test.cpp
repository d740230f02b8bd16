// The TLS link of the real library against the simulated terminal over loopback TLS with
// certificates made by the test: what the caller sees, what the log says, and the exact
// bytes the terminal received inside the session.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/MTimer.h"
#include "core/common.h"
#include "log/Log.h"
#include "sim/Acceptor.h"
#include "sim/DefaultResponder.h"
#include "sim/Protocol.h"
#include "sim/Script.h"
#include "sim/SocketChannel.h"
#include "sim/Terminal.h"
#include "sim/TlsChannel.h"
#include "sim/TlsServer.h"
#include "support/LinkHarness.h"
#include "support/LinkLog.h"
#include "support/RefuseResumption.h"
#include "support/TempDir.h"
#include "support/TestCerts.h"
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
    // Restricting the records to these three names lets the tests compare complete lists. The
    // debug record that explains a refused handshake is not among them, so the table test looks
    // for it in the log text itself.
    return test::errorRecordsOf({"doSSL", "sslSend", "sslRecv"});
}

using namespace std::chrono_literals;
using sim::Step;

// A relative path: SetUp writes the file inside the test's temporary directory, and the library
// opens it from there under the same name.
constexpr const char* kCaFile = "terminal-ca.pem";

// A null pointer is a valid choice and gives a server without a certificate, which the library
// must refuse. Otherwise certificate and key are handed over as PEM text.
sim::TlsServerContext contextFor(const test::KeyAndCert* cert) {
    if (cert == nullptr) return sim::TlsServerContext::anonymous();
    return sim::TlsServerContext::withCertificate(cert->certPem, cert->keyPem);
}

// A terminal whose TLS front presents `cert` (nullptr: no certificate at all).
struct TlsTerminal {
    // Members are initialised in order of declaration, so terminal must stay above server: the
    // server's constructor receives it. Destruction runs the other way, and the server is gone
    // before its terminal.
    explicit TlsTerminal(const test::KeyAndCert* cert) : server(terminal, contextFor(cert)) {}
    sim::Terminal terminal;
    sim::TlsServer server;
    std::string port() const { return std::to_string(server.port()); }
};

// Base of the TLS suites. Unlike the TCP fixture it owns no terminal, because the certificate
// differs from test to test; each test makes its own and passes the port or the recorder to the
// static helpers.
class TlsLinkTest : public test::InTempDir {
  protected:
    // The 9 s ACK wait and the 1 s cycles after a reply run 10 times faster. The simulator
    // keeps real time, so what it does right away is still "at once".
    static void SetUpTestSuite() { Clock::setSpeedUp(10); }

    void SetUp() override {
        InTempDir::SetUp();
        // Written after the base set-up, so it lands in the directory made for this test. Both
        // batchClose and the directly driven link name this file as their source of trust.
        test::writeFile(kCaFile, test::testCerts().caPem);
    }

    // A batch close (one frame "B00...") over "SSL" through the facade.
    static const ProcessTransResult& batchClose(Velquin& v, const std::string& port,
                                                const std::string& timeout,
                                                const std::string& ip = "127.0.0.1",
                                                const std::string& caFile = kCaFile) {
        // The settings go into the object before the request and ProcessTrans. The returned
        // reference is the one ProcessTrans gives, so v has to live as long as the result is read.
        CommSetting setting;
        setting.setCommType("SSL");
        setting.setDestIP(ip);
        setting.setDestPort(port);
        setting.setTimeOut(timeout);
        // The wire as the handshake has it; the cancel sent at the deadline and its grace
        // are tested in CancelAtDeadline_test.cpp.
        setting.setCancelGrace("0");
        // An empty name leaves the system's trust store on its own, which does not know the test's
        // CA; TrustComesFromTheSystemStoreAndTheCaFile relies on that.
        setting.setCAFile(caFile);
        v.setCommSetting(setting);
        BatchRequest request;
        request.TransType = 1;
        request.EDCType = 0;
        v.setBatchRequest(request);
        return v.ProcessTrans();
    }

    // Everything the terminal received on its first served connection after the request
    // frame, once the library has closed it.
    static std::string receivedAfterRequest(sim::Recorder& rec) {
        // The last ACK or NAK may still be on its way when the library returns, so the copy is
        // taken only after the connection has closed or kBound has passed.
        EXPECT_TRUE(rec.waitForClosed(0, kBound));
        std::vector<std::string> requests = rec.requests();
        std::string all = rec.received(0);
        // The emptiness test guards requests[0]. Searching with rfind at position 0 asks whether
        // the bytes begin with the request, not whether they contain it somewhere.
        if (requests.empty() || all.rfind(requests[0], 0) != 0) {
            ADD_FAILURE() << "the connection does not start with a request frame: "
                          << sim::bracketed(all);
            return all;
        }
        // What is left are the library's answers. A request sent a second time on this connection
        // would show up here as well.
        return all.substr(requests[0].size());
    }
};

// One row of the table. The last two fields have defaults that suit a served connection; refusedBy
// changes them for a handshake that must fail.
struct Exchange {
    const char* label;
    // The pointer is not owned. It refers into the object returned by testCerts(), which must
    // outlive the table.
    const test::KeyAndCert* cert;  // what the terminal presents; nullptr: no certificate
    const char* ip;
    sim::Script script;  // what the terminal does with the request frame
    const char* timeout;
    ProcessTransResultCode code;
    const char* msg;
    std::vector<std::string> errors;  // the link's error records, in order
    std::string answers;              // bytes the library sent after the request frame
    size_t requests = 1;              // request frames the terminal received
    const char* reason = "";          // in the debug record after a refused handshake
};

// A terminal whose certificate the library refuses: nothing is sent, and the debug record
// after "SSL CONNECT ERROR" says why.
Exchange refusedBy(const char* label, const test::KeyAndCert* cert, const char* ip,
                   const char* reason) {
    // The script is empty because no request ever reaches the terminal, and the 60000 ms limit
    // keeps the deadline from ending the row before the certificate is judged.
    Exchange row{label,
                 cert,
                 ip,
                 {},
                 "60000",
                 ProcessTransResultCode::ERROR,
                 "CONNECT ERROR",
                 {"SSL CONNECT ERROR"},
                 ""};
    // Zero requests is what sends the row into the handshake branch of the test loop, where the
    // reason is looked up in the log.
    row.requests = 0;
    row.reason = reason;
    return row;
}

TEST_F(TlsLinkTest, ExchangesEndAsTheTerminalAndItsCertificateLeadThem) {
    using C = ProcessTransResultCode;
    const test::TestCerts& certs = test::testCerts();
    // The certificate for 127.0.0.1. The exchange rows share it, so their outcome depends on the
    // script and the time limit alone.
    const test::KeyAndCert* good = &certs.forAddress;
    const auto reply = [] { return Step::reply(sim::accepted()); };
    // After the ACK the wait runs in cycles, and six is the limit. Six replies without an EOT give
    // five ACKs, because data in the sixth cycle ends the exchange. A good reply followed by
    // silence is complete one cycle later, but when a damaged one came before it, silence lasts
    // until the sixth cycle and gives an error. The 6000 ms rows end by the deadline because it
    // comes before the 9 s ACK wait; at a speed-up of 10 that is 600 ms.
    const std::vector<Exchange> table = {
        {"good chain: ACK, reply, EOT",
         good,
         "127.0.0.1",
         sim::standardExchange(),
         "60000",
         C::OK,
         "SUCC",
         {},
         kAck},
        {"good chain for a name",
         &certs.forName,
         "localhost",
         sim::standardExchange(),
         "60000",
         C::OK,
         "SUCC",
         {},
         kAck},
        refusedBy("unknown CA", &certs.fromOtherCa, "127.0.0.1",
                  "unable to get local issuer certificate"),
        refusedBy("expired", &certs.expired, "127.0.0.1", "certificate has expired"),
        refusedBy("wrong address", &certs.wrongAddress, "127.0.0.1", "IP address mismatch"),
        refusedBy("wrong name", &certs.wrongName, "localhost", "hostname mismatch"),
        refusedBy("an address certificate does not name the host", good, "localhost",
                  "hostname mismatch"),
        refusedBy("no certificate", nullptr, "127.0.0.1", "handshake failure"),
        {"NAK on the request: no second sending",
         good,
         "127.0.0.1",
         {Step::nak()},
         "60000",
         C::ERROR,
         "SEND DATA RECV ACK ERROR",
         {"send data recv ACK error,data=21", "Socket Send error =-1"},
         ""},
        {"another byte instead of ACK",
         good,
         "127.0.0.1",
         {Step::byte('x')},
         "60000",
         C::ERROR,
         "SEND DATA RECV ACK ERROR",
         {"send data recv ACK error,data=120", "Socket Send error =-1"},
         ""},
        {"nothing within 9 s",
         good,
         "127.0.0.1",
         {},
         "60000",
         C::ERROR,
         "SEND DATA RECV ACK ERROR",
         {"send data recv ACK error,data=0", "Socket Send error =-1"},
         ""},
        {"reply then silence: complete one cycle later",
         good,
         "127.0.0.1",
         {Step::ack(), reply(), Step::waitAck()},
         "60000",
         C::OK,
         "SUCC",
         {},
         kAck},
        {"bad LRC, good resend, EOT",
         good,
         "127.0.0.1",
         {Step::ack(), Step::replyUntilAck(sim::accepted(), sim::spoiledOn({1})), Step::eot()},
         "60000",
         C::OK,
         "SUCC",
         {"check lrc error,socket send NAK "},
         kNak + kAck},
        {"bad LRC, good resend, silence: the sixth cycle ends it",
         good,
         "127.0.0.1",
         {Step::ack(), Step::replyUntilAck(sim::accepted(), sim::spoiledOn({1}))},
         "60000",
         C::ERROR,
         "RECV DATA ERROR",
         {"check lrc error,socket send NAK ", "socket recv error over 6 times",
          "Socket Recv Error = -3"},
         kNak + kAck},
        {"the same reply twice, then EOT",
         good,
         "127.0.0.1",
         {Step::ack(), reply(), Step::waitAck(), reply(), Step::waitAck(), Step::eot()},
         "60000",
         C::OK,
         "SUCC",
         {},
         kAck + kAck},
        {"data in the sixth cycle",
         good,
         "127.0.0.1",
         {Step::ack(), reply(), Step::waitAck(), reply(), Step::waitAck(), reply(), Step::waitAck(),
          reply(), Step::waitAck(), reply(), Step::waitAck(), reply()},
         "60000",
         C::ERROR,
         "RECV DATA ERROR",
         {"socket recv over 6 times ", "Socket Recv Error = -1"},
         kAck + kAck + kAck + kAck + kAck},
        {"EOT first",
         good,
         "127.0.0.1",
         {Step::ack(), Step::eot()},
         "60000",
         C::ERROR,
         "SESSION END",
         {"Socket Recv Error = -2"},
         ""},
        {"peer closes before any reply",
         good,
         "127.0.0.1",
         {Step::ack(), Step::close()},
         "60000",
         C::ERROR,
         "RECV DATA ERROR",
         {"Socket has disconnected!", "Socket Recv Error = -1"},
         ""},
        {"a peer that closes after its acknowledged reply",
         good,
         "127.0.0.1",
         {Step::ack(), reply(), Step::waitAck(), Step::close()},
         "60000",
         C::OK,
         "SUCC",
         {},
         kAck},
        {"deadline while waiting for the ACK",
         good,
         "127.0.0.1",
         {},
         "6000",
         C::TimeOut,
         "Time Out",
         {"Socket Send TimeOut ", "Socket Send error =-1"},
         ""},
        {"deadline before any reply",
         good,
         "127.0.0.1",
         {Step::ack()},
         "6000",
         C::TimeOut,
         "RECV DATA ERROR",
         {"Socket Recv Data TimeOut ", "Socket Recv Error = -1"},
         ""},
        {"deadline while every reply is damaged",
         good,
         "127.0.0.1",
         {Step::ack(), Step::replyUntilAck(sim::accepted(), sim::spoiledOn({1, 2, 3}))},
         "6000",
         C::TimeOut,
         "RECV DATA ERROR",
         {"check lrc error,socket send NAK ", "check lrc error,socket send NAK ",
          "check lrc error,socket send NAK ", "Socket Recv Data TimeOut ",
          "Socket Recv Error = -1"},
         kNak + kNak + kNak},
    };
    for (const Exchange& row : table) {
        SCOPED_TRACE(row.label);
        // Done at the top of the loop so that each row reads its own records alone. For the first
        // row there may be no file yet, which remove accepts.
        std::filesystem::remove(test::todaysLogFile());
        // A new terminal per row brings a new port, an empty recorder and the row's certificate.
        // It is destroyed at the end of the pass, after the object declared below it.
        TlsTerminal t(row.cert);
        // Queued before the transaction starts, since batchClose blocks until the exchange is
        // over.
        t.terminal.addScript(row.script);

        // A new object has no response from an earlier row, so the null check at the end of the
        // loop speaks for this transaction.
        Velquin v;
        const ProcessTransResult& result = batchClose(v, t.port(), row.timeout, row.ip);
        EXPECT_STREQ(codeName(result.Code), codeName(row.code));
        EXPECT_EQ(result.Msg, row.msg);
        std::vector<std::string> errors = linkErrors();
        EXPECT_EQ(errors, row.errors) << "records:" << joined(errors);
        sim::Recorder& rec = t.terminal.recorder();
        std::vector<std::string> requests = rec.requests();
        // Fatal on purpose: the code after the handshake branch reads requests[0], which exists
        // only if the count was right.
        ASSERT_EQ(requests.size(), row.requests);
        if (row.requests == 0) {
            // The handshake failed on the terminal's side too, and nothing was sent.
            EXPECT_TRUE(rec.waitFor(
                [](const std::vector<sim::Event>& events) {
                    // The library can return before the terminal's side has noticed the failed
                    // handshake. The events are therefore checked until a note with this beginning
                    // turns up, or kBound passes and the expectation fails.
                    for (const sim::Event& e : events) {
                        if (e.kind == sim::Event::Kind::Note &&
                            e.bytes.rfind("TLS handshake failed", 0) == 0) {
                            return true;
                        }
                    }
                    // False means not yet, so the recorder goes on waiting for further events.
                    return false;
                },
                kBound));
            std::string log = test::readFile(test::todaysLogFile());
            // Checks the library's side of the same rule: besides the terminal receiving nothing,
            // the log shows no attempt to send.
            EXPECT_EQ(log.find("Send Message ="), std::string::npos);
            EXPECT_NE(log.find(std::string("Error Message: ")), std::string::npos);
            // The caller and the error record get one text for all refused certificates, so this
            // search is what tells the rows apart: an expired certificate must be reported as
            // expired and not, say, as an unknown CA.
            EXPECT_NE(log.find(row.reason), std::string::npos) << "reason " << row.reason;
            // The remaining checks need a request frame and a served connection, and this row has
            // neither.
            continue;
        }
        EXPECT_EQ(requests[0].substr(0, kBatchClose.size()), kBatchClose);
        EXPECT_TRUE(sim::lrcMatches(requests[0]));
        EXPECT_EQ(sim::bracketed(receivedAfterRequest(rec)), sim::bracketed(row.answers));
        if (row.code == C::OK) {
            // Fatal because the pointer is dereferenced next. A reply without a result code shows
            // up as "(none)" in the failure text.
            ASSERT_NE(v.getBatchResponse(), nullptr);
            EXPECT_EQ(v.getBatchResponse()->ResultCode.value_or("(none)"), "000000");
        } else {
            // A failed transaction must leave no response, even in rows where replies were
            // received and acknowledged before the error.
            EXPECT_EQ(v.getBatchResponse(), nullptr);
        }
    }
}

// The terminal's certificate is the same good one in all rows and only the CA file changes. The
// log tells two failures apart: a file that cannot be used ends in INITIALIZE ERROR, while a chain
// that is not trusted ends in SSL CONNECT ERROR. The caller sees CONNECT ERROR for both.
TEST_F(TlsLinkTest, TrustComesFromTheSystemStoreAndTheCaFile) {
    struct Row {
        const char* label;
        const char* caFile;
        const char* msg;
        std::vector<std::string> errors;
    } rows[] = {
        {"the CA file trusts the terminal", kCaFile, "SUCC", {}},
        {"the system store alone does not", "", "CONNECT ERROR", {"SSL CONNECT ERROR"}},
        {"a CA file that does not exist",
         "missing.pem",
         "CONNECT ERROR",
         {"SSL CONNECT INITIALIZE ERROR"}},
        // Refused at once: opening a FIFO the usual way would block until a writer came.
        {"a FIFO as the CA file", "ca.fifo", "CONNECT ERROR", {"SSL CONNECT INITIALIZE ERROR"}},
        {"a folder as the CA file", "ca.dir", "CONNECT ERROR", {"SSL CONNECT INITIALIZE ERROR"}},
    };
    // The FIFO and the folder must exist before the loop, or their rows would merely repeat the
    // one for a file that does not exist. A failed mkfifo stops the test for that reason.
    ASSERT_EQ(::mkfifo("ca.fifo", 0600), 0);
    std::filesystem::create_directory("ca.dir");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        std::filesystem::remove(test::todaysLogFile());
        TlsTerminal t(&test::testCerts().forAddress);
        Velquin v;
        EXPECT_EQ(batchClose(v, t.port(), "60000", "127.0.0.1", row.caFile).Msg, row.msg);
        EXPECT_EQ(linkErrors(), row.errors);
        // One connection either way: the trust store is read only once it is up.
        EXPECT_TRUE(t.terminal.recorder().waitForConnections(1, kBound));
        EXPECT_EQ(t.terminal.recorder().connectionCount(), 1u);
    }
}

// Three transactions on one object: a full handshake, a resumed one, and one whose resumption is
// refused. The caller must see SUCC each time.
TEST_F(TlsLinkTest, TheNextTransactionResumesTheSessionAndARefusalFallsBackToAFullHandshake) {
    const test::KeyAndCert& cert = test::testCerts().forAddress;
    // The context is made here instead of inside a TlsTerminal because the test needs its SSL_CTX,
    // first to read OpenSSL's count of resumed sessions and later to install a callback.
    sim::TlsServerContext context =
        sim::TlsServerContext::withCertificate(cert.certPem, cert.keyPem);
    sim::Terminal terminal;
    sim::TlsServer server(terminal, context);
    const std::string port = std::to_string(server.port());
    // The same object is used throughout, so that the second transaction has a session from the
    // first one to offer.
    Velquin v;
    EXPECT_EQ(batchClose(v, port, "60000").Msg, "SUCC");
    // The first handshake has nothing to resume, so a count of zero proves that the later 1 comes
    // from the second transaction.
    EXPECT_EQ(SSL_CTX_sess_hits(context.get()), 0);
    EXPECT_EQ(batchClose(v, port, "60000").Msg, "SUCC");
    EXPECT_EQ(SSL_CTX_sess_hits(context.get()), 1);  // the terminal saw a resumption

    // A terminal that breaks off the resuming handshake: one more connection, in full.
    SSL_CTX_set_client_hello_cb(context.get(), test::refuseResumption, nullptr);
    // The log is emptied so that the check below covers the third transaction alone.
    std::filesystem::remove(test::todaysLogFile());
    EXPECT_EQ(batchClose(v, port, "60000").Msg, "SUCC");
    // The fallback stays out of the error records: a refused resumption followed by a full
    // handshake counts as an ordinary success.
    EXPECT_EQ(linkErrors(), std::vector<std::string>{});
    // One request for each of the three transactions. The broken handshake carried no request, and
    // the fallback did not send one twice.
    EXPECT_EQ(terminal.recorder().requests().size(), 3u);
}

TEST_F(TlsLinkTest, TheCaFileSettingComesFromTheSettingsFile) {
    TlsTerminal t(&test::testCerts().forAddress);
    // No setCommSetting call follows, so the transaction takes its settings from this file.
    // Success depends on the CAFILE line in particular, because the system's store does not trust
    // the test's CA.
    test::writeFile("commsetting.ini",
                    "[COMMUNICATE]\r\nCommType=SSL\r\nIP=127.0.0.1\r\nPORT=" + t.port() +
                        "\r\nTIMEOUT=60000\r\nCAFILE=" + kCaFile + "\r\n");
    Velquin v;
    BatchRequest request;
    request.TransType = 1;
    v.setBatchRequest(request);
    const ProcessTransResult& result = v.ProcessTrans();
    EXPECT_STREQ(codeName(result.Code), "OK");
    EXPECT_EQ(result.Msg, "SUCC");
}

// The setters are called with the CA file first and the baud rate second, so the order found in
// the log comes from saveFile and not from the order of the calls.
TEST_F(TlsLinkTest, TheCaFileIsSavedAfterTheBaudRate) {
    CommSetting setting;
    setting.setCAFile(kCaFile);
    setting.setBaudRate("9600");
    setting.setCommType("SSL");
    setting.saveFile();
    EXPECT_NE(test::readFile("commsetting.ini").find(std::string("CAFILE=") + kCaFile),
              std::string::npos);
    // Written, and recorded, after the other keys.
    std::string log = test::readFile(test::todaysLogFile());
    size_t baud = log.find("BAUDRATE =9600");
    size_t ca = log.find(std::string("CAFILE =") + kCaFile);
    // The CA record must be found before the positions are compared: npos is the largest size_t,
    // so a missing one would pass as coming last. A missing baud record needs no check of its own,
    // since npos is not less than ca.
    ASSERT_NE(ca, std::string::npos);
    EXPECT_LT(baud, ca);
}

// The link driven directly, with request frames made here.
class TlsLinkFramesTest : public TlsLinkTest {
  protected:
    // The link's two outputs, kept together so that they survive the harness and context that run
    // creates.
    struct Run {
        ProcessTransResult result;
        std::string response;
    };
    static Run run(const std::vector<std::string>& frames, int32_t port,
                   int32_t timeoutMs = 60000) {
        Run out;
        // Starting from a failure means that a link which left the result alone would not pass for
        // a success.
        out.result.Code = ProcessTransResultCode::ERROR;
        out.result.Msg = "UNKNOWN ERROR";
        test::LinkHarness harness;
        // The context receives the response and the result that doSSL fills in, and the CA file,
        // since no CommSetting is involved here. The harness is declared first and so outlives the
        // context made from it.
        LinkContext ctx = harness.context(frames, out.response, out.result, timeoutMs, kCaFile);
        doSSL(ctx, "127.0.0.1", port, timeoutMs);
        return out;
    }

    // Starts from a std::string so that + appends text; common::frame turns the body into a
    // sendable frame.
    static std::string body(const char* command) {
        return std::string(command) + common::FS + std::string(common::SVERSION);
    }
};

// The link opens a connection for each frame, so the first frame can succeed completely while the
// second fails. The result must be that of the failure, with the first reply cleared away.
TEST_F(TlsLinkFramesTest, AFailedHandshakeOfTheNextFrameLeavesNoEarlierReply) {
    // The first connection is served; the second is dropped before its handshake.
    sim::Terminal terminal;
    sim::TlsServerContext context = sim::TlsServerContext::withCertificate(
        test::testCerts().forAddress.certPem, test::testCerts().forAddress.keyPem);
    // Counts the connections. It is atomic because the handlers need not run on the test's thread.
    // It is declared before the acceptor, as the context is, because the handlers hold references
    // to both.
    std::atomic<int> served{0};
    sim::Acceptor front(
        {}, [&](int fd) { return std::make_unique<sim::TlsChannel>(fd, context); },
        [&](sim::Channel& channel) {
            // The increment yields the old value: the first connection sees 0 and is served, the
            // second sees 1 and is closed without a handshake.
            if (served++ > 0) return channel.close();
            // The cast holds because the factory given to this acceptor makes nothing but
            // TlsChannel objects.
            auto& tls = static_cast<sim::TlsChannel&>(channel);
            std::string error;
            // The terminal takes over only after a completed handshake, which must be done within
            // kBound; otherwise the handler just returns.
            if (tls.handshake(sim::SteadyClock::now() + kBound, error)) terminal.serve(tls);
        });

    Run r = run({common::frame(body("B00")), common::frame(body("B04"))}, front.port());
    EXPECT_STREQ(codeName(r.result.Code), "ERROR");
    EXPECT_EQ(r.result.Msg, "CONNECT ERROR");
    EXPECT_EQ(r.response, "");  // never the first frame's reply, which would unpack as OK
    EXPECT_EQ(linkErrors(), std::vector<std::string>{"SSL CONNECT ERROR"});
    // One request in total: B00 was delivered, and B04 did not reach the terminal because its
    // handshake failed.
    EXPECT_EQ(terminal.recorder().requests().size(), 1u);
}

// The TCP connect succeeds here, so the time limit has to cover the handshake as well as the
// connect. The peer is a plain SocketChannel that reads the client's hello and stays silent.
TEST_F(TlsLinkFramesTest, AHandshakeThatNeverEndsEndsAtTheDeadline) {
    // A peer that takes the connection and never answers the client's hello.
    sim::Acceptor silent(
        {}, [](int fd) { return std::make_unique<sim::SocketChannel>(fd); },
        [](sim::Channel& channel) {
            char byte;
            // Bytes are read and dropped without a deadline of the peer's own. The loop ends when
            // read reports something other than data, as it does once the library gives up and
            // closes the connection.
            while (channel.read(&byte, 1, sim::SteadyClock::time_point::max()).status ==
                   sim::Channel::Status::Data) {
            }
        });
    // At a speed-up of 10 the 1000 ms limit passes in about 100 ms of real time.
    Run r = run({common::frame(body("B00"))}, silent.port(), 1000);
    EXPECT_STREQ(codeName(r.result.Code), "TimeOut");
    EXPECT_EQ(r.result.Msg, "Time Out");
    EXPECT_EQ(linkErrors(), std::vector<std::string>{"TimeOut"});
}

TEST_F(TlsLinkFramesTest, ARefusedConnectIsAConnectError) {
    uint16_t port = 0;
    {
        sim::Terminal other;
        // A server without a certificate is enough, because it serves no handshake: it exists to
        // provide a port number that has no listener once the block ends.
        sim::TlsServer gone(other, sim::TlsServerContext::anonymous());
        port = gone.port();
    }
    Run r = run({common::frame(body("B00"))}, port);
    EXPECT_EQ(r.result.Msg, "CONNECT ERROR");
    std::vector<std::string> errors = linkErrors();
    // Fatal because errors[0] is read next. Only the leading record is compared here; the TCP test
    // for a refused connect also checks the system's message and number.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0], "CONNECT ERROR");
}

// Gaps inside a frame are judged against the 200 ms silence on the protocol clock, and the
// simulator pauses in real time: these run at real speed.
class TlsLinkRealTimeTest : public TlsLinkTest {
  protected:
    // Hides the base function that sets a speed-up of 10. At that speed the 20 ms pauses below
    // would count as 200 ms on the protocol clock and reach the silence that ends a frame.
    static void SetUpTestSuite() { Clock::setSpeedUp(1); }
};

TEST_F(TlsLinkRealTimeTest, A9000ByteReplyInSeveralReadsIsJoinedBeforeItIsJudged) {
    TlsTerminal t(&test::testCerts().forAddress);
    // The filler alone is 8990 bytes, and the other fields and the framing have to bring the frame
    // to 9000. The assertion below stops the test if a change to the framing makes it shorter.
    const std::string big = sim::replyBody("B01", "000000", "OK", {std::string(8990, 'z')});
    ASSERT_GE(sim::replyFrame(big).size(), 9000u);
    // Cuts at 4000 and 8000 give three pieces with 20 ms between them, far below the 200 ms limit.
    // Had a piece been judged alone, its checksum would have failed and a NAK would precede the
    // ACK; the checks at the end expect one ACK and no error record.
    t.terminal.addScript({Step::ack(), Step::reply(big, sim::splitAt({4000, 8000}, 20ms)),
                          Step::waitAck(), Step::eot()});
    Velquin v;
    const ProcessTransResult& result = batchClose(v, t.port(), "60000");
    EXPECT_STREQ(codeName(result.Code), "OK");
    EXPECT_EQ(linkErrors(), std::vector<std::string>{});
    EXPECT_EQ(sim::bracketed(receivedAfterRequest(t.terminal.recorder())), sim::bracketed(kAck));
}

}  // namespace
}  // namespace velquin
