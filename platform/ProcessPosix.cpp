#include "platform/Process.h"

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace velquin::platform {

int64_t processId() {
    return ::getpid();
}

int64_t threadId() {
    return ::gettid();
}

bool processGone(int64_t pid) {
    // Signal 0 asks only whether the process exists; EPERM means it does, as another user's.
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace velquin::platform
