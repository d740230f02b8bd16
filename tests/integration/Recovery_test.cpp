// Payments whose outcome nobody knows, end to end against the emulated terminal: the
// journal lists them, the terminal's local detail report settles them, and every answer a
// terminal may give to that report is read the safe way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "journal/Journal.h"
#include "sim/EmulatedTerminal.h"
#include "sim/Protocol.h"
#include "support/LinkFixtures.h"

namespace velquin {
namespace {

using namespace std::chrono_literals;
using sim::Step;
using test::LinkFront;
using test::LinkKind;

const std::string FS = "\x1c";
const std::string US = "\x1f";
// A relative path, so the journal lands in the test's temporary directory.
constexpr const char* kJournal = "journal.jsonl";

// The time-out (protocol ms, a tenth of that in real time here) of the payments that must
// reach the terminal in a test that does not wait it out. It counts the journal's "sent"
// record, whose sync (two, the folder's too, for a new journal) may take a second on a
// busy disk.
constexpr const char* kTimeOut = "100000";

// A front of the link with the emulated terminal behind it.
struct Shop {
    Shop(LinkKind kind, sim::EmulatorOptions options) : emulator(options), front(kind) {
        emulator.attach(front.terminal(), test::wireOf(kind));
    }
    CommSetting link(const std::string& timeout = kTimeOut) const {
        CommSetting s = front.setting(timeout);
        s.setJournal(kJournal);
        return s;
    }
    sim::EmulatedTerminal emulator;  // outlives the front, which is stopped first
    LinkFront front;
};

using Members = std::vector<std::pair<std::string, std::string>>;

// Appends a record of `event` for entry `id` (a new id when empty) and returns the id.
std::string appendRecord(std::string id, const std::string& event, const Members& members) {
    Journal journal(kJournal);
    Journal::Session s;
    std::string error;
    EXPECT_TRUE(journal.open(s, error)) << error;
    if (id.empty()) id = s.nextId();
    JournalRecord r;
    r.set("id", id);
    r.set("event", event);
    for (const auto& [key, value] : members) r.set(key, value);
    EXPECT_TRUE(s.append(r, error)) << error;
    return id;
}

// The "sent" record of a process that died before its frame went out (or a journal line
// written by hand, or by an older version without the payment's time-out), at `time`: a
// credit sale of 100.
std::string appendSent(const std::string& ecr, const std::string& time, const Members& more = {}) {
    Members members = {{"time", time},
                       {"tender", "CREDIT"},
                       {"trans", "SALE"},
                       {"amount", "100"},
                       {"ecrRefNum", ecr}};
    members.insert(members.end(), more.begin(), more.end());
    return appendRecord("", "sent", members);
}

// A credit sale of 100 with `ecr` that the terminal decides (approves, unless told to
// decline), made without the journal.
void saleAtTerminal(Shop& shop, const std::string& ecr) {
    Velquin pos;
    pos.setCommSetting(shop.front.setting());
    PaymentRequest sale = test::creditSale("100");
    sale.ECRRefNum = ecr;
    pos.setPaymentRequest(sale);
    pos.ProcessTrans();
}

// The journal's entry of a payment that ended Accepted at `time`: for the payments sent
// after it, the anchor that shows the terminal's records reach back to them.
void journalApproved(const std::string& ecr, const std::string& time) {
    const std::string id = appendSent(ecr, time);
    appendRecord(id, "end", {{"time", time}, {"outcome", "Accepted"}});
}

// A journal time `ago` before now, in protocol time: a payment's waits, and so the window
// in which it may still run, are as much shorter as the clock runs faster.
std::string timeAgo(std::chrono::milliseconds ago) {
    return Journal::timeText(
        std::chrono::system_clock::now() -
        std::chrono::milliseconds(ago.count() / static_cast<int64_t>(Clock::speedUp())));
}

// Old enough that the payment cannot still be running, so a terminal's "no record" counts as proof
// that it was not processed.
constexpr const char* kLongAgo = "2020-01-01T00:00:00.000Z";

// Shortens the library's waits by a factor of ten, set once before the first test of the suite.
class Recovery : public test::InTempDir {
  protected:
    static void SetUpTestSuite() { Clock::setSpeedUp(10); }
};

TEST_F(Recovery, ALostReplyIsFoundAgainAsApproved) {
    for (LinkKind kind : test::allLinks()) {
        std::filesystem::remove(kJournal);
        sim::EmulatorOptions options;
        options.faults.loseReply = 1;
        options.seed = 7;
        Shop shop(kind, options);
        SCOPED_TRACE(shop.front.name());
        // The stream links drop the connection with the reply. The serial line stays silent,
        // so the sale there waits its time-out out: a short one, and no grace, as nothing
        // would answer a cancel. An earlier payment made the journal: a new one's first
        // record syncs its folder too, and that would come out of the time-out.
        journalApproved("POS-1", kLongAgo);

        Velquin pos;
        CommSetting link = shop.link(kind == LinkKind::Serial ? "15000" : kTimeOut);
        link.setCancelGrace("0");
        pos.setCommSetting(link);
        pos.setPaymentRequest(test::creditSale("1250"));
        const ProcessTransResult& r = pos.ProcessTrans();
        ASSERT_EQ(r.Outcome, ProcessTransOutcome::Unknown) << r.Msg << " " << r.Detail;
        // The library gave the sale its own reference number, and it went out.
        ASSERT_EQ(r.ECRRefNum.rfind("VQ", 0), 0u) << r.ECRRefNum;
        std::vector<sim::Shop::Record> records = shop.emulator.shop().records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].ecrRefNum, r.ECRRefNum);

