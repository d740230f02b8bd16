// A cancel at any moment of ProcessTrans counts. Asked before the request went out (while
// the link is set up: connect, TLS handshake, opening the port), it ends the call at once
// with nothing sent, so no sale is charged behind the register's back; asked after, the
// cancel frame goes out (CancelAtDeadline_test.cpp, the links' own tests).
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "core/Clock.h"
#include "sim/EmulatedTerminal.h"
#include "support/HangingPort.h"
#include "support/HeldConnection.h"
#include "support/LinkFixtures.h"

namespace velquin {
namespace {

using namespace std::chrono_literals;
using test::LinkFront;
using test::LinkKind;

// How long a cancelled call may take before the test gives up on it and ends it by other
// means; reached only when the cancel is ignored.
constexpr auto kPromptly = 10s;

// What a cancel before sending leaves: no reply, nothing delivered, and the reason.
void expectCancelledUnsent(const Velquin& pos, const ProcessTransResult& r) {
    EXPECT_EQ(r.Code, ProcessTransResultCode::ERROR);
    EXPECT_EQ(r.Msg, "TRANSACTION CANCELLED") << r.Detail;
    EXPECT_EQ(r.Outcome, ProcessTransOutcome::NotDelivered);
    EXPECT_NE(r.Detail.find("nothing was sent"), std::string::npos) << r.Detail;
    EXPECT_EQ(pos.getPaymentResponse(), nullptr);
}

class CancelBeforeSending : public test::InTempDir {
  protected:
    // Real time: the handshakes here must end well inside their deadlines.
    static void SetUpTestSuite() { Clock::setSpeedUp(1); }
};

TEST_F(CancelBeforeSending, ACancelWhileTheLinkIsSetUpSendsNothingOnEveryLink) {
    for (LinkKind kind : test::allLinks()) {
        sim::EmulatedTerminal emulator;
        LinkFront front(kind);
        emulator.attach(front.terminal(), test::wireOf(kind));
        SCOPED_TRACE(front.name());

        Velquin pos;
        // The cashier cancels as the register starts to reach the terminal.
        pos.setEventHandler([&pos](const Event& e) {
            if (e.kind == EventKind::Connecting) pos.CancelTrans();
        });
        pos.setCommSetting(front.setting("20000"));
        pos.setPaymentRequest(test::creditSale());
        expectCancelledUnsent(pos, pos.ProcessTrans());
        EXPECT_TRUE(front.recorder().requests().empty());
        EXPECT_EQ(front.recorder().cancelCount(), 0u);
        EXPECT_TRUE(emulator.shop().records().empty());  // nothing charged

        // The cancel was that transaction's: the next one runs.
        pos.setEventHandler({});
        const ProcessTransResult& next = pos.ProcessTrans();
        EXPECT_EQ(next.Outcome, ProcessTransOutcome::Accepted) << next.Msg << " " << next.Detail;
        EXPECT_EQ(emulator.shop().records().size(), 1u);
        front.stop();
    }
}

TEST_F(CancelBeforeSending, ACancelWhileTheConnectHangsEndsTheCallAtOnce) {
    test::HangingPort hanging;
    for (const char* type : {"TCP", "SSL", "HTTP", "HTTPS"}) {
        SCOPED_TRACE(type);
        CommSetting link;
        link.setCommType(type);
        link.setDestIP("127.0.0.1");
        link.setDestPort(std::to_string(hanging.port()));
        link.setTimeOut("5000");  // ignoring the cancel, the call would end here
        Velquin pos;
        pos.setEventHandler([&pos](const Event& e) {
            if (e.kind == EventKind::Connecting) pos.CancelTrans();
        });
        pos.setCommSetting(link);
        pos.setPaymentRequest(test::creditSale());
        expectCancelledUnsent(pos, pos.ProcessTrans());
    }
}

// A terminal behind a link that is slow to set up the TLS session: the handshake hangs
// until the test lets it go on (relayed to the terminal) or ends it.
TEST_F(CancelBeforeSending, ACancelDuringASlowTlsHandshakeIsNotForgottenWhenItCompletes) {
    for (LinkKind kind : {LinkKind::Tls, LinkKind::Https}) {
        for (bool slow : {false, true}) {
            sim::EmulatedTerminal emulator;
            LinkFront front(kind);
            emulator.attach(front.terminal(), test::wireOf(kind));
            SCOPED_TRACE(std::string(front.name()) +
                         (slow ? ", slow handshake" : ", handshake never answered"));
            test::HeldConnection held;
            CommSetting link = front.setting("600000");
            const auto terminalPort = static_cast<uint16_t>(std::stoi(link.getDestPort()));
            link.setDestPort(std::to_string(held.port()));

            Velquin pos;
            pos.setCommSetting(link);
            pos.setPaymentRequest(test::creditSale());
            std::promise<void> ended;
            std::thread cashier([&, done = ended.get_future()] {
                if (!held.waitHeard()) return;  // the client's hello is in: the handshake runs
                pos.CancelTrans();
                if (slow) held.release(terminalPort);
                // A call that ignores the cancel is ended by closing its connection: then
                // the result says so instead of the test hanging for the time-out.
                if (done.wait_for(kPromptly) != std::future_status::ready) held.release();
            });
            const ProcessTransResult& r = pos.ProcessTrans();
            ended.set_value();
            cashier.join();
            expectCancelledUnsent(pos, r);
            EXPECT_TRUE(front.recorder().requests().empty());
            EXPECT_TRUE(emulator.shop().records().empty());  // nothing charged
            front.stop();
        }
    }
}

}  // namespace
}  // namespace velquin
