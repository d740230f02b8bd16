#include "platform/Process.h"

#include "platform/WindowsApi.h"

namespace velquin::platform {

int64_t processId() {
    return ::GetCurrentProcessId();
}

int64_t threadId() {
    return ::GetCurrentThreadId();
}

bool processGone(int64_t pid) {
    if (pid <= 0 || pid > 0xFFFFFFFF) return false;
    HANDLE process =
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    // No such process is ERROR_INVALID_PARAMETER; one this process may not look at (access
    // denied) exists.
    if (process == nullptr) return ::GetLastError() == ERROR_INVALID_PARAMETER;
    // A process that ended stays openable while anyone holds a handle to it.
    DWORD code = 0;
    const bool ended = ::GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    ::CloseHandle(process);
    return ended;
}

}  // namespace velquin::platform
