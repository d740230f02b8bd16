#include "core/MTimer.h"

#include "core/Clock.h"

namespace velquin {

// The first tick is counted at creation, the next one 100 ms later, and so on.
MTimer::MTimer() : m_originMs(Clock::nowMs()) {}

int32_t MTimer::ticks() const {
    int64_t elapsed = Clock::nowMs() - m_originMs.load();
    return static_cast<int32_t>(1 + elapsed / kTickMs);
}

void MTimer::setTicks(int32_t value) {
    m_originMs.store(Clock::nowMs() - (static_cast<int64_t>(value) - 1) * kTickMs);
}

}  // namespace velquin