        std::vector<PendingTransaction> pending = pos.PendingTransactions();
        ASSERT_EQ(pending.size(), 1u);
        EXPECT_EQ(pending[0].ECRRefNum, r.ECRRefNum);
        EXPECT_EQ(pending[0].State, "Unknown");
        EXPECT_EQ(pending[0].TransType, "SALE");
        EXPECT_EQ(pending[0].Amount, "1250");

        std::vector<RecoveryResult> resolved = pos.RecoverTransactions();
        ASSERT_EQ(resolved.size(), 1u);
        EXPECT_STREQ(resolutionName(resolved[0].Resolution), "Accepted") << resolved[0].Detail;
        EXPECT_EQ(resolved[0].ECRRefNum, r.ECRRefNum);
        EXPECT_EQ(resolved[0].RefNum, records[0].refNum);
        EXPECT_EQ(resolved[0].AuthCode, records[0].authCode);
        EXPECT_EQ(resolved[0].ApprovedAmount, "1250");
        EXPECT_TRUE(pos.PendingTransactions().empty());
    }
}

// Settled is final: asked again while the terminal is down, an entry answers from the
// journal and is not re-opened by the failed question.
TEST_F(Recovery, ASettledEntryIsNotAskedAgainNorReopened) {
    sim::EmulatorOptions options;
    options.faults.loseReply = 1;
    options.seed = 7;
    Shop shop(LinkKind::Tcp, options);
    Velquin pos;
    pos.setCommSetting(shop.link());
    pos.setPaymentRequest(test::creditSale("1250"));
    const std::string ecr = pos.ProcessTrans().ECRRefNum;
    std::vector<RecoveryResult> first = pos.RecoverTransactions(ecr);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_STREQ(resolutionName(first[0].Resolution), "Accepted") << first[0].Detail;
    const size_t asked = shop.front.recorder().requests().size();

    shop.front.stop();  // the terminal is down
    std::vector<RecoveryResult> again = pos.RecoverTransactions(ecr);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_STREQ(resolutionName(again[0].Resolution), "Accepted") << again[0].Detail;
    EXPECT_NE(again[0].Detail.find("already settled by the recovery of"), std::string::npos)
        << again[0].Detail;
    EXPECT_EQ(again[0].RefNum, first[0].RefNum);
    EXPECT_EQ(again[0].ApprovedAmount, "1250");
    EXPECT_EQ(shop.front.recorder().requests().size(), asked);
    EXPECT_TRUE(pos.PendingTransactions().empty());
    // Nothing was recorded for the second question.
    const std::string text = test::readFile(kJournal);
    size_t resolvedLines = 0;
    for (size_t at = 0; (at = text.find("\"event\":\"resolved\"", at)) != std::string::npos; ++at) {
        ++resolvedLines;
    }
    EXPECT_EQ(resolvedLines, 1u);
}

TEST_F(Recovery, APaymentThatEndedWithAKnownOutcomeIsAnsweredFromTheJournal) {
    LinkFront front(LinkKind::Tcp);
    Velquin pos;
    CommSetting link = front.setting(kTimeOut);
    link.setJournal(kJournal);
    pos.setCommSetting(link);
    pos.setPaymentRequest(test::creditSale());
    const ProcessTransResult& r = pos.ProcessTrans();
    ASSERT_EQ(r.Outcome, ProcessTransOutcome::Accepted) << r.Msg;
    const std::string ecr = r.ECRRefNum;
    front.stop();
    std::vector<RecoveryResult> resolved = pos.RecoverTransactions(ecr);
    ASSERT_EQ(resolved.size(), 1u);
    EXPECT_STREQ(resolutionName(resolved[0].Resolution), "Accepted") << resolved[0].Detail;
    EXPECT_NE(resolved[0].Detail.find("already settled when the payment ended (Accepted)"),
              std::string::npos)
        << resolved[0].Detail;
    EXPECT_EQ(resolved[0].ResultCode, "000000");
    EXPECT_TRUE(pos.PendingTransactions().empty());
}

