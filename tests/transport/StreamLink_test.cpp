// The stream-link engine driven over a fake stream with the TCP and the TLS link's
// descriptions: what it writes, what it leaves in the result, and what it logs as received.
#include "transport/StreamLink.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Clock.h"
#include "log/Log.h"
#include "support/FakeStream.h"
#include "support/Frames.h"
#include "support/LinkHarness.h"
#include "support/LinkLog.h"
#include "support/SaleFrames.h"
#include "support/TempDir.h"

namespace velquin {
namespace {

using test::FakeStream;
using test::frameOf;

constexpr double kSpeedUp = 20;
using test::kAck;
using test::kCancelFrame;
using test::kEot;
using test::kNak;

const std::string& kRequest = test::kSaleRequest;
const std::string& kBody = test::kSaleBody;
const std::string& kReply = test::kSaleReply;
const std::string kAbortedBody =
    "T01\x1c"
    "1.40\x1c"
    "100002\x1c"
    "ABORTED";
const std::string& kStatus = test::kStatusReport;

// How one run of the engine is set up.
struct RunOptions {
    int64_t deadlineMs = 10000;
    int32_t windowMs = 2000;  // the first receive window (the transaction's time-out)
    int32_t graceMs = 0;      // CANCELGRACE
    // Called as the engine opens connection `index` (0 for the first frame's).
    std::function<void(size_t index)> onOpen = {};
    // Called after the engine wrote `bytes` (a request frame, an answer, the cancel frame).
    std::function<void(std::string_view bytes)> onWrite = {};
};

// One transaction's state around the engine, its log in the test's folder.
class StreamLinkTest : public test::InTempDir {
  protected:
    static void SetUpTestSuite() { Clock::setSpeedUp(kSpeedUp); }

    // Runs the request frame on one fake connection played from pieces.
    void run(const StreamLinkDescription& link, std::vector<FakeStream::Piece> pieces,
             const RunOptions& options = {}) {
        run(link, std::vector<std::vector<FakeStream::Piece>>{std::move(pieces)}, options);
    }

    // Runs m_frames, frame i on a fake connection played from peers[i].
    void run(const StreamLinkDescription& link, std::vector<std::vector<FakeStream::Piece>> peers,
             const RunOptions& options) {
        size_t opened = 0;
        m_written.clear();
        LinkContext ctx = m_harness.context(m_frames, m_response, m_result, options.deadlineMs);
        ctx.cancelGraceMs = options.graceMs;
        // The engine closes the stream when the frame is done: what it wrote is kept here.
        StreamLink(ctx, link).runOn(
            [&]() -> std::unique_ptr<ByteStream> {
                if (opened == peers.size()) return nullptr;
                if (options.onOpen) options.onOpen(opened);
                auto fake = std::make_unique<FakeStream>(std::move(peers[opened++]));
                return std::make_unique<Recording>(std::move(fake), m_written, options.onWrite);
            },
            options.windowMs);
        m_requestWritten = ctx.requestWritten;
    }

    // Texts of the received records in today's log, in order.
    std::vector<std::string> receivedRecords() const {
        std::vector<std::string> out;
        for (const std::string& line : test::readLines(test::todaysLogFile())) {
            size_t at = line.find("Receive Message =");
            if (at != std::string::npos) out.push_back(line.substr(at + 17));
        }
        return out;
    }

    // Passes everything to the fake and keeps a copy of what was written.
    class Recording final : public ByteStream {
      public:
        Recording(std::unique_ptr<ByteStream> inner, std::string& written,
                  const std::function<void(std::string_view)>& onWrite)
            : m_inner(std::move(inner)), m_written(written), m_onWrite(onWrite) {}
        bool waitReadable(int64_t waitMs) override { return m_inner->waitReadable(waitMs); }
        size_t bytesWaiting() override { return m_inner->bytesWaiting(); }
        Result read(char* buf, size_t max) override { return m_inner->read(buf, max); }
        Result writeAll(std::string_view bytes, int64_t waitMs) override {
            Result r = m_inner->writeAll(bytes, waitMs);
            m_written += bytes.substr(0, r.count);
            if (m_onWrite) m_onWrite(bytes.substr(0, r.count));
            return r;
        }
        bool connected() const override { return m_inner->connected(); }
        void close() override { m_inner->close(); }

