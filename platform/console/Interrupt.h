#pragma once

// Ctrl-C of a console tool (velquin-cli), taken synchronously so that no work happens in a
// signal handler: SIGINT through sigtimedwait on POSIX, the console's Ctrl-C and Ctrl-Break
// through SetConsoleCtrlHandler on Windows. Part of the tool, not of the library, which
// never takes the caller's signals.

#include <chrono>

namespace velquin::platform {

// Takes Ctrl-C from here on: the default action (ending the process) no longer happens, and
// every interrupt waits for waitForInterrupt. An interrupt ignored at the start (a script's
// background job, a process group started without Ctrl-C) is taken again. Call at the start
// of main, before anything starts a thread: on POSIX the threads started later inherit the
// block of SIGINT that makes this work.
void takeInterrupts();

// Waits at most `wait` for an interrupt. True when one came; each is reported once.
bool waitForInterrupt(std::chrono::nanoseconds wait);

}  // namespace velquin::platform