TEST_F(Recovery, ADeclinedSaleIsFoundAsRefusedAndAMissingOneAsNotProcessed) {
    sim::EmulatorOptions options;
    options.faults.loseReply = 1;
    options.decline.above = 1000;
    options.seed = 7;
    Shop shop(LinkKind::Tcp, options);
    Velquin pos;
    pos.setCommSetting(shop.link());
    pos.setPaymentRequest(test::creditSale("5000"));
    ASSERT_EQ(pos.ProcessTrans().Outcome, ProcessTransOutcome::Unknown);

    // A process that died after its "sent" record and before the frame went out, after a
    // sale the terminal approved and still holds.
    saleAtTerminal(shop, "POS-41");
    journalApproved("POS-41", kLongAgo);
    appendSent("POS-42", kLongAgo);
    std::vector<PendingTransaction> pending = pos.PendingTransactions();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[1].State, "sent");

    std::vector<RecoveryResult> resolved = pos.RecoverTransactions();
    ASSERT_EQ(resolved.size(), 2u);
    EXPECT_STREQ(resolutionName(resolved[0].Resolution), "Refused") << resolved[0].Detail;
    EXPECT_STREQ(resolutionName(resolved[1].Resolution), "NotProcessed") << resolved[1].Detail;
    EXPECT_NE(resolved[1].Detail.find("still holds the earlier payment with ECRRefNum POS-41"),
              std::string::npos)
        << resolved[1].Detail;
    EXPECT_TRUE(pos.PendingTransactions().empty());

    // A settled entry is answered by its ECRRefNum, from the journal.
    resolved = pos.RecoverTransactions("POS-42");
    ASSERT_EQ(resolved.size(), 1u);
    EXPECT_STREQ(resolutionName(resolved[0].Resolution), "NotProcessed");
    std::string error;
    EXPECT_TRUE(pos.RecoverTransactions("nothing-like-it", &error).empty());
    EXPECT_NE(error.find("no journal entry"), std::string::npos);

    // A process that died a moment ago: the terminal may still be waiting for the card,
    // so its "no record" is no proof yet.
    appendSent("POS-43", Journal::now());
    resolved = pos.RecoverTransactions("POS-43");
    ASSERT_EQ(resolved.size(), 1u);
    EXPECT_STREQ(resolutionName(resolved[0].Resolution), "Unknown");
    EXPECT_NE(resolved[0].Detail.find("may still be running"), std::string::npos);
    EXPECT_EQ(pos.PendingTransactions().size(), 1u);
}

// Over a serial line nothing ties "no record" to its question. Sale X is never answered;
// sale Y's register gives up during the card wait without a cancel (as a killed one does),
// so the terminal completes Y and then delivers its reply to nobody. A recovery of both:
// the question about X must not be left queued behind Y's card wait and its answer taken
// for Y's (Y, approved at the terminal, would come back NotProcessed).
TEST_F(Recovery, OverSerialALateAnswerNeverSettlesAnotherEntry) {
    sim::EmulatorOptions options;
    options.cardDelay = 1500ms;  // real time: Y's register gives up half a second before
    options.statusInterval = 100ms;
    options.replyAckWait = 300ms;
    Shop shop(LinkKind::Serial, options);
    Velquin dying;
    // X: acknowledged, then the exchange ended without an answer; so it does not wait out
    // its time-out, which allows for the syncs of the journal it makes.
    shop.front.terminal().addScript({Step::ack(), Step::eot()});
    dying.setCommSetting(shop.link());
    dying.setPaymentRequest(test::creditSale("100"));
    ASSERT_EQ(dying.ProcessTrans().Outcome, ProcessTransOutcome::Unknown);
    // Y: a second of real time, of which its sent record's sync may take half.
    CommSetting brief = shop.link("10000");
    brief.setCancelGrace("0");
    dying.setCommSetting(brief);
    dying.setPaymentRequest(test::creditSale("700"));
    ASSERT_EQ(dying.ProcessTrans().Outcome, ProcessTransOutcome::Unknown);

    Velquin pos;
    pos.setCommSetting(shop.link("60000"));
    std::vector<RecoveryResult> resolved = pos.RecoverTransactions();
    ASSERT_EQ(resolved.size(), 2u);
    const std::vector<sim::Shop::Record> records = shop.emulator.shop().records();
    ASSERT_EQ(records.size(), 1u);  // Y, approved
    EXPECT_STREQ(resolutionName(resolved[1].Resolution), "Accepted") << resolved[1].Detail;
    EXPECT_EQ(resolved[1].ECRRefNum, records[0].ecrRefNum);
    EXPECT_EQ(resolved[1].RefNum, records[0].refNum);
    EXPECT_NE(resolved[0].Resolution, RecoveryResolution::Accepted) << resolved[0].Detail;
    EXPECT_NE(resolved[0].ECRRefNum, records[0].ecrRefNum);
}

