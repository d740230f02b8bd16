// Several Velquin objects on several threads, each against a terminal of its own (TCP,
// serial and TLS mixed), run transactions of every family in a loop while other threads
// call CancelTrans and GetReportedStatus on them. Every result must be that transaction's
// own, every log record whole, and nothing may race (this test also runs under
// ThreadSanitizer, so it stays at a few dozen transactions).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "sim/DefaultResponder.h"
#include "sim/Protocol.h"
#include "sim/Script.h"
#include "support/LinkFixtures.h"
#include "support/TempDir.h"
#include "velquin/velquin.h"

namespace velquin {
namespace {

using sim::Step;
using test::Family;
using test::LinkFront;
using test::LinkKind;

constexpr int kRounds = 3;  // each of the four families per round and worker
const Family kFamilies[] = {Family::Payment, Family::Manage, Family::Batch, Family::Report};

// The worker's terminal: a status report, then the reply; a variable is answered with its
// own name and a batch close with the worker's name, so a result can be told apart from
// the results of the other workers.
sim::Responder workerTerminal(int worker) {
    return [worker](const sim::Request& request, sim::Session& session) {
        std::string body;
        if (request.command() == "A02") {
            body = sim::replyBody("A03", "000000", "OK", {request.field(3)});
        } else if (request.command() == "B00") {
            body = sim::replyBody("B01", "000000", "W" + std::to_string(worker));
        } else {
            body = sim::defaultReplyBody(request);
        }
        const int status = 1 + static_cast<int>(request.index % 9);
        sim::runScript({Step::ack(), Step::status(status), Step::reply(sim::fixedBody(body)),
                        Step::waitAck(), Step::eot()},
                       request, session);
    };
}

struct Worker {
    explicit Worker(int number, LinkKind kind) : number(number), front(kind) {
        front.terminal().setResponder(workerTerminal(number));
        pos.setEventHandler([this](const Event& e) {
            if (e.kind == EventKind::RequestSent) requestOut = true;
            if (e.kind == EventKind::Finished) requestOut = false;
        });
    }
    int number;
    LinkFront front;
    Velquin pos;
    int transactions = 0;
    // The running transaction's request went out: a cancel now is a cancel frame, which
    // the terminal here ignores. (One asked before that ends the transaction unsent.)
    std::atomic<bool> requestOut{false};
};

// Runs one transaction of `family` on the worker and checks that its result is its own.
void transact(Worker& w, Family family, int round) {
    const std::string tag = std::to_string(w.number) + "-" + std::to_string(round);
    SCOPED_TRACE(std::string(test::linkName(w.front.kind())) + " worker " + tag + " " +
                 test::familyName(family));
    const std::string amount = std::to_string(1000 * (w.number + 1) + round);
    const std::string variable = "var" + tag;
    switch (family) {
        case Family::Payment:
            w.pos.setPaymentRequest(test::creditSale(amount));
            break;
        case Family::Manage:
            w.pos.setManageRequest(test::getVar(variable));
            break;
        default:
            test::setRequest(w.pos, family);
            break;
    }
    const ProcessTransResult& result = w.pos.ProcessTrans();
    ++w.transactions;
    if (result.Msg == "TRANSACTION CANCELLED") {
        // A cancel that came just as the previous transaction ended: this one stopped
        // before sending, which is a result of its own too.
        EXPECT_EQ(result.Outcome, ProcessTransOutcome::NotDelivered);
        EXPECT_FALSE(test::responseOf(w.pos, family).has_value());
        return;
    }
    ASSERT_EQ(result.Code, ProcessTransResultCode::OK) << result.Msg;
    EXPECT_EQ(result.Msg, "SUCC");
    std::optional<test::ResponseTexts> response = test::responseOf(w.pos, family);
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->resultCode, "000000");
    switch (family) {
        case Family::Payment:
            EXPECT_EQ(w.pos.getPaymentResponse()->ApprovedAmount.value_or(""), amount);
            break;
        case Family::Manage:
            EXPECT_EQ(w.pos.getManageResponse()->VarValue.value_or(""), variable);
            break;
        case Family::Batch:
            EXPECT_EQ(response->resultTxt, "W" + std::to_string(w.number));
            break;
        case Family::Report:
            EXPECT_EQ(response->resultTxt, "OK");
            break;
    }
}

class Threads : public test::InTempDir {
  protected:
    // Real time: nothing here waits for a protocol window, and scaled windows would only
    // make the slow sanitizer builds judge frames torn.
    static void SetUpTestSuite() { Clock::setSpeedUp(1); }
};

TEST_F(Threads, TransactionsOnSeveralObjectsAtOnceKeepToThemselves) {
    const LinkKind kinds[] = {LinkKind::Tcp, LinkKind::Serial, LinkKind::Tls, LinkKind::Tcp};
    std::vector<std::unique_ptr<Worker>> workers;
    for (int i = 0; i < 4; ++i) workers.push_back(std::make_unique<Worker>(i, kinds[i]));
    for (auto& w : workers) w->pos.setCommSetting(w->front.setting("20000"));

    std::atomic<int> running{static_cast<int>(workers.size())};
    std::atomic<int> badStatus{0};
    std::atomic<long> pokes{0};
    // Cancels (once a request is out) and status questions from other threads while the
    // workers run; they pace themselves, they synchronise nothing.
    auto poke = [&](size_t first) {
        for (size_t n = first; running.load() > 0; ++n) {
            Worker& w = *workers[n % workers.size()];
            Velquin& pos = w.pos;
            if (n % 3 == 0 && w.requestOut) pos.CancelTrans();
            const int32_t status = pos.GetReportedStatus();
            if (status != -1 && (status < 1 || status > 9)) ++badStatus;
            ++pokes;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    };
    std::vector<std::thread> threads;
    for (auto& w : workers) {
        threads.emplace_back([&running, worker = w.get()] {
            for (int round = 0; round < kRounds; ++round) {
                for (Family family : kFamilies) transact(*worker, family, round);
            }
            --running;
        });
    }
    std::thread pokerA(poke, 0), pokerB(poke, 1);
    for (std::thread& t : threads) t.join();
    pokerA.join();
    pokerB.join();

    EXPECT_EQ(badStatus.load(), 0);
    EXPECT_GT(pokes.load(), 0);
    int total = 0;
    for (auto& w : workers) {
        EXPECT_EQ(w->transactions, kRounds * 4);
        total += w->transactions;
        w->front.stop();
    }

    // One log file for all of them: every record whole, one start and one end per
    // transaction, and each thread's records name its own terminal only.
    std::optional<std::vector<std::string>> records = test::recordsOf(test::todaysLogFile());
    ASSERT_TRUE(records.has_value()) << "a record was split";
    int starts = 0, ends = 0;
    std::map<std::string, std::set<std::string>> addressesOfThread;
    for (const std::string& r : *records) {
        EXPECT_TRUE(test::isWellFormedRecord(r)) << r;
        starts += r.find("} : ProcessTrans Start...") != std::string::npos;
        ends += r.find("} : ProcessTrans End...") != std::string::npos;
        const size_t id = r.find(" [ ");  // the thread id follows
        const size_t open = r.find('{', r.find(" ]", id + 3));
        const size_t close = r.find('}', open);
        if (id == std::string::npos || open == std::string::npos || close == std::string::npos)
            continue;
        const std::string thread = r.substr(id + 3, r.find(' ', id + 3) - id - 3);
        const std::string address = r.substr(open + 1, close - open - 1);
        if (!address.empty()) addressesOfThread[thread].insert(address);
    }
    EXPECT_EQ(starts, total);
    EXPECT_EQ(ends, total);
    EXPECT_EQ(addressesOfThread.size(), workers.size());
    for (const auto& [thread, addresses] : addressesOfThread) {
        EXPECT_EQ(addresses.size(), 1u) << "thread " << thread;
    }
}

}  // namespace
}  // namespace velquin
