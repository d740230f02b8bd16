// Ctrl-C on Windows: a console control handler counts the interrupts, waitForInterrupt
// takes them. The handler runs on a thread the system starts for each event.
// The tool sees no internal include path: the folder's windows.h wrapper by its own place.
#include "../WindowsApi.h"

#include <condition_variable>
#include <mutex>

#include "platform/console/Interrupt.h"

namespace velquin::platform {

namespace {

struct Interrupts {
    std::mutex mutex;
    std::condition_variable arrived;
    int pending = 0;
};

// Never destroyed: the system may call the handler while the process ends.
Interrupts& interrupts() {
    static Interrupts* state = new Interrupts;
    return *state;
}

BOOL WINAPI onControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;  // close, log-off
    Interrupts& state = interrupts();
    {
        std::lock_guard lock(state.mutex);
        ++state.pending;
    }
    state.arrived.notify_one();
    return TRUE;  // taken: the process goes on
}

}  // namespace

void takeInterrupts() {
    interrupts();
    // A process started with Ctrl-C disabled (a new process group) gets it back, as a
    // background job on POSIX does.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(onControl, TRUE);
}

bool waitForInterrupt(std::chrono::nanoseconds wait) {
    Interrupts& state = interrupts();
    std::unique_lock lock(state.mutex);
    if (!state.arrived.wait_for(lock, wait, [&state] { return state.pending > 0; })) return false;
    --state.pending;
    return true;
}

}  // namespace velquin::platform
