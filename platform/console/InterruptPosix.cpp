// Ctrl-C on POSIX: SIGINT blocked in every thread and taken with sigtimedwait.
#include <pthread.h>
#include <signal.h>

#include <ctime>

#include "platform/console/Interrupt.h"

namespace velquin::platform {

namespace {

sigset_t interruptSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    return set;
}

}  // namespace

void takeInterrupts() {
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

bool waitForInterrupt(std::chrono::nanoseconds wait) {
    const sigset_t set = interruptSet();
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(wait.count() / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(wait.count() % 1'000'000'000);
    return sigtimedwait(&set, nullptr, &ts) == SIGINT;
}

}  // namespace velquin::platform
