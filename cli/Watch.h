#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

namespace velquin::cli {

// Watches a running transaction from a thread of its own: takes Ctrl-C synchronously
// (platform/console/Interrupt.h: SIGINT through sigtimedwait, the console's Ctrl-C on
// Windows), so no work happens in a signal handler, and polls for the terminal's status
// reports every 100 ms.
//
// On POSIX SIGINT must be blocked in every thread of the process (blockInterrupts before
// any thread starts), otherwise the default action ends the process instead.
class TransactionWatch {
  public:
    struct Hooks {
        std::function<void()> cancel;           // the first interrupt
        std::function<void()> abort;            // the second interrupt; must not return
        std::function<int32_t()> status;        // a waiting status report, -1 for none
        std::function<void(int32_t)> onStatus;  // a status report arrived
    };

    static constexpr std::chrono::milliseconds kPollPeriod{100};

    // Takes Ctrl-C from here on (on POSIX: blocks SIGINT in the calling thread, and threads
    // it starts later inherit the block). An interrupt ignored at the start (a script's
    // background job) is taken again. Call at the start of main, before anything starts a
    // thread.
    static void blockInterrupts();

    // Starts watching. Every hook must be set; they run on the watch thread.
    explicit TransactionWatch(Hooks hooks);
    ~TransactionWatch();

    TransactionWatch(const TransactionWatch&) = delete;
    TransactionWatch& operator=(const TransactionWatch&) = delete;

    // Stops watching (within one poll period), then polls the status once more so a report
    // that came with the reply is not lost. Idempotent; not from a hook.
    void stop();

  private:
    void loop();

    Hooks m_hooks;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

}  // namespace velquin::cli
