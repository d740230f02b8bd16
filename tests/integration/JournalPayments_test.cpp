// The journal's part in payments against the emulated terminal: registers sharing one
// journal, the ECRRefNum a recovery finds the payment by, and an end record that could not
// be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "journal/Journal.h"
#include "sim/EmulatedTerminal.h"
#include "support/FakeResolver.h"
#include "support/LinkFixtures.h"
#include "support/RefusingPort.h"

namespace velquin {
namespace {

using test::LinkFront;
using test::LinkKind;

constexpr const char* kJournal = "journal.jsonl";

// The payments' time-out (protocol ms, a tenth of that in real time here). It counts the
// journal's "sent" record, whose fsync may take a second on a busy disk.
constexpr const char* kTimeOut = "100000";

// A front of the link with the emulated terminal behind it.
struct Shop {
    explicit Shop(sim::EmulatorOptions options = {}) : emulator(options), front(LinkKind::Tcp) {
        emulator.attach(front.terminal(), sim::Wire::Stream);
    }
    CommSetting link() const {
        CommSetting s = front.setting(kTimeOut);
        s.setJournal(kJournal);
        return s;
    }
    sim::EmulatedTerminal emulator;  // outlives the front, which is stopped first
    LinkFront front;
};

// The journal's records by id and event: how many of each. The journal's own record (its
// tag) names no entry.
std::map<std::string, std::map<std::string, int>> recordsById() {
    std::map<std::string, std::map<std::string, int>> out;
    for (const std::string& line : test::readLines(kJournal)) {
        std::optional<JournalRecord> r = JournalRecord::parse(line);
        EXPECT_TRUE(r.has_value()) << line;
        if (r && r->get("event") != "journal") ++out[r->get("id")][r->get("event")];
    }
    return out;
}

class JournalPayments : public test::InTempDir {
  protected:
    static void SetUpTestSuite() { Clock::setSpeedUp(10); }
    static void TearDownTestSuite() { Clock::setSpeedUp(1); }
};

TEST_F(JournalPayments, ARegisterWhosePaymentsAreRefusedTakesNoIdOfAnother) {
    // Forked before any thread runs: the refusing register, until the pipe closes.
    int stop[2];
    ASSERT_EQ(pipe(stop), 0);
    const pid_t refuser = fork();
    ASSERT_GE(refuser, 0);
    if (refuser == 0) {
        close(stop[1]);
        test::RefusingPort nobody;
        CommSetting s;
        s.setCommType("TCP");
        s.setDestIP("127.0.0.1");
        s.setDestPort(std::to_string(nobody.port()));
        s.setTimeOut("0");  // TIMEOUT SET ERROR, after the id was reserved
        s.setJournal(kJournal);
        Velquin pos;
        pos.setCommSetting(s);
        pos.setPaymentRequest(test::creditSale("1"));
        pollfd done{.fd = stop[0], .events = POLLIN, .revents = 0};
        bool reserved = false;  // refused with an id in hand, at least once
        bool onlyRefused = true;
        while (poll(&done, 1, 0) == 0) {
            const ProcessTransResult& r = pos.ProcessTrans();
            // On a slow disk the other register may hold the lock past the wait for it.
            const bool lockedOut =
                r.Msg == "JOURNAL ERROR" && r.Detail.find("stayed locked") != std::string::npos;
            reserved = reserved || r.Msg == "TIMEOUT SET ERROR";
            onlyRefused = onlyRefused && (r.Msg == "TIMEOUT SET ERROR" || lockedOut);
        }
        _exit(onlyRefused && reserved ? 0 : 1);
    }
    close(stop[0]);

    constexpr int kSales = 40;
    std::vector<std::string> sold;
    {
        Shop shop;
        Velquin pos;
        pos.setCommSetting(shop.link());
        pos.setPaymentRequest(test::creditSale("1250"));
        for (int i = 0; i < kSales; ++i) {
            const ProcessTransResult& r = pos.ProcessTrans();
            EXPECT_EQ(r.Outcome, ProcessTransOutcome::Accepted) << r.Msg << " " << r.Detail;
            sold.push_back(r.ECRRefNum);
        }
    }
    close(stop[1]);
    int status = 0;
    ASSERT_EQ(waitpid(refuser, &status, 0), refuser);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Every entry is one of the sales, with its own sent and end records and nothing else:
    // the refused payments wrote nothing.
    const auto records = recordsById();
    EXPECT_EQ(records.size(), size_t{kSales});
    for (const auto& [id, events] : records) {
        SCOPED_TRACE(id);
        EXPECT_EQ(events, (std::map<std::string, int>{{"end", 1}, {"sent", 1}}));
    }
    CommSetting journalOnly;
    journalOnly.setJournal(kJournal);
    Velquin reader;
    reader.setCommSetting(journalOnly);
    EXPECT_TRUE(reader.PendingTransactions().empty());
    std::set<std::string> distinct(sold.begin(), sold.end());
    EXPECT_EQ(distinct.size(), sold.size());
}

// Appends a settled entry with journal id `id` to `path`: the next payment of the journal
// gets the id after it, whatever the clock says.
void appendSettledEntry(const std::string& path, const std::string& id, const std::string& ecr) {
    Journal journal(path);
    Journal::Session s;
    std::string error;
    ASSERT_TRUE(journal.open(s, error)) << error;
    for (const char* event : {"sent", "end"}) {
        JournalRecord r;
        r.set("id", id);
        r.set("event", event);
        r.set("time", Journal::now());
        if (std::string(event) == "sent") r.set("ecrRefNum", ecr);
        if (std::string(event) == "end") r.set("outcome", "Accepted");
        ASSERT_TRUE(s.append(r, error)) << error;
    }
}

// Two registers with journals of their own, selling to one terminal within the same second,
// get the same journal id; their ECRRefNums must still differ, or the terminal holds two
// records for the question of each and recovery can settle neither.
TEST_F(JournalPayments, RegistersWithJournalsOfTheirOwnNeverShareAnECRRefNum) {
    sim::EmulatorOptions options;
    options.faults.loseReply = 1;
    options.seed = 7;
    Shop shop(options);
    const std::vector<std::string> journals = {"a.jsonl", "b.jsonl"};
    // The same greatest id in both, as a clock that stands in one second gives.
    for (const std::string& path : journals) appendSettledEntry(path, "35010100000000", "R-0");

    std::vector<std::string> sold;
    for (const std::string& path : journals) {
        CommSetting s = shop.link();
        s.setJournal(path);
        Velquin pos;
        pos.setCommSetting(s);
        pos.setPaymentRequest(test::creditSale("1250"));
        const ProcessTransResult& r = pos.ProcessTrans();
        ASSERT_EQ(r.Outcome, ProcessTransOutcome::Unknown) << r.Msg << " " << r.Detail;
        // VQ, the journal's tag, the journal id: 20 characters.
        EXPECT_EQ(r.ECRRefNum.size(), 20u) << r.ECRRefNum;
        EXPECT_TRUE(r.ECRRefNum.ends_with("35010100000001")) << r.ECRRefNum;
        sold.push_back(r.ECRRefNum);
    }
    EXPECT_NE(sold[0], sold[1]);

    for (size_t i = 0; i < journals.size(); ++i) {
        SCOPED_TRACE(journals[i]);
        CommSetting s = shop.link();
        s.setJournal(journals[i]);
        Velquin pos;
        pos.setCommSetting(s);
        std::vector<RecoveryResult> resolved = pos.RecoverTransactions();
        ASSERT_EQ(resolved.size(), 1u);
        EXPECT_EQ(resolved[0].ECRRefNum, sold[i]);
        EXPECT_STREQ(resolutionName(resolved[0].Resolution), "Accepted") << resolved[0].Detail;

        // The next sale of the register, after a restart, keeps its journal's tag.
        pos.setPaymentRequest(test::creditSale("100"));
        const std::string next = pos.ProcessTrans().ECRRefNum;
        EXPECT_EQ(next.substr(0, 6), sold[i].substr(0, 6)) << next;
    }
}

// An entry written before ECRRefNums carried the journal's tag ("VQ" and the id) is found
// by the ECRRefNum its "sent" record names, as ever.
TEST_F(JournalPayments, AnEntryOfAnOlderVersionIsStillRecovered) {
    Shop shop;
    const std::string old = "VQ35010100000000";
    {
        Velquin pos;
        CommSetting s = shop.front.setting("10000");  // the sale at the terminal
        pos.setCommSetting(s);
        PaymentRequest sale = test::creditSale("100");
        sale.ECRRefNum = old;
        pos.setPaymentRequest(sale);
        ASSERT_EQ(pos.ProcessTrans().Outcome, ProcessTransOutcome::Accepted);
    }
    {
        // Its journal: the "sent" record of a register that died with the sale.
        Journal journal(kJournal);
        Journal::Session session;
        std::string error;
        ASSERT_TRUE(journal.open(session, error)) << error;
        JournalRecord r;
        for (const auto& [key, value] :
             std::vector<std::pair<std::string, std::string>>{{"id", old.substr(2)},
                                                              {"event", "sent"},
                                                              {"time", Journal::now()},
                                                              {"tender", "CREDIT"},
                                                              {"trans", "SALE"},
                                                              {"amount", "100"},
                                                              {"ecrRefNum", old}}) {
            r.set(key, value);
        }
        ASSERT_TRUE(session.append(r, error)) << error;
    }
    Velquin pos;
    pos.setCommSetting(shop.link());
    std::vector<RecoveryResult> resolved = pos.RecoverTransactions(old);
    ASSERT_EQ(resolved.size(), 1u);
    EXPECT_STREQ(resolutionName(resolved[0].Resolution), "Accepted") << resolved[0].Detail;
    EXPECT_TRUE(pos.AcknowledgeTransaction(old));
}

// Whenever the journal has an entry for a payment, the result names its ECRRefNum, so that
// the application can acknowledge it; a payment refused before its entry names none.
TEST_F(JournalPayments, EveryPaymentTheJournalHoldsReportsItsECRRefNum) {
    struct Case {
        const char* label;
        std::string callerECRRefNum;
        std::string timeout;
        bool journaled;
    };
    const Case cases[] = {
        {"a refused connection, the library's ECRRefNum", "", "10000", true},
        {"a refused connection, the caller's ECRRefNum", "R-1", "10000", true},
        {"refused before its entry (TIMEOUT SET ERROR)", "", "0", false},
    };
    test::RefusingPort nobody;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove(kJournal);
        CommSetting s;
        s.setCommType("TCP");
        s.setDestIP("127.0.0.1");
        s.setDestPort(std::to_string(nobody.port()));
        s.setTimeOut(c.timeout);
        s.setJournal(kJournal);
        Velquin pos;
        pos.setCommSetting(s);
        PaymentRequest sale = test::creditSale("1250");
        sale.ECRRefNum = c.callerECRRefNum;
        pos.setPaymentRequest(sale);
        const ProcessTransResult r = pos.ProcessTrans();
        EXPECT_EQ(r.Outcome, ProcessTransOutcome::NotDelivered) << r.Msg << " " << r.Detail;
        std::vector<UnacknowledgedTransaction> open = pos.UnacknowledgedTransactions();
        if (!c.journaled) {
            EXPECT_EQ(r.ECRRefNum, "");
            EXPECT_TRUE(open.empty());
            continue;
        }
        ASSERT_EQ(open.size(), 1u);
        EXPECT_EQ(open[0].Outcome, "NotDelivered");
        EXPECT_EQ(r.ECRRefNum, open[0].ECRRefNum);
        // The caller's own, or the library's.
        EXPECT_TRUE(r.ECRRefNum.starts_with(c.callerECRRefNum.empty() ? "VQ" : c.callerECRRefNum))
            << r.ECRRefNum;
        // What docs/recovery.md tells the application to do with a NotDelivered payment.
        std::string error;
        EXPECT_TRUE(pos.AcknowledgeTransaction(r.ECRRefNum, &error)) << error;
        EXPECT_TRUE(pos.UnacknowledgedTransactions().empty());
    }
}

TEST_F(JournalPayments, AnECRRefNumTheTerminalCouldNotGiveBackIsRefusedBeforeSending) {
    struct Case {
        const char* label;
        std::string ecrRefNum;
        bool sent;
    };
    const Case cases[] = {
        {"64 characters", std::string(64, '7'), true},
        {"Latin-1 text",
         "Stra\xc3\x9f"
         "e-\xc3\xbc",
         true},
        {"65 characters", std::string(65, '7'), false},
        {"8 MiB", std::string(8 << 20, '7'), false},
        {"bytes that are no UTF-8", "POS-\xff\xfe", false},
        {"a character Windows-1252 lacks", "POS-\xe2\x98\x83", false},
        {"a character that comes back as another", "POS-\xe2\x82\xac", false},
        {"a field separator",
         "POS\x1c"
         "1",
         false},
    };
    // Every reply is lost, so the sale can only be known again by its ECRRefNum.
    sim::EmulatorOptions options;
    options.faults.loseReply = 1;
    options.seed = 7;
    Shop shop(options);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove(kJournal);
        const size_t before = shop.emulator.shop().records().size();
        Velquin pos;
        pos.setCommSetting(shop.link());
        PaymentRequest sale = test::creditSale("1250");
        sale.ECRRefNum = c.ecrRefNum;
        pos.setPaymentRequest(sale);
        const ProcessTransResult& r = pos.ProcessTrans();
        const size_t after = shop.emulator.shop().records().size();
        if (c.sent) {
            EXPECT_EQ(r.Outcome, ProcessTransOutcome::Unknown) << r.Msg << " " << r.Detail;
            ASSERT_EQ(after, before + 1);
            // What recovery asks the terminal for, and finds, is what the caller gave.
            std::vector<RecoveryResult> found = pos.RecoverTransactions(c.ecrRefNum);
            ASSERT_EQ(found.size(), 1u);
            EXPECT_STREQ(resolutionName(found[0].Resolution), "Accepted") << found[0].Detail;
            EXPECT_EQ(found[0].ECRRefNum, c.ecrRefNum);
        } else {
            EXPECT_EQ(r.Outcome, ProcessTransOutcome::NotDelivered);
            EXPECT_EQ(r.Msg, "JOURNAL ERROR");
            EXPECT_NE(r.Detail.find("ECRRefNum"), std::string::npos) << r.Detail;
            EXPECT_EQ(after, before);
            EXPECT_EQ(test::readFile(kJournal), "");
        }
    }
}

