#include "core/MTimer.h"

#include <gtest/gtest.h>

#include "core/Clock.h"

namespace velquin {
namespace {

TEST(MTimer, StartsAtOneAndCanBeMoved) {
    MTimer timer;
    EXPECT_GE(timer.ticks(), 1);
    timer.setTicks(500);
    int32_t now = timer.ticks();
    EXPECT_GE(now, 500);
    EXPECT_LE(now, 501);
}

TEST(MTimer, CountsOneTickPer100ProtocolMs) {
    MTimer timer;
    int64_t start = Clock::nowMs();
    int32_t first = timer.ticks();
    // Wait (bounded) for two more ticks; they cannot come sooner than 100 ms apart.
    while (timer.ticks() < first + 2 && Clock::nowMs() - start < 5000) {
        Clock::sleepMs(5);
    }
    ASSERT_GE(timer.ticks(), first + 2);
    EXPECT_GE(Clock::nowMs() - start, 100);
}

}  // namespace
}  // namespace velquin
