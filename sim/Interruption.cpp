/*
 * Makes waits on a descriptor or a point in time that another thread can end. Both waits poll the
 * eventfd beside their own goal, and interrupt() sets the flag and makes that eventfd readable.
 * Nothing here reads it back or clears the flag, so an interruption is permanent.
 */
#include "sim/Interruption.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace velquin::sim {
namespace {

int pollTimeoutMs(SteadyClock::time_point deadline) {
    if (deadline == SteadyClock::time_point::max()) return -1;
    // Rounds up, so 0.3 ms left waits 1 ms instead of spinning on zero timeouts.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    if (left <= 0) return 0;
    // The cap keeps the value within int; waitFor loops, so a longer deadline is waited out in
    // slices of a minute.
    return left > 60000 ? 60000 : static_cast<int>(left);
}

}  // namespace

Interruption::Interruption() : m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (m_wake < 0) m_error = errno;
}

Interruption::~Interruption() {
    if (m_wake >= 0) ::close(m_wake);
}

void Interruption::interrupt() {
    // The flag is set before the write, so a thread woken by the eventfd finds it set.
    m_interrupted.store(true);
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(m_wake, &one, sizeof one);
}

bool Interruption::waitFor(int fd, short events, SteadyClock::time_point deadline,
                           bool& timedOut) const {
    timedOut = false;
    for (;;) {
        if (m_interrupted.load()) return false;
        pollfd fds[2] = {{fd, events, 0}, {m_wake, POLLIN, 0}};
        int ready = ::poll(fds, 2, pollTimeoutMs(deadline));
        if (ready < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Checked before fd, so an interruption wins over data that is ready.
        if (fds[1].revents != 0 || m_interrupted.load()) return false;
        if (fds[0].revents != 0) return true;
        if (SteadyClock::now() >= deadline) {
            timedOut = true;
            return false;
        }
    }
}

bool Interruption::sleepUntil(SteadyClock::time_point when) const {
    for (;;) {
        const auto left = when - SteadyClock::now();
        if (left <= SteadyClock::duration::zero()) return true;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        // 1.5 s left becomes 1 s and 500000000 ns.
        timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        pollfd wake{m_wake, POLLIN, 0};
        int ready = ::ppoll(&wake, 1, &wait, nullptr);
        if (ready < 0 && errno == EINTR) continue;
        if (ready != 0 || m_interrupted.load()) return false;
    }
}

}  // namespace velquin::sim