      private:
        std::unique_ptr<ByteStream> m_inner;
        std::string& m_written;
        const std::function<void(std::string_view)>& m_onWrite;
    };

    std::vector<std::string> m_frames = {kRequest};
    std::string m_response;
    ProcessTransResult m_result;
    test::LinkHarness m_harness;
    std::string m_written;
    bool m_requestWritten = false;
};

TEST_F(StreamLinkTest, AnAcknowledgedReplyEndsWithSuccOnBothLinks) {
    for (const StreamLinkDescription* link : {&kTcpLink, &kTlsLink}) {
        SCOPED_TRACE(link->runFunction);
        run(*link, {FakeStream::bytes(kAck), FakeStream::bytes(kReply), FakeStream::bytes(kEot)});
        EXPECT_EQ(m_result.Msg, "SUCC");
        EXPECT_EQ(m_response, kBody);
        // The frame once, then the ACK of the reply.
        EXPECT_EQ(m_written, kRequest + kAck);
    }
}

TEST_F(StreamLinkTest, TheLinksDifferWhereTheirDescriptionsSay) {
    struct Case {
        const char* label;
        const StreamLinkDescription* link;
        std::vector<FakeStream::Piece> peer;
        const char* msg;
        std::string written;
    };
    const std::vector<Case> cases = {
        // The TCP link waits past stray bytes for the ACK; on TLS the first byte decides.
        {"stray byte, then the ACK, over TCP",
         &kTcpLink,
         {FakeStream::bytes("x" + kAck), FakeStream::bytes(kReply), FakeStream::bytes(kEot)},
         "SUCC",
         kRequest + kAck},
        {"stray byte, then the ACK, over TLS",
         &kTlsLink,
         {FakeStream::bytes("x" + kAck), FakeStream::bytes(kReply), FakeStream::bytes(kEot)},
         "SEND DATA RECV ACK ERROR",
         kRequest},
        // An empty read between frames: NAK over TCP (whatever the next read finds is
        // discarded), a record without data over TLS.
        {"empty read over TCP",
         &kTcpLink,
         {FakeStream::bytes(kAck), FakeStream::emptyRead(), FakeStream::silence(10),
          FakeStream::bytes(kReply), FakeStream::bytes(kEot)},
         "SUCC",
         kRequest + kNak + kAck},
        {"empty read over TLS",
         &kTlsLink,
         {FakeStream::bytes(kAck), FakeStream::emptyRead(), FakeStream::bytes(kReply),
          FakeStream::bytes(kEot)},
         "SUCC",
         kRequest + kAck},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        m_result = ProcessTransResult{};
        run(*c.link, c.peer);
        EXPECT_EQ(m_result.Msg, c.msg);
        EXPECT_EQ(m_written, c.written);
    }
}

TEST_F(StreamLinkTest, BytesBeforeTheAckAreLoggedAsTheUnitsTheyMake) {
    // Noise and a whole frame, read one byte at a time in the ACK wait and coming in three
    // pieces, then more noise cut off by the ACK.
    const std::string early = "noise" + kReply;
    run(kTcpLink,
        {FakeStream::bytes(early.substr(0, 7)), FakeStream::silence(50),
         FakeStream::bytes(early.substr(7, 10)), FakeStream::bytes(early.substr(17)),
         FakeStream::bytes("tail" + kAck), FakeStream::bytes(kReply), FakeStream::bytes(kEot)});
    EXPECT_EQ(m_result.Msg, "SUCC");
    const std::vector<std::string> records = receivedRecords();
    ASSERT_EQ(records.size(), 5u) << ::testing::PrintToString(records);
    EXPECT_EQ(records[0], Log::bracketText(early));  // noise and frame: one record
    EXPECT_EQ(records[1], "tail");                   // what was held when the ACK came
    EXPECT_EQ(records[2], "[06]");
    EXPECT_EQ(records[3], Log::bracketText(kReply));
    EXPECT_EQ(records[4], "[04]");
}

TEST_F(StreamLinkTest, ACancelBeforeTheFirstFrameEndsTheCallWithNothingSent) {
    for (const StreamLinkDescription* link : {&kTcpLink, &kTlsLink}) {
        SCOPED_TRACE(link->runFunction);
        m_result = ProcessTransResult{};
        m_harness.cancel = CancelState::None;
        // CancelTrans while the connection is being set up.
        RunOptions options;
        options.onOpen = [this](size_t) { m_harness.cancel = CancelState::Asked; };
        run(*link, {FakeStream::bytes(kAck), FakeStream::bytes(kReply), FakeStream::bytes(kEot)},
            options);
        EXPECT_EQ(m_written, "");
        EXPECT_FALSE(m_requestWritten);
        EXPECT_EQ(m_result.Code, ProcessTransResultCode::ERROR);
        EXPECT_EQ(m_result.Msg, "TRANSACTION CANCELLED");
        EXPECT_NE(m_result.Detail.find("nothing was sent"), std::string::npos) << m_result.Detail;
        EXPECT_EQ(m_response, "");
        EXPECT_EQ(m_harness.cancel.load(), CancelState::Asked);  // no cancel frame went out
    }
}

TEST_F(StreamLinkTest, ACancelWhileALaterFrameConnectsGoesOutAsTheCancelFrame) {
    // The first frame is at the terminal: a cancel asked while the second one connects
    // follows the second frame as the cancel frame.
    const std::string second = frameOf(
        "0\x1cT00\x1c"
        "1.40\x1c"
        "01\x1c"
        "200");
    m_frames = {kRequest, second};
    for (const StreamLinkDescription* link : {&kTcpLink, &kTlsLink}) {
        SCOPED_TRACE(link->runFunction);
        m_harness.cancel = CancelState::None;
        RunOptions options;
        options.onOpen = [this](size_t index) {
            if (index == 1) m_harness.cancel = CancelState::Asked;
        };
        run(*link,
            std::vector<std::vector<FakeStream::Piece>>{
                {FakeStream::bytes(kAck), FakeStream::bytes(kReply), FakeStream::bytes(kEot)},
                {FakeStream::bytes(kAck), FakeStream::silence(300),
                 FakeStream::bytes(frameOf("0\x1c" + kAbortedBody)), FakeStream::bytes(kEot)}},
            options);
        EXPECT_EQ(m_written, kRequest + kAck + second + kCancelFrame + kAck);
        EXPECT_EQ(m_response, kAbortedBody);  // the terminal's answer, for the unpack
        EXPECT_EQ(m_harness.cancel.load(), CancelState::Sent);
    }
}

TEST_F(StreamLinkTest, ACancelSentForOneFrameLeavesTheNextFramesGraceItsOwn) {
    // CancelTrans while the first frame's reply is awaited; the terminal still accepts that
    // frame, and the second one runs into the deadline: its grace sends a cancel of its own.
    const std::string second = frameOf(
        "0\x1cT00\x1c"
        "1.40\x1c"
        "01\x1c"
        "200");
    m_frames = {kRequest, second};
    for (const StreamLinkDescription* link : {&kTcpLink, &kTlsLink}) {
        SCOPED_TRACE(link->runFunction);
        m_harness.cancel = CancelState::None;
        RunOptions options;
        options.deadlineMs = 2000;
        options.windowMs = 2000;
        options.graceMs = 1000;
        options.onWrite = [this](std::string_view bytes) {
            if (bytes == kRequest) m_harness.cancel = CancelState::Asked;
        };
        run(*link,
            std::vector<std::vector<FakeStream::Piece>>{
                {FakeStream::bytes(kAck), FakeStream::silence(300), FakeStream::bytes(kReply),
                 FakeStream::bytes(kEot)},
                {FakeStream::bytes(kAck)}},
            options);
        EXPECT_EQ(m_written, kRequest + kCancelFrame + kAck + second + kCancelFrame);
        EXPECT_EQ(m_result.Code, ProcessTransResultCode::TimeOut) << m_result.Msg;
    }
}

// Card waits and graces of many protocol seconds, on a clock run fast: the fake peer's
// silences pass in a fraction of the time.
class StreamLinkLongWaitTest : public StreamLinkTest {
  protected:
    static void SetUpTestSuite() { Clock::setSpeedUp(200); }