TEST_F(JournalPayments, AnEndRecordThatCouldNotBeWrittenIsSaidInTheDetail) {
    Shop shop;
    Velquin pos;
    pos.setCommSetting(shop.link());
    pos.setPaymentRequest(test::creditSale("1250"));
    // The disk fills up while the terminal works: no file may grow past what it holds, so
    // the end record cannot be written (EFBIG, as ENOSPC would be on a full disk).
    rlimit unlimited{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    pos.setEventHandler([](const Event& e) {
        if (e.kind != EventKind::ReplyReceived) return;
        struct stat st {};
        ASSERT_EQ(stat(kJournal, &st), 0);
        rlimit full{};
        getrlimit(RLIMIT_FSIZE, &full);
        full.rlim_cur = static_cast<rlim_t>(st.st_size);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    });
    const ProcessTransResult r = pos.ProcessTrans();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &unlimited), 0);
    signal(SIGXFSZ, previous);

    EXPECT_EQ(r.Outcome, ProcessTransOutcome::Accepted);  // what the terminal said
    EXPECT_NE(r.Detail.find("end record was not written"), std::string::npos) << r.Detail;
    EXPECT_NE(r.Detail.find("pending"), std::string::npos) << r.Detail;
    std::vector<PendingTransaction> pending = pos.PendingTransactions();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].ECRRefNum, r.ECRRefNum);
}

