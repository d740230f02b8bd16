// A customer slow with the card, over every link: the terminal sends a status report every
// half second while it waits, and however long the wait, the sale the terminal approves
// is reported approved. (Card waits of 10 to 60 s are ordinary at a till.)
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/Clock.h"
#include "sim/EmulatedTerminal.h"
#include "support/LinkFixtures.h"

namespace velquin {
namespace {

using namespace std::chrono_literals;
using test::LinkFront;
using test::LinkKind;

// Protocol time runs this much faster than the emulated terminal's, whose card wait and
// report interval are scaled down by it: the library sees waits of protocol seconds with a
// report every 500 protocol ms, in a fraction of the real time.
constexpr int kSpeedUp = 100;

class CardWait : public test::InTempDir {
  protected:
    static void SetUpTestSuite() { Clock::setSpeedUp(kSpeedUp); }
};

TEST_F(CardWait, ASaleApprovedAfterALongCardWaitIsReportedApproved) {
    for (LinkKind kind : test::allLinks()) {
        for (std::chrono::milliseconds wait : {6000ms, 30000ms}) {
            sim::EmulatorOptions options;
            options.cardDelay = wait / kSpeedUp;
            options.statusInterval = 500ms / kSpeedUp;
            sim::EmulatedTerminal emulator(options);
            LinkFront front(kind);
            emulator.attach(front.terminal(), test::wireOf(kind));
            SCOPED_TRACE(std::string(front.name()) + ", card wait " + std::to_string(wait.count()) +
                         " ms");

            Velquin pos;
            int reports = 0;
            pos.setEventHandler([&reports](const Event& e) {
                if (e.kind == EventKind::StatusReport) ++reports;
            });
            pos.setCommSetting(front.setting("120000"));
            pos.setPaymentRequest(test::creditSale());
            const ProcessTransResult& r = pos.ProcessTrans();
            ASSERT_EQ(r.Code, ProcessTransResultCode::OK) << r.Msg << " " << r.Detail;
            EXPECT_EQ(r.Msg, "SUCC");
            EXPECT_EQ(r.Outcome, ProcessTransOutcome::Accepted);
            ASSERT_NE(pos.getPaymentResponse(), nullptr);
            EXPECT_EQ(pos.getPaymentResponse()->ResultCode.value_or(""), "000000");
            // More reports than the receive cycles a frame has: none of them counted as one.
            EXPECT_GT(reports, 6);
            EXPECT_EQ(front.recorder().cancelCount(), 0u);
            front.stop();
        }
    }
}

}  // namespace
}  // namespace velquin
