#pragma once

// Calendar time: a time_t as broken-down time and back, safe to call from any thread.
// TimePosix.cpp and TimeWin.cpp implement it.

#include <ctime>

namespace velquin::platform {

// t as UTC and as local time (the process' time zone).
std::tm utcTime(std::time_t t);
std::tm localTime(std::time_t t);
// The time that tm means as UTC (the fields are taken as they are, tm_isdst ignored).
std::time_t fromUtc(std::tm tm);

}  // namespace velquin::platform