// A question a dead recovery left queued at the terminal (sent while the terminal was busy,
// the process killed before the answer) is answered first, and says "no record" about
// another payment: it must not be taken for the answer about this one.
TEST_F(Recovery, OverSerialAQuestionADeadProcessLeftQueuedIsNotTakenForThisOne) {
    sim::EmulatorOptions options;
    options.cardDelay = 1500ms;  // real time: the register gives up half a second before
    options.statusInterval = 100ms;
    options.replyAckWait = 300ms;
    Shop shop(LinkKind::Serial, options);
    // An earlier payment made the journal: a new one's first record syncs its folder too,
    // inside the time-out below, of which the sale's own record's sync may take half.
    journalApproved("POS-1", kLongAgo);
    Velquin dying;
    CommSetting brief = shop.link("10000");
    brief.setCancelGrace("0");
    dying.setCommSetting(brief);
    dying.setPaymentRequest(test::creditSale("700"));
    ASSERT_EQ(dying.ProcessTrans().Outcome, ProcessTransOutcome::Unknown);
    {
        const std::string question =
            sim::frame("R02" + FS + "1.40" + FS + FS + FS + FS + FS + FS + FS + "X-1" + FS);
        int fd = ::open(shop.link().getSerialPort().c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::write(fd, question.data(), question.size()),
                  static_cast<ssize_t>(question.size()));
        ::close(fd);
    }

    Velquin pos;
    pos.setCommSetting(shop.link("60000"));
    std::vector<RecoveryResult> resolved = pos.RecoverTransactions();
    ASSERT_EQ(resolved.size(), 1u);
    EXPECT_STREQ(resolutionName(resolved[0].Resolution), "Accepted") << resolved[0].Detail;
    ASSERT_EQ(shop.emulator.shop().records().size(), 1u);
    EXPECT_EQ(resolved[0].RefNum, shop.emulator.shop().records()[0].refNum);
}

// The fence before a serial question: a NAK has it sent again at once; a terminal that
// refuses it every time is not asked the question.
TEST_F(Recovery, OverSerialTheFenceIsSentAgainAfterANakAndGivenUpAfterThree) {
    struct Row {
        int naks;
        const char* detail;  // a part of the result's Detail
    };
    for (const Row& row : {Row{1, "the terminal has no record"}, Row{3, "with NAK 3 times"}}) {
        SCOPED_TRACE(row.naks);
        std::filesystem::remove(kJournal);
        Shop shop(LinkKind::Serial, sim::EmulatorOptions{});
        for (int i = 0; i < row.naks; ++i) shop.front.terminal().addScript({Step::nak()});
        appendSent("ECR-1", kLongAgo);
        Velquin pos;
        pos.setCommSetting(shop.link("20000"));
        std::vector<RecoveryResult> resolved = pos.RecoverTransactions();
        ASSERT_EQ(resolved.size(), 1u);
        EXPECT_NE(resolved[0].Detail.find(row.detail), std::string::npos) << resolved[0].Detail;
        // Every frame the library sent: the fence, once per NAK and once more when taken,
        // then the question.
        size_t fences = 0, questions = 0;
        for (const sim::Event& e : shop.front.recorder().events(0)) {
            fences += e.isRequest() && e.bytes.find("R00") != std::string::npos;
            questions += e.isRequest() && e.bytes.find("R02") != std::string::npos;
        }
        EXPECT_EQ(fences, row.naks < 3 ? size_t(row.naks) + 1 : 3u);
        EXPECT_EQ(questions, row.naks < 3 ? 1u : 0u);
    }
}

