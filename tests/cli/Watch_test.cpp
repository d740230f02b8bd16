// The transaction watch: Ctrl-C cancels then aborts, status reports are passed on, and a
// report waiting when the transaction ends is not lost.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "cli/Watch.h"

namespace velquin::cli {
namespace {

constexpr auto kBound = std::chrono::seconds(10);

// What the hooks saw, with bounded waits for it.
struct Seen {
    std::mutex mutex;
    std::condition_variable changed;
    int cancels = 0;
    int aborts = 0;
    std::deque<int32_t> waiting;  // what status() hands out next
    std::vector<int32_t> reported;

    TransactionWatch::Hooks hooks() {
        return {
            .cancel = [this] { bump(cancels); },
            .abort = [this] { bump(aborts); },
            .status =
                [this] {
                    std::lock_guard lock(mutex);
                    if (waiting.empty()) return int32_t{-1};
                    int32_t next = waiting.front();
                    waiting.pop_front();
                    return next;
                },
            .onStatus =
                [this](int32_t status) {
                    std::lock_guard lock(mutex);
                    reported.push_back(status);
                    changed.notify_all();
                },
        };
    }
    void bump(int& counter) {
        std::lock_guard lock(mutex);
        ++counter;
        changed.notify_all();
    }
    // A counter read under the lock: the hooks run on the watch thread, and a signal sent
    // from this thread orders nothing between the two as far as a race detector can see.
    int read(const int& counter) {
        std::lock_guard lock(mutex);
        return counter;
    }
    template <class Predicate>
    bool waitFor(Predicate predicate) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kBound, predicate);
    }
};

TEST(CliTransactionWatch, PassesStatusReportsOnInOrder) {
    Seen seen;
    seen.waiting = {-1, 3, -1, 7};
    TransactionWatch watch(seen.hooks());
    ASSERT_TRUE(seen.waitFor([&] { return seen.reported.size() == 2; }));
    watch.stop();
    EXPECT_EQ(seen.reported, (std::vector<int32_t>{3, 7}));
    EXPECT_EQ(seen.cancels, 0);
}

TEST(CliTransactionWatch, StopTakesTheLastWaitingReport) {
    Seen seen;
    TransactionWatch watch(seen.hooks());
    {
        std::lock_guard lock(seen.mutex);
        seen.waiting = {5};
    }
    watch.stop();  // whether the loop or the final poll takes it, it is reported
    EXPECT_EQ(seen.reported, (std::vector<int32_t>{5}));
    watch.stop();  // idempotent
    EXPECT_EQ(seen.reported, (std::vector<int32_t>{5}));
}

TEST(CliTransactionWatch, FirstInterruptCancelsSecondAborts) {
    sigset_t previous;
    pthread_sigmask(SIG_SETMASK, nullptr, &previous);
    TransactionWatch::blockInterrupts();  // the signal can only reach the watch

    Seen seen;
    {
        TransactionWatch watch(seen.hooks());
        ASSERT_EQ(kill(getpid(), SIGINT), 0);
        ASSERT_TRUE(seen.waitFor([&] { return seen.cancels == 1; }));
        EXPECT_EQ(seen.read(seen.aborts), 0);
        ASSERT_EQ(kill(getpid(), SIGINT), 0);
        ASSERT_TRUE(seen.waitFor([&] { return seen.aborts == 1; }));
        EXPECT_EQ(seen.read(seen.cancels), 1);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace
}  // namespace velquin::cli
