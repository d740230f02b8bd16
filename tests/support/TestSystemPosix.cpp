/*
 * Implements the system helpers with POSIX calls. A ChildProcess forks in its constructor, and the
 * child blocks on a pipe until start() writes one byte; wait() then polls for its exit and kills
 * it at the bound. The destructor kills and reaps a child that wait() did not. finishesSoon runs
 * on that sequence, with true carried back as exit status 0.
 */
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "support/TestSystem.h"

namespace velquin::test {

bool hasPosix() {
    return true;
}

bool underWine() {
    return false;
}

bool makeFifo(const std::string& path) {
    return ::mkfifo(path.c_str(), 0600) == 0;
}

unsigned setUmask(unsigned mask) {
    return ::umask(static_cast<mode_t>(mask));
}

void setTimeZone(const std::string& tz) {
    if (tz.empty()) {
        ::unsetenv("TZ");
    } else {
        ::setenv("TZ", tz.c_str(), 1);
    }
    ::tzset();
}

std::string timeZone() {
    const char* tz = std::getenv("TZ");
    return tz ? tz : "";
}

bool finishesSoon(const std::function<bool()>& work, std::chrono::milliseconds bound) {
    ChildProcess child([&] { return work() ? 0 : 1; });
    child.start();
    return child.wait(bound) == 0;
}

ChildProcess::ChildProcess(const std::function<int()>& work) {
    int go[2];
    if (::pipe(go) != 0) return;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(go[1]);
        char c;
        // read gives 0 when the pipe closes without a byte, so a child that was never started
        // skips work and leaves with 100.
        const bool started = ::read(go[0], &c, 1) == 1;
        ::_exit(started ? work() : 100);
    }
    ::close(go[0]);
    if (child < 0) {
        ::close(go[1]);
        return;
    }
    m_pid = child;
    m_go = go[1];
}

void ChildProcess::start() {
    // Also true after the first call, which makes a second start() do nothing.
    if (m_go < 0) return;
    (void)!::write(m_go, "g", 1);
    ::close(m_go);
    m_go = -1;
}

int ChildProcess::wait(std::chrono::milliseconds bound) {
    if (m_pid <= 0) return -1;
    const auto until = std::chrono::steady_clock::now() + bound;
    int status = 0;
    pid_t ended = 0;
    // WNOHANG makes waitpid return 0 while the child still runs, so it is looked at about every 5
    // ms until the bound.
    while ((ended = ::waitpid(static_cast<pid_t>(m_pid), &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (ended == 0) {
        ::kill(static_cast<pid_t>(m_pid), SIGKILL);
        ::waitpid(static_cast<pid_t>(m_pid), &status, 0);
        m_pid = 0;
        return -1;
    }
    // Once reaped, the pid may be given to another process; 0 keeps the destructor from killing
    // that one.
    m_pid = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ChildProcess::~ChildProcess() {
    if (m_go >= 0) ::close(m_go);
    if (m_pid > 0) {
        ::kill(static_cast<pid_t>(m_pid), SIGKILL);
        ::waitpid(static_cast<pid_t>(m_pid), nullptr, 0);
    }
}

}  // namespace velquin::test
