#include <gtest/gtest.h>

#include <ctime>
#include <thread>

#include "platform/Process.h"
#include "platform/Time.h"

namespace velquin {
namespace {

using namespace platform;

// The journal writes its times as UTC and reads them back: the two must meet exactly, also
// across leap days and far from 1970.
TEST(PlatformTime, UtcTimeAndBackAreExact) {
    struct Case {
        std::time_t t;
        int year, month, day, hour, minute, second;
    };
    const Case cases[] = {
        {0, 1970, 1, 1, 0, 0, 0},
        {951782400, 2000, 2, 29, 0, 0, 0},
        {1798119060, 2026, 12, 24, 13, 31, 0},
        {4102444799, 2099, 12, 31, 23, 59, 59},
    };
    for (const Case& c : cases) {
        const std::tm tm = utcTime(c.t);
        EXPECT_EQ(tm.tm_year + 1900, c.year) << c.t;
        EXPECT_EQ(tm.tm_mon + 1, c.month) << c.t;
        EXPECT_EQ(tm.tm_mday, c.day) << c.t;
        EXPECT_EQ(tm.tm_hour, c.hour) << c.t;
        EXPECT_EQ(tm.tm_min, c.minute) << c.t;
        EXPECT_EQ(tm.tm_sec, c.second) << c.t;
        EXPECT_EQ(fromUtc(tm), c.t);
    }
}

TEST(PlatformTime, LocalTimeIsAValidCalendarTime) {
    const std::tm tm = localTime(std::time(nullptr));
    EXPECT_GE(tm.tm_year + 1900, 2020);
    EXPECT_GE(tm.tm_mon, 0);
    EXPECT_LE(tm.tm_mon, 11);
    EXPECT_GE(tm.tm_mday, 1);
}

// A leftover file of a process is taken only once that process is gone: this one is not.
TEST(PlatformProcess, ThisProcessRunsAndThreadsHaveTheirOwnIds) {
    EXPECT_GT(processId(), 0);
    EXPECT_FALSE(processGone(processId()));
    EXPECT_FALSE(processGone(0));
    EXPECT_FALSE(processGone(-1));
    int64_t other = 0;
    std::thread([&] { other = threadId(); }).join();
    EXPECT_NE(other, 0);
    EXPECT_NE(other, threadId());
}

}  // namespace
}  // namespace velquin
