#pragma once

// The running process and its threads, and whether another process still runs.
// ProcessPosix.cpp and ProcessWin.cpp implement it.

#include <cstdint>

namespace velquin::platform {

// This process' id.
int64_t processId();
// The calling thread's id as the system shows it (Linux' gettid, Windows' thread id).
int64_t threadId();
// Whether no process with this id runs any more. A process that runs, or that this one may
// not look at, is not gone: only a certain end lets a caller take what it left behind.
bool processGone(int64_t pid);

}  // namespace velquin::platform
