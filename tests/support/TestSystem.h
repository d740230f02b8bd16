#pragma once

// What some tests need of the system beyond what every system the library runs on gives:
// FIFOs, permission bits and a umask, symbolic links, a copy of the running process. POSIX
// has them; Windows (and wine) has not, and a test that needs one skips there, saying why:
//
//     VELQUIN_SKIP_WITHOUT_POSIX("a FIFO");
//
// TestSystemPosix.cpp and TestSystemWin.cpp implement it (the build picks one, as for
// platform/); on Windows every call below but hasPosix() fails.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace velquin::test {

// Whether the tests run on a POSIX system.
bool hasPosix();
// Whether they run under wine, which differs from Windows where a case says so.
bool underWine();

// Skips the running test (GTEST_SKIP, the reason printed) where the system is not POSIX.
#define VELQUIN_SKIP_WITHOUT_POSIX(needs) \
    if (!::velquin::test::hasPosix()) GTEST_SKIP() << "needs " << (needs) << ", which Windows lacks"

// Makes a FIFO (mode 0600) at path; false where it cannot (always on Windows).
bool makeFifo(const std::string& path);
// Sets the process' umask; the one before.
unsigned setUmask(unsigned mask);
// Sets the time zone the library's local times follow (the TZ variable, "" to unset it).
void setTimeZone(const std::string& tz);
// The TZ variable, or "" when it is not set.
std::string timeZone();

// Whether work returns true within bound: run in a copy of this process (POSIX), killed when
// it hangs, or where there is none (Windows) on a thread of its own, left behind when it
// hangs (the test fails then either way).
bool finishesSoon(const std::function<bool()>& work,
                  std::chrono::milliseconds bound = std::chrono::seconds(5));

// A copy of the running process (fork) that runs `work` once start() is called and exits
// with its result. Destroying it kills and reaps a child that still runs.
class ChildProcess {
  public:
    explicit ChildProcess(const std::function<int()>& work);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Whether the copy was made.
    bool made() const { return m_pid > 0; }
    // Lets the child run its work.
    void start();
    // Its exit status once it ended within bound; -1 when it did not end in time (it is
    // killed then), was killed or was never made.
    int wait(std::chrono::milliseconds bound);
    // Its process id (0 when it was not made).
    long pid() const { return m_pid; }

  private:
    long m_pid = 0;
    int m_go = -1;  // the parent's end of the pipe the child waits on
};

}  // namespace velquin::test