    // The terminal waiting for the card for waitMs: a status report every 500 ms.
    static std::vector<FakeStream::Piece> cardWait(int64_t waitMs) {
        std::vector<FakeStream::Piece> pieces;
        for (int64_t at = 0; at < waitMs; at += 500) {
            pieces.push_back(FakeStream::bytes(kStatus));
            pieces.push_back(FakeStream::silence(500));
        }
        return pieces;
    }

    // Error records of the links' receive and run functions in today's log, in order.
    static std::vector<std::string> linkErrors() {
        return test::errorRecordsOf({"doSocket", "SocketRecv", "doSSL", "sslRecv"});
    }
};

TEST_F(StreamLinkLongWaitTest, StatusReportsThroughALongCardWaitAreNoReceiveCycles) {
    // Were a status report a receive cycle on TLS, the sixth text of a card wait (2.5 s in)
    // would end the call while the terminal goes on to approve.
    const struct {
        int64_t waitMs;
        bool eot;  // without it the reply stands after a silent second, as the first one
    } rows[] = {{6000, false}, {30000, true}};
    for (const StreamLinkDescription* link : {&kTcpLink, &kTlsLink}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(link->runFunction) + ", card wait " +
                         std::to_string(row.waitMs) + " ms" + (row.eot ? ", EOT" : ""));
            m_result = ProcessTransResult{};
            m_harness.reportStatusFlag = -1;
            std::vector<FakeStream::Piece> peer = {FakeStream::bytes(kAck)};
            for (FakeStream::Piece& p : cardWait(row.waitMs)) peer.push_back(std::move(p));
            peer.push_back(FakeStream::bytes(kReply));
            if (row.eot) peer.push_back(FakeStream::bytes(kEot));
            RunOptions options;
            options.deadlineMs = 60000;
            options.windowMs = 60000;
            run(*link, peer, options);
            EXPECT_EQ(m_result.Msg, "SUCC");
            EXPECT_EQ(m_response, kBody);
            EXPECT_EQ(m_written, kRequest + kAck);  // no ACK for a report
            EXPECT_EQ(m_harness.reportStatusFlag.load(), 7);
        }
    }
}

