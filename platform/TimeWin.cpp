#include "platform/Time.h"

namespace velquin::platform {

// The C runtime's _s forms fill the caller's tm, so threads do not share one.

std::tm utcTime(std::time_t t) {
    std::tm tm{};
    ::gmtime_s(&tm, &t);
    return tm;
}

std::tm localTime(std::time_t t) {
    std::tm tm{};
    ::localtime_s(&tm, &t);
    return tm;
}

std::time_t fromUtc(std::tm tm) {
    return ::_mkgmtime(&tm);
}

}  // namespace velquin::platform
