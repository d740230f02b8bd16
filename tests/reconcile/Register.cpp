// The register of the reconciliation test: a point-of-sale program of the kind
// docs/recovery.md is written for, and nothing more. It sells a list of carts one after the
// other (cart k costs FIRST + k, so an amount names its cart) over the link and with the
// journal of the commsetting.ini in its working directory, books every payment it takes in
// its books (Books.h), and does what docs/recovery.md tells an application to do, step by
// step ("Link by link: the whole procedure"): book idempotently and acknowledge, recover
// and hand over what was never booked at start-up and after an Unknown sale, run a cart
// again only when nothing of it is booked or still Unknown. The test kills it with kill -9
// at random moments and starts it again; asked to, it also kills itself (SIGKILL) at one
// chosen point, so that the narrow moments between the library's end record and the
// booking are hit too. Its one setting of its own: a time-out that a slow disk used up
// before the request went out is doubled for the payments after (raiseTimeOutIfUnsent).
//
//   velquin_reconcile_register --carts N --first AMOUNT [--speed-up F] [--die POINT:K]
//                              [--settle] [--ask-rounds N] [--ask-pause MS]
//
// POINT: "ended" (ProcessTrans returned, nothing booked yet), "booked" (booked, not yet
// acknowledged), "recovered" (a recovery answered, nothing handed to the books yet),
// "acknowledged"; K: at the K-th time this run reaches it. --settle: only the start-up,
// exit 0 when nothing is left pending, 3 otherwise. It writes what it does to
// "register.trace" (one write per line, so a kill loses nothing) and its books to
// "books.txt".
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"  // the tests' clock speed-up; everything else is the public API
#include "reconcile/Books.h"
#include "velquin/ResultText.h"
#include "velquin/velquin.h"

namespace {

using namespace velquin;
using reconcile::Books;

constexpr const char* kBooks = "books.txt";
constexpr const char* kTrace = "register.trace";
// A cart is tried at most this often (each attempt safe to make: the previous one was
// NotDelivered, aborted, or found NotProcessed).
constexpr int kAttempts = 6;
// The terminal's result code of a declined card: the cart is done, not charged.
constexpr const char* kDeclined = "100001";
// The time-out is raised at most this many times (doubled each time): to 16 times the
// commsetting.ini's.
constexpr int kTimeOutRaises = 4;

struct Options {
    int carts = 0;
    long first = 0;
    double speedUp = 1;
    std::string diePoint;
    int dieAt = 0;
    bool settle = false;
    int askRounds = 5;
    std::chrono::milliseconds askPause{1000};
};

void trace(const std::string& line) {
    const int fd = ::open(kTrace, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count() %
                    1000000;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%03ld.%03ld ", static_cast<long>(ms / 1000),
                  static_cast<long>(ms % 1000));
    const std::string text = stamp + std::to_string(::getpid()) + " " + line + "\n";
    if (::write(fd, text.data(), text.size()) < 0) {
        // Nothing to do: the trace is for a person reading a failure.
    }
    ::close(fd);
}

class Register {
  public:
    explicit Register(const Options& options) : m_options(options) {
        m_pos.setEventHandler([this](const Event& e) {
            if (e.kind == EventKind::RequestSent) m_requestSent = true;
        });
    }

    int run() {
        startUp();
        if (m_options.settle) return m_pos.PendingTransactions().empty() ? 0 : 3;
        for (;;) {
            const int cart = firstOpenCart();
            if (cart < 0) return 0;
            sell(cart);
        }
    }

  private:
    std::string amountOf(int cart) const { return std::to_string(m_options.first + cart); }

    int firstOpenCart() const {
        const Books books = Books::read(kBooks);
        for (int cart = 0; cart < m_options.carts; ++cart) {
            if (!books.closed.count(cart) && !books.bookedAmount(amountOf(cart))) return cart;
        }
        return -1;
    }

    // Kills this process as kill -9 would, at the chosen point's chosen passage.
    void point(const char* name) {
        if (m_options.diePoint != name || ++m_passed[name] != m_options.dieAt) return;
        trace(std::string("dies at ") + name);
        ::raise(SIGKILL);
    }