TEST_F(StreamLinkLongWaitTest, TheCancelsGraceEndsAtItsDeadlineAloneOnBothLinks) {
    // Were the silent windows of the grace receive cycles on TLS, with a time-out of 1 s the
    // sixth window would end the call at 6 s as an ERROR, before the grace is out and whatever
    // the terminal answers in it.
    const struct {
        const char* label;
        int32_t graceMs;
        std::vector<FakeStream::Piece> peer;
        bool answered;
    } rows[] = {
        {"silent through a 5 s grace", 5000, {FakeStream::bytes(kAck)}, false},
        {"silent through a 20 s grace", 20000, {FakeStream::bytes(kAck)}, false},
        {"the answer 15 s into a 20 s grace",
         20000,
         {FakeStream::bytes(kAck), FakeStream::silence(16000), FakeStream::bytes(kReply),
          FakeStream::bytes(kEot)},
         true},
    };
    for (const StreamLinkDescription* link : {&kTcpLink, &kTlsLink}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(link->runFunction) + ": " + row.label);
            const size_t before = linkErrors().size();
            m_result = ProcessTransResult{};
            m_harness.cancel = CancelState::None;
            RunOptions options;
            options.deadlineMs = 1000;
            options.windowMs = 1000;
            options.graceMs = row.graceMs;
            run(*link, row.peer, options);
            if (row.answered) {
                EXPECT_EQ(m_result.Msg, "SUCC");
                EXPECT_EQ(m_response, kBody);
                EXPECT_EQ(m_written, kRequest + kCancelFrame + kAck);
                continue;
            }
            EXPECT_EQ(m_result.Code, ProcessTransResultCode::TimeOut) << m_result.Msg;
            // Each link's text for the deadline before any reply.
            EXPECT_EQ(m_result.Msg, link == &kTcpLink ? "TIME OUT" : "RECV DATA ERROR");
            EXPECT_EQ(m_written, kRequest + kCancelFrame);
            const std::vector<std::string> expected = {"Socket Recv Data TimeOut ",
                                                       "Socket Recv Error = -1"};
            const std::vector<std::string> errors = linkErrors();
            EXPECT_EQ(std::vector<std::string>(errors.begin() + before, errors.end()), expected);
        }
    }
}

}  // namespace
}  // namespace velquin
