#pragma once

// What lets another thread stop a channel: a flag, and an eventfd that ends every wait of
// the channel's own thread at once.

#include <atomic>

#include "sim/Channel.h"

namespace velquin::sim {

class Interruption {
  public:
    // Makes the eventfd; error() tells whether that failed.
    Interruption();
    ~Interruption();

    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;

    // errno of the failed eventfd, 0 when it was made.
    int error() const { return m_error; }

    // Thread-safe: wakes a wait below and makes every later one fail.
    void interrupt();
    bool interrupted() const { return m_interrupted.load(); }

    // Waits until fd reports events (true: data, hang-up or error, the next call on fd
    // tells which), the deadline passes (false, timedOut set) or interrupt() is called
    // (false). SteadyClock::time_point::max() waits without a limit.
    bool waitFor(int fd, short events, SteadyClock::time_point deadline, bool& timedOut) const;
    // Waits until when (to the nanosecond, not rounded to milliseconds); false when
    // interrupt() is called first.
    bool sleepUntil(SteadyClock::time_point when) const;

  private:
    int m_wake = -1;
    int m_error = 0;
    std::atomic<bool> m_interrupted{false};
};

}  // namespace velquin::sim
