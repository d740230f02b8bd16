#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace velquin {

// A log file longer than this is emptied before the next record is appended.
inline constexpr int64_t LOG_FILE_LIMIT = 31457280;  // 30 MiB

// How long one append keeps trying (protocol milliseconds, see Clock).
struct LogAppendLimits {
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
};

// Appends record (complete, line end included) to path under an exclusive flock, so the
// records of several threads and processes never interleave. The file is created with mode
// 0640 when missing and emptied first when longer than LOG_FILE_LIMIT. Blocks at most about
// the limits above; never throws.
LogAppendResult appendLogRecord(const std::string& path, std::string_view record,
                                const LogAppendLimits& limits = {});

// Removes the regular files in folder whose name starts with prefix and ends with ext and
// whose eight characters after the prefix are a valid date yyyyMMdd more than days whole
// days before today; days 0 removes nothing. Other names, and files that cannot be removed,
// are skipped. Never throws.
void removeDatedLogFiles(const std::filesystem::path& folder, std::string_view prefix,
                         std::string_view ext, int32_t days, std::chrono::year_month_day today);

}  // namespace velquin