// A register that dies after the end record and before it booked the result leaves nothing
// pending; the start-up finds it among the entries nobody acknowledged, with its outcome.
TEST_F(Recovery, EveryResultNobodyAcknowledgedIsListedWithItsOutcomeUntilItIs) {
    sim::EmulatorOptions options;
    options.decline.above = 1000;
    options.seed = 7;
    Shop shop(LinkKind::Tcp, options);
    Velquin pos;
    pos.setCommSetting(shop.link());
    pos.setPaymentRequest(test::creditSale("500"));
    const ProcessTransResult approved = pos.ProcessTrans();
    ASSERT_EQ(approved.Outcome, ProcessTransOutcome::Accepted) << approved.Msg;
    pos.setPaymentRequest(test::creditSale("5000"));
    const ProcessTransResult declined = pos.ProcessTrans();
    ASSERT_EQ(declined.Outcome, ProcessTransOutcome::Refused) << declined.Msg;
    // An earlier sale the terminal still holds, booked: it shows the terminal's records reach
    // back to POS-43, so that "no such record" settles it.
    saleAtTerminal(shop, "POS-41");
    journalApproved("POS-41", kLongAgo);
    ASSERT_TRUE(pos.AcknowledgeTransaction("POS-41"));
    appendSent("POS-42", kLongAgo);  // died before the frame went out: pending
    appendSent("POS-43", kLongAgo);  // ... and settled by a recovery
    ASSERT_EQ(pos.RecoverTransactions("POS-43").at(0).Resolution, RecoveryResolution::NotProcessed);
    ASSERT_EQ(pos.PendingTransactions().size(), 1u);

    struct Row {
        std::string ecr, state, outcome, resultCode, approvedAmount;
    };
    const std::vector<Row> rows = {
        {approved.ECRRefNum, "ended", "Accepted", "000000", "500"},
        {declined.ECRRefNum, "ended", "Refused", "100001", "0"},
        {"POS-42", "sent", "Unknown", "", ""},
        {"POS-43", "resolved", "NotProcessed", "100023", ""},
    };
    std::vector<UnacknowledgedTransaction> open = pos.UnacknowledgedTransactions();
    ASSERT_EQ(open.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].ecr);
        EXPECT_EQ(open[i].ECRRefNum, rows[i].ecr);
        EXPECT_EQ(open[i].State, rows[i].state);
        EXPECT_EQ(open[i].Outcome, rows[i].outcome);
        EXPECT_EQ(open[i].ResultCode, rows[i].resultCode);
        EXPECT_EQ(open[i].ApprovedAmount, rows[i].approvedAmount);
    }
    EXPECT_EQ(open[0].RefNum, shop.emulator.shop().records().at(0).refNum);
    EXPECT_EQ(open[0].TransType, "SALE");
    EXPECT_EQ(open[0].Amount, "500");

    // By journal id and by ECRRefNum; twice does no harm; a pending entry stays pending.
    std::string error;
    EXPECT_TRUE(pos.AcknowledgeTransaction(open[0].JournalId, &error)) << error;
    EXPECT_TRUE(pos.AcknowledgeTransaction(declined.ECRRefNum, &error)) << error;
    EXPECT_TRUE(pos.AcknowledgeTransaction(declined.ECRRefNum, &error)) << error;
    EXPECT_TRUE(pos.AcknowledgeTransaction("POS-42", &error)) << error;
    EXPECT_FALSE(pos.AcknowledgeTransaction("POS-99", &error));
    EXPECT_EQ(error, "no journal entry with the id or ECRRefNum POS-99");
    EXPECT_FALSE(pos.AcknowledgeTransaction("", &error));
    open = pos.UnacknowledgedTransactions();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].ECRRefNum, "POS-43");
    EXPECT_EQ(pos.PendingTransactions().size(), 1u);

    Velquin unset;
    unset.setCommSetting(CommSetting());
    EXPECT_TRUE(unset.UnacknowledgedTransactions(&error).empty());
    EXPECT_EQ(error, "no journal file set");
    EXPECT_FALSE(unset.AcknowledgeTransaction(open[0].JournalId, &error));
}

// One record of a detail report reply, as the terminal may send it: by default the
// approved credit sale of 100 that appendSent journals as ECR-1.
struct DetailRecord {
    std::string total = "1";
    std::string host = "00";
    std::string tender = "01";
    std::string type = "01";
    std::string amount = "100";
    std::string ecr = "ECR-1";
};

std::string detailReply(const DetailRecord& r) {
    return "R03" + FS + "1.40" + FS + "000000" + FS + "OK" + FS + r.total + FS + "1" + FS + r.host +
           US + "APPROVED" + US + "A1B2C3" + US + "H1" + FS + r.tender + FS + r.type + FS + FS +
           r.amount + FS + "1111" + FS + "77" + US + r.ecr + FS + FS + FS + FS;
}

// "No such record" means "never processed" only once the payment can no longer be running:
// judged by the payment's own time-out and grace, never by those of the recovering call.
TEST_F(Recovery, NoRecordIsJudgedByThePaymentsOwnTimeOut) {
    using Res = RecoveryResolution;
    // When a record was written: long ago, or this long before (protocol time). Taken as
    // the record is written, so that the syncs of the records before it, which may take
    // seconds on a slow disk, do not age it.
    struct When {
        std::optional<std::chrono::milliseconds> ago;
        std::string text() const { return ago ? timeAgo(*ago) : kLongAgo; }
    };
    const When longAgo{}, twentySecondsAgo{20s};
    struct Case {
        const char* what;
        When sent;                  // when it went out
        Members timing;             // of the sent record
        std::optional<When> ended;  // when its end record (Unknown) was written, if any
        Res resolution;
        const char* detail;
    };
    const std::vector<Case> cases = {
        {"a 10-minute time-out, sent 20 s ago",
         twentySecondsAgo,
         {{"timeout", "600000"}, {"cancelGrace", "5000"}},
         std::nullopt,
         Res::Unknown,
         "time-out of 600000 ms and cancel grace of 5000 ms"},
        {"a 1 s time-out without grace, sent 20 s ago",
         twentySecondsAgo,
         {{"timeout", "1000"}, {"cancelGrace", "0"}},
         std::nullopt,
         Res::NotProcessed,
         "no record"},
        {"a 10 s time-out with a minute's grace, sent 20 s ago",
         twentySecondsAgo,
         {{"timeout", "10000"}, {"cancelGrace", "60000"}},
         std::nullopt,
         Res::Unknown,
         "may still be running"},
        {"an older journal, sent 20 s ago",
         twentySecondsAgo,
         {},
         std::nullopt,
         Res::Unknown,
         "does not record its time-out"},
        {"an older journal, sent long ago",
         longAgo,
         {},
         std::nullopt,
         Res::NotProcessed,
         "no record"},
        {"no time-out, no end record",
         longAgo,
         {{"timeout", "-1"}, {"cancelGrace", "0"}},
         std::nullopt,
         Res::Unknown,
         "no end record"},
        {"no time-out, ended 20 s ago",
         longAgo,
         {{"timeout", "-1"}, {"cancelGrace", "0"}},
         twentySecondsAgo,
         Res::Unknown,
         "ten minutes"},
        {"no time-out, ended long ago",
         longAgo,
         {{"timeout", "-1"}, {"cancelGrace", "0"}},
         longAgo,
         Res::NotProcessed,
         "no record"},
    };
    Shop shop(LinkKind::Tcp, {});
    saleAtTerminal(shop, "POS-6");  // the earlier sale that shows its records reach back
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(kJournal);
        journalApproved("POS-6", kLongAgo);
        const std::string id = appendSent("POS-7", c.sent.text(), c.timing);
        if (c.ended) appendRecord(id, "end", {{"time", c.ended->text()}, {"outcome", "Unknown"}});
        Velquin pos;
        CommSetting link = shop.link("1000");  // the recovering call's own time-out and grace
        link.setCancelGrace("0");
        pos.setCommSetting(link);
        std::vector<RecoveryResult> resolved = pos.RecoverTransactions();
        ASSERT_EQ(resolved.size(), 1u);
        EXPECT_STREQ(resolutionName(resolved[0].Resolution), resolutionName(c.resolution))
            << resolved[0].Detail;
        EXPECT_NE(resolved[0].Detail.find(c.detail), std::string::npos) << resolved[0].Detail;
    }
}

