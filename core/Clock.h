#pragma once

#include <cstdint>

namespace velquin {

// Protocol time. Every wait of the library (tick counter, link windows, retry pauses) goes
// through here, so tests can run the protocol's seconds-long windows at a higher speed.
// Milliseconds are protocol milliseconds: real milliseconds times the speed-up.
class Clock {
  public:
    // Monotonic protocol milliseconds since an arbitrary origin.
    static int64_t nowMs();
    // Sleeps for ms protocol milliseconds (nothing for ms <= 0).
    static void sleepMs(int64_t ms);
    // Real milliseconds for a poll()-style wait of ms protocol milliseconds, rounded up so
    // a positive wait never becomes 0; -1 stays -1 (wait forever).
    static int toRealMs(int64_t ms);
    // Speed-up factor, 1 by default. Tests set it once, before any Velquin object exists.
    static void setSpeedUp(double factor);
    static double speedUp();
};

}  // namespace velquin
