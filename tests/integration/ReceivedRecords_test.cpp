// Whatever a link logs as received is one whole unit, however it was read: a terminal that
// sends a long reply without waiting for the ACK, or hides a reply behind about 1 KiB of
// noise, must not get a card number into the log piece by piece past the masker. Each case
// runs on every link.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "sim/HttpSteps.h"
#include "sim/Protocol.h"
#include "sim/Script.h"
#include "support/LinkFixtures.h"
#include "support/TempDir.h"
#include "velquin/velquin.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using sim::Step;
using test::LinkFront;
using test::LinkKind;

// The ACK wait and the window after a reply pass faster; the simulator keeps real time.
constexpr double kSpeedUp = 10;

// Luhn-valid card numbers: the reply's account, its new account and the original one.
const std::string kPan = "4111111111111111";
const std::string kNewPan = "5500005555555559";
const std::string kOrigPan = "4012888888881881";
const std::string kExpiry = "1229";

// A sale reply of more than 1 KiB whose card data lies past the first KiB.
std::string longReplyBody() {
    const std::string account = sim::join({kPan, "0", kExpiry, "", "", kNewPan, "01"}, sim::kUs);
    return sim::join({"T01", "1.40", "000000", "OK " + std::string(1200, 'x'), "000000", "01",
                      "100", account, "1", "", "", "", "ORIGPAN=" + kOrigPan},
                     sim::kFs);
}

// About 1 KiB of line noise without any control byte.
std::string noise() {
    std::string out;
    while (out.size() < 1030) out += "noise-";
    return out;
}

struct Case {
    const char* label;
    sim::Script bytes;  // the terminal on TCP, serial and TLS
    sim::Script http;   // the terminal on HTTP and HTTPS
};

std::vector<Case> cases() {
    const std::string body = longReplyBody();
    const std::string frame = sim::replyFrame(body);
    return {
        {"a long reply before the ACK",
         {Step::bytes(frame), Step::ack(), Step::replyUntilAck(sim::fixedBody(body)), Step::eot()},
         {sim::httpReply(body, sim::httpSplitAt({100, 1100, 1500}))}},
        {"a long reply behind noise before the ACK",
         {Step::bytes(noise() + frame), Step::ack(), Step::replyUntilAck(sim::fixedBody(body)),
          Step::eot()},
         // HTTP has no ACK and logs the body of a whole response: here one read in pieces.
         {sim::httpReply(body, sim::httpSplitAt({90, 300, 1000, 1050, 1300}))}},
        {"a long reply behind noise after the ACK",
         {Step::ack(), Step::bytes(noise() + frame), Step::waitAck(), Step::eot()},
         {sim::httpReply(body, sim::httpWithoutLength())}},
    };
}

class ReceivedRecords : public test::InTempDir {
  protected:
    static void SetUpTestSuite() { Clock::setSpeedUp(kSpeedUp); }
};

TEST_F(ReceivedRecords, NoCardNumberReachesTheLogInPieces) {
    for (LinkKind kind : test::allLinks()) {
        SCOPED_TRACE(test::linkName(kind));
        {
            LinkFront front(kind);
            for (const Case& c : cases()) {
                SCOPED_TRACE(c.label);
                front.terminal().addScript(test::isHttp(kind) ? c.http : c.bytes);
                Velquin pos;
                pos.setCommSetting(front.setting("20000"));
                pos.setPaymentRequest(test::creditSale());
                const ProcessTransResult& result = pos.ProcessTrans();
                EXPECT_NE(result.Msg, "") << test::codeName(result.Code);
            }
        }

        const std::vector<fs::path> logs = test::logFilesBelow(dir());
        ASSERT_FALSE(logs.empty());
        size_t maskedReplies = 0, received = 0;
        for (const fs::path& file : logs) {
            for (const std::string& line : test::readLines(file)) {
                for (const std::string& pan : {kPan, kNewPan, kOrigPan}) {
                    EXPECT_EQ(line.find(pan.substr(0, 12)), std::string::npos)
                        << "card number " << pan << " in " << line.substr(0, 300);
                }
                EXPECT_EQ(line.find("[1f]" + kExpiry + "[1f]"), std::string::npos)
                    << "expiry date in " << line.substr(0, 300);
                received += line.find("Receive Message =") != std::string::npos;
                // The reply was logged (so the search is not vacuous), masked.
                maskedReplies += line.find("Receive Message =") != std::string::npos &&
                                 line.find("************1111") != std::string::npos;
            }
        }
        EXPECT_GE(maskedReplies, 1u);
        // A few records per exchange, not a record per byte or per KiB.
        EXPECT_LE(received, 8u * cases().size());
        for (const fs::path& file : logs) fs::remove(file);
    }
}

}  // namespace
}  // namespace velquin
