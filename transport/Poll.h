#pragma once

#include <cstdint>

namespace velquin {

// Waits until fd reports events or waitMs protocol ms pass (waitMs < 0: without end); a
// signal does not end the wait early, the call goes on with the time that is left. The
// revents of the call, 0 on time-out, -1 with errno on failure.
int pollFor(int fd, short events, int64_t waitMs);

}  // namespace velquin
