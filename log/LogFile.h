#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Files.h"

namespace velquin {

// A log file longer than this takes no further record: the day goes on in its next part.
inline constexpr int64_t LOG_FILE_LIMIT = 31457280;  // 30 MiB
// Parts of one day's log that take records: the first file and "_1" to "_9", about 300 MiB
// in all, a hundred times what a busy register writes in a day.
inline constexpr int kLogDayParts = 10;

// How much one day's log may hold. Once its last part is full the day is closed: the first
// writer to find it so writes one record that says so, in a part of its own after the last
// (logFilePart(path, parts), created exclusively, so there is one such record whatever the
// number of writers and processes), and no record is added to that day any more. The oldest
// records are kept: they hold the start of the day and whatever set off the flood.
struct LogDayBounds {
    int64_t partBytes = LOG_FILE_LIMIT;  // a part longer than this takes no further record
    int parts = kLogDayParts;            // parts that take records (at least 1)
};

// How long one append keeps trying (protocol milliseconds, see Clock), and the day's bound.
struct LogAppendLimits {
    LogDayBounds day;
    int64_t retryMs = 100;  // longest pause between attempts (a lock is retried sooner at first)
    int64_t lockedGiveUpMs = 10000;     // another writer holds the lock this long: drop
    int64_t unopenableGiveUpMs = 1000;  // the file cannot be opened this long: drop
    std::function<void()> beforePause;  // called before each pause (tests observe retries)
};

enum class LogAppendResult {
    Written,
    GaveUpLocked,      // another writer kept the file locked
    GaveUpUnopenable,  // the file could not be opened (missing folder, a directory, ...)
    WriteFailed,       // opened and locked, but the write failed (disk full, ...)
    DayFull,           // every part of the day is full: nothing was written
};

// Name of part `part` of a day's log file: path itself for 0, else "_" and the number put
// before the extension ("POSLog20261224.txt", "POSLog20261224_1.txt", ...). The parts keep
// the date right after the base name, so the retention sweep removes them with the day.
std::string logFilePart(const std::string& path, int part);

// Which file an open log file is.
using LogFileIdentity = platform::FileId;

// Opens a log file for appending (created with mode 0640 when missing), and gives its length
// in size and which file it is in identity when not null; -1 for a symbolic link as the file
// name, a FIFO, a device, a directory or a file with a second hard link, as for a file that
// cannot be opened.
int openLogFile(const std::string& path, int64_t* size, LogFileIdentity* identity = nullptr);

// The length of the file that path names when that is still the log file `identity` with
// nothing else about it changed: a regular file with one link, path itself no symbolic link.
// Lets a file opened earlier be written on without opening it again. nullopt otherwise.
std::optional<int64_t> sameLogFileSize(const std::string& path, const LogFileIdentity& identity);

// Appends record (complete, line end included) to path under an exclusive lock
// (platform::lockFile), so the records of several threads and processes never interleave. The file
// is created with mode 0640 when missing. A file longer than limits.day.partBytes is left as it is
// and the record goes to the next part (logFilePart) instead, so earlier records are never lost to
// the limit; when the day's last part is full nothing is written (DayFull, see
// writeDayClosedRecord). Only a regular file with one link is written: a symbolic link as the
// file name, a FIFO, a device or a second hard link count as a file that cannot be opened.
// partWritten, when given, names the part to start looking at and returns the part
// written. Blocks at most about the limits above; never throws.
LogAppendResult appendLogRecord(const std::string& path, std::string_view record,
                                const LogAppendLimits& limits = {}, int* partWritten = nullptr);

// Writes record as the one record that closes path's day (see LogDayBounds) into the part
// after the last, which it creates; true when this call wrote it, false when that part
// exists already (another writer closed the day) or cannot be made.
bool writeDayClosedRecord(const std::string& path, const LogDayBounds& day,
                          std::string_view record);

// Removes the regular files in folder whose name starts with prefix and ends with ext and
// whose eight characters after the prefix are a valid date yyyyMMdd more than days whole
// days before today; days 0 removes nothing. Other names, and files that cannot be removed,
// are skipped. Never throws.
void removeDatedLogFiles(const std::filesystem::path& folder, std::string_view prefix,
                         std::string_view ext, int32_t days, std::chrono::year_month_day today);

}  // namespace velquin