    void book(const std::string& ecrRefNum, const std::string& amount, const std::string& refNum,
              const std::string& authCode) {
        // Booking is keyed by the ECRRefNum: a payment found again after a crash that came
        // after its booking is not booked twice.
        if (Books::read(kBooks).booked(ecrRefNum)) {
            trace("already booked " + ecrRefNum);
        } else {
            std::string error;
            if (!reconcile::appendDurably(
                    kBooks,
                    "booked\t" + ecrRefNum + "\t" + amount + "\t" + refNum + "\t" + authCode,
                    error)) {
                trace("cannot book: " + error);
                std::exit(1);
            }
            trace("booked " + ecrRefNum + " " + amount + " ref " + refNum);
        }
        point("booked");
    }

    void close(int cart, const std::string& why) {
        std::string error;
        if (!reconcile::appendDurably(kBooks, "closed\t" + std::to_string(cart) + "\t" + why,
                                      error)) {
            trace("cannot close a cart: " + error);
            std::exit(1);
        }
        trace("cart " + std::to_string(cart) + " closed: " + why);
    }

    void acknowledge(const std::string& which) {
        std::string error;
        if (!m_pos.AcknowledgeTransaction(which, &error)) {
            // Not fatal: the entry is listed again at the next start-up, and booking is
            // idempotent.
            trace("cannot acknowledge " + which + ": " + error);
            return;
        }
        point("acknowledged");
    }

    // Hands every result that was never booked to the books, as docs/recovery.md's
    // start-up loop does: an approved one is booked unless it is already, then every
    // settled one is acknowledged; one still Unknown is left pending.
    void handOver() {
        std::string error;
        const std::vector<UnacknowledgedTransaction> open =
            m_pos.UnacknowledgedTransactions(&error);
        if (!error.empty()) trace("unacknowledged: " + error);
        for (const UnacknowledgedTransaction& t : open) {
            if (t.Outcome == "Unknown") {
                trace("still unknown " + t.ECRRefNum + " (" + t.Detail + ")");
                continue;  // ask the cashier; recover again later
            }
            if (t.Outcome == "Accepted") book(t.ECRRefNum, t.ApprovedAmount, t.RefNum, t.AuthCode);
            acknowledge(t.JournalId);  // Refused, NotDelivered, NotProcessed: nothing charged
        }
    }

    // Recovers `which` ("" for every pending entry) and hands the results over; while an
    // answer is Unknown, waits and recovers again, a few rounds. The resolution of the
    // last entry asked.
    RecoveryResolution recover(const std::string& which) {
        RecoveryResolution last = RecoveryResolution::Unknown;
        for (int round = 0; round < m_options.askRounds; ++round) {
            if (round > 0) std::this_thread::sleep_for(m_options.askPause);
            std::string error;
            const std::vector<RecoveryResult> results = m_pos.RecoverTransactions(which, &error);
            if (!error.empty()) trace("recovery: " + error);
            point("recovered");
            bool unknown = false;
            for (const RecoveryResult& r : results) {
                trace("recovered " + r.ECRRefNum + ": " + resolutionName(r.Resolution) + " (" +
                      r.Detail + ")");
                last = r.Resolution;
                unknown = unknown || r.Resolution == RecoveryResolution::Unknown;
            }
            handOver();
            if (!unknown) break;
        }
        return last;
    }

    // At start-up: ask the terminal about what a previous run left open, then hand every
    // result that was never booked to the books.
    void startUp() {
        trace("start-up");
        recover("");
    }

    // The TimeOut counts the journal's "sent" record, written and synced before the request
    // goes out, and the connection's set-up; the test shortens the protocol's times with
    // the clock, but not the disk's. A payment whose time ran out before its request went
    // out (nothing happened: NotDelivered) found the time-out too short for this machine:
    // the next payments get twice the time.
    void raiseTimeOutIfUnsent(const ProcessTransResult& result) {
        if (result.Outcome != ProcessTransOutcome::NotDelivered ||
            result.Code != ProcessTransResultCode::TimeOut || m_requestSent ||
            m_timeOutRaises == kTimeOutRaises)
            return;
        CommSetting setting = m_pos.getCommSetting();
        const long timeOut = std::atol(setting.getTimeOut().c_str());
        if (timeOut <= 0) return;
        ++m_timeOutRaises;
        setting.setTimeOut(std::to_string(2 * timeOut));
        m_pos.setCommSetting(setting);
        trace("time-out raised to " + setting.getTimeOut() + " ms: the time ran out before " +
              result.ECRRefNum + " went out");
    }