TEST_F(JournalPayments, AResolvingNameHoldsNoOtherRegisterOfTheJournalUp) {
    // A register whose terminal is named, and the name server does not answer.
    CommSetting named;
    named.setCommType("TCP");
    named.setDestIP("a..b");
    named.setDestPort("1");
    named.setTimeOut("600000");
    named.setJournal(kJournal);
    {
        test::FakeResolver resolver(/*hang=*/true);
        Velquin waiting;
        waiting.setCommSetting(named);
        waiting.setPaymentRequest(test::creditSale("1"));
        ProcessTransResult waited;
        std::thread cashier([&] { waited = waiting.ProcessTrans(); });
        EXPECT_TRUE(resolver.waitRunning());
        {
            // Had the resolution run under the journal's lock, this sale would wait for it
            // and fail with "stayed locked by another process".
            Shop shop;
            Velquin pos;
            pos.setCommSetting(shop.link());
            pos.setPaymentRequest(test::creditSale("1250"));
            const ProcessTransResult& r = pos.ProcessTrans();
            EXPECT_EQ(r.Outcome, ProcessTransOutcome::Accepted) << r.Msg << " " << r.Detail;
        }
        EXPECT_TRUE(resolver.running());  // the sale was made while the name resolved
        waiting.CancelTrans();
        cashier.join();
        EXPECT_TRUE(resolver.running());  // the cancel, not the resolver, ended the wait
        EXPECT_EQ(waited.Msg, "TRANSACTION CANCELLED");
        EXPECT_EQ(waited.Outcome, ProcessTransOutcome::NotDelivered);
    }
    {
        test::FakeResolver resolver;  // the name does not resolve
        Velquin refused;
        refused.setCommSetting(named);
        refused.setPaymentRequest(test::creditSale("1"));
        const ProcessTransResult& r = refused.ProcessTrans();
        EXPECT_EQ(r.Msg, "Name or service not known");
        EXPECT_EQ(r.Outcome, ProcessTransOutcome::NotDelivered);
    }
    // Only the sale is journaled: nothing was sent for the others.
    const auto records = recordsById();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.begin()->second, (std::map<std::string, int>{{"end", 1}, {"sent", 1}}));
}

}  // namespace
}  // namespace velquin
