/*
 * Scales the steady clock by one process-wide atomic factor, and divides waits by the same factor
 * so that both stay in step.
 */
#include "core/Clock.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace velquin {

namespace {
std::atomic<double> g_speedUp{1.0};

int64_t realNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

int64_t Clock::nowMs() {
    return static_cast<int64_t>(static_cast<double>(realNowNs()) * g_speedUp.load() / 1e6);
}

void Clock::sleepMs(int64_t ms) {
    if (ms <= 0) return;
    std::this_thread::sleep_for(
        std::chrono::microseconds(static_cast<int64_t>(std::ceil(ms * 1000.0 / speedUp()))));
}

int Clock::toRealMs(int64_t ms) {
    if (ms < 0) return -1;
    if (ms == 0) return 0;
    // At speed-up 10, 25 protocol ms become 2.5 and are rounded up to 3.
    double real = std::ceil(static_cast<double>(ms) / speedUp());
    if (real > 2147483647.0) return 2147483647;
    return real < 1 ? 1 : static_cast<int>(real);
}

void Clock::setSpeedUp(double factor) {
    // Zero, negative and NaN factors fall back to 1, which keeps the divisions above valid.
    g_speedUp.store(factor > 0 ? factor : 1.0);
}

double Clock::speedUp() {
    return g_speedUp.load();
}

}  // namespace velquin
