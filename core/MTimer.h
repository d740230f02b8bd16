#pragma once

#include <atomic>
#include <cstdint>

namespace velquin {

// The transaction tick counter: one tick per 100 ms of protocol time, 1 right after
// creation. Computed from the monotonic clock on demand, so no timer thread is needed and
// a late thread can never stretch a tick. Thread-safe.
class MTimer {
  public:
    static constexpr int64_t kTickMs = 100;

    MTimer();
    int32_t ticks() const;
    // Moves the counter so that it reads value now and counts on from there.
    void setTicks(int32_t value);

  private:
    std::atomic<int64_t> m_originMs;
};

}  // namespace velquin
