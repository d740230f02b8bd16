// The deadline after the request went out, over every link: the terminal is told with the
// cancel frame, and what it answers within the grace is the transaction's result, so a
// sale is neither charged behind the register's back nor reported lost when it was
// approved at the last moment.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "sim/EmulatedTerminal.h"
#include "sim/HttpSteps.h"
#include "support/LinkFixtures.h"

namespace velquin {
namespace {

using namespace std::chrono_literals;
using sim::Step;
using test::LinkFront;
using test::LinkKind;

constexpr auto kBound = 10s;

// Holds the script until the library's cancel frame has arrived (bounded).
Step untilCancel(const sim::Recorder& recorder) {
    return Step::custom("until cancel", [&recorder](const sim::Request&, sim::Session& s) {
        const auto end = std::chrono::steady_clock::now() + kBound;
        while (recorder.cancelCount() == 0) {
            if (std::chrono::steady_clock::now() > end || !s.pause(10ms)) return false;
        }
        return true;
    });
}

// A credit sale over the front with this deadline and cancel grace.
const ProcessTransResult& creditSale(Velquin& pos, const LinkFront& front, const char* timeout,
                                     const std::string& grace) {
    CommSetting link = front.setting(timeout);
    link.setCancelGrace(grace);
    pos.setCommSetting(link);
    pos.setPaymentRequest(test::creditSale());
    return pos.ProcessTrans();
}

class CancelAtDeadline : public test::InTempDir {
  protected:
    // Protocol time ten times faster than the simulator's: the deadline and the grace pass
    // quickly, while the card wait and the scripts keep real time. Deadlines stay at a
    // second of real time or more, so that a TLS handshake on a loaded machine (sanitizers,
    // two cores) ends well before them and the test is about the deadline after the request.
    static void SetUpTestSuite() { Clock::setSpeedUp(10); }
};

TEST_F(CancelAtDeadline, ASaleWhoseDeadlinePassesDuringTheCardWaitIsAbortedNotCharged) {
    for (LinkKind kind : test::allLinks()) {
        sim::EmulatorOptions options;
        options.cardDelay = 30s;  // the customer never comes: only the cancel ends the wait
        sim::EmulatedTerminal emulator(options);
        LinkFront front(kind);
        emulator.attach(front.terminal(), test::wireOf(kind));
        SCOPED_TRACE(front.name());

        Velquin pos;
        const ProcessTransResult& r = creditSale(pos, front, "10000", "20000");
        EXPECT_EQ(front.recorder().cancelCount(), 1u);
        ASSERT_EQ(r.Code, ProcessTransResultCode::OK) << r.Msg << " " << r.Detail;
        EXPECT_EQ(r.Outcome, ProcessTransOutcome::Refused);
        ASSERT_NE(pos.getPaymentResponse(), nullptr);
        EXPECT_EQ(pos.getPaymentResponse()->ResultCode.value_or(""), "100002");
        EXPECT_EQ(pos.getPaymentResponse()->ResultTxt.value_or(""), "ABORTED");
        EXPECT_TRUE(emulator.shop().records().empty());  // nothing charged
        front.stop();
    }
}

TEST_F(CancelAtDeadline, WithoutTheCancelTheTerminalChargesBehindTheRegistersBack) {
    // What the cancel prevents: the register gives up in silence, the terminal goes on
    // and the customer pays. The journal then still knows the sale and recovery finds it.
    // (Over the serial line the terminal would then wait for the ACK of a reply nobody
    // reads before it takes the next request; the stream links show the point.)
    auto chargedBehindTheBack = [](LinkKind kind, const std::string& journal) {
        sim::EmulatorOptions options;
        options.cardDelay = 3s;  // past the deadline's two seconds
        sim::EmulatedTerminal emulator(options);
        LinkFront front(kind);
        emulator.attach(front.terminal(), test::wireOf(kind));
        SCOPED_TRACE(front.name());

        Velquin pos;
        // The deadline counts the journal's "sent" record, whose syncs (the file's and, for
        // a new journal, the folder's) may take more than a second on a busy disk.
        CommSetting link = front.setting("20000");
        link.setCancelGrace("0");
        link.setJournal(journal);
        pos.setCommSetting(link);
        pos.setPaymentRequest(test::creditSale());
        EXPECT_EQ(pos.ProcessTrans().Outcome, ProcessTransOutcome::Unknown);
        EXPECT_EQ(front.recorder().cancelCount(), 0u);
        ASSERT_TRUE(front.recorder().waitFor(
            [](const std::vector<sim::Event>& events) {
                for (const sim::Event& e : events) {
                    if (e.kind == sim::Event::Kind::Note &&
                        e.bytes.find("approved") != std::string::npos)
                        return true;
                }
                return false;
            },
            kBound));
        ASSERT_EQ(emulator.shop().records().size(), 1u);  // charged

        std::vector<RecoveryResult> resolved = pos.RecoverTransactions();
        ASSERT_EQ(resolved.size(), 1u);
        EXPECT_STREQ(resolutionName(resolved[0].Resolution), "Accepted") << resolved[0].Detail;
    };
    // The links side by side, each with a journal of its own: their deadlines pass together.
    std::thread tls(chargedBehindTheBack, LinkKind::Tls, "tls-journal.jsonl");
    chargedBehindTheBack(LinkKind::Tcp, "tcp-journal.jsonl");
    tls.join();
}

TEST_F(CancelAtDeadline, ASaleApprovedWithinTheGraceIsReportedApproved) {
    for (LinkKind kind : test::allLinks()) {
        LinkFront front(kind);
        SCOPED_TRACE(front.name());
        // The card was read and the host asked before the cancel came: the terminal answers
        // with the approval after it.
        if (test::isHttp(kind)) {
            front.answerAllWith({untilCancel(front.recorder()), sim::httpReply(sim::accepted())});
        } else {
            front.answerAllWith({Step::ack(), untilCancel(front.recorder()),
                                 Step::replyUntilAck(sim::accepted()), Step::eot()});
        }
        Velquin pos;
        const ProcessTransResult& r = creditSale(pos, front, "10000", "20000");
        ASSERT_EQ(r.Code, ProcessTransResultCode::OK) << r.Msg << " " << r.Detail;
        EXPECT_EQ(r.Msg, "SUCC");
        EXPECT_EQ(r.Outcome, ProcessTransOutcome::Accepted);
        ASSERT_NE(pos.getPaymentResponse(), nullptr);
        EXPECT_EQ(pos.getPaymentResponse()->ResultCode.value_or(""), "000000");
        EXPECT_EQ(front.recorder().cancelCount(), 1u);
    }
}

// In real time: the deadline has to fall inside the ACK wait, which is shorter than the
// second a loaded machine may need for a TLS handshake once protocol time runs faster.
class CancelAtDeadlineInRealTime : public test::InTempDir {
  protected:
    static void SetUpTestSuite() { Clock::setSpeedUp(1); }
};

TEST_F(CancelAtDeadlineInRealTime, TheDeadlineInTheAckWaitCancelsWithoutSendingTheFrameAgain) {
    for (LinkKind kind : test::allLinks()) {
        if (test::isHttp(kind)) continue;  // no ACK there
        LinkFront front(kind);
        SCOPED_TRACE(front.name());
        // A terminal slow to acknowledge: the ACK and its answer come after the cancel.
        front.answerAllWith({untilCancel(front.recorder()), Step::ack(),
                             Step::replyUntilAck(sim::declined("100002", "ABORTED")), Step::eot()});
        Velquin pos;
        const ProcessTransResult& r = creditSale(pos, front, "1000", "20000");
        ASSERT_EQ(r.Code, ProcessTransResultCode::OK) << r.Msg << " " << r.Detail;
        EXPECT_EQ(r.Outcome, ProcessTransOutcome::Refused);
        EXPECT_EQ(front.recorder().cancelCount(), 1u);
        EXPECT_EQ(front.recorder().requests().size(), 1u);
    }
}

// The grace does not stretch the ACK window: a terminal that has not acknowledged the
// request when the window ends (3 s over serial, 9 s over TCP, from the request) is not
// waited for, however long the grace, and its late approval is not taken.
TEST_F(CancelAtDeadline, TheAckWindowEndsTheGraceOfAnUnacknowledgedRequest) {
    struct Row {
        LinkKind kind;
        const char* timeout;                       // protocol ms, inside the ACK window
        std::chrono::milliseconds ackAfterCancel;  // real time: past the window (speed-up 10)
        ProcessTransResultCode code;
        const char* msg;
    };
    const Row rows[] = {
        {LinkKind::Serial, "1000", 1s, ProcessTransResultCode::TimeOut, "SEND DATA TIMEOUT"},
        {LinkKind::Tcp, "2000", 2s, ProcessTransResultCode::ERROR, "SEND DATA RECV ACK ERROR"},
    };
    for (const Row& row : rows) {
        LinkFront front(row.kind);
        SCOPED_TRACE(front.name());
        front.answerAllWith({untilCancel(front.recorder()), Step::delay(row.ackAfterCancel),
                             Step::ack(), Step::replyUntilAck(sim::accepted()), Step::eot()});
        Velquin pos;
        const ProcessTransResult& r = creditSale(pos, front, row.timeout, "60000");
        EXPECT_EQ(r.Code, row.code) << r.Msg << " " << r.Detail;
        EXPECT_EQ(r.Msg, row.msg);
        EXPECT_EQ(r.Outcome, ProcessTransOutcome::Unknown);
        EXPECT_EQ(front.recorder().cancelCount(), 1u);
        EXPECT_EQ(front.recorder().requests().size(), 1u);  // never sent again in the grace
    }
}

TEST_F(CancelAtDeadline, TheDeadlineInsideAStatusReportStillCancels) {
    for (LinkKind kind : test::allLinks()) {
        if (test::isHttp(kind)) continue;  // a status report comes whole there
        LinkFront front(kind);
        SCOPED_TRACE(front.name());
        // The card wait's status report comes in two pieces with the deadline (a second of
        // real time) between them: the cancel follows the report, and the terminal's answer
        // is the result.
        front.answerAllWith({Step::ack(), Step::status(1, sim::splitAt({4}, 1500ms)),
                             untilCancel(front.recorder()),
                             Step::replyUntilAck(sim::declined("100002", "ABORTED")), Step::eot()});
        Velquin pos;
        const ProcessTransResult& r = creditSale(pos, front, "10000", "20000");
        EXPECT_EQ(front.recorder().cancelCount(), 1u);
        ASSERT_EQ(r.Code, ProcessTransResultCode::OK) << r.Msg << " " << r.Detail;
        EXPECT_EQ(r.Outcome, ProcessTransOutcome::Refused);
    }
}

TEST_F(CancelAtDeadline, SilenceThroughTheGraceIsTheTimeOutAndNoGraceSendsNoCancel) {
    for (LinkKind kind : test::allLinks()) {
        for (const char* grace : {"5000", "0"}) {
            LinkFront front(kind);
            SCOPED_TRACE(std::string(front.name()) + ", grace " + grace);
            if (test::isHttp(kind)) {
                front.answerAllWith({Step::delay(4s)});
            } else {
                front.answerAllWith({Step::ack(), Step::delay(4s)});
            }
            Velquin pos;
            const ProcessTransResult& r = creditSale(pos, front, "10000", grace);
            EXPECT_EQ(r.Code, ProcessTransResultCode::TimeOut) << r.Msg;
            EXPECT_EQ(r.Outcome, ProcessTransOutcome::Unknown);
            // The cancel went out once before ProcessTrans returned, or not at all.
            EXPECT_EQ(front.recorder().cancelCount(), std::string(grace) != "0" ? 1u : 0u);
        }
    }
}

}  // namespace
}  // namespace velquin
