// The stream-link engine driven over a fake stream with the TCP and the TLS link's
// descriptions: what it writes, what it leaves in the result, and what it logs as received.
#include "transport/StreamLink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/Log.h"
#include "support/FakeStream.h"
#include "support/Frames.h"
#include "support/LinkHarness.h"
#include "support/TempDir.h"

namespace velquin {
namespace {

using test::FakeStream;
using test::frameOf;

constexpr double kSpeedUp = 20;
const std::string kAck = "\x06";
const std::string kNak = "\x15";
const std::string kEot = "\x04";

const std::string kRequest = frameOf(
    "0\x1cT00\x1c"
    "1.40\x1c"
    "01\x1c"
    "100");
const std::string kBody =
    "T01\x1c"
    "1.40\x1c"
    "000000\x1cOK";
const std::string kReply = frameOf("0\x1c" + kBody);

// One transaction's state around the engine, its log in the test's folder.
class StreamLinkTest : public test::InTempDir {
  protected:
    static void SetUpTestSuite() { Clock::setSpeedUp(kSpeedUp); }

    // Runs the request frame on one fake connection played from pieces.
    void run(const StreamLinkDescription& link, std::vector<FakeStream::Piece> pieces) {
        auto stream = std::make_unique<FakeStream>(std::move(pieces));
        bool opened = false;
        StreamLink::Opener open = [&]() -> std::unique_ptr<ByteStream> {
            if (opened) return nullptr;
            opened = true;
            return std::move(stream);
        };
        m_written.clear();
        LinkContext ctx = m_harness.context(m_frames, m_response, m_result, 10000);
        // The engine closes the stream when the frame is done: what it wrote is kept here.
        StreamLink(ctx, link).runOn(
            [&]() -> std::unique_ptr<ByteStream> {
                std::unique_ptr<ByteStream> s = open();
                return s ? std::make_unique<Recording>(std::move(s), m_written) : nullptr;
            },
            2000);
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
        Recording(std::unique_ptr<ByteStream> inner, std::string& written)
            : m_inner(std::move(inner)), m_written(written) {}
        bool waitReadable(int64_t waitMs) override { return m_inner->waitReadable(waitMs); }
        size_t bytesWaiting() override { return m_inner->bytesWaiting(); }
        Result read(char* buf, size_t max) override { return m_inner->read(buf, max); }
        Result writeAll(std::string_view bytes, int64_t waitMs) override {
            Result r = m_inner->writeAll(bytes, waitMs);
            m_written += bytes.substr(0, r.count);
            return r;
        }
        bool connected() const override { return m_inner->connected(); }
        void close() override { m_inner->close(); }

      private:
        std::unique_ptr<ByteStream> m_inner;
        std::string& m_written;
    };

    std::vector<std::string> m_frames = {kRequest};
    std::string m_response;
    ProcessTransResult m_result;
    test::LinkHarness m_harness;
    std::string m_written;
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

}  // namespace
}  // namespace velquin
