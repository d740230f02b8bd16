/*
 * Runs a thread beside a blocking transaction that waits for Ctrl-C until the next status poll is
 * due, and passes both to the hooks. stop() sets m_stopping, which the loop checks on each round,
 * and joins the thread. Only then does it poll a last time, on its caller's thread, so the status
 * hooks never run on two threads at once.
 */
#include "cli/Watch.h"

#include <utility>

#include "platform/console/Interrupt.h"

namespace velquin::cli {

void TransactionWatch::blockInterrupts() {
    platform::takeInterrupts();
}

TransactionWatch::TransactionWatch(Hooks hooks) : m_hooks(std::move(hooks)) {
    m_thread = std::thread([this] { loop(); });
}

TransactionWatch::~TransactionWatch() {
    stop();
}

void TransactionWatch::stop() {
    if (!m_thread.joinable()) return;
    m_stopping = true;
    m_thread.join();
    if (int32_t status = m_hooks.status(); status != -1) m_hooks.onStatus(status);
}

void TransactionWatch::loop() {
    using Clock = std::chrono::steady_clock;
    int interrupts = 0;
    Clock::time_point nextPoll = Clock::now() + kPollPeriod;
    while (!m_stopping) {
        // An interrupt 40 ms into a period leaves a wait of 60 ms, so repeated Ctrl-C cannot put
        // off the poll.
        const Clock::duration left = nextPoll - Clock::now();
        if (left > Clock::duration::zero()) {
            if (platform::waitForInterrupt(left)) {
                if (++interrupts == 1) {
                    m_hooks.cancel();
                } else {
                    m_hooks.abort();
                }
            }
            continue;  // an interrupt or a spurious wake-up: the poll is still due at nextPoll
        }
        nextPoll = Clock::now() + kPollPeriod;
        if (int32_t status = m_hooks.status(); status != -1) m_hooks.onStatus(status);
    }
}

}  // namespace velquin::cli
