#pragma once

#include <cstdint>
#include <string>

namespace velquin {

// The retention sweep of the daily log files.

// Deletes the log files named after fileName ("" for the default name) in folder ("" for
// the working directory; a folder that is not there is left alone) whose date is more than
// days days before today; a negative value removes every dated file. Throws on a failure of
// the file system; the caller decides what a failed sweep means.
void removeOldLogs(const std::string& folder, const std::string& fileName, int32_t days);

// True the first time this process sees this folder, name and days on today's date: a
// folder is swept once a day, and the other transactions of the day pay nothing for a
// large one. Each thread remembers the last combination it saw, so the transactions of a
// day on one thread take no process-wide lock.
bool firstSweepToday(const std::string& folder, const std::string& fileName, int32_t days);

}  // namespace velquin
