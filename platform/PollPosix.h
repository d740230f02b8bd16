#pragma once

// The one deadline-bounded poll() of the POSIX sources (sockets and the serial device).

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "core/Clock.h"

namespace velquin::platform {

// Waits until fd reports events or waitMs protocol ms pass (waitMs < 0: without end); a
// signal does not end the wait early, the call goes on with the time that is left. The
// revents of the call, 0 on time-out, -1 with errno on failure.
inline int pollFd(int fd, short events, int64_t waitMs) {
    const int64_t until = waitMs < 0 ? -1 : Clock::nowMs() + waitMs;
    for (;;) {
        int64_t left = until < 0 ? -1 : std::max<int64_t>(0, until - Clock::nowMs());
        pollfd p{fd, events, 0};
        int ready = ::poll(&p, 1, Clock::toRealMs(left));
        if (ready > 0) return p.revents;
        if (ready == 0) return 0;
        if (errno != EINTR) return -1;
    }
}

}  // namespace velquin::platform
