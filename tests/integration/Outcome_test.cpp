// What the caller may do next: every ending of a transaction over every link gives the
// Outcome that tells whether running it again may double it, a Detail that names the
// cause, and the ECRRefNum that went out.
#include <gtest/gtest.h>

#include <string>

#include "core/Clock.h"
#include "support/LinkFixtures.h"
#include "support/RefusingPort.h"
#include "velquin/ResultText.h"

namespace velquin {
namespace {

using sim::Step;
using test::LinkFront;
using test::LinkKind;

class Outcome : public test::InTempDir {
  protected:
    static void SetUpTestSuite() { Clock::setSpeedUp(10); }

    static PaymentRequest sale() {
        PaymentRequest r = test::creditSale();
        r.ECRRefNum = "ECR-7";
        return r;
    }
};

// An approved T01 for the sale with ECRRefNum ECR-6.
std::string otherPayment() {
    const std::string us = "\x1f";
    return sim::replyBody("T01", "000000", "OK",
                          {"00" + us + "APPROVED", "01", "100", "1111",
                           "9" + us + "ECR-6" + us + "20270101000000", "", "", "", ""});
}

struct Ending {
    const char* what;
    bool streamOnly;  // ACK/NAK handshakes: not over HTTP
    bool silent;      // the terminal never answers: its deadline is waited out
    sim::Script stream, http;
    ProcessTransOutcome outcome;
    const char* detail;  // a part of the Detail text; "" for an empty Detail
};

TEST_F(Outcome, EveryEndingOverEveryLink) {
    const std::vector<Ending> endings = {
        {"approved",
         false,
         false,
         sim::standardExchange(),
         {sim::httpReply(sim::accepted())},
         ProcessTransOutcome::Accepted,
         ""},
        {"declined",
         false,
         false,
         sim::standardExchange(sim::declined("100001", "DECLINE")),
         {sim::httpReply(sim::declined("100001", "DECLINE"))},
         ProcessTransOutcome::Refused,
         ""},
        {"silence after the request",
         false,
         true,
         {Step::ack(), Step::delay(std::chrono::seconds(3))},
         {Step::delay(std::chrono::seconds(3))},
         ProcessTransOutcome::Unknown,
         "time-out while waiting for the "},
        {"an approval of another payment (a reply owed to an earlier register)",
         false,
         false,
         sim::standardExchange(sim::fixedBody(otherPayment())),
         {sim::httpReply(sim::fixedBody(otherPayment()))},
         ProcessTransOutcome::Unknown,
         "the reply names ECRRefNum ECR-6, not ECR-7: it answers another payment"},
        {"NAK to every sending",
         true,
         false,
         {Step::nak()},
         {},
         ProcessTransOutcome::NotDelivered,
         "answered the request with NAK"},
    };
    for (LinkKind kind : test::allLinks()) {
        for (const Ending& e : endings) {
            if (e.streamOnly && test::isHttp(kind)) continue;
            LinkFront front(kind);
            SCOPED_TRACE(std::string(front.name()) + ": " + e.what);
            front.answerAllWith(test::isHttp(kind) ? e.http : e.stream);
            Velquin pos;
            // A generous deadline where an answer comes, so a loaded machine (sanitizers,
            // parallel tests) cannot turn an answer into a time-out; the silent terminal's is
            // waited out, but must still cover the connection (at the tests' speed-up 10000 ms
            // are one real second: 200 did not cover a TLS handshake under ThreadSanitizer).
            CommSetting link = front.setting(e.silent ? "10000" : "20000");
            link.setCancelGrace("1000");  // the silent terminal does not answer it either
            pos.setCommSetting(link);
            pos.setPaymentRequest(sale());
            const ProcessTransResult& r = pos.ProcessTrans();
            EXPECT_EQ(outcomeName(r.Outcome), outcomeName(e.outcome)) << r.Msg;
            if (*e.detail == '\0') {
                EXPECT_EQ(r.Detail, "");
            } else {
                EXPECT_NE(r.Detail.find(e.detail), std::string::npos) << r.Detail;
            }
            // The reference went out with the request in every case but the refused one.
            EXPECT_EQ(r.ECRRefNum, "ECR-7");
        }
    }
}

TEST_F(Outcome, NothingSentIsNotDelivered) {
    test::RefusingPort refusing;
    const int port = refusing.port();
    struct Case {
        const char* what;
        CommSetting link;
        const char* detail;
    };
    auto net = [port](const char* type) {
        CommSetting s;
        s.setCommType(type);
        s.setDestIP("127.0.0.1");
        s.setDestPort(std::to_string(port));
        s.setTimeOut("2000");
        return s;
    };
    CommSetting serial;
    serial.setCommType("UART");
    serial.setSerialPort("/nonexistent/tty");
    serial.setTimeOut("2000");
    CommSetting badAddress = net("TCP");
    badAddress.setDestIP("256.1.1.1");
    const std::string refused =
        "connect 127.0.0.1:" + std::to_string(port) + ": Connection refused";
    const std::vector<Case> cases = {
        {"TCP refused", net("TCP"), refused.c_str()},
        {"TLS refused", net("SSL"), refused.c_str()},
        {"HTTP refused", net("HTTP"), refused.c_str()},
        {"HTTPS refused", net("HTTPS"), refused.c_str()},
        {"no serial device", serial, "open /nonexistent/tty: "},
        {"malformed address", badAddress, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Velquin pos;
        pos.setCommSetting(c.link);
        pos.setPaymentRequest(sale());
        const ProcessTransResult& r = pos.ProcessTrans();
        EXPECT_EQ(r.Code, ProcessTransResultCode::ERROR);
        EXPECT_EQ(outcomeName(r.Outcome), "NotDelivered") << r.Msg;
        EXPECT_NE(r.Detail.find(c.detail), std::string::npos) << r.Detail;
        EXPECT_EQ(r.ECRRefNum, "");  // nothing went out
    }

    // A request that cannot be packed never reaches a link.
    Velquin pos;
    pos.setCommSetting(net("TCP"));
    PaymentRequest none;
    pos.setPaymentRequest(none);
    EXPECT_EQ(outcomeName(pos.ProcessTrans().Outcome), "NotDelivered");
}

TEST_F(Outcome, DroppedConnectionAfterTheAckIsUnknown) {
    for (LinkKind kind : {LinkKind::Tcp, LinkKind::Tls, LinkKind::Http}) {
        LinkFront front(kind);
        SCOPED_TRACE(front.name());
        front.answerAllWith(test::isHttp(kind) ? sim::Script{Step::close()}
                                               : sim::Script{Step::ack(), Step::close()});
        Velquin pos;
        // The terminal closes at once: the deadline is only a bound, generous for a loaded
        // machine.
        pos.setCommSetting(front.setting("20000"));
        pos.setPaymentRequest(sale());
        const ProcessTransResult& r = pos.ProcessTrans();
        EXPECT_EQ(outcomeName(r.Outcome), "Unknown") << r.Msg;
        EXPECT_NE(r.Detail.find("closed before the reply was taken"), std::string::npos)
            << r.Detail;
    }
}

}  // namespace
}  // namespace velquin
