// One transaction per Velquin object: a second ProcessTrans while one runs (a double-clicked
// Pay button on another thread, or an event handler calling back) is refused at once and
// sends nothing; the running sale goes on with its own result, and the object's other calls
// are refused or wait for it to end, never act under it. Also runs under ThreadSanitizer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "sim/EmulatedTerminal.h"
#include "support/LinkFixtures.h"
#include "velquin/velquin.h"

namespace velquin {
namespace {

using namespace std::chrono_literals;
using test::kBound;
using test::LinkFront;
using test::LinkKind;
using ::testing::HasSubstr;

constexpr char kInProgress[] = "TRANSACTION IN PROGRESS";

class OneTransaction : public test::InTempDir {
  protected:
    // Real time: the emulated terminal's card wait is real, and only events are waited on.
    static void SetUpTestSuite() { Clock::setSpeedUp(1); }
};

// A sale held in the emulated terminal's card wait (status reports every 100 ms, the card
// never comes) until the test cancels it.
struct HeldSale {
    HeldSale() : emulator(options()), front(LinkKind::Tcp) {
        emulator.attach(front.terminal(), sim::Wire::Stream);
        pos.setCommSetting(front.setting("20000"));
        pos.setPaymentRequest(test::creditSale("1250"));
        pos.setEventHandler([this](const Event& e) {
            if (e.kind == EventKind::StatusReport && !waiting.exchange(true))
                inCardWait.set_value();
        });
    }
    static sim::EmulatorOptions options() {
        sim::EmulatorOptions o;
        o.cardDelay = 60s;
        o.statusInterval = 100ms;
        return o;
    }
    // Starts the sale on a thread of its own; true once the terminal waits for the card.
    bool start() {
        running = std::async(std::launch::async, [this] { return &pos.ProcessTrans(); });
        return inCardWait.get_future().wait_for(kBound) == std::future_status::ready;
    }
    // Cancels it; its result, nullptr when it did not end within the bound.
    const ProcessTransResult* finish() {
        pos.CancelTrans();
        if (running.wait_for(kBound) != std::future_status::ready) return nullptr;
        return running.get();
    }

    sim::EmulatedTerminal emulator;  // outlives the front, which is stopped first
    LinkFront front;
    Velquin pos;
    std::atomic<bool> waiting{false};
    std::promise<void> inCardWait;
    std::future<const ProcessTransResult*> running;
};

TEST_F(OneTransaction, ASecondCallWhileASaleRunsIsRefusedAndTheSaleKeepsItsOwnResult) {
    HeldSale sale;
    ASSERT_TRUE(sale.start()) << "the terminal never waited for the card";
    Velquin& pos = sale.pos;

    const ProcessTransResult& second = pos.ProcessTrans();
    EXPECT_EQ(second.Code, ProcessTransResultCode::ERROR);
    EXPECT_EQ(second.Msg, kInProgress);
    EXPECT_EQ(second.Outcome, ProcessTransOutcome::NotDelivered);
    EXPECT_EQ(second.Detail, "payment SALE is running; this call sent nothing");
    EXPECT_EQ(second.ECRRefNum, "");

    // The rest of the object while the sale runs: the responses being filled are not
    // handed out, the journal calls are refused, the setters wait for the end.
    EXPECT_EQ(pos.getPaymentResponse(), nullptr);
    for (bool recover : {false, true}) {
        std::string error;
        const bool none = recover ? pos.RecoverTransactions("", &error).empty()
                                  : pos.PendingTransactions(&error).empty();
        EXPECT_TRUE(none);
        EXPECT_THAT(error, HasSubstr(std::string(kInProgress) + ": payment SALE is running"));
    }
    CommSetting later = sale.front.setting("15000");
    pos.setCommSetting(later);
    pos.setManageRequest(test::getVar());
    EXPECT_EQ(pos.getCommSetting().getTimeOut(), "20000") << "a setting changed under the sale";

    const ProcessTransResult* first = sale.finish();
    ASSERT_NE(first, nullptr) << "the sale did not end after its cancel";
    EXPECT_NE(first, &second);
    EXPECT_EQ(first->Code, ProcessTransResultCode::OK) << first->Msg;
    EXPECT_EQ(first->Outcome, ProcessTransOutcome::Refused);  // ABORTED by the cancel
    ASSERT_NE(pos.getPaymentResponse(), nullptr);
    EXPECT_EQ(second.Msg, kInProgress) << "the refusal was overwritten";
    EXPECT_EQ(sale.front.terminal().requestCount(), 1u) << "the refused call sent a request";
    EXPECT_TRUE(sale.emulator.shop().records().empty()) << "the terminal charged a card";

    // What was set meanwhile is what the next transaction uses.
    EXPECT_EQ(pos.getCommSetting().getTimeOut(), "15000");
    const ProcessTransResult& next = pos.ProcessTrans();
    EXPECT_EQ(next.Msg, "SUCC") << next.Detail;
    EXPECT_NE(pos.getManageResponse(), nullptr);
    EXPECT_EQ(sale.front.terminal().requestCount(), 2u);
}

TEST_F(OneTransaction, CallsFromManyThreadsAtOnceLetExactlyOneSaleThrough) {
    HeldSale sale;
    ASSERT_TRUE(sale.start());
    std::vector<std::future<std::string>> others;
    for (int i = 0; i < 4; ++i) {
        others.push_back(std::async(std::launch::async, [&sale] {
            const ProcessTransResult& r = sale.pos.ProcessTrans();
            return r.Msg + " / " + r.Detail;
        }));
    }
    for (auto& other : others) {
        ASSERT_EQ(other.wait_for(kBound), std::future_status::ready);
        EXPECT_EQ(other.get(),
                  std::string(kInProgress) + " / payment SALE is running; this call sent nothing");
    }
    ASSERT_NE(sale.finish(), nullptr);
    EXPECT_EQ(sale.front.terminal().requestCount(), 1u);
}

TEST_F(OneTransaction, AnEventHandlerCallingBackIsRefusedAndItsChangesComeAfter) {
    LinkFront front(LinkKind::Tcp);
    front.terminal().addScript(front.exchange());
    front.terminal().addScript(front.exchange());
    Velquin pos;
    pos.setCommSetting(front.setting());
    pos.setPaymentRequest(test::creditSale());
    std::vector<std::string> inner;
    bool responseAtTheEnd = false;
    int laterEvents = 0;
    pos.setEventHandler([&](const Event& e) {
        if (e.kind == EventKind::Connecting) {
            const ProcessTransResult& r = pos.ProcessTrans();
            inner.push_back(r.Msg + " / " + r.Detail);
            pos.setEventHandler([&](const Event&) { ++laterEvents; });
        }
        // The handler runs on the transaction's own thread: it sees the response.
        if (e.kind == EventKind::Finished) responseAtTheEnd = pos.getPaymentResponse() != nullptr;
    });

    const ProcessTransResult& result = pos.ProcessTrans();
    EXPECT_EQ(result.Msg, "SUCC") << result.Detail;
    EXPECT_EQ(inner,
              std::vector<std::string>{std::string(kInProgress) +
                                       " / payment SALE is running; this call sent nothing"});
    EXPECT_TRUE(responseAtTheEnd);
    EXPECT_EQ(laterEvents, 0) << "the handler was replaced while it ran";
    EXPECT_EQ(front.terminal().requestCount(), 1u);

    EXPECT_EQ(pos.ProcessTrans().Msg, "SUCC");
    EXPECT_GT(laterEvents, 0);
}

}  // namespace
}  // namespace velquin
