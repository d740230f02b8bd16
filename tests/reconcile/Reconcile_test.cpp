// The reconciliation run: a register process (Register.cpp) sells a hundred carts against
// the emulated terminal, which loses replies, drops connections and answers NAK; the
// register is killed with kill -9 at random moments and at the narrow points between the
// library's end record and the booking, and started again, doing at start-up what
// docs/recovery.md says. Then its books are laid beside the terminal's own records:
//
//   lost     the terminal charged a payment the books do not hold;
//   doubled  a cart charged twice, or a payment booked twice;
//   phantom  a booking the terminal did not charge.
//
// All three must be zero on every link. The seeds are fixed and printed (a run is repeated
// with VELQUIN_RECONCILE_SEED and VELQUIN_RECONCILE_SALES; VELQUIN_RECONCILE_KEEP=DIR keeps
// the register's trace, journal and books there), and every journal entry left Unknown is
// printed with its reason.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "reconcile/Books.h"
#include "sim/EmulatedTerminal.h"
#include "support/CliChild.h"
#include "support/LinkFixtures.h"

namespace velquin {
namespace {

using namespace std::chrono_literals;
using reconcile::Booking;
using reconcile::Books;
using test::LinkFront;
using test::LinkKind;

// The register runs the library's clock this much faster; the terminal's own waits (card,
// status interval, wait for the ACK of its reply) are shortened by the same factor, so both
// sides keep the proportions of their defaults.
constexpr double kSpeedUp = 10;
constexpr std::chrono::milliseconds scaled(std::chrono::milliseconds protocol) {
    return std::chrono::milliseconds(static_cast<long>(protocol.count() / kSpeedUp));
}
// The register's settings, in protocol milliseconds. The time-out also holds the journal's
// "sent" record, whose fsync the speed-up does not shorten: on a slow disk the register
// doubles it when it ran out before the request went out.
constexpr const char* kTimeOut = "5000";
constexpr const char* kCancelGrace = "2000";
constexpr std::chrono::milliseconds kCardDelay{1000};
constexpr std::chrono::milliseconds kReplyAckWait{10000};  // the emulator's default
constexpr long kFirstAmount = 1001;                        // cart k costs 1001 + k

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// About a hundred sales a link; fewer under the sanitizers, which run every process several
// times slower.
int salesPerLink() {
    if (const char* v = std::getenv("VELQUIN_RECONCILE_SALES")) return std::atoi(v);
    return kSanitized ? 60 : 100;
}

std::uint64_t seedOf(LinkKind kind) {
    if (const char* v = std::getenv("VELQUIN_RECONCILE_SEED")) return std::strtoull(v, nullptr, 10);
    return 2500 + static_cast<std::uint64_t>(kind);
}

// How one start of the register ends: on its own, killed from outside after a while, or
// killed by itself at a point (Register.cpp).
struct Plan {
    std::optional<std::chrono::milliseconds> after;
    std::string point;  // "ended", "booked", "recovered"
    int passage = 0;