// "No such record" from a terminal whose records do not reach back to the payment (it was
// restarted or swapped, or its report covers only the open batch) would invite a second
// charge: NotProcessed needs the record of an earlier payment, found again.
TEST_F(Recovery, NoRecordProvesNothingWhereTheTerminalsRecordsDoNotReachBack) {
    struct Case {
        const char* what;
        bool openBatchOnly;
    };
    for (const Case& c : {Case{"restarted, losing its records", false},
                          Case{"a report of the open batch only, batch closed", true}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(kJournal);
        sim::EmulatorOptions options;
        options.detailOpenBatchOnly = c.openBatchOnly;
        Shop shop(LinkKind::Tcp, options);
        // POS-1 approved and journaled; POS-2 charged, its process died; POS-3 never went
        // out (its process died before the frame).
        saleAtTerminal(shop, "POS-1");
        saleAtTerminal(shop, "POS-2");
        journalApproved("POS-1", "2020-01-01T00:00:00.000Z");
        const Members timing = {{"timeout", "1000"}, {"cancelGrace", "0"}};
        appendSent("POS-2", "2020-01-01T00:01:00.000Z", timing);
        appendSent("POS-3", "2020-01-01T00:02:00.000Z", timing);
        Velquin pos;
        pos.setCommSetting(shop.link());
        std::vector<RecoveryResult> resolved = pos.RecoverTransactions();
        ASSERT_EQ(resolved.size(), 2u);
        EXPECT_STREQ(resolutionName(resolved[0].Resolution), "Accepted") << resolved[0].Detail;
        EXPECT_STREQ(resolutionName(resolved[1].Resolution), "NotProcessed") << resolved[1].Detail;
        EXPECT_NE(resolved[1].Detail.find("still holds the earlier payment with ECRRefNum POS-1"),
                  std::string::npos)
            << resolved[1].Detail;

        // POS-4 is charged, its process dies, and the terminal's records of it are lost.
        saleAtTerminal(shop, "POS-4");
        appendSent("POS-4", "2020-01-01T00:03:00.000Z", timing);
        if (c.openBatchOnly) {
            Velquin register2;
            register2.setCommSetting(shop.front.setting());
            BatchRequest close;
            close.TransType = 1;  // BATCHCLOSE
            register2.setBatchRequest(close);
            ASSERT_EQ(register2.ProcessTrans().Outcome, ProcessTransOutcome::Accepted);
        } else {
            shop.emulator.restartLosingRecords();
        }
        const size_t before = shop.front.recorder().requests().size();
        resolved = pos.RecoverTransactions("POS-4");
        ASSERT_EQ(resolved.size(), 1u);
        EXPECT_STREQ(resolutionName(resolved[0].Resolution), "Unknown") << resolved[0].Detail;
        EXPECT_NE(resolved[0].Detail.find("nor of the earlier payment with ECRRefNum POS-1"),
                  std::string::npos)
            << resolved[0].Detail;
        EXPECT_NE(resolved[0].Detail.find("look for the payment in the terminal's batch"),
                  std::string::npos)
            << resolved[0].Detail;
        EXPECT_EQ(pos.PendingTransactions().size(), 1u);
        // Two detail reports went out, for the payment and for the earlier one: nothing
        // but the requests a recovery always makes.
        ASSERT_TRUE(shop.front.recorder().waitForRequests(before + 2, std::chrono::seconds(10)));
        const std::vector<std::string> requests = shop.front.recorder().requests();
        ASSERT_EQ(requests.size(), before + 2);
        EXPECT_NE(requests[before].find("\x02R02" + FS), std::string::npos);
        EXPECT_NE(requests[before].find(FS + "POS-4" + FS), std::string::npos);
        EXPECT_NE(requests[before + 1].find("\x02R02" + FS), std::string::npos);
        EXPECT_NE(requests[before + 1].find(FS + "POS-1" + FS), std::string::npos);
    }
}

TEST_F(Recovery, EveryAnswerOfTheTerminalIsReadTheSafeWay) {
    struct Case {
        const char* what;
        sim::Script script;
        RecoveryResolution resolution;
        const char* detail;
    };
    auto reply = [](std::string body) { return sim::standardExchange(sim::fixedBody(body)); };
    using Res = RecoveryResolution;
    const std::vector<Case> cases = {
        {"one approved record", reply(detailReply({})), Res::Accepted, "approved"},
        {"one declined record", reply(detailReply({.host = "05", .amount = "0"})), Res::Refused,
         "declined"},
        {"a partial approval", reply(detailReply({.amount = "1"})), Res::Accepted,
         "partial approval: the terminal approved 1 of the 100 asked"},
        {"a record that does not say", reply(detailReply({.host = ""})), Res::Unknown,
         "does not say"},
        {"a decline without an approved amount", reply(detailReply({.host = "05", .amount = ""})),
         Res::Unknown, "does not say"},
        {"a decline with an amount", reply(detailReply({.host = "05"})), Res::Unknown,
         "does not say"},
        {"an approval without an amount", reply(detailReply({.amount = ""})), Res::Unknown,
         "names no approved amount"},
        {"an approval of more than was asked", reply(detailReply({.amount = "1250"})), Res::Unknown,
         "approves 1250, not the 100"},
        {"several records", reply(detailReply({.total = "2"})), Res::Unknown, "2 records"},
        {"no number of records", reply(detailReply({.total = ""})), Res::Unknown,
         "how many records"},
        {"a record of another type", reply(detailReply({.type = "02"})), Res::Unknown,
         "is a RETURN, not a SALE"},
        {"a record without a type", reply(detailReply({.type = ""})), Res::Unknown,
         "no transaction type"},
        {"a record of another tender", reply(detailReply({.tender = "02"})), Res::Unknown,
         "tender DEBIT, not CREDIT"},
        {"a record without a tender", reply(detailReply({.tender = ""})), Res::Unknown,
         "names no tender"},
        {"the record of another ECRRefNum", reply(detailReply({.ecr = "ECR-2"})), Res::Unknown,
         "ECRRefNum ECR-2"},
        {"a record without an ECRRefNum", reply(detailReply({.ecr = ""})), Res::Unknown,
         "names no ECRRefNum"},
        // Without an earlier payment the terminal still holds, nothing shows that its
        // records reach back to this one.
        {"no such record", reply(sim::replyBody("R03", "100023", "NOT FOUND")), Res::Unknown,
         "nothing shows that its records reach back"},
        {"a report the terminal does not support",
         reply(sim::replyBody("R03", "100003", "FORMAT ERROR")), RecoveryResolution::Unknown,
         "100003"},
        {"no answer", {Step::close()}, RecoveryResolution::Unknown, "detail report failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(kJournal);
        appendSent("ECR-1", kLongAgo);
        LinkFront front(LinkKind::Tcp);
        front.terminal().addScript(c.script);
        Velquin pos;
        CommSetting link = front.setting("3000");
        link.setJournal(kJournal);
        pos.setCommSetting(link);
        std::vector<RecoveryResult> resolved = pos.RecoverTransactions();
        ASSERT_EQ(resolved.size(), 1u);
        EXPECT_STREQ(resolutionName(resolved[0].Resolution), resolutionName(c.resolution));
        EXPECT_NE(resolved[0].Detail.find(c.detail), std::string::npos) << resolved[0].Detail;
        // Only a record that settles the payment gives what the application books.
        EXPECT_EQ(resolved[0].RefNum.empty(),
                  c.resolution != Res::Accepted && c.resolution != Res::Refused);
        EXPECT_EQ(pos.PendingTransactions().size(),
                  c.resolution == RecoveryResolution::Unknown ? 1u : 0u);
        // The report asked for the entry's reference number.
        ASSERT_TRUE(front.recorder().waitForRequests(1, std::chrono::seconds(10)));
        const std::string frame = front.recorder().requests().at(0);
        EXPECT_EQ(frame.rfind("\x02R02" + FS + "1.40" + FS, 0), 0u);
        EXPECT_NE(frame.find(FS + "ECR-1" + FS), std::string::npos);
    }
}

TEST_F(Recovery, TheJournalGivesNumbersOnlyWhenOnAndNeverHoldsCardData) {
    LinkFront front(LinkKind::Tcp);
    PaymentRequest sale = test::creditSale();
    sale.ExtData =
        "<Account>4111111111111111</Account><CVVCode>737</CVVCode>"
        "<ExpDate>1230</ExpDate><Track2>4111111111111111=30121010000</Track2>";
    std::vector<std::string> refs;
    for (bool journalOn : {false, true, true}) {
        Velquin pos;
        CommSetting link = front.setting(kTimeOut);
        if (journalOn) link.setJournal(kJournal);
        pos.setCommSetting(link);
        pos.setPaymentRequest(sale);
        const ProcessTransResult& r = pos.ProcessTrans();
        EXPECT_EQ(r.Outcome, ProcessTransOutcome::Accepted) << r.Msg;
        refs.push_back(r.ECRRefNum);
    }
    // Off: the frame is as specified, with the caller's empty ECRRefNum.
    EXPECT_EQ(refs[0], "");
    EXPECT_EQ(refs[1].size(), 20u);  // VQ, the journal's tag and the journal id
    EXPECT_LT(refs[1], refs[2]);     // one per payment, increasing
    ASSERT_TRUE(front.recorder().waitForRequests(3, std::chrono::seconds(10)));
    EXPECT_NE(front.recorder().requests().at(1).find(refs[1]), std::string::npos);

    const std::string text = test::readFile(kJournal);
    for (const char* secret : {"4111111111111111", "=3012", "CVV", "Track", "Account"}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
    Journal journal(kJournal);
    Journal::Session s;
    std::string error;
    ASSERT_TRUE(journal.open(s, error));
    std::vector<JournalEntry> entries = s.entries();
    ASSERT_EQ(entries.size(), 2u);
    for (const JournalEntry& e : entries) {
        for (const auto& [key, value] : e.sent.members) {
            EXPECT_TRUE(value != "737" && value != "1230") << key;
        }
    }
    EXPECT_EQ(entries[0].sent.get("ecrRefNum"), refs[1]);
    EXPECT_EQ(entries[0].sent.get("tender"), "CREDIT");
    // The payment's own time-out and grace, for recovery to judge "no such record" by.
    EXPECT_EQ(entries[0].sent.get("timeout"), kTimeOut);
    EXPECT_EQ(entries[0].sent.get("cancelGrace"), "5000");
    ASSERT_TRUE(entries[0].end.has_value());
    EXPECT_EQ(entries[0].end->get("outcome"), "Accepted");
    EXPECT_EQ(entries[0].end->get("resultCode"), "000000");
}

// The "sent" record must be on file before the frame leaves, or a crash could hide a charge. When
// it cannot be written the payment is given up, and NotDelivered tells the caller that running it
// again cannot double it.
TEST_F(Recovery, AJournalThatCannotBeWrittenStopsThePaymentBeforeItGoesOut) {
    LinkFront front(LinkKind::Tcp);
    Velquin pos;
    CommSetting link = front.setting();
    link.setJournal("no-such-folder/journal.jsonl");
    pos.setCommSetting(link);
    pos.setPaymentRequest(test::creditSale());
    const ProcessTransResult& r = pos.ProcessTrans();
    EXPECT_EQ(r.Msg, "JOURNAL ERROR");
    EXPECT_EQ(r.Outcome, ProcessTransOutcome::NotDelivered);
    EXPECT_NE(r.Detail.find("No such file or directory"), std::string::npos) << r.Detail;
    EXPECT_EQ(front.recorder().requests().size(), 0u);
}

TEST_F(Recovery, AnotherTerminalIsNeverAskedAboutAPayment) {
    sim::EmulatorOptions options;
    options.faults.loseReply = 1;
    options.seed = 7;
    Shop shop(LinkKind::Tcp, options);
    Velquin pos;
    pos.setCommSetting(shop.link());
    pos.setPaymentRequest(test::creditSale());
    // The payment has to be unresolved here, or the second client would find nothing to recover.
    ASSERT_EQ(pos.ProcessTrans().Outcome, ProcessTransOutcome::Unknown);

    // Its "no such record" would read as "never processed" and invite a second charge.
    LinkFront other(LinkKind::Tcp);
    Velquin elsewhere;
    CommSetting link = other.setting();
    // Both clients share one journal but have different links, so the entry seen here belongs to a
    // payment that went to the other terminal.
    link.setJournal(kJournal);
    elsewhere.setCommSetting(link);
    std::vector<RecoveryResult> resolved = elsewhere.RecoverTransactions();
    ASSERT_EQ(resolved.size(), 1u);
    EXPECT_STREQ(resolutionName(resolved[0].Resolution), "Unknown");
    EXPECT_NE(resolved[0].Detail.find("recover it with the link settings"), std::string::npos)
        << resolved[0].Detail;
    // The refusal comes from comparing the links, before anything is sent. The entry stays
    // pending, so the first client can still settle it with its own terminal.
    EXPECT_EQ(other.recorder().requests().size(), 0u);
    EXPECT_EQ(pos.PendingTransactions().size(), 1u);
}

}  // namespace
}  // namespace velquin
