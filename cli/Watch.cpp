#include "cli/Watch.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <ctime>

namespace velquin::cli {

namespace {

sigset_t interruptSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    return set;
}

timespec asTimespec(std::chrono::nanoseconds d) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(d.count() / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(d.count() % 1'000'000'000);
    return ts;
}

}  // namespace

void TransactionWatch::blockInterrupts() {
    sigset_t set = interruptSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // A shell starts a script's background job with SIGINT ignored, and an ignored signal is
    // discarded even while blocked: sigtimedwait would never see `kill -INT`. SIGINT is this
    // tool's cancel request, so it goes back to its default, which a blocked signal never
    // acts on.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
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
    const sigset_t set = interruptSet();
    int interrupts = 0;
    Clock::time_point nextPoll = Clock::now() + kPollPeriod;
    while (!m_stopping) {
        const Clock::duration left = nextPoll - Clock::now();
        if (left > Clock::duration::zero()) {
            const timespec wait = asTimespec(left);
            if (sigtimedwait(&set, nullptr, &wait) == SIGINT) {
                if (++interrupts == 1) {
                    m_hooks.cancel();
                } else {
                    m_hooks.abort();
                }
            }
            continue;  // a signal or EINTR: the poll is still due at nextPoll
        }
        nextPoll = Clock::now() + kPollPeriod;
        if (int32_t status = m_hooks.status(); status != -1) m_hooks.onStatus(status);
    }
}

}  // namespace velquin::cli