    std::string describe() const {
        if (after) return "kill -9 after " + std::to_string(after->count()) + " ms";
        if (!point.empty()) return "dies at " + point + " #" + std::to_string(passage);
        return "runs to its end";
    }
};

Plan drawPlan(std::mt19937_64& rng, bool mayKill) {
    Plan plan;
    if (!mayKill) return plan;
    if (std::uniform_int_distribution<int>(0, 1)(rng) == 0) {
        // Anywhere: in start-up recovery, the card wait, a lost reply's recovery...
        const auto span = scaled(kCardDelay).count() * (kSanitized ? 18 : 12);
        plan.after = std::chrono::milliseconds(
            std::uniform_int_distribution<long>(0, static_cast<long>(span))(rng));
    } else {
        static const char* const points[] = {"ended", "ended", "booked", "booked", "recovered"};
        plan.point = points[std::uniform_int_distribution<int>(0, 4)(rng)];
        plan.passage = std::uniform_int_distribution<int>(1, 3)(rng);
    }
    return plan;
}

// A register is stuck when its trace, which gains a line at every step it takes, stays the
// same this long: a slow disk may stretch its run to minutes, never one step.
constexpr auto kStuck = 60s;

std::uintmax_t traceSize() {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size("register.trace", ec);
    return ec ? 0 : size;
}

// The register's exit status; none when it got stuck.
std::optional<int> waitWhileItMoves(test::Child& child) {
    for (std::uintmax_t traced = traceSize();;) {
        if (const std::optional<int> status = child.wait(kStuck)) return status;
        const std::uintmax_t now = traceSize();
        if (now == traced) return std::nullopt;
        traced = now;
    }
}

std::vector<std::string> linesWith(const std::string& file, const std::set<std::string>& keys) {
    std::vector<std::string> out;
    for (const std::string& line : test::readLines(file)) {
        for (const std::string& key : keys) {
            if (!key.empty() && line.find(key) != std::string::npos) {
                out.push_back(line);
                break;
            }
        }
    }
    return out;
}

}  // namespace

namespace test {
// The link's name in ctest's list instead of the parameter's bytes.
void PrintTo(LinkKind kind, std::ostream* out) {
    *out << linkName(kind);
}
}  // namespace test

namespace {

class Reconcile : public test::InTempDir, public ::testing::WithParamInterface<LinkKind> {
  protected:
    // For a closer look, also after a failed assertion: the register's files, kept in the
    // folder VELQUIN_RECONCILE_KEEP names.
    void TearDown() override {
        if (const char* keep = std::getenv("VELQUIN_RECONCILE_KEEP")) {
            for (const char* file : {"register.trace", "journal.jsonl", "books.txt"}) {
                std::error_code ec;
                std::filesystem::copy_file(
                    file,
                    std::filesystem::path(keep) /
                        (test::linkName(GetParam()) + ("-" + std::string(file))),
                    std::filesystem::copy_options::overwrite_existing, ec);
            }
        }
        test::InTempDir::TearDown();
    }
};

TEST_P(Reconcile, TheBooksMatchTheTerminal) {
    const LinkKind kind = GetParam();
    const std::uint64_t seed = seedOf(kind);
    const int sales = salesPerLink();
    std::printf("reconcile %s: seed %llu, %d sales\n", test::linkName(kind),
                static_cast<unsigned long long>(seed), sales);
    RecordProperty("seed", std::to_string(seed));

    sim::EmulatorOptions options;
    options.seed = seed;
    options.cardDelay = scaled(kCardDelay);
    options.statusInterval = scaled(options.statusInterval);
    options.replyAckWait = scaled(kReplyAckWait);
    options.faults.loseReply = 0.15;
    options.faults.disconnect = 0.05;
    options.faults.nak = 0.04;
    options.faults.badLrc = 0.03;
    options.faults.dropEot = 0.03;
    for (long k = 5; k < sales; k += 17) options.decline.exactly.push_back(kFirstAmount + k);
    sim::EmulatedTerminal emulator(options);  // outlives the front
    LinkFront front(kind);
    emulator.attach(front.terminal(), test::wireOf(kind));

    // The register's commsetting.ini: the link, its time-out and grace, and the journal.
    CommSetting link = front.setting(kTimeOut);
    link.setCancelGrace(kCancelGrace);
    link.setJournal("journal.jsonl");
    link.saveFile();

    const std::string program = VELQUIN_REGISTER_PATH;
    const std::vector<std::string> common = {
        "--carts",      std::to_string(sales),
        "--first",      std::to_string(kFirstAmount),
        "--speed-up",   std::to_string(kSpeedUp),
        "--ask-pause",  std::to_string((scaled(kCardDelay) + scaled(kReplyAckWait)).count()),
        "--ask-rounds", "5"};

    // Sell, killing the register now and then, until it has gone through every cart.
    std::mt19937_64 rng(seed);
    const int maxKills = sales / 3;
    int kills = 0, runs = 0;
    std::map<std::string, int> ways;
    bool finished = false;
    for (; runs < maxKills + 20 && !finished; ++runs) {
        const Plan plan = drawPlan(rng, kills < maxKills);
        std::vector<std::string> args = common;
        if (!plan.point.empty()) {
            args.insert(args.end(), {"--die", plan.point + ":" + std::to_string(plan.passage)});
        }
        test::Child child(program, args);
        std::optional<int> status;
        if (plan.after) {
            status = child.wait(*plan.after);
            if (!status) {
                child.killHard();
                status = child.wait(10s);
            }
        } else {
            status = waitWhileItMoves(child);
        }
        ASSERT_TRUE(status) << "the register got stuck";
        if (*status == 128 + SIGKILL) {
            ++kills;
            ++ways[plan.after ? "killed from outside" : "died at " + plan.point];
            continue;
        }
        ASSERT_EQ(*status, 0) << "the register failed: " << child.err();
        finished = true;
    }
    EXPECT_TRUE(finished) << "the register did not get through its carts in " << runs << " runs";

    // What a last start-up settles of what is still open (a cart given up as unknown, a
    // sale whose register was killed in its card wait).
    for (int round = 0; round < 3; ++round) {
        std::vector<std::string> args = common;
        args.push_back("--settle");
        test::Child child(program, args);
        const std::optional<int> status = waitWhileItMoves(child);
        ASSERT_TRUE(status) << "the settling register got stuck";
        if (*status == 0) break;
    }

    // The terminal's records against the books.
    const Books books = Books::read("books.txt");
    std::vector<sim::Shop::Record> charged;
    int declined = 0;
    for (const sim::Shop::Record& r : emulator.shop().records()) {
        if (r.approved) {
            charged.push_back(r);
        } else {
            ++declined;
        }
    }
    std::vector<std::string> lost, doubled, phantom;
    // What to show the register's trace and the journal's lines of: the payments' ECRRefNums,
    // journal ids and amounts.
    std::set<std::string> suspects;
    auto suspect = [&](const std::string& ecrRefNum, const std::string& amount) {
        suspects.insert(ecrRefNum);
        // The library's ECRRefNum ends with the journal id.
        if (ecrRefNum.rfind("VQ", 0) == 0 && ecrRefNum.size() >= 16)
            suspects.insert("\"" + ecrRefNum.substr(ecrRefNum.size() - 14) + "\"");
        suspects.insert(" " + amount + " ");
        suspects.insert("\"" + amount + "\"");
    };
    for (const sim::Shop::Record& r : charged) {
        bool found = false;
        for (const Booking& b : books.bookings) {
            found = found || (b.ecrRefNum == r.ecrRefNum && b.refNum == r.refNum);
        }
        if (!found) {
            lost.push_back(r.ecrRefNum + " (amount " + r.amount + ", ref " + r.refNum + ")");
            suspect(r.ecrRefNum, r.amount);
        }
    }
    for (const Booking& b : books.bookings) {
        bool found = false;
        for (const sim::Shop::Record& r : charged) {
            found = found ||
                    (b.ecrRefNum == r.ecrRefNum && b.refNum == r.refNum && b.amount == r.amount);
        }
        if (!found) {
            phantom.push_back(b.ecrRefNum + " (amount " + b.amount + ", ref " + b.refNum + ")");
            suspect(b.ecrRefNum, b.amount);
        }
    }
    std::map<std::string, int> chargesOf, bookingsOf;
    for (const sim::Shop::Record& r : charged) ++chargesOf[r.amount];
    for (const Booking& b : books.bookings) ++bookingsOf[b.amount];
    for (const auto& [amount, n] : chargesOf) {
        if (n > 1) {
            doubled.push_back("cart of " + amount + " charged " + std::to_string(n) + " times");
            suspect("", amount);
        }
    }
    for (const auto& [amount, n] : bookingsOf) {
        if (n > 1) {
            doubled.push_back("cart of " + amount + " booked " + std::to_string(n) + " times");
            suspect("", amount);
        }
    }

    // The faults the terminal injected, by its notes ("fault: reply lost ...").
    std::map<std::string, int> faults;
    for (const sim::Event& e : front.recorder().events()) {
        if (e.kind == sim::Event::Kind::Note && e.bytes.rfind("fault: ", 0) == 0) {
            const std::string fault = e.bytes.substr(7);
            ++faults[fault.substr(0, fault.find(" ("))];
        }
    }
    std::map<std::string, int> closedWhy;
    for (const auto& [cart, why] : books.closed) ++closedWhy[why];
    std::printf("reconcile %s: %d starts, %d killed (", test::linkName(kind), runs, kills);
    for (const auto& [way, n] : ways) std::printf(" %s %d;", way.c_str(), n);
    std::printf(" ); the terminal charged %zu and declined %d, the books hold %zu; carts closed:",
                charged.size(), declined, books.bookings.size());
    for (const auto& [why, n] : closedWhy) std::printf(" %s %d;", why.c_str(), n);
    std::printf("\nreconcile %s: %zu requests to the terminal; faults:", test::linkName(kind),
                front.recorder().requests().size());
    for (const auto& [fault, n] : faults) std::printf(" %s %d;", fault.c_str(), n);
    std::printf("\nreconcile %s: lost %zu, doubled %zu, phantom %zu\n", test::linkName(kind),
                lost.size(), doubled.size(), phantom.size());

    // Every entry nobody could settle, with its reason, and whatever else the register left
    // unacknowledged.
    Velquin pos;  // the register's commsetting.ini
    for (const UnacknowledgedTransaction& t : pos.UnacknowledgedTransactions()) {
        std::printf("reconcile %s: left %s: %s (amount %s, %s): %s\n", test::linkName(kind),
                    t.Outcome == "Unknown" ? "Unknown" : ("unacknowledged, " + t.Outcome).c_str(),
                    t.ECRRefNum.c_str(), t.Amount.c_str(), t.State.c_str(), t.Detail.c_str());
    }

    auto show = [&](const char* what, const std::vector<std::string>& list) {
        std::string text;
        for (const std::string& s : list) text += "\n  " + s;
        return std::string(what) + ":" + text;
    };
    // A run in which the register got nowhere would show nothing.
    EXPECT_GE(books.bookings.size(), static_cast<size_t>(sales) / 2)
        << "the register booked too few sales for the run to mean anything";
    EXPECT_TRUE(lost.empty()) << show("lost", lost);
    EXPECT_TRUE(doubled.empty()) << show("doubled", doubled);
    EXPECT_TRUE(phantom.empty()) << show("phantom", phantom);
    if (!suspects.empty()) {
        std::string text;
        for (const std::string& line : linesWith("register.trace", suspects)) text += line + "\n";
        for (const std::string& line : linesWith("journal.jsonl", suspects)) text += line + "\n";
        ADD_FAILURE() << "seed " << seed << " over " << test::linkName(kind)
                      << ": the register and the journal on these payments:\n"
                      << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Links, Reconcile,
                         ::testing::Values(LinkKind::Tcp, LinkKind::Tls, LinkKind::Http,
                                           LinkKind::Serial),
                         [](const ::testing::TestParamInfo<LinkKind>& info) {
                             return std::string(test::linkName(info.param));
                         });

}  // namespace
}  // namespace velquin