    bool pendingFor(const std::string& amount) {
        for (const PendingTransaction& p : m_pos.PendingTransactions()) {
            if (p.Amount == amount) return true;
        }
        return false;
    }

    void sell(int cart) {
        const std::string amount = amountOf(cart);
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            // A payment of this cart whose outcome nobody knows: never run it again first.
            if (pendingFor(amount)) return close(cart, "unknown");
            PaymentRequest sale;
            sale.TenderType = PaymentRequest::ParseTenderType("CREDIT");
            sale.TransType = PaymentRequest::ParseTransType("SALE");
            sale.Amount = amount;
            m_pos.setPaymentRequest(sale);
            m_requestSent = false;
            const ProcessTransResult result = m_pos.ProcessTrans();
            const PaymentResponse* response = m_pos.getPaymentResponse();
            trace("cart " + std::to_string(cart) + " sale " + amount + " " + result.ECRRefNum +
                  ": " + std::string(outcomeName(result.Outcome)) + " " + result.Msg + " (" +
                  result.Detail + ")");
            point("ended");
            raiseTimeOutIfUnsent(result);
            switch (result.Outcome) {
                case ProcessTransOutcome::Accepted:
                    if (response != nullptr) {
                        book(result.ECRRefNum, response->ApprovedAmount.value_or(""),
                             response->RefNum.value_or(""), response->AuthCode.value_or(""));
                    }
                    acknowledge(result.ECRRefNum);
                    return;
                case ProcessTransOutcome::Refused:
                    acknowledge(result.ECRRefNum);  // nothing was charged
                    if (response && response->ResultCode == kDeclined) {
                        return close(cart, "declined");
                    }
                    break;  // aborted: the cashier tries again
                case ProcessTransOutcome::NotDelivered:
                    acknowledge(result.ECRRefNum);  // nothing happened: safe to try again
                    break;
                case ProcessTransOutcome::Unknown:
                    // Do not run it again: ask the terminal first, then book and acknowledge
                    // as at start-up.
                    switch (recover(result.ECRRefNum)) {
                        case RecoveryResolution::Accepted:
                            return;  // booked by handOver()
                        case RecoveryResolution::Refused:
                            return close(cart, "declined");
                        case RecoveryResolution::NotProcessed:
                            break;  // never taken: safe to try again
                        case RecoveryResolution::Unknown:
                            return close(cart, "unknown");
                    }
                    break;
            }
        }
        close(cart, "gave up");
    }

    const Options m_options;
    Velquin m_pos;  // commsetting.ini with JOURNAL
    std::map<std::string, int> m_passed;
    bool m_requestSent = false;  // by the running ProcessTrans: its RequestSent event
    int m_timeOutRaises = 0;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--settle") {
            o.settle = true;
            continue;
        }
        if (value == nullptr) return false;
        ++i;
        if (arg == "--carts") {
            o.carts = std::atoi(value);
        } else if (arg == "--first") {
            o.first = std::atol(value);
        } else if (arg == "--speed-up") {
            o.speedUp = std::atof(value);
        } else if (arg == "--ask-rounds") {
            o.askRounds = std::atoi(value);
        } else if (arg == "--ask-pause") {
            o.askPause = std::chrono::milliseconds(std::atol(value));
        } else if (arg == "--die") {
            const std::string v = value;
            const size_t colon = v.find(':');
            if (colon == std::string::npos) return false;
            o.diePoint = v.substr(0, colon);
            o.dieAt = std::atoi(v.c_str() + colon + 1);
        } else {
            return false;
        }
    }
    return o.carts > 0 && o.first > 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s --carts N --first AMOUNT [options]\n", argv[0]);
        return 2;
    }
    Clock::setSpeedUp(options.speedUp);
    return Register(options).run();
}
