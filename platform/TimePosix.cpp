/*
 * Converts with the _r calls, which fill a local tm rather than a static one shared between
 * threads.
 */
#include "platform/Time.h"

namespace velquin::platform {

std::tm utcTime(std::time_t t) {
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    return tm;
}

std::tm localTime(std::time_t t) {
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return tm;
}

std::time_t fromUtc(std::tm tm) {
    return ::timegm(&tm);
}

}  // namespace velquin::platform
