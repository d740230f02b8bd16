// pending and recover from the shell: a velquin-cli killed with kill -9 while the terminal
// waits for the card leaves a pending journal entry, and the next velquin-cli settles it
// with what the terminal did.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/EmulatedTerminal.h"
#include "sim/SerialFront.h"
#include "sim/TcpServer.h"
#include "sim/Terminal.h"
#include "support/CliChild.h"
#include "support/TempDir.h"

namespace velquin::cli {
namespace {

using namespace std::chrono_literals;
using test::Child;

// Each test runs velquin-cli as child processes against an emulated terminal inside the test
// process, reached over TCP or a serial front. One child loses its sale by being killed or by a
// lost reply, and later ones list and settle it, so the journal file is what carries the entry
// from one to the next. The emulator's shop records tell what the terminal really booked, and the
// output of the children is compared with them. The tests wait for the terminal to reach a known
// point before they kill a child or read the records, and kBound limits those waits.
constexpr auto kBound = std::chrono::seconds(30);

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class CliRecovery : public test::InTempDir {
  protected:
    // The emulator is attached to the terminal before the server is created, so no client can
    // connect to a terminal without behaviour. Has to run before withLink, which asks the server
    // for its port.
    void start(sim::EmulatorOptions options) {
        emulator = std::make_unique<sim::EmulatedTerminal>(options);
        emulator->attach(terminal, sim::Wire::Stream);
        server = std::make_unique<sim::TcpServer>(terminal);
    }
    // The serial counterpart of start. Setting serial is also what makes withLink choose the UART
    // options.
    void startSerial(sim::EmulatorOptions options) {
        emulator = std::make_unique<sim::EmulatedTerminal>(options);
        emulator->attach(terminal, sim::Wire::Serial);
        serial = std::make_unique<sim::SerialFront>(terminal);
    }
    void TearDown() override {
        // A test starts one of the two fronts, so the other pointer is null. Both are stopped
        // before the base class tears down its part of the fixture.
        if (server) server->stop();
        if (serial) serial->stop();
        InTempDir::TearDown();
    }
    // Needs start or startSerial first, because the device path or the port comes from the running
    // front.
    std::vector<std::string> withLink(std::vector<std::string> args) const {
        std::vector<std::string> link = {"--comm", "UART", "--serial"};
        if (serial) {
            link.push_back(serial->devicePath());
        } else {
            // Replaces the whole prefilled UART list, including the --serial that has no value
            // yet.
            link = {"--comm", "TCP", "--ip", "127.0.0.1", "--port", std::to_string(server->port())};
        }
        // The journal name is the same for each child of a test, so pending and recover find the
        // entry that the sale left behind.
        for (const char* extra : {"--timeout", "60000", "--journal", "journal.jsonl"}) {
            link.push_back(extra);
        }
        // The link options go behind the caller's words, which keeps the command name in first
        // place.
        args.insert(args.end(), link.begin(), link.end());
        return args;
    }
    bool waitForNote(const std::string& part) const {
        // The predicate searches the event list from its beginning, so a note recorded before this
        // call counts too, as long as it is in the list.
        return terminal.recorder().waitFor(
            [&](const std::vector<sim::Event>& events) {
                for (const sim::Event& e : events) {
                    // Other kinds of event are skipped, so the same words in another kind of event
                    // do not end the wait.
                    if (e.kind == sim::Event::Kind::Note && contains(e.bytes, part)) return true;
                }
                return false;
            },
            kBound);
    }

    // Declared first and so destroyed last: the emulator and both fronts are given this object and
    // must be gone before it.
    sim::Terminal terminal;
    std::unique_ptr<sim::EmulatedTerminal> emulator;
    std::unique_ptr<sim::TcpServer> server;
    std::unique_ptr<sim::SerialFront> serial;
};

TEST_F(CliRecovery, AProcessKilledDuringTheCardWaitIsRecoveredByTheNextOne) {
    sim::EmulatorOptions options;
    options.cardDelay = 20s;  // far longer than the test: only the kill ends the wait
    start(options);

    Child sale(withLink({"payment", "--tender", "CREDIT", "--trans", "SALE", "--amount", "700"}));
    ASSERT_TRUE(terminal.recorder().waitForRequests(1, kBound));
    sale.killHard();
    ASSERT_EQ(sale.wait(), std::optional<int>(128 + SIGKILL));
    // The terminal goes on without the register, as a real one does: the customer paid.
    ASSERT_TRUE(waitForNote("the link ended during the card wait"));
    ASSERT_EQ(emulator->shop().records().size(), 1u);
    const std::string ecr = emulator->shop().records()[0].ecrRefNum;
    ASSERT_EQ(ecr.rfind("VQ", 0), 0u) << ecr;

    Child pending(withLink({"pending", "--json"}));
    EXPECT_EQ(pending.wait(), std::optional<int>(4)) << pending.err();
    EXPECT_TRUE(contains(pending.out(), "\"ECRRefNum\":\"" + ecr + "\"")) << pending.out();
    EXPECT_TRUE(contains(pending.out(), "\"State\":\"sent\"")) << pending.out();
    EXPECT_TRUE(contains(pending.out(), "\"Amount\":\"700\"")) << pending.out();

    Child recover(withLink({"recover", "--all", "--json"}));
    EXPECT_EQ(recover.wait(), std::optional<int>(0)) << recover.err();
    const std::string out = recover.out();
    EXPECT_TRUE(out.starts_with("[{") && out.ends_with("}]\n")) << out;
    EXPECT_TRUE(contains(out, "\"ECRRefNum\":\"" + ecr + "\",\"Resolution\":\"Accepted\"")) << out;
    EXPECT_TRUE(contains(out, "\"RefNum\":\"" + emulator->shop().records()[0].refNum + "\""))
        << out;
    EXPECT_TRUE(contains(out, "\"ApprovedAmount\":\"700\"")) << out;

    Child after(withLink({"pending"}));
    EXPECT_EQ(after.wait(), std::optional<int>(0));
    EXPECT_EQ(after.out(), "");

    // Settled but not booked: listed with its outcome until the application acknowledges it.
    Child unbooked(withLink({"pending", "--unacknowledged", "--json"}));
    EXPECT_EQ(unbooked.wait(), std::optional<int>(0)) << unbooked.err();
    EXPECT_TRUE(contains(unbooked.out(), "\"ECRRefNum\":\"" + ecr + "\"")) << unbooked.out();
    EXPECT_TRUE(contains(unbooked.out(), "\"State\":\"resolved\"")) << unbooked.out();
    EXPECT_TRUE(contains(unbooked.out(), "\"Outcome\":\"Accepted\",\"ResultCode\":\"000000\""))
        << unbooked.out();
    Child ack(withLink({"acknowledge", ecr}));
    EXPECT_EQ(ack.wait(), std::optional<int>(0)) << ack.err();
    Child booked(withLink({"pending", "--unacknowledged", "--json"}));
    EXPECT_EQ(booked.wait(), std::optional<int>(0)) << booked.err();
    EXPECT_EQ(booked.out(), "[]\n");
    Child unknown(withLink({"acknowledge", "--id", "42"}));
    EXPECT_EQ(unknown.wait(), std::optional<int>(2));
    EXPECT_TRUE(contains(unknown.err(), "no journal entry with the id or ECRRefNum 42"))
        << unknown.err();
}

// A serial line does not end with the process: the terminal completes the sale, sends its
// status reports and reply to nobody and waits for the ACK of that reply. Once it has given
// that up, what it left on the line is not read as anybody's answer: the next process
// settles the sale, and the payment after it is the terminal's answer to that payment.
TEST_F(CliRecovery, OverSerialAProcessKilledDuringTheCardWaitIsRecoveredByTheNextOne) {
    sim::EmulatorOptions options;
    // The delays are short because here the terminal must get through the whole sale within
    // kBound. With a status interval of 100 ms, status reports fall inside the 300 ms card wait.
    options.cardDelay = 300ms;
    options.statusInterval = 100ms;
    options.replyAckWait = 300ms;
    startSerial(options);

    Child sale(withLink({"payment", "--tender", "CREDIT", "--trans", "SALE", "--amount", "700"}));
    ASSERT_TRUE(terminal.recorder().waitForRequests(1, kBound));
    sale.killHard();
    ASSERT_EQ(sale.wait(), std::optional<int>(128 + SIGKILL));
    // Until this note the terminal is still busy with the reply to the killed process, and a new
    // child would meet it in the middle of that exchange.
    ASSERT_TRUE(waitForNote("wait for ACK of the reply timed out"));
    ASSERT_EQ(emulator->shop().records().size(), 1u);
    // A copy, since the second payment below adds another record to the shop.
    const sim::Shop::Record paid = emulator->shop().records()[0];

    Child recover(withLink({"recover", "--all", "--json"}));
    EXPECT_EQ(recover.wait(), std::optional<int>(0)) << recover.out() << recover.err();
    EXPECT_TRUE(contains(recover.out(),
                         "\"ECRRefNum\":\"" + paid.ecrRefNum + "\",\"Resolution\":\"Accepted\""))
        << recover.out();
    EXPECT_TRUE(contains(recover.out(), "\"RefNum\":\"" + paid.refNum + "\"")) << recover.out();

    Child next(withLink({"payment", "--tender", "CREDIT", "--trans", "SALE", "--amount", "900"}));
    EXPECT_EQ(next.wait(), std::optional<int>(0)) << next.out() << next.err();
    EXPECT_TRUE(contains(next.out(), "Outcome: Accepted\n")) << next.out();
    ASSERT_EQ(emulator->shop().records().size(), 2u);
    // The reference must be that of the second record, so a leftover reply to the first sale,
    // taken for the answer to this one, would fail here.
    EXPECT_TRUE(contains(next.out(), emulator->shop().records()[1].refNum)) << next.out();

    Child after(withLink({"pending"}));
    EXPECT_EQ(after.wait(), std::optional<int>(0));
    EXPECT_EQ(after.out(), "");
}

// The same with the emulated terminal's own waits (10 s for the ACK of each reply, a status
// report every 500 ms) and a card wait that is still running when the next process asks:
// the first recover settles the sale, without waiting out the terminal's ACK waits and
// without leaving questions behind that would be answered later.
TEST_F(CliRecovery, OverSerialTheFirstRecoveryAfterACrashSettlesTheSale) {
    sim::EmulatorOptions options;
    options.cardDelay = 1s;
    startSerial(options);

    Child sale(withLink({"payment", "--tender", "CREDIT", "--trans", "SALE", "--amount", "700"}));
    ASSERT_TRUE(terminal.recorder().waitForRequests(1, kBound));
    sale.killHard();
    ASSERT_EQ(sale.wait(), std::optional<int>(128 + SIGKILL));

    const auto start = std::chrono::steady_clock::now();
    Child recover(withLink({"recover", "--all", "--json"}));
    EXPECT_EQ(recover.wait(), std::optional<int>(0)) << recover.out() << recover.err();
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(emulator->shop().records().size(), 1u);
    const sim::Shop::Record paid = emulator->shop().records()[0];
    EXPECT_TRUE(contains(recover.out(),
                         "\"ECRRefNum\":\"" + paid.ecrRefNum + "\",\"Resolution\":\"Accepted\""))
        << recover.out();
    std::printf("recovery after the crash took %lld ms\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));

    Child next(withLink({"payment", "--tender", "CREDIT", "--trans", "SALE", "--amount", "900"}));
    EXPECT_EQ(next.wait(), std::optional<int>(0)) << next.out() << next.err();
    EXPECT_EQ(emulator->shop().records().size(), 2u);
}

TEST_F(CliRecovery, ALostReplyExitsWithFourAndIsRecoveredByItsECRRefNum) {
    sim::EmulatorOptions options;
    options.faults.loseReply = 1;
    options.seed = 1;
    start(options);
    Child sale(withLink({"payment", "--tender", "CREDIT", "--trans", "SALE", "--amount", "300",
                         "--set", "ECRRefNum=POS-1"}));
    EXPECT_EQ(sale.wait(), std::optional<int>(4)) << sale.out();
    EXPECT_TRUE(contains(sale.out(), "Outcome: Unknown\n")) << sale.out();
    EXPECT_TRUE(contains(sale.out(), "ECRRefNum: POS-1\n")) << sale.out();

    Child recover(withLink({"recover", "POS-1"}));
    EXPECT_EQ(recover.wait(), std::optional<int>(0)) << recover.err();
    EXPECT_TRUE(contains(recover.out(), "ECRRefNum=POS-1 Resolution=Accepted")) << recover.out();

    // Asked again while the terminal is down: settled is final, nothing is re-opened.
    server->stop();
    Child again(withLink({"recover", "POS-1"}));
    EXPECT_EQ(again.wait(), std::optional<int>(0)) << again.err();
    EXPECT_TRUE(contains(again.out(), "ECRRefNum=POS-1 Resolution=Accepted")) << again.out();
    EXPECT_TRUE(contains(again.out(), "already settled")) << again.out();
    Child pending(withLink({"pending"}));
    EXPECT_EQ(pending.wait(), std::optional<int>(0)) << pending.out();
    EXPECT_EQ(pending.out(), "");

    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"recover"}, {"recover", "--all", "POS-1"}}) {
        Child refused(withLink(bad));
        EXPECT_EQ(refused.wait(), std::optional<int>(2));
        EXPECT_TRUE(contains(refused.err(), "recover needs one of")) << refused.err();
    }
}

}  // namespace
}  // namespace velquin::cli
