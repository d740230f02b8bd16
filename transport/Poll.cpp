/*
 * Waits on one descriptor with poll, working out the remaining time from a fixed end on each pass.
 */
#include "transport/Poll.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "core/Clock.h"

namespace velquin {

int pollFor(int fd, short events, int64_t waitMs) {
    const int64_t until = waitMs < 0 ? -1 : Clock::nowMs() + waitMs;
    for (;;) {
        // Clamped at 0, because a negative value here stands for no limit.
        int64_t left = until < 0 ? -1 : std::max<int64_t>(0, until - Clock::nowMs());
        pollfd p{fd, events, 0};
        int ready = ::poll(&p, 1, Clock::toRealMs(left));
        if (ready > 0) return p.revents;
        if (ready == 0) return 0;
        if (errno != EINTR) return -1;
    }
}

}  // namespace velquin
